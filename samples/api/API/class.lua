-- A small class system: class("Name", Base) makes a table whose instances look methods up in it and,
-- failing that, in Base. Calling the class table makes an instance and runs its init.
local classes = {}

function class(name, base)
    local c = {}
    c.__index = c
    c.__className = name
    c.__base = base
    setmetatable(c, {
        __index = base,
        __call = function(cls, ...)
            local object = setmetatable({}, cls)
            if object.init then object:init(...) end
            return object
        end,
    })
    classes[name] = c
    _G[name] = c
    return c
end

function classByName(name)
    return classes[name]
end
