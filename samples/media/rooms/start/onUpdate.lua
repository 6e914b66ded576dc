-- Every 30th frame of the room.
if ticks % 30 == 0 then debugPrint("room frame " .. ticks) end
