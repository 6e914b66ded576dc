Physics2D.delete_PhysicsScreen(physics2d.screen)
physics2d = nil
debugPrint("2d physics room closed")
