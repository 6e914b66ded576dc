// Saving and loading tables through the script bridge, called from Lua as a game keeps its progress: a
// table of 20,000 keys and a table of eight 1 MB strings, through a file (written through the file
// layer, which flushes it to the disk) and through XML text. Saves of tables of n and 4n number keys
// and string keys show how the time grows with the keys: 4n should take about four times as long.
#include <benchmark/benchmark.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <string>

#include "TestFolder.h"
#include "TableFunctions.h"
#include "bridge.h"

namespace {

// The tables: "keys" has 20,000 string keys with numbers, strings and booleans; "strings" has eight
// different 1 MB strings of text with markup and line ends, four named and four in a list.
const char* const kTables = R"(
    keys = {}
    for i = 1, 20000 do
        local kind = i % 4
        keys['key' .. i] = kind == 0 and i * 0.25 or kind == 1 and 'value ' .. i
                           or kind == 2 and i % 3 == 0 or i
    end
    local line = 'A line of the journal, with <markup> & "quotes" in it.\n'
    local text = string.rep(line, math.ceil(2 ^ 20 / #line)):sub(1, 2 ^ 20 - 1)
    strings = {list = {}}
    for i = 1, 4 do
        strings['text' .. i] = text .. string.char(64 + i)
        strings.list[i] = text .. string.char(96 + i)
    end
    -- n keys with plain number values: the numbers 2, 4, 6, ... or the strings key1, key2, ...
    function keyed(kind, n)
        local t = {}
        for i = 1, n do
            if kind == 'number' then t[i * 2] = i else t['key' .. i] = i end
        end
        return t
    end
    function count(t)
        local n = 0
        for _ in pairs(t) do n = n + 1 end
        return n
    end
)";

// An interpreter with the bridge's table functions, the tables as globals and a temporary working
// folder. The chunk is compiled once; each run calls it with the table and the saved text.
class Interpreter {
public:
    explicit Interpreter(const char* chunk) : L(luaL_newstate()) {
        luaL_openlibs(L);
        FacetTest::registerTableFunctions(L, &bridge);
        ok = luaL_dostring(L, kTables) == 0 && luaL_loadstring(L, chunk) == 0;
        if (ok) code = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Interpreter() { lua_close(L); }
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs more code in the interpreter, such as a definition of another table.
    void define(const std::string& code) {
        if (ok && luaL_dostring(L, code.c_str()) != 0) ok = false;
    }

    // Runs the chunk with the global table of that name; its result, or the error.
    std::string run(const char* table) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, code);
        lua_getglobal(L, table);
        if (lua_pcall(L, 1, 1, 0) != 0) ok = false;
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return result;
    }

    bool ok;

private:
    FacetTest::TestFolder folder;
    lua_State* L;
    project_bridge bridge;
    int code = LUA_NOREF;
};

// Saves the table each run, after a first save whose read back is checked so that no run times a
// failing save. The definition, when given, makes the table first.
void saveRuns(benchmark::State& state, const char* table, const char* chunk,
              const std::string& definition = "") {
    Interpreter lua(chunk);
    lua.define(definition);
    std::string check = lua.run(table);
    if (!lua.ok || check != "saved") {
        state.SkipWithError(("the first save failed: " + check).c_str());
        return;
    }
    for (auto _ : state) lua.run(table);
}

void BM_TableSaveIntoFile(benchmark::State& state, const char* table) {
    saveRuns(state, table, R"(
        local t = ...
        saveTableIntoFile(B, 'save.xml', 'save', t)
        if not checked then
            checked = true
            local back = loadTableFromFile(B, 'save.xml')
            return back and count(back) == count(t) and 'saved' or 'not read back'
        end
    )");
}

const char* const kSaveIntoXml = R"(
        local t = ...
        local text = saveTableIntoXml(B, 'save', t)
        if not checked then
            checked = true
            local back = loadTableFromXml(B, text)
            return back and count(back) == count(t) and 'saved' or 'not read back'
        end
    )";

void BM_TableSaveIntoXml(benchmark::State& state, const char* table) {
    saveRuns(state, table, kSaveIntoXml);
}

// A table of state.range(0) keys of the kind ("number" or "string") saved into XML text.
void BM_KeyedSaveIntoXml(benchmark::State& state, const char* kind) {
    saveRuns(state, "sized", kSaveIntoXml,
             "sized = keyed('" + std::string(kind) + "', " + std::to_string(state.range(0)) + ")");
}

// Loads the table each run from what a first save wrote; the first load is checked.
void loadRuns(benchmark::State& state, const char* table, const char* chunk) {
    Interpreter lua(chunk);
    std::string check = lua.run(table);
    if (!lua.ok || check != "loaded") {
        state.SkipWithError(("the first load failed: " + check).c_str());
        return;
    }
    for (auto _ : state) lua.run(table);
}

void BM_TableLoadFromFile(benchmark::State& state, const char* table) {
    loadRuns(state, table, R"(
        local t = ...
        if not saved then
            saved = true
            saveTableIntoFile(B, 'load.xml', 'save', t)
        end
        local back = loadTableFromFile(B, 'load.xml')
        return back and count(back) == count(t) and 'loaded' or 'not loaded'
    )");
}

void BM_TableLoadFromXml(benchmark::State& state, const char* table) {
    loadRuns(state, table, R"(
        local t = ...
        text = text or saveTableIntoXml(B, 'save', t)
        local back = loadTableFromXml(B, text)
        return back and count(back) == count(t) and 'loaded' or 'not loaded'
    )");
}

} // namespace

BENCHMARK_CAPTURE(BM_TableSaveIntoFile, keys20000, "keys")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TableLoadFromFile, keys20000, "keys")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TableSaveIntoXml, keys20000, "keys")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableLoadFromXml, keys20000, "keys")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableSaveIntoFile, strings8MB, "strings")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TableLoadFromFile, strings8MB, "strings")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TableSaveIntoXml, strings8MB, "strings")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableLoadFromXml, strings8MB, "strings")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyedSaveIntoXml, numberKeys, "number")
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyedSaveIntoXml, stringKeys, "string")
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);
