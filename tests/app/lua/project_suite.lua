-- The "Project" library checked from inside the running game, through the game's own Lua state and the
-- library table its interpreter host opened. A room's onLoad code runs this file with dofile; the test
-- that starts the game (ProjectGameTest) has written next to it "project_manifest.lua", the library's
-- functions and argument kinds as the declaration table generates them, and the help files named below.
-- The cases report through suite.lua.

local manifest = dofile("project_manifest.lua")
local P = Project
local B = P.project_bridge()

local suite = dofile("suite.lua")
local case, expectEqual = suite.case, suite.expectEqual

-- Calls f and expects it to fail with a message that holds the text.
local function expectError(text, f, ...)
    local ok, message = pcall(f, ...)
    if ok then error("expected an error holding \"" .. text .. "\", the call succeeded", 2) end
    if not tostring(message):find(text, 1, true) then
        error("expected an error holding \"" .. text .. "\", got: " .. tostring(message), 2)
    end
end

-- Where two values differ ("" when they do not): tables key by key, both ways, other values by ==.
local function difference(expected, actual, path)
    if type(expected) ~= type(actual) then
        return string.format("%s: %s expected, got %s (%s)", path, type(expected), type(actual),
            tostring(actual))
    end
    if type(expected) ~= "table" then
        if expected ~= actual then
            return string.format("%s: %s expected, got %s", path, tostring(expected), tostring(actual))
        end
        return ""
    end
    for key, value in pairs(expected) do
        local found = difference(value, actual[key], path .. "." .. tostring(key))
        if found ~= "" then return found end
    end
    for key in pairs(actual) do
        if expected[key] == nil then return path .. "." .. tostring(key) .. ": not expected" end
    end
    return ""
end

local function expectSame(expected, actual, what)
    local found = difference(expected, actual, what)
    if found ~= "" then error(found, 2) end
end

local function splitKinds(text)
    local kinds = {}
    for kind in text:gmatch("[^,]+") do kinds[#kinds + 1] = kind end
    return kinds
end

-- Pixels are signed 32-bit integers in Lua; this is the unsigned value (A << 24 | B << 16 | G << 8 | R).
local function unsigned(value)
    return value % 4294967296
end

local ON = 0xFFFFFFFF
local OFF = 0x00FFFFFF

case("the library holds exactly the manifest's keys, each a C function", function()
    local listed = {}
    for _, entry in ipairs(manifest) do
        if listed[entry.key] then error("the manifest lists " .. entry.key .. " twice") end
        listed[entry.key] = true
    end
    local count = 0
    for key, value in pairs(P) do
        count = count + 1
        if not listed[key] then error("a key the manifest does not list: " .. tostring(key)) end
        if type(value) ~= "function" or debug.getinfo(value, "S").what ~= "C" then
            error(key .. " is not a C function but " .. type(value))
        end
    end
    expectEqual(#manifest, count, "keys in the library")
    for key in pairs(listed) do
        if P[key] == nil then error("missing key " .. key) end
    end
    expectEqual(P, require("Project"), "the loaded module")
end)

-- For every function and every required argument: the arguments before it get values of their kinds
-- (objects get an address that is never read, since the call stops at the wrong argument), the argument
-- itself a value of another type; the call must fail naming the position and the key.
case("every required argument of a wrong type is refused by position and key", function()
    local address = B
    local checked = 0
    for _, entry in ipairs(manifest) do
        if entry.family ~= "setter" then
            local kinds = entry.family == "delete" and { "object" } or splitKinds(entry.args)
            for wrong, kind in ipairs(kinds) do
                if kind:sub(-1) ~= "?" and kind ~= "any" then
                    local arguments = {}
                    for i = 1, wrong - 1 do
                        local k = kinds[i]
                        if k:find("^number") or k:find("^integer") then
                            arguments[i] = 1
                        elseif k:find("^boolean") then
                            arguments[i] = true
                        elseif k:find("^string") then
                            arguments[i] = "x"
                        elseif k == "any" then
                            arguments[i] = nil
                        else
                            arguments[i] = address
                        end
                    end
                    arguments[wrong] = kind:find("^boolean") and 0 or true
                    expectError(string.format("bad argument #%d to '%s'", wrong, entry.key), P[entry.key],
                        unpack(arguments, 1, wrong))
                    checked = checked + 1
                end
            end
        end
    end
    if checked <= #manifest then error("only " .. checked .. " argument positions were checked") end
end)

-- A table of every kind of value the conversion keeps: strings with markup, empty strings, booleans,
-- whole, negative and fractional numbers, sequences of numbers, booleans, strings and tables, nested
-- tables and an empty one.
local function sampleTable()
    return {
        title = 'a <a href="x">&amp;</a> "b"',
        empty = "",
        yes = true,
        no = false,
        whole = 42,
        half = 2.5,
        negative = -17.25,
        below = -3,
        small = 0.001,
        list = { 10, -20.5, 30 },
        flags = { true, false, true },
        words = { "one", "<two/>", "three & four" },
        nested = {
            inner = { deeper = { value = 7, label = "deep" } },
            items = { { name = "first" }, { name = "second", n = -1 } },
        },
        nothing = {},
    }
end

case("tables go to XML text and back", function()
    local original = sampleTable()
    local xml = P.project_bridge_saveTableIntoXml(B, "root", original)
    expectEqual("string", type(xml), "type of the XML text")
    if xml:sub(1, 5) ~= "<?xml" or xml:find("\n") then
        error("not one line of XML with its declaration: " .. xml)
    end
    expectSame(original, P.project_bridge_loadTableFromXml(B, xml), "from XML")
    -- A sequence at the top stays a sequence.
    local sequence = { 1.5, "two", false, { 3 } }
    local sequenceXml = P.project_bridge_saveTableIntoXml(B, "list", sequence)
    expectSame(sequence, P.project_bridge_loadTableFromXml(B, sequenceXml), "sequence from XML")
    expectEqual(nil, P.project_bridge_loadTableFromXml(B, "<unclosed"), "unparsable text")
    expectEqual(nil, P.project_bridge_loadTableFromXml(B, "x"), "text shorter than two characters")
end)

case("tables go to XML files and back, from the search path and from the disk", function()
    local original = sampleTable()
    expectEqual(0, select("#", P.project_bridge_saveTableIntoFile(B, "suite_table.xml", "root", original)),
        "values left by saving")
    local file = assert(io.open("suite_table.xml", "rb"), "the file was not written")
    local written = file:read("*a")
    file:close()
    if written:sub(1, 5) ~= "<?xml" then error("not an XML file: " .. written) end
    expectSame(original, P.project_bridge_loadTableFromFile(B, "suite_table.xml"), "from the file")
    expectSame(original, P.project_bridge_loadTableFromFile(B, "suite_table.xml", true), "from the disk")
    expectEqual(nil, P.project_bridge_loadTableFromFile(B, "no_such_table.xml"), "missing file")
    expectEqual(nil, P.project_bridge_loadTableFromFile(B, "no_such_table.xml", true), "missing file on disk")
    expectEqual(0, select("#", P.project_bridge_loadTableFromFile(B, "", true)), "values for an empty path")
    P.project_bridge_saveTableIntoFile(B, "", "root", original)
end)

case("tables go into an object tree entry and back", function()
    local entry = Facetcore.ObjectEntry()
    local object = { __ptr = entry }
    local original = sampleTable()
    P.project_bridge_saveTableIntoObject(B, object, original)
    expectSame(original, P.project_bridge_loadTableFromObject(B, object), "from the entry")
    -- Saving again replaces what the entry held.
    P.project_bridge_saveTableIntoObject(B, object, { 1, 2, 3, 4, 5 })
    P.project_bridge_saveTableIntoObject(B, object, { 6, 7 })
    expectEqual(2, Facetcore.ObjectEntry_get_length(entry), "length after the second save")
    expectSame({ 6, 7 }, P.project_bridge_loadTableFromObject(B, object), "after the second save")
    expectEqual(nil, P.project_bridge_loadTableFromObject(B, {}), "an object table without an address")
    expectError("no address", P.project_bridge_saveTableIntoObject, B, {}, { 1 })
    Facetcore.ObjectEntry_Clear(entry)
    Facetcore.delete_ObjectEntry(entry)
end)

case("a table that contains itself is refused with a Lua error, a shared table is not", function()
    local loop = { name = "loop" }
    loop.again = loop
    local ring = { inner = { deeper = {} } }
    ring.inner.deeper.outer = ring
    local entry = Facetcore.ObjectEntry()
    for _, cyclic in ipairs({ loop, ring }) do
        expectError("contains itself", P.project_bridge_saveTableIntoXml, B, "root", cyclic)
        expectError("contains itself", P.project_bridge_saveTableIntoFile, B, "suite_loop.xml", "root",
            cyclic)
        expectError("contains itself", P.project_bridge_saveTableIntoObject, B, { __ptr = entry }, cyclic)
    end
    expectEqual(nil, io.open("suite_loop.xml"), "a file written for a refused table")
    local shared = { 1, 2 }
    local twice = { a = shared, b = shared }
    local twiceXml = P.project_bridge_saveTableIntoXml(B, "root", twice)
    expectSame(twice, P.project_bridge_loadTableFromXml(B, twiceXml), "a table reached twice")
    Facetcore.ObjectEntry_Clear(entry)
    Facetcore.delete_ObjectEntry(entry)
end)

-- The driver wrote "mod/media/help/SuiteTopic/entry.txt" and ".../SuiteTopic/index.txt" on the search
-- path, and "media/help/SuiteTopic/local.txt" only in the working directory.
case("help texts come from the search path, else No help found.", function()
    local help = function(topic) return P.project_bridge_help(B, topic) end
    expectEqual("How entries work.", help("SuiteTopic.entry(x, y)"), "a topic with arguments")
    expectEqual("How entries work.", help("SuiteTopic:entry"), "a topic with a colon")
    expectEqual("About the suite topic.", help("SuiteTopic"), "a topic's index")
    expectEqual("No help found.", help("SuiteTopic.missing"), "a missing topic")
    expectEqual("No help found.", help("SuiteTopic.local"), "a topic only in the working directory")
end)

-- The sound's buffer is read back through Facetcore: its sample count and its duration at the given
-- rate show two bytes per value whatever bits per sample the call names. The samples themselves (and so
-- the clamping of values beyond -1..1) cannot be read from Lua.
case("soundFromValues makes a 16-bit sound of the values", function()
    local values = P.NumberArray()
    for _, value in ipairs({ 0, 0.5, -0.5, 1, -1, 2, -2, 0.25 }) do P.NumberArray_push_back(values, value) end
    local duration = function(sound) return Facetcore.Sound_getPlaybackDuration(sound) end
    local mono = assert(P.project_bridge_soundFromValues(B, values, 1, 8000), "no sound")
    expectEqual(8, Facetcore.Sound_getSampleLength(mono), "samples")
    expectEqual(8 / 8000, duration(mono), "mono duration")
    local stereo = P.project_bridge_soundFromValues(B, values, 2, 8000)
    expectEqual(4 / 8000, duration(stereo), "stereo duration")
    local defaults = P.project_bridge_soundFromValues(B, values)
    expectEqual(8 / 44100, duration(defaults), "duration at the default rate")
    -- Told the 16 bytes are 8-bit samples, the engine reads twice as many.
    local eightBit = P.project_bridge_soundFromValues(B, values, 1, 8000, 8)
    expectEqual(16 / 8000, duration(eightBit), "duration read as 8-bit")
    local empty = P.NumberArray()
    local silent = P.project_bridge_soundFromValues(B, empty, 1, 8000)
    expectEqual(0, duration(silent), "duration of no values")
    for _, sound in ipairs({ mono, stereo, defaults, eightBit, silent }) do Facetcore.delete_Sound(sound) end
    P.delete_NumberArray(values)
    P.delete_NumberArray(empty)
end)

-- Which pixels of a buffer are not 0, as rows of "#" and ".".
local function picture(g)
    local rows = {}
    for y = 0, P.gfxcontainer_get_h(g) - 1 do
        local row = ""
        for x = 0, P.gfxcontainer_get_w(g) - 1 do
            row = row .. (P.gfxcontainer_px(g, x, y) ~= 0 and "#" or ".")
        end
        rows[#rows + 1] = row
    end
    return table.concat(rows, "/")
end

case("single pixels: pxset, px, pxhas and within", function()
    local g = P.gfxcontainer(8, 6)
    expectEqual("8x6", P.gfxcontainer_get_w(g) .. "x" .. P.gfxcontainer_get_h(g), "size")
    P.gfxcontainer_pxset(g, 1, 2, true)
    P.gfxcontainer_pxset(g, 7, 5, false)
    expectEqual(ON, unsigned(P.gfxcontainer_px(g, 1, 2)), "a set pixel")
    expectEqual(OFF, unsigned(P.gfxcontainer_px(g, 7, 5)), "a cleared pixel")
    expectEqual(true, P.gfxcontainer_pxhas(g, 1, 2), "pxhas of an on pixel")
    expectEqual(false, P.gfxcontainer_pxhas(g, 7, 5), "pxhas of an off pixel")
    expectEqual(false, P.gfxcontainer_pxhas(g, 8, 2), "pxhas outside")
    local within = {
        { 0, 0, true }, { 7, 5, true }, { 8, 0, false }, { 0, 6, false }, { -1, 0, false }, { 0, -1, false },
    }
    for _, c in ipairs(within) do
        expectEqual(c[3], P.gfxcontainer_within(g, c[1], c[2]), "within " .. c[1] .. "," .. c[2])
    end
    -- A point outside changes nothing but still marks the buffer changed.
    local before = picture(g)
    P.gfxcontainer_set_gfx_dirty(g, false)
    for _, point in ipairs({ { -1, 0 }, { 8, 0 }, { 0, -1 }, { 0, 6 } }) do
        P.gfxcontainer_pxset(g, point[1], point[2], true)
    end
    expectEqual(before, picture(g), "after setting points outside")
    expectEqual(true, P.gfxcontainer_get_gfx_dirty(g), "gfx_dirty")
    expectEqual(0, P.gfxcontainer_px(g, 8, 0), "px outside")
    P.delete_gfxcontainer(g)
end)

case("pxfill is clipped at every edge", function()
    local fills = {
        { "whole", {}, "########/########/########/########/########/########" },
        { "left", { -3, 1, 5, 1 }, "......../##....../......../......../......../........" },
        { "right", { 6, 1, 5, 1 }, "......../......##/......../......../......../........" },
        { "top", { 2, -2, 1, 3 }, "..#...../......../......../......../......../........" },
        { "bottom", { 2, 4, 1, 5 }, "......../......../......../......../..#...../..#....." },
        { "whole width from x", { 5, 0, -1, 1 }, ".....###/......../......../......../......../........" },
        { "whole height from y", { 0, 3, 1, -1 }, "......../......../......../#......./#......./#......." },
        { "beyond the right", { 8, 0, 2, 2 }, "......../......../......../......../......../........" },
        { "beyond the bottom", { 0, 6, 2, 2 }, "......../......../......../......../......../........" },
        { "wholly left", { -5, 0, 5, 2 }, "......../......../......../......../......../........" },
        { "wholly above", { 0, -3, 2, 2 }, "......../......../......../......../......../........" },
    }
    for _, fill in ipairs(fills) do
        local g = P.gfxcontainer(8, 6)
        local a = fill[2]
        P.gfxcontainer_pxfill(g, 0xFF0000FF, a[1], a[2], a[3], a[4])
        expectEqual(fill[3], picture(g), "fill " .. fill[1])
        P.delete_gfxcontainer(g)
    end
    local g = P.gfxcontainer(2, 1)
    P.gfxcontainer_pxfill(g, 0x80402010)
    expectEqual(0x80402010, unsigned(P.gfxcontainer_px(g, 1, 0)), "the colour filled")
    P.delete_gfxcontainer(g)
end)

-- Source pixel (x, y) of an 8 by 6 buffer: opaque, its red byte 1 + x + 8y, so every pixel differs.
local function code(x, y) return 1 + x + 8 * y end
local function patterned()
    local g = P.gfxcontainer(8, 6)
    for y = 0, 5 do
        for x = 0, 7 do P.gfxcontainer_pxfill(g, 0xFF000000 + code(x, y), x, y, 1, 1) end
    end
    return g
end

-- What each copy leaves in a cleared destination pixel for source pixel (x, y).
local copies = {
    { "pxcopy", function(x, y) return 0xFF000000 + code(x, y) end },
    { "pxcopy_xor", function(x, y) return code(x, y) end },
    { "pxcopy_invert", function(x, y) return 0xFF000000 + 0xFFFFFF - code(x, y) end },
    -- An opaque source lets 1/256 of the (cleared) destination through: each byte is s * 255/256.
    { "pxcopy_blend", function(x, y) return 0xFF000000 + code(x, y) - 1 end },
    { "pxcopy_threshold", function(x, y) return code(x, y) > 24 and ON or OFF end, 24.5 / 765 },
    { "pxswap", function(x, y) return 0xFF000000 + code(x, y) end },
}

-- Copy arguments (x, y, sx, sy, w, h) and the destination rectangle that must change (left, top,
-- right, bottom, inclusive) with the source corner it comes from; nil for a copy that changes nothing.
local clips = {
    { "destination left", { -3, 0, 0, 0, 5, -1 }, { 0, 0, 4, 5, 3, 0 } },
    { "destination right", { 6, 0, 0, 0, -1, -1 }, { 6, 0, 7, 5, 0, 0 } },
    { "destination top", { 0, -2, 0, 0, -1, -1 }, { 0, 0, 7, 3, 0, 2 } },
    { "destination bottom", { 0, 4, 0, 0, -1, -1 }, { 0, 4, 7, 5, 0, 0 } },
    { "source left", { 5, 0, -2, 0, 4, -1 }, { 5, 0, 6, 5, 0, 0 } },
    { "source right", { 0, 0, 6, 0, -1, -1 }, { 0, 0, 1, 5, 6, 0 } },
    { "source top", { 0, 1, 0, -2, -1, 3 }, { 0, 1, 7, 1, 0, 0 } },
    { "source bottom", { 0, 0, 0, 4, -1, -1 }, { 0, 0, 7, 1, 0, 4 } },
    { "inner rectangle", { 2, 1, 3, 2, 2, 3 }, { 2, 1, 3, 3, 3, 2 } },
    { "beyond the destination", { 8, 0, 0, 0, -1, -1 }, nil },
    { "wholly left of the destination", { -8, 0, 0, 0, 8, -1 }, nil },
    { "beyond the source", { 0, 0, 0, 6, -1, -1 }, nil },
    { "wholly left of the source", { 0, 0, -8, 0, 8, -1 }, nil },
}

case("pxcopy and its variants are clipped at every edge", function()
    for _, copy in ipairs(copies) do
        local name, expected, threshold = copy[1], copy[2], copy[3]
        for _, clip in ipairs(clips) do
            local what = name .. ", " .. clip[1]
            local src, dst = patterned(), P.gfxcontainer(8, 6)
            P.gfxcontainer_set_gfx_dirty(dst, false)
            P.gfxcontainer_set_gfx_dirty(src, false)
            local a = clip[2]
            if threshold then
                P["gfxcontainer_" .. name](dst, src, threshold, a[1], a[2], a[3], a[4], a[5], a[6])
            else
                P["gfxcontainer_" .. name](dst, src, a[1], a[2], a[3], a[4], a[5], a[6])
            end
            local r = clip[3]
            expectEqual(r ~= nil, P.gfxcontainer_get_gfx_dirty(dst), what .. ": gfx_dirty")
            expectEqual(false, P.gfxcontainer_get_gfx_dirty(src), what .. ": the source's gfx_dirty")
            for y = 0, 5 do
                for x = 0, 7 do
                    local at = what .. ": pixel " .. x .. "," .. y
                    if r and x >= r[1] and x <= r[3] and y >= r[2] and y <= r[4] then
                        local sx, sy = r[5] + x - r[1], r[6] + y - r[2]
                        expectEqual(expected(sx, sy), unsigned(P.gfxcontainer_px(dst, x, y)), at)
                        -- A swap leaves the destination's old (cleared) pixel in the source.
                        if name == "pxswap" then
                            expectEqual(0, P.gfxcontainer_px(src, sx, sy), at .. " swapped")
                        end
                    else
                        expectEqual(0, P.gfxcontainer_px(dst, x, y), at)
                    end
                end
            end
            P.delete_gfxcontainer(src)
            P.delete_gfxcontainer(dst)
        end
    end
end)

case("copies that combine with the destination", function()
    local src, dst = P.gfxcontainer(1, 1), P.gfxcontainer(1, 1)
    P.gfxcontainer_pxfill(src, 0x12345678)
    P.gfxcontainer_pxfill(dst, 0xFF0000FF)
    P.gfxcontainer_pxcopy_xor(dst, src)
    expectEqual(0xFF345687, unsigned(P.gfxcontainer_px(dst, 0, 0)), "xor keeps the destination's alpha")
    P.gfxcontainer_pxfill(src, 0xFFFFFFFF)
    P.gfxcontainer_pxfill(dst, 0xFFFFFFFF)
    P.gfxcontainer_pxcopy_blend(dst, src)
    expectEqual(0xFFFFFFFF, unsigned(P.gfxcontainer_px(dst, 0, 0)), "opaque white over opaque white")
    P.gfxcontainer_pxfill(src, 0x00FFFFFF)
    P.gfxcontainer_pxfill(dst, 0x80402010)
    P.gfxcontainer_pxcopy_blend(dst, src)
    expectEqual(0x80402010, unsigned(P.gfxcontainer_px(dst, 0, 0)), "a transparent source")
    P.delete_gfxcontainer(src)
    P.delete_gfxcontainer(dst)
end)

case("width and height setters resize the pixels", function()
    local g = P.gfxcontainer(8, 6)
    P.gfxcontainer_pxset(g, 5, 0, true)
    P.gfxcontainer_set_w(g, 4)
    expectEqual(4, P.gfxcontainer_get_w(g), "width")
    expectEqual(false, P.gfxcontainer_within(g, 4, 0), "within beyond the new width")
    -- Element 5 is now pixel (1, 1).
    expectEqual("..../.#../..../..../..../....", picture(g), "after narrowing")
    P.gfxcontainer_set_h(g, 2)
    expectEqual(2, P.gfxcontainer_get_h(g), "height")
    expectEqual("..../.#..", picture(g), "after lowering")
    P.gfxcontainer_set_w(g, 10)
    P.gfxcontainer_set_h(g, 3)
    expectEqual(".....#..../........../..........", picture(g), "after growing")
    -- Every operation keeps to the new size.
    P.gfxcontainer_pxfill(g, ON)
    local other = P.gfxcontainer(20, 20)
    P.gfxcontainer_pxcopy(other, g)
    expectEqual(10 * 3, (function()
        local n = 0
        for y = 0, 19 do for x = 0, 19 do if P.gfxcontainer_pxhas(other, x, y) then n = n + 1 end end end
        return n
    end)(), "pixels copied from the resized buffer")
    P.delete_gfxcontainer(other)
    P.delete_gfxcontainer(g)
end)

-- The first n cells of a row as text.
local function row(display, y, n)
    local text = ""
    for x = 0, n - 1 do text = text .. P.type_automaton_get(display, x, y) end
    return text
end

case("the character display's cells", function()
    local t = P.type_automaton()
    expectEqual(string.rep(" ", 40), row(t, 0, 40), "a new display's row")
    P.type_automaton_set(t, 0, 0, "HELLO")
    expectEqual("HELLO ", row(t, 0, 6), "after set")
    P.type_automaton_set(t, 38, 1, "ABC", true)
    expectEqual(string.char(0xC1), P.type_automaton_get(t, 38, 1), "an inverse cell")
    expectEqual(string.char(0xC2), P.type_automaton_get(t, 39, 1), "the last column")
    P.type_automaton_set(t, 0, 24, "X")
    P.type_automaton_set(t, -1, 2, "YZ")
    expectEqual("Z ", row(t, 2, 2), "a text from column -1")
    P.type_automaton_set_centered(t, 0, 5, 10, "HELLO")
    expectEqual("  HELLO   ", row(t, 5, 10), "centred")
    P.type_automaton_set_centered(t, 0, 6, 10, "LONG TEXT HERE]")
    expectEqual("LONG TEXT]", row(t, 6, 10), "cut, keeping the bracket")
    for _, cell in ipairs({ { 40, 0 }, { -1, 0 }, { 0, 24 }, { 0, -1 } }) do
        local at = cell[1] .. "," .. cell[2]
        expectEqual("", P.type_automaton_get(t, cell[1], cell[2]), "get outside at " .. at)
    end
    P.type_automaton_set(t, 0, 23, "LAST")
    P.type_automaton_scroll(t)
    expectEqual("     ", row(t, 0, 5), "row 0 after scroll")
    expectEqual("Z ", row(t, 1, 2), "row 1 after scroll")
    expectEqual("LAST", row(t, 22, 4), "row 22 after scroll")
    expectEqual("    ", row(t, 23, 4), "row 23 after scroll")
    P.type_automaton_rscroll(t)
    expectEqual("    ", row(t, 0, 4), "row 0 after rscroll")
    expectEqual("Z ", row(t, 2, 2), "row 2 after rscroll")
    expectEqual("LAST", row(t, 23, 4), "row 23 after rscroll")
    P.type_automaton_clear(t)
    for y = 0, 23 do expectEqual(string.rep(" ", 40), row(t, y, 40), "row " .. y .. " after clear") end
    -- The pixel plane is the display's own buffer.
    local plane = P.type_automaton_toGfx(t)
    expectEqual(280, P.gfxcontainer_get_w(plane), "the plane's width")
    expectEqual(192, P.gfxcontainer_get_h(plane), "the plane's height")
    P.delete_type_automaton(t)
end)

suite.run(function() P.delete_project_bridge(B) end)
