-- Moves every sprite, bouncing off the window's edges; after the warm-up counts frames for the measured
-- time, prints one line and quits:
--   bunnymark mode=draw n=10000 fps=... frame_ms=... update_ms=...
local W, H, S, GRAVITY = 800, 600, 32, 600
local b = bunny
if b.done then return end -- the update after quitting, before the loop ends
local getTicks, setPosition = Facetcore.Core_getTicksFloat, Facetcore.ScreenEntity_setPosition
local t = getTicks(b.core)
local dt = Facetcore.Core_getElapsed(b.core)
local x, y, vx, vy, sprites = b.x, b.y, b.vx, b.vy, b.sprites
for i = 1, b.N do
    local nx, ny, nvx, nvy = x[i] + vx[i] * dt, y[i] + vy[i] * dt, vx[i], vy[i] + GRAVITY * dt
    if nx < 0 then nx, nvx = 0, -nvx elseif nx > W - S then nx, nvx = W - S, -nvx end
    if ny < 0 then ny, nvy = 0, -nvy elseif ny > H - S then ny, nvy = H - S, -nvy end
    x[i], y[i], vx[i], vy[i] = nx, ny, nvx, nvy
    setPosition(sprites[i], nx, ny)
end
local u = getTicks(b.core) - t
if b.t0 then
    b.frames, b.updateTime = b.frames + 1, b.updateTime + u
    local elapsed = t - b.t0
    if elapsed >= b.MEASURE then
        io.write(("bunnymark mode=draw n=%d fps=%.2f frame_ms=%.3f update_ms=%.3f\n"):format(
            b.N, b.frames / elapsed, 1000 * elapsed / b.frames, 1000 * b.updateTime / b.frames))
        io.flush()
        b.done = true
        project_util.quit()
    end
elseif t - b.start >= b.WARMUP then
    b.t0 = t
end
