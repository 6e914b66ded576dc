-- The engine's objects as Lua tables: the sample's class layer over the libraries "Facetcore",
-- "Project", "Physics2D" and "Physics3D". An object table holds the object's address in "__ptr" and
-- its class in "__class". obj:name(...) calls <Class>_name of the object's class or of the nearest base
-- that has it, with object tables among the arguments turned into their addresses and an object result
-- turned into an object table of the class the declaration table names (for a bare object result, the
-- class its C++ declaration returns; for a field's address, the field's class); nil stays nil. The
-- class tree, with each function's result class, is generated from the declaration tables and the
-- classes' headers (FacetClasses).
--
-- Value copies (Vector3, Color, ...: results the tables mark "new copy", and objects of those classes
-- made with new) belong to their object table: the copy is deleted when the table is collected, or at
-- once by obj:delete(). Keep the table, not only its "__ptr", for as long as the engine reads the copy,
-- and never hand an owned copy's address to a delete_ function yourself. Other objects are never
-- deleted by the layer; obj:delete() deletes them through their class's delete_ function.
--
-- Errors raised by a call through the layer name the calling script's file and line.

local tree = require("FacetClasses")
local classes, results, statics, asIs = tree.classes, tree.results, tree.statics, tree.asIs

-- A library table once the host or a require has opened it (the physics libraries are loaded on demand).
local function library(name)
    return name and (package.loaded[name] or rawget(_G, name))
end

-- The classes whose objects are value copies the layer owns.
local copyClasses = {}
for _, result in pairs(results) do
    if result[2] then copyClasses[result[1]] = true end
end

local objectMeta = {}

local function deleteFunction(className)
    local info = classes[className]
    local lib = library(info and info.library)
    return lib and lib["delete_" .. className]
end

-- The object table of an address: an engine object of the named class.
function __ptrToTable(className, ptr)
    if ptr == nil then return nil end
    return setmetatable({ __ptr = ptr, __class = className }, objectMeta)
end

-- The object table of an address; when owned, the table owns the copy: a proxy userdata held by the
-- table deletes it when the table is collected (tables of Lua 5.1 have no __gc of their own).
local function objectTable(className, ptr, owned)
    local object = __ptrToTable(className, ptr)
    if object and owned then
        local proxy = newproxy(true)
        getmetatable(proxy).__gc = function()
            local delete = deleteFunction(className)
            if delete then pcall(delete, ptr) end
        end
        rawset(object, "__owner", proxy)
    end
    return object
end

-- Re-raises an error of a library function at the script that called through the layer: a message
-- without a position gets the caller's file and line (level 3: the caller of the function that
-- called raise); one that already has a position is passed on as it is.
local function raise(message)
    if type(message) == "string" and not message:find("^[^\n]-:%d+: ") then error(message, 3) end
    error(message, 0)
end

-- The arguments with every object table replaced by its address.
local function addresses(...)
    local n = select("#", ...)
    local args = { ... }
    for i = 1, n do
        local v = args[i]
        if type(v) == "table" and rawget(v, "__ptr") ~= nil then args[i] = rawget(v, "__ptr") end
    end
    return args, n
end

local function pack(...)
    return { n = select("#", ...), ... }
end

-- Calls a library function and converts its first result by the function's declared class.
local function invoke(key, f, args, n)
    local r = pack(pcall(f, unpack(args, 1, n)))
    if not r[1] then return r end
    local result = results[key]
    if result and type(r[2]) == "userdata" then r[2] = objectTable(result[1], r[2], result[2]) end
    return r
end

-- The method obj:name(...) for a function of the object's class or of a base.
local function method(key, f)
    local static = statics[key]
    -- A function that takes Lua values of any kind (tables among them) gets its arguments unchanged.
    local convert = asIs[key] and function(...) return { ... }, select("#", ...) end or addresses
    return function(self, ...)
        local ptr = type(self) == "table" and rawget(self, "__ptr")
        if not ptr then raise("bad self to '" .. key .. "' (an object table expected; was it deleted, or called with '.'?)") end
        local args, n
        if static then
            args, n = convert(...)
        else
            args, n = convert(ptr, ...)
        end
        local r = invoke(key, f, args, n)
        if not r[1] then raise(r[2]) end
        return unpack(r, 2, r.n)
    end
end

-- obj:delete(): deletes the object through its class's delete_ function, at most once per table.
-- While the delete_ function runs the table reads deleted, so that code the deletion calls back into
-- cannot delete the object a second time through it. A delete_ function that refuses (an owner still
-- owns the object, say) deletes nothing: the table gets its address back and stays usable, and a
-- later delete may succeed.
local function deleter(className)
    if not deleteFunction(className) then return nil end
    return function(self)
        local ptr = type(self) == "table" and rawget(self, "__ptr")
        if not ptr then raise("bad self to 'delete_" .. className .. "' (the object is already deleted)") end
        rawset(self, "__ptr", nil)
        local ok, message = pcall(deleteFunction(className), ptr)
        if not ok then
            rawset(self, "__ptr", ptr)
            raise(message)
        end
        local owner = rawget(self, "__owner")
        if owner then getmetatable(owner).__gc = nil end
        rawset(self, "__owner", nil)
    end
end

-- Methods found so far, per class and name. A miss is not kept: a library may be loaded later.
local methods = {}

local function findMethod(className, name)
    local cache = methods[className]
    if not cache then
        cache = {}
        methods[className] = cache
    end
    local found = cache[name]
    if found then return found end
    if name == "delete" then
        found = deleter(className)
    else
        local c = className
        while c and not found do
            local info = classes[c]
            local lib = library(info and info.library)
            local key = c .. "_" .. name
            if lib and lib[key] then found = method(key, lib[key]) end
            c = info and info.base
        end
    end
    cache[name] = found
    return found
end

objectMeta.__index = function(object, name)
    local className = rawget(object, "__class")
    if type(name) ~= "string" or type(className) ~= "string" then return nil end
    return findMethod(className, name)
end

-- Errors of calls the engine makes into scripts end up here.
function __customError(message)
    debugPrint("Script error: " .. tostring(message))
end

-- new("ScreenImage", "file.png") makes an engine object and wraps it; object tables serve as addresses.
function new(className, ...)
    local info = classes[className]
    local lib = library(info and info.library)
    local constructor = lib and lib[className]
    if not constructor then raise("new: no engine class " .. tostring(className)) end
    local args, n = addresses(...)
    local r = invoke(className, constructor, args, n)
    if not r[1] then raise(r[2]) end
    return objectTable(className, r[2], copyClasses[className])
end

-- Engine events reach Lua here: the handler object's onEvent method gets the event's address. The
-- engine drops any error raised here, so onEvent runs protected and its error goes to __customError.
EventHandler = {}
function EventHandler.__handleEvent(handler, event)
    if type(handler) == "table" and handler.onEvent then
        local ok, message = pcall(handler.onEvent, handler, event)
        if not ok then __customError(message) end
    end
end
