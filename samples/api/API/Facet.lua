-- The engine's objects as Lua tables. Each object table holds the engine object's address in "__ptr";
-- its methods call the "Facetcore" functions of its class or of a base class.

local bases = {
    ScreenEntity = "Entity",
    ScreenShape = "ScreenMesh",
    ScreenMesh = "ScreenEntity",
    ScreenImage = "ScreenShape",
    ScreenLabel = "ScreenShape",
    Screen = "EventDispatcher",
    Entity = "EventDispatcher",
}

-- A method call obj:name(...) becomes Facetcore.<Class>_<name>(obj.__ptr, ...), searching the class's
-- bases when the class itself has no such function.
local function findFunction(className, name)
    local c = className
    while c do
        local f = Facetcore[c .. "_" .. name]
        if f then return f end
        c = bases[c]
    end
    return nil
end

local objectMeta = {}
objectMeta.__index = function(object, name)
    local f = findFunction(rawget(object, "__class"), name)
    if not f then return nil end
    return function(self, ...)
        local args = { ... }
        for i = 1, select("#", ...) do
            if type(args[i]) == "table" and args[i].__ptr then args[i] = args[i].__ptr end
        end
        return f(self.__ptr, unpack(args, 1, select("#", ...)))
    end
end

-- The object table of an address: an engine object of the named class.
function __ptrToTable(className, ptr)
    if ptr == nil then return nil end
    return setmetatable({ __ptr = ptr, __class = className }, objectMeta)
end

-- Errors of calls the engine makes into scripts end up here.
function __customError(message)
    debugPrint("Script error: " .. tostring(message))
end

-- new("ScreenImage", "file.png") makes an engine object and wraps it.
function new(className, ...)
    local constructor = Facetcore[className]
    assert(constructor, "no engine class " .. tostring(className))
    return __ptrToTable(className, constructor(...))
end

-- Engine events reach Lua here: the handler object's onEvent method gets the event's address.
EventHandler = {}
function EventHandler.__handleEvent(handler, event)
    if type(handler) == "table" and handler.onEvent then handler:onEvent(event) end
end
