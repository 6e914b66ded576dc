-- Helpers over the "Project" library.
project_util = {}

-- Ends the program as the window's close button does.
function project_util.quit()
    local bridge = Project.project_bridge()
    Project.project_bridge_Quit(bridge)
    Project.delete_project_bridge(bridge)
end
