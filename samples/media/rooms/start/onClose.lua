debugPrint("room closed")
