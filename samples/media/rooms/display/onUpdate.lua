-- A block runs along the bottom of the frame on the pixel plane, one cell every 4 frames.
if ticks % 4 == 0 then
    local plane = Project.type_automaton_toGfx(project_util.display())
    local step = (ticks / 4) % 34
    Project.gfxcontainer_pxfill(plane, 0, 21, 100, 238, 6)
    Project.gfxcontainer_pxfill(plane, 0xFFFFFFFF, 21 + step * 7, 100, 7, 6)
end
