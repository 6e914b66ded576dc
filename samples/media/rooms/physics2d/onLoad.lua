-- Three boxes fall onto the ground of a 2D physics screen; a click on a box pushes it. The physics
-- library is a Lua C module: require finds Physics2D.so in the game folder.
local P2 = require("Physics2D")
local F = Facetcore
physics2d = {}
local room = physics2d

-- 40 pixels to a metre, one step of 1/60 second a frame. Deleting the screen deletes its shapes.
room.screen = P2.PhysicsScreen(40, 60)
F.Screen_set_ownsChildren(room.screen, true)

-- A rectangle shape (1) with a box body (1) at its centre.
local function block(x, y, width, height, colour, static)
    local shape = F.ScreenShape(1, width, height)
    F.Entity_setColor(shape, colour[1], colour[2], colour[3], 1)
    F.ScreenEntity_setPosition(shape, x, y)
    P2.PhysicsScreen_addPhysicsChild(room.screen, shape, 1, static)
    return shape
end

local w, h = surface_width, surface_height
room.ground = block(w / 2, h - 100, w * 0.7, 40, {0.35, 0.5, 0.3}, true)
room.boxes = {}
for i, colour in ipairs({{0.9, 0.5, 0.2}, {0.3, 0.6, 0.9}, {0.9, 0.8, 0.3}}) do
    local box = block(w / 2 + (i - 2) * 200, 100 + i * 60, 80, 80, colour, false)
    room.boxes[i] = box
    Project.project_bridge_register_room_onClick(project_util.bridge(), {__ptr = box}, function()
        if not oc_down then return end
        P2.PhysicsScreen_applyImpulse(room.screen, box, 12, -30)
        debugPrint("pushed box " .. i)
    end)
end
debugPrint("2d physics room loaded")
