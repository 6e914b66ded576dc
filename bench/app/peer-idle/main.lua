-- The peer's idle game with the game shell's idle probe's output: resident memory after 3 s and after
-- 10 s of the default loop, then the frame count. usage: love peer-idle
local start, frames, reported

local function status(key) -- a field of /proc/self/status, in KiB
  for line in io.lines("/proc/self/status") do
    local v = line:match("^" .. key .. ":%s*(%d+)")
    if v then return tonumber(v) end
  end
end

function love.load()
  start, frames = love.timer.getTime(), 0
end

function love.update()
  frames = frames + 1
  local now = love.timer.getTime() - start
  if not reported and now >= 3 then
    reported = true
    print(("idle_rss_kib %d"):format(status("VmRSS")))
    print(("idle_peak_rss_kib %d"):format(status("VmHWM")))
  end
  if now >= 10 then
    print(("idle_rss10_kib %d"):format(status("VmRSS")))
    print(("idle_frames %d in %g s"):format(frames, now))
    love.event.quit()
  end
end
