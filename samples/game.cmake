# Assembles the runnable sample game in the build tree (build/game/): the committed files of samples/
# plus what the build makes.
