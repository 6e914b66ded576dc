-- What the Lua suites run inside the game share: their cases, a check, and the run that reports every
-- case with debugPrint, which the game writes to "debug_log.txt": "PASS name" or "FAIL name: message",
-- then "DONE <passed> passed, <failed> failed". A suite loads it with dofile("suite.lua").
local suite = { cases = {} }

function suite.case(name, body)
    suite.cases[#suite.cases + 1] = { name = name, body = body }
end

-- Raises an error naming what differs when the two values are not equal.
function suite.expectEqual(expected, actual, what)
    if expected ~= actual then
        error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
    end
end

-- Runs every case in pcall; finish, when given, runs after the last case and before the DONE line.
function suite.run(finish)
    local passed, failed = 0, 0
    for _, c in ipairs(suite.cases) do
        local ok, message = pcall(c.body)
        if ok then
            passed = passed + 1
            debugPrint("PASS " .. c.name)
        else
            failed = failed + 1
            debugPrint("FAIL " .. c.name .. ": " .. tostring(message))
        end
    end
    if finish then finish() end
    debugPrint(string.format("DONE %d passed, %d failed", passed, failed))
end

return suite
