-- Idle probe: prints the resident memory after 3 s and after 10 s, then the frame count, and quits.
if idle_done then return end -- the update after quitting, before the loop ends
local core = Facetcore.CoreServices_getCore(Facetcore.CoreServices_getInstance())
local now = Facetcore.Core_getTicksFloat(core)
idle_start = idle_start or now
idle_frames = (idle_frames or 0) + 1
local function status(key)
    for line in io.lines("/proc/self/status") do
        local v = line:match("^" .. key .. ":%s*(%d+)")
        if v then return tonumber(v) end
    end
end
if not idle_reported and now - idle_start >= 3 then
    idle_reported = true
    io.write(("idle_rss_kib %d\nidle_peak_rss_kib %d\n"):format(status("VmRSS"), status("VmHWM")))
end
if now - idle_start >= 10 then
    io.write(("idle_rss10_kib %d\n"):format(status("VmRSS")))
    io.write(("idle_frames %d in %g s\n"):format(idle_frames, now - idle_start))
    io.flush()
    idle_done = true
    project_util.quit()
end
