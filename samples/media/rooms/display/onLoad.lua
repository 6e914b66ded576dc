-- Reaching this room raises the saved level to 2 ("save.xml" in the game folder), then the room
-- writes on the character display and draws a frame on its pixel plane.
local bridge = project_util.bridge()
Project.project_bridge_set_saved_level(bridge, 2)
local saved = Project.project_bridge_saved_level(bridge)
debugPrint("saved level: " .. saved:match("[^\n]*"))

local display = project_util.display()
Project.type_automaton_clear(display)
Project.type_automaton_set_centered(display, 0, 1, 40, "THE CHARACTER DISPLAY", true, true)
Project.type_automaton_set(display, 3, 4, "THIS ROOM SAVED ITS LEVEL:")
Project.type_automaton_set(display, 3, 6, saved:match("[^\n]*"))
Project.type_automaton_set(display, 3, 9, "RESTART THE GAME: THE FIRST ROOM")
Project.type_automaton_set(display, 3, 10, "READS IT BACK FROM SAVE.XML.")
Project.type_automaton_set_centered(display, 0, 21, 40, "THE BOX DOWN RIGHT LEADS BACK", true, false)

-- A frame around the text, 7 by 8 pixels to a cell, on the plane over the glyphs.
local plane = Project.type_automaton_toGfx(display)
local colour = 0xFF30A0FF -- alpha, blue, green, red
Project.gfxcontainer_pxclear(plane)
Project.gfxcontainer_pxfill(plane, colour, 14, 24, 252, 2)
Project.gfxcontainer_pxfill(plane, colour, 14, 94, 252, 2)
Project.gfxcontainer_pxfill(plane, colour, 14, 24, 2, 72)
Project.gfxcontainer_pxfill(plane, colour, 264, 24, 2, 72)
debugPrint("display room loaded")
