-- Start-up probe: quits in the room's first update, so the process lives from start through the first
-- drawn frame of the room to a clean exit.
project_util.quit()
