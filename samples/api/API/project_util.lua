-- Helpers over the "Project" library.
project_util = {}

local bridge

-- The script bridge, made on first use and kept for the program's life.
function project_util.bridge()
    if not bridge then bridge = Project.project_bridge() end
    return bridge
end

-- Ends the program as the window's close button does.
function project_util.quit()
    Project.project_bridge_Quit(project_util.bridge())
end

-- Leaves the current room for the rooms listed in a file of the search path (a room list, as
-- "media/init.txt" holds).
function project_util.enter(listFile)
    Project.project_bridge_load_room_txt(project_util.bridge(), listFile)
end

-- The character display that is shown, made and shown first when there is none. It outlives rooms.
function project_util.display()
    local display = Project.project_bridge_col40(project_util.bridge())
    if not display then
        display = Project.type_automaton()
        Project.type_automaton_insert(display)
    end
    return display
end
