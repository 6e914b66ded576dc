Facetcore.delete_SceneLight(physics3d.light)
Physics3D.delete_PhysicsScene(physics3d.scene)
physics3d = nil
debugPrint("3d physics room closed")
