-- Values the sample's scripts share.
defaults = {
    textColor = { 1, 1, 1, 1 },
    font = "sans",
}
