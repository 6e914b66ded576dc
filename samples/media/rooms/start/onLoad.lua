debugPrint("room loaded")
-- The title on the character display, and the level a previous run saved.
local display = project_util.display()
Project.type_automaton_set_centered(display, 0, 0, 40, "BRINDLEWICK", true, true)
local saved = Project.project_bridge_saved_level(project_util.bridge())
if saved ~= "" then
    debugPrint("saved level found: " .. saved:match("[^\n]*"))
    Project.type_automaton_set_centered(display, 0, 23, 40, "SAVED: " .. saved:match("[^\n]*"), true, false)
end
