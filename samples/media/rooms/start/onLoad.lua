debugPrint("room loaded")
