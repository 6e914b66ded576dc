-- The sample's class layer (API/Facet.lua) checked from inside the running game, with 2D and 3D
-- objects. A room's onLoad code runs this file with dofile; the cases report through suite.lua.

local tree = require("FacetClasses")
local suite = dofile("suite.lua")
local case, expectEqual = suite.case, suite.expectEqual

-- Runs f, expects an error that holds the text and names this file at the given line.
local function expectErrorAt(line, text, f)
    local ok, message = pcall(f)
    if ok then error("expected an error, the call succeeded", 2) end
    message = tostring(message)
    local where = "class_layer_suite.lua:" .. line .. ": "
    if message:sub(1, #where) ~= where or not message:find(text, 1, true) then
        error("expected \"" .. where .. "...\" holding \"" .. text .. "\", got: " .. message, 2)
    end
end

local function lineHere()
    return debug.getinfo(2, "l").currentline
end

-- Whether a class's address serves the functions of another: the class itself or a base of it.
local function reaches(className, other)
    local c = className
    while c do
        if c == other then return true end
        c = tree.classes[c] and tree.classes[c].base
    end
    return false
end

case("every class has its own and every inherited function as a method", function()
    local checked = 0
    for owner, info in pairs(tree.classes) do
        local lib = info.library and rawget(_G, info.library)
        if lib then
            local prefix = owner .. "_"
            for key in pairs(lib) do
                if key:sub(1, #prefix) == prefix then
                    local name = key:sub(#prefix + 1)
                    for className in pairs(tree.classes) do
                        if reaches(className, owner) then
                            local object = __ptrToTable(className, true)
                            if type(object[name]) ~= "function" then
                                error(className .. ":" .. name .. " is missing (from " .. key .. ")")
                            end
                            checked = checked + 1
                        end
                    end
                end
            end
        end
    end
    if checked < 2000 then error("only " .. checked .. " methods checked") end
    -- The tree follows the address: the EventDispatcher part of an entity is not at its start.
    expectEqual("Entity", tree.classes.ScreenEntity.base, "ScreenEntity's base")
    expectEqual("SceneEntity", tree.classes.SceneLight.base, "SceneLight's base")
    expectEqual(nil, __ptrToTable("ScreenEntity", true).addEventListener, "ScreenEntity:addEventListener")
end)

case("3D objects: inherited methods, new with object tables, object results", function()
    local scene = new("Scene")
    local light = new("SceneLight", 0, scene, 1.0)
    local camera = new("Camera", scene)
    expectEqual("SceneLight", light.__class, "class of the light")
    light:setPosition(1, 2, 3)
    camera:setPosition(4, 5, 6)
    local position = light:getPosition()
    expectEqual("Vector3", position.__class, "class of getPosition's result")
    expectEqual(2, position:get_y(), "the light's y")
    expectEqual(6, camera:getPosition():get_z(), "the camera's z")
    -- A field's address is an object of the field's class inside the entity.
    local field = light:get_position()
    expectEqual("Vector3", field.__class, "class of the position field")
    field:set_x(9)
    expectEqual(9, light:getPosition():get_x(), "the light's x set through its field")
    scene:addEntity(light)
    local listed = scene:getEntity(0)
    expectEqual("SceneEntity", listed.__class, "class of getEntity's result")
    expectEqual(light.__ptr, listed.__ptr, "the listed entity")
    expectEqual(nil, scene:getEntity(5), "an entity past the end")
    scene:removeEntity(light)
    light:delete()
    camera:delete()
    scene:delete()
    expectEqual(nil, light.__ptr, "a deleted object's address")
end)

case("2D objects: the screen entity's and the entity's methods", function()
    local shape = new("ScreenShape", 1, 10, 20)
    shape:setPosition(5, 6)
    shape:setPositionZ(7)
    local position = shape:getPosition2D()
    expectEqual("Vector2", position.__class, "class of getPosition2D's result")
    expectEqual(5, position:get_x(), "x")
    expectEqual(7, shape:getPosition():get_z(), "z")
    expectEqual(nil, shape:getParentEntity(), "the parent of a free shape")
    local image = new("ScreenImage", "no such image.png")
    image:setWidth(30)
    expectEqual(30, image:getWidth(), "the image's width")
    shape:addChild(image)
    local parent = image:getParentEntity()
    expectEqual("Entity", parent.__class, "class of getParentEntity's result")
    expectEqual(shape.__ptr, parent.__ptr, "the image's parent")
    shape:removeChild(image)
    image:delete()
    shape:delete()
end)

case("an argument error names the calling line", function()
    local scene = new("Scene")
    local light = new("SceneLight", 0, scene, 1.0)
    local line = lineHere() + 1
    expectErrorAt(line, "bad argument #2 to 'Entity_setPosition'", function() light:setPosition("up", 2, 3) end)
    line = lineHere() + 1
    expectErrorAt(line, "bad argument #3 to 'SceneLight'", function() new("SceneLight", 0, scene, "bright") end)
    line = lineHere() + 1
    expectErrorAt(line, "no engine class Nothing", function() new("Nothing") end)
    light:delete()
    line = lineHere() + 1
    expectErrorAt(line, "bad self to 'Entity_setPosition'", function() light:setPosition(1, 2, 3) end)
    line = lineHere() + 1
    expectErrorAt(line, "already deleted", function() light:delete() end)
    scene:delete()
end)

case("a refused delete leaves the table working, and a later delete succeeds", function()
    -- The owner refuses: the screen mesh owns the mesh until it gives it back.
    local mesh = new("Mesh", 2)
    local screenMesh = new("ScreenMesh", mesh)
    local line = lineHere() + 1
    expectErrorAt(line, "belongs to the ScreenMesh", function() mesh:delete() end)
    expectEqual(mesh.__ptr, screenMesh:getMesh().__ptr, "the refused mesh's address")
    expectEqual(0, mesh:getPolygonCount(), "the refused mesh's polygons")
    screenMesh:set_ownsMesh(false)
    screenMesh:delete()
    mesh:delete()
    expectEqual(nil, mesh.__ptr, "the mesh's address once deleted")

    -- Any error of a delete_ function is a refusal: a value copy refused once keeps its owner, and is
    -- deleted once, when its table is collected.
    collectgarbage("collect")
    collectgarbage("collect")
    local realDelete = Facetcore.delete_Vector3
    local refuse, deleted = true, 0
    Facetcore.delete_Vector3 = function(address)
        if refuse then error("delete_Vector3: kept for the test", 0) end
        deleted = deleted + 1
        realDelete(address)
    end
    local ok, message = pcall(function()
        local copy = new("Vector3", 1, 2, 3)
        line = lineHere() + 1
        expectErrorAt(line, "kept for the test", function() copy:delete() end)
        expectEqual(2, copy:get_y(), "the refused copy's y")
        refuse = false
        copy = nil
        collectgarbage("collect")
        collectgarbage("collect")
        expectEqual(1, deleted, "deletions of the refused copy once collected")
    end)
    Facetcore.delete_Vector3 = realDelete
    if not ok then error(message, 0) end
end)

case("a field write that takes a mesh back goes through the owner's refusal", function()
    -- A shape's mesh, given up and read: a screen mesh takes it over, so the shape may not take it back.
    local shape = new("ScreenShape", 1, 10, 10)
    shape:set_ownsMesh(false)
    local mesh = shape:getMesh()
    local other = new("ScreenMesh", mesh)
    local line = lineHere() + 1
    expectErrorAt(line, "ScreenMesh_set_ownsMesh: the mesh belongs to the ScreenMesh", function() shape:set_ownsMesh(true) end)
    expectEqual(false, shape:get_ownsMesh(), "the shape's ownsMesh after the refusal")
    -- Given up by the screen mesh, the mesh is taken back: the shape's own again.
    other:set_ownsMesh(false)
    shape:set_ownsMesh(true)
    line = lineHere() + 1
    expectErrorAt(line, "delete_Mesh: the mesh belongs to the ScreenMesh", function() mesh:delete() end)
    line = lineHere() + 1
    expectErrorAt(line, "ScreenMesh: the mesh belongs to the ScreenMesh", function() new("ScreenMesh", mesh) end)
    other:delete()
    shape:delete()
end)

case("value copies are deleted once: when collected, or by delete", function()
    -- Copies left by the earlier cases go first.
    collectgarbage("collect")
    collectgarbage("collect")
    local realDelete = Facetcore.delete_Vector3
    local deleted = 0
    Facetcore.delete_Vector3 = function(address)
        deleted = deleted + 1
        realDelete(address)
    end
    local ok, message = pcall(function()
        local entity = new("ScreenShape", 1, 10, 20)
        do
            local dropped = entity:getPosition()
            local made = new("Vector3", 1, 2, 3)
        end
        collectgarbage("collect")
        collectgarbage("collect")
        expectEqual(2, deleted, "copies deleted after collection")
        -- A field inside the entity is not a copy.
        do
            local field = entity:get_position()
        end
        collectgarbage("collect")
        collectgarbage("collect")
        expectEqual(2, deleted, "copies deleted after collecting a field's table")
        local kept = entity:getPosition()
        kept:delete()
        expectEqual(3, deleted, "copies deleted after delete")
        kept = nil
        collectgarbage("collect")
        collectgarbage("collect")
        expectEqual(3, deleted, "copies deleted after collecting a deleted copy")
        -- An entity is not a copy: collecting its table leaves it alone.
        local address = entity.__ptr
        entity = nil
        collectgarbage("collect")
        collectgarbage("collect")
        expectEqual(3, deleted, "copies deleted after collecting an entity's table")
        Facetcore.delete_ScreenShape(address)
    end)
    Facetcore.delete_Vector3 = realDelete
    if not ok then error(message, 0) end
end)

case("an error in an event handler's onEvent reaches __customError", function()
    local realCustomError = __customError
    local reported = {}
    __customError = function(message) reported[#reported + 1] = tostring(message) end
    local ok, message = pcall(function()
        local heard = {}
        local failing = { onEvent = function(self, event)
            heard[#heard + 1] = "failing"
            error("onEvent failed")
        end }
        local quiet = { onEvent = function(self, event) heard[#heard + 1] = "quiet" end }
        local dispatcher = Facetcore.EventDispatcher()
        local handlers = { Facetcore.EventHandler(failing), Facetcore.EventHandler(quiet) }
        for _, handler in ipairs(handlers) do Facetcore.EventDispatcher_addEventListener(dispatcher, handler, 5) end
        Facetcore.EventDispatcher_dispatchEvent(dispatcher, Facetcore.Event(), 5)
        expectEqual("failing quiet", table.concat(heard, " "), "listeners reached")
        expectEqual(1, #reported, "errors reported")
        if not reported[1]:find("onEvent failed", 1, true) then error("reported: " .. reported[1]) end
        for _, handler in ipairs(handlers) do Facetcore.delete_EventHandler(handler) end
        Facetcore.delete_EventDispatcher(dispatcher)
    end)
    __customError = realCustomError
    if not ok then error(message, 0) end
end)

suite.run()
