-- A box falls onto a floor in a 3D physics scene, lit by one light through the sample's "Lit"
-- material (media/material/lit.mat); a ray cast down from above finds it. The physics library is a
-- Lua C module: require finds Physics3D.so in the game folder.
local P3 = require("Physics3D")
local F = Facetcore
physics3d = {}
local room = physics3d

-- The character display draws its pixel plane over every scene made after it, so this room does
-- without it; the first room makes a new one.
local display = Project.project_bridge_col40(project_util.bridge())
if display then Project.automaton_die(display) end

-- A world 100 units wide; up to 4 fixed steps of 1/60 second a frame. Deleting the scene deletes
-- its entities.
local size = F.Vector3(100, 100, 100)
room.scene = P3.PhysicsScene(4, size, false)
F.delete_Vector3(size)
F.Scene_set_ownsChildren(room.scene, true)
F.Scene_enableLighting(room.scene, true)

local camera = F.Scene_getDefaultCamera(room.scene)
F.Entity_setPosition(camera, 0, 5, 9)
local target, up = F.Vector3(0, 0.5, 0), F.Vector3(0, 1, 0)
F.Entity_lookAt(camera, target, up)
F.delete_Vector3(target); F.delete_Vector3(up)

-- An area light (type 0) up and to the right, at full intensity, not fading with distance.
room.light = F.SceneLight(0, room.scene, 1, 1, 0, 0)
F.Entity_setPosition(room.light, 4, 8, 6)
F.Scene_addLight(room.scene, room.light)

-- A box primitive (0), lit through the material; addPhysicsChild adds it to the scene.
local function block(width, height, depth, colour)
    local entity = F.ScenePrimitive(0, width, height, depth)
    F.Entity_setColor(entity, colour[1], colour[2], colour[3], 1)
    F.SceneMesh_setMaterialByName(entity, "Lit")
    return entity
end
room.floor = block(8, 0.5, 8, {0.6, 0.6, 0.6})
P3.PhysicsScene_addPhysicsChild(room.scene, room.floor)
room.box = block(1.5, 1.5, 1.5, {0.9, 0.5, 0.2})
F.Entity_setPosition(room.box, 0, 5, 0)
F.Entity_setYaw(room.box, 30)
-- A box shape (0) of mass 1.
P3.PhysicsScene_addPhysicsChild(room.scene, room.box, 0, 1)
debugPrint("3d physics room loaded")
