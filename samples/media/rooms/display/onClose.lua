-- The display outlives the room: leave it blank for the next one.
local display = project_util.display()
Project.type_automaton_clear(display)
Project.gfxcontainer_pxclear(Project.type_automaton_toGfx(display))
debugPrint("display room closed")
