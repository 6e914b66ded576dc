-- Sprite throughput: N 32x32 ScreenImages moved from Lua every frame (onUpdate). The parameters come
-- from "bunnymark.txt" in the working directory: N, warm-up seconds, measured seconds.
local W, H, S = 800, 600, 32
local config = io.open("bunnymark.txt")
local text = config and config:read("*a") or ""
if config then config:close() end
local n, warmup, measure = text:match("(%d+)%s+([%d.]+)%s+([%d.]+)")
bunny = { N = tonumber(n) or 10000, WARMUP = tonumber(warmup) or 1, MEASURE = tonumber(measure) or 5 }

-- The sprite: a filled disc with transparent corners, drawn into an image and saved.
local image = Facetcore.Image("")
Facetcore.Image_createEmpty(image, S, S)
for py = 0, S - 1 do
    for px = 0, S - 1 do
        local dx, dy = px - 15.5, py - 15.5
        if dx * dx + dy * dy <= 15.5 * 15.5 then Facetcore.Image_setPixel(image, px, py, 1, 0.8, 0.6, 1) end
    end
end
Facetcore.Image_savePNG(image, "bunny.png")

bunny.screen = Facetcore.Screen()
bunny.core = Facetcore.CoreServices_getCore(Facetcore.CoreServices_getInstance())
local x, y, vx, vy, sprites = {}, {}, {}, {}, {}
math.randomseed(42)
for i = 1, bunny.N do
    local sprite = Facetcore.ScreenImage("bunny.png")
    Facetcore.ScreenEntity_setPositionMode(sprite, 0)
    Facetcore.Screen_addChild(bunny.screen, sprite)
    sprites[i] = sprite
    x[i], y[i] = math.random() * (W - S), math.random() * (H - S)
    vx[i], vy[i] = (math.random() - 0.5) * 400, (math.random() - 0.5) * 400
end
bunny.x, bunny.y, bunny.vx, bunny.vy, bunny.sprites = x, y, vx, vy, sprites
bunny.start = Facetcore.Core_getTicksFloat(bunny.core)
bunny.frames, bunny.updateTime = 0, 0
