-- Says once when every box has come to rest.
local room = physics2d
if room.rested or ticks < 10 then return end
for _, box in ipairs(room.boxes) do
    local v = Physics2D.PhysicsScreen_getVelocity(room.screen, box)
    local moving = math.abs(Facetcore.Vector2_get_x(v)) + math.abs(Facetcore.Vector2_get_y(v)) > 0.01
    Facetcore.delete_Vector2(v)
    if moving then return end
end
room.rested = true
debugPrint("the boxes rest on the ground")
