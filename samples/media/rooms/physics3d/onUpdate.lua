-- A ray straight down through the middle. Once the box it finds has fallen and then stayed put for
-- ten frames, says where its top is.
local room = physics3d
if room.found then return end
local F = Facetcore
local from, to = F.Vector3(0, 10, 0), F.Vector3(0, -10, 0)
local hit = Physics3D.CollisionScene_getFirstEntityInRay(room.scene, from, to)
F.delete_Vector3(from); F.delete_Vector3(to)
local y = hit.position.y
if hit.entity ~= room.box or not room.last then
    room.still = 0
elseif y < room.last - 0.0001 then
    room.fell, room.still = true, 0
elseif room.fell and math.abs(y - room.last) < 0.0001 then
    room.still = room.still + 1
end
room.last = y
if room.still == 10 then
    room.found = true
    debugPrint(string.format("the ray finds the box, its top at %.2f", y))
end
