// The Lua host's limits: the console's geometry for any surface size and its cost for huge text, and
// the interpreter's memory budget, which a runaway script meets as a Lua error, with the collections
// the host runs for it.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "FacetCoreInput.h"
#include "FacetLabel.h"
#include "FacetScreenLabel.h"
#include "FacetTimer.h"
#include "SvgTestSupport.h"
#include "terminal.h"

namespace {

class TerminalTest : public apptest::DrawingTest {
protected:
    TerminalTest() {
        app::cor = &core;
        for (const char* module : {"class", "Facet", "defaults", "project_util"})
            folder.writeFile(std::string(module) + ".lua", "");
    }
    ~TerminalTest() override {
        for (automaton* a : app::automata) a->die();
        run_automata();
        app::cor = nullptr;
        app::debugMode = false;
    }

    // A console made and inserted as start-up does; the caller closes its interpreter.
    terminal_auto* insertTerminal() {
        terminal_auto* terminal = new terminal_auto();
        terminal->insert();
        return terminal;
    }
    static void close(terminal_auto* terminal) {
        lua_close(terminal->lua());
        terminal->lua_state = nullptr;
        terminal->die();
    }

    // An interpreter without a console, under the budget; the caller ends it with closeInterpreter.
    static terminal_auto* interpreter(size_t budget) {
        terminal_auto* terminal = new terminal_auto();
        terminal->memory_budget = budget;
        terminal->init_interpreter();
        return terminal;
    }
    static void closeInterpreter(terminal_auto* terminal) {
        lua_close(terminal->lua());
        terminal->lua_state = nullptr;
        delete terminal;
    }
};

// The bytes the interpreter holds.
size_t luaBytes(lua_State* L) {
    return size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0));
}

// What a fresh interpreter with empty start-up modules holds is far less than this.
constexpr size_t kCollected = size_t(1) << 20;

// Under the sanitizers code runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 5;
#else
constexpr double kSlowdown = 1;
#endif

double secondsFor(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// However tall or wide the surface claims to be, the console has no more rows and columns than the
// largest window shows, and no fewer than none.
TEST_F(TerminalTest, ConsoleGeometryIsBoundedForAnySurface) {
    registerMono();
    app::debugMode = true;
    const int sizes[] = {INT_MAX, INT_MIN, 3000000, -1, 0, 30};
    for (int size : sizes) {
        app::surface_width = size;
        app::surface_height = size;
        terminal_auto* terminal = insertTerminal();
        ASSERT_GT(terminal->line_height, 0) << size;
        const int mostRows = static_cast<int>(app::kLargestSurfaceSide / terminal->line_height);
        EXPECT_LE(terminal->max_height, mostRows) << size;
        EXPECT_GE(terminal->max_height, -1) << size;
        EXPECT_LE(terminal->max_width, app::kLargestSurfaceSide) << size;
        EXPECT_GE(terminal->max_width, 0) << size;
        EXPECT_EQ(terminal->line_labels.size(), static_cast<size_t>(std::max(terminal->max_height, 0)))
            << size;
        terminal->print_lines("a\nb", terminal_auto::output_color, -1);
        close(terminal);
        run_automata();
    }
    // An ordinary window keeps its geometry: 800 - 20 pixels of rows, one kept for the entry line.
    app::surface_width = 960;
    app::surface_height = 800;
    terminal_auto* terminal = insertTerminal();
    EXPECT_EQ(terminal->max_height, static_cast<int>(780 / terminal->line_height) - 1);
    EXPECT_EQ(terminal->max_width, 67);
    close(terminal);
}

// A script that allocates without end gets "not enough memory" as a Lua error; what it held is
// collected, and the interpreter goes on running scripts that need room.
TEST_F(TerminalTest, RunawayAllocationEndsInALuaErrorAndTheInterpreterGoesOn) {
    terminal_auto* terminal = interpreter(size_t(32) << 20);
    const char* runaways[] = {
        "local t = {} for i = 1, 1e9 do t[i] = i end",
        "local s = 'x' while true do s = s .. s end",
        "local t = {} for i = 1, 1e9 do t[i] = {i} end",
        "local s = string.rep('x', 64 * 2^20)",
    };
    for (const char* runaway : runaways) {
        EXPECT_FALSE(terminal->execute(runaway)) << runaway;
        // What stays is the interpreter's own buffers, which shrink over later collections.
        EXPECT_LT(luaBytes(terminal->lua()), terminal->memory_budget / 8) << runaway;
        EXPECT_TRUE(
            terminal->execute("local s = string.rep('y', 2^16) s = s:rep(128) assert(#s == 8 * 2^20)"))
            << runaway;
    }
    std::string log = folder.readFile("debug_log.txt");
    EXPECT_NE(log.find("LUA ERROR: not enough memory"), std::string::npos) << log;
    closeInterpreter(terminal);
}

// Garbage that takes the interpreter past its collection mark is collected where the host is in
// control again: after a console line, after a stored handler, and in the next frame's tick after
// Lua that the host did not start (an engine event handed to a script). The script stops Lua's own
// collector, so only the host's collection can free it.
TEST_F(TerminalTest, PassingTheCollectionMarkCollectsWhereTheHostIsInControl) {
    const size_t budget = size_t(16) << 20;
    const char* garbage =
        "collectgarbage('stop') local t = {} for i = 1, 13 * 1024 do t[i] = string.rep('x', 1000) .. i end";
    struct Case {
        const char* where;
        std::function<void(terminal_auto*)> run;
    };
    const Case cases[] = {
        {"console line", [&](terminal_auto* terminal) { EXPECT_TRUE(terminal->execute(garbage)); }},
        {"stored handler",
         [&](terminal_auto* terminal) {
             storedfunc* handler = terminal->compile(garbage);
             ASSERT_NE(handler, nullptr);
             EXPECT_TRUE(handler->execute());
             delete handler;
         }},
        {"frame",
         [&](terminal_auto* terminal) {
             ASSERT_EQ(luaL_dostring(terminal->lua(), garbage), 0);
             EXPECT_GT(luaBytes(terminal->lua()), budget / 2);
             terminal->tick();
         }},
    };
    for (const Case& c : cases) {
        terminal_auto* terminal = interpreter(budget);
        c.run(terminal);
        EXPECT_LT(luaBytes(terminal->lua()), kCollected) << c.where;
        closeInterpreter(terminal);
    }
}

// Defines fillToMark(mark): stops Lua's collector and keeps blocks until the interpreter holds less
// than the mark by no more than the last block's size, so that the next larger allocation crosses the
// mark. Returns the blocks; they are garbage once the caller drops them.
const char* const kFillToMark = R"(
function fillToMark(mark)
  collectgarbage('stop')
  local keep, n = {}, 0
  for i = 1, 4096 do keep[i] = false end
  local function left() return mark - collectgarbage('count') * 1024 end
  while left() > 65536 do n = n + 1 keep[n] = string.rep('x', math.floor(left() / 4)) end
  local before = left()
  n = n + 1 keep[n] = newproxy()
  local step = before - left()
  while left() > step do n = n + 1 keep[n] = newproxy() end
  assert(left() > 0, 'filled past the mark')
  return keep
end
)";

// The interpreter's first collection mark is three quarters of its budget.
constexpr size_t kHookBudget = size_t(8) << 20;
const std::string kFirstMark = std::to_string(kHookBudget / 4 * 3);

// A coroutine made by the allocation that crosses the mark runs with no hook of the host's.
TEST_F(TerminalTest, ACoroutineMadeWhileCrossingTheMarkCarriesNoHook) {
    terminal_auto* terminal = interpreter(kHookBudget);
    ASSERT_TRUE(terminal->execute(kFillToMark));
    EXPECT_TRUE(terminal->execute("local f = function() end local keep = fillToMark(" + kFirstMark +
                                  ") local co = coroutine.create(f) "
                                  "assert(debug.gethook(co) == nil, 'the new coroutine has a hook')"));
    // The mark was crossed: the blocks were collected after the line.
    EXPECT_LT(luaBytes(terminal->lua()), kCollected);
    EXPECT_EQ(folder.readFile("debug_log.txt"), "");
    closeInterpreter(terminal);
}

// A hook that a script sets is still its hook after the host's collections, even when setting it is
// what crossed the mark, and after a refusal.
TEST_F(TerminalTest, AScriptsOwnHookSurvivesCollections) {
    terminal_auto* terminal = interpreter(kHookBudget);
    ASSERT_TRUE(terminal->execute(kFillToMark));
    EXPECT_TRUE(terminal->execute("hook = function() end local keep = fillToMark(" + kFirstMark +
                                  ") debug.sethook(hook, '', 1000)"));
    EXPECT_LT(luaBytes(terminal->lua()), kCollected);
    EXPECT_FALSE(terminal->execute("local t = {} for i = 1, 1e9 do t[i] = i end"));
    EXPECT_TRUE(terminal->execute("local f, mask, count = debug.gethook() "
                                  "assert(f == hook and count == 1000, 'the hook is ' .. tostring(f))"));
    std::string log = folder.readFile("debug_log.txt");
    EXPECT_EQ(log, "LUA ERROR: not enough memory\n");
    closeInterpreter(terminal);
}

// A finalizer that fails in the collection after a refusal is reported like a script's error; the
// interpreter goes on.
TEST_F(TerminalTest, AFailingFinalizerAfterARefusalIsReportedAndTheInterpreterGoesOn) {
    terminal_auto* terminal = interpreter(size_t(32) << 20);
    EXPECT_FALSE(terminal->execute("local p = newproxy(true) "
                                   "getmetatable(p).__gc = function() error('finalizer failed', 0) end "
                                   "local t = {} for i = 1, 1e9 do t[i] = i end"));
    EXPECT_LT(luaBytes(terminal->lua()), kCollected);
    EXPECT_TRUE(terminal->execute("x = string.rep('y', 2^20)"));
    std::string log = folder.readFile("debug_log.txt");
    EXPECT_NE(log.find("LUA ERROR: finalizer failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("LUA ERROR: not enough memory\n"), std::string::npos) << log;
    closeInterpreter(terminal);
}

// A script may guard the globals with a metatable that raises; the host's own globals then fail
// like any script error, and the interpreter goes on.
TEST_F(TerminalTest, AGlobalTheHostSetsAgainstARaisingMetatableIsReportedAndTheInterpreterGoesOn) {
    terminal_auto* terminal = interpreter(size_t(32) << 20);
    ASSERT_TRUE(terminal->execute("setmetatable(_G, {__newindex = function(_, name) error('no global ' .. name, 0) end})"));
    terminal->inject_global("oc_down", true);
    terminal->inject_global("oc_x", 4.5);
    terminal->inject_global("ticks", 3);
    terminal->inject_global("name", std::string("room"));
    EXPECT_TRUE(terminal->execute("setmetatable(_G, nil) ticks = 7"));
    terminal->inject_global("ticks", 8);
    EXPECT_TRUE(terminal->execute("assert(ticks == 8)"));
    std::string log = folder.readFile("debug_log.txt");
    for (const char* name : {"oc_down", "oc_x", "ticks", "name"})
        EXPECT_NE(log.find(std::string("LUA ERROR: no global ") + name + "\n"), std::string::npos) << log;
    EXPECT_EQ(lua_gettop(terminal->lua()), 0);
    closeInterpreter(terminal);
}

// Defines fillBudget(): stops Lua's collector and allocates smaller and smaller strings until not even
// a few bytes fit in the budget. What it made is garbage, taken back by the next collection.
const char* const kFillBudget = R"(
function fillBudget()
  collectgarbage('stop')
  local n, size = 0, 2^20
  local function grow() n = n + 1 local s = string.rep('x', size) .. n end
  while size >= 1 do
    while pcall(grow) do end
    size = math.floor(size / 2)
  end
end
)";

// With the budget full to the last bytes, an event's delivery to a timer's second script listener
// fails inside the handler's protected call and is dropped, as the handler's errors are, instead of
// ending the program. The next frame collects, and the game goes on.
TEST_F(TerminalTest, AFullBudgetAtAnEventDeliveryIsDroppedAndTheGameGoesOn) {
    terminal_auto* terminal = interpreter(size_t(16) << 20);
    ASSERT_TRUE(terminal->execute(kFillBudget));
    ASSERT_TRUE(terminal->execute(R"(
        EventHandler = { __handleEvent = function(object) heard = (heard or '') .. object
            if object == 'first' and not filled then filled = true fillBudget() end end }
        timer = Facetcore.Timer(false, 1000)
        first, second = Facetcore.EventHandler('first'), Facetcore.EventHandler('second')
        Facetcore.EventDispatcher_addEventListener(timer, first, 0)
        Facetcore.EventDispatcher_addEventListener(timer, second, 0)
    )"));
    lua_State* L = terminal->lua();
    lua_getglobal(L, "timer");
    auto* timer = static_cast<Facet::Timer*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    timer->dispatchEvent(new Facet::Event(), Facet::Timer::EVENT_TRIGGER);
    EXPECT_EQ(lua_gettop(L), 0);
    terminal->tick();
    EXPECT_TRUE(terminal->execute("assert(heard == 'first', heard) heard = nil x = string.rep('y', 2^20)"));
    timer->dispatchEvent(new Facet::Event(), Facet::Timer::EVENT_TRIGGER);
    EXPECT_TRUE(terminal->execute("assert(heard == 'firstsecond', heard)"));
    EXPECT_EQ(folder.readFile("debug_log.txt"), "");
    EXPECT_TRUE(terminal->execute("Facetcore.delete_Timer(timer) Facetcore.delete_EventHandler(first) "
                                  "Facetcore.delete_EventHandler(second)"));
    closeInterpreter(terminal);
}

// With the budget full to the last bytes, the globals the host sets each frame, after a script removed
// them so that their names need room again, are a Lua error that is logged; the next frame collects
// and sets them.
TEST_F(TerminalTest, AFullBudgetAtTheFrameGlobalsIsALuaErrorAndTheGameGoesOn) {
    terminal_auto* terminal = interpreter(size_t(16) << 20);
    ASSERT_TRUE(terminal->execute(kFillBudget));
    ASSERT_TRUE(terminal->execute("ticks, global_ticks = 1, 1"));
    ASSERT_TRUE(terminal->execute("ticks, global_ticks = nil, nil"));
    lua_State* L = terminal->lua();
    // Filled by Lua that the host did not start, as an event's delivery is: no collection follows.
    ASSERT_EQ(luaL_dostring(L, "collectgarbage('collect') fillBudget()"), 0);
    terminal->inject_global("global_ticks", 2);
    terminal->inject_global("ticks", 2);
    EXPECT_EQ(lua_gettop(L), 0);
    terminal->tick();
    terminal->inject_global("global_ticks", 3);
    terminal->inject_global("ticks", 3);
    EXPECT_TRUE(terminal->execute("assert(ticks == 3 and global_ticks == 3)"));
    EXPECT_EQ(folder.readFile("debug_log.txt"), "LUA ERROR: not enough memory\nLUA ERROR: not enough memory\n");
    closeInterpreter(terminal);
}

// An error that is a number is reported as its text even when the budget has no room to convert it.
TEST_F(TerminalTest, ANumberRaisedWithTheBudgetFullIsReportedAsItsText) {
    terminal_auto* terminal = interpreter(size_t(16) << 20);
    ASSERT_TRUE(terminal->execute(kFillBudget));
    lua_State* L = terminal->lua();
    ASSERT_EQ(luaL_dostring(L, "fillBudget()"), 0);
    lua_pushnumber(L, 42.5);
    terminal->report_error_message(false);
    EXPECT_EQ(lua_gettop(L), 0);
    terminal->tick();
    EXPECT_FALSE(terminal->execute("error(1e300, 0)"));
    EXPECT_EQ(folder.readFile("debug_log.txt"), "LUA ERROR: 42.5\nLUA ERROR: 1e+300\n");
    closeInterpreter(terminal);
}

// The host keeps compiled handlers in the registry, whatever a script does to it: storing one runs no
// script code.
TEST_F(TerminalTest, ACompiledHandlerIsStoredWhateverTheRegistrysMetatable) {
    terminal_auto* terminal = interpreter(size_t(16) << 20);
    ASSERT_TRUE(terminal->execute(
        "setmetatable(debug.getregistry(), {__newindex = function() error('no new keys', 0) end})"));
    storedfunc* handler = terminal->compile("handled = true");
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->execute());
    delete handler;
    EXPECT_TRUE(terminal->execute("assert(handled)"));
    EXPECT_EQ(folder.readFile("debug_log.txt"), "");
    closeInterpreter(terminal);
}

// The host compiles handlers on a thread of its own, kept in the registry, with the globals of the
// code that runs them; whatever a script does to that thread or to its own globals, a handler still
// compiles, sees those globals, and a syntax error is still only a null handler.
TEST_F(TerminalTest, AHandlerCompilesWithTheScriptsGlobalsWhateverTheRegistryHolds) {
    // Puts the value of the expression in place of every thread the registry holds.
    auto replaceThreads = [](const std::string& value) {
        return "local registry = debug.getregistry() "
               "for key, held in pairs(registry) do "
               "if type(held) == 'thread' then registry[key] = " +
               value + " end end";
    };
    const struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"nothing", ""},
        {"the globals replaced", "local old = _G setfenv(0, setmetatable({}, {__index = old}))"},
        {"the thread taken out", replaceThreads("nil")},
        {"a string in its place", replaceThreads("'thread'")},
        {"a suspended coroutine in its place",
         "local waiting = coroutine.create(function() coroutine.yield() end) coroutine.resume(waiting) " +
             replaceThreads("waiting")},
        {"a coroutine dead of an error in its place",
         "local failed = coroutine.create(function() error('failed') end) coroutine.resume(failed) " +
             replaceThreads("failed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal_auto* terminal = interpreter(size_t(16) << 20);
        ASSERT_TRUE(terminal->execute(c.script));
        storedfunc* handler = terminal->compile("handled = true");
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(handler->execute());
        delete handler;
        EXPECT_TRUE(terminal->execute("assert(rawget(getfenv(0), 'handled'))"));
        EXPECT_EQ(terminal->compile("handled = "), nullptr);
        closeInterpreter(terminal);
    }
    EXPECT_EQ(folder.readFile("debug_log.txt"), "");
}

// Garbage made inside one chunk is taken back before the budget is full, whether the data that stays
// live was made before the chunk or by it, up to well past half the budget: strings of 1/512 of the
// budget, four budgets of them dropped at once.
TEST_F(TerminalTest, AChunkWhoseLiveDataStaysUnderTheBudgetRunsToItsEnd) {
    const size_t budget = size_t(32) << 20;
    const std::string size = std::to_string(budget / 512 / 7);
    // A string of about 1/512 of the budget, different for each i and tag.
    auto block = [&](const char* tag) { return "string.rep(string.format('" + std::string(tag) + "%06d', i), " + size + ")"; };
    struct Case {
        const char* live;
        int count;
        bool sameChunk;
    };
    const Case cases[] = {{"280 of 512 made by the chunk", 280, true},
                          {"280 of 512 made before", 280, false},
                          {"440 of 512 made by the chunk", 440, true}};
    for (const Case& c : cases) {
        terminal_auto* terminal = interpreter(budget);
        const std::string live =
            "live = {} for i = 1, " + std::to_string(c.count) + " do live[i] = " + block("L") + " end ";
        const std::string garbage = "for i = 1, 2048 do local s = " + block("G") + " end ";
        if (c.sameChunk) {
            EXPECT_TRUE(terminal->execute(live + garbage)) << c.live;
        } else {
            ASSERT_TRUE(terminal->execute(live)) << c.live;
            EXPECT_TRUE(terminal->execute(garbage)) << c.live;
        }
        EXPECT_TRUE(terminal->execute("assert(#live == " + std::to_string(c.count) + ")")) << c.live;
        EXPECT_EQ(folder.readFile("debug_log.txt"), "") << c.live;
        closeInterpreter(terminal);
    }
}

// A script that makes more than half the budget live in a coroutine, a new coroutine each frame: the
// dead coroutine of the frame before is taken back while the next one runs, and every frame runs to
// its end, in every run.
TEST_F(TerminalTest, ACoroutinePerFrameFillingMostOfTheBudgetReachesItsLastFrame) {
    const size_t budget = size_t(8) << 20;
    const std::string frame =
        "frames = (frames or 0) + 1 "
        "co = coroutine.create(function() local t = {} for i = 1, 300 do "
        "t[i] = string.rep(string.format('%06d', frames * 1000 + i), " + std::to_string(budget / 512 / 6) +
        ") end end) "
        "local ok, message = coroutine.resume(co) assert(ok, message) reached = frames";
    for (int run = 1; run <= 20; run++) {
        terminal_auto* terminal = interpreter(budget);
        storedfunc* handler = terminal->compile(frame);
        ASSERT_NE(handler, nullptr);
        for (int i = 0; i < 10; i++) {
            terminal->tick();
            handler->execute();
        }
        delete handler;
        EXPECT_TRUE(terminal->execute("assert(reached == 10, reached)")) << "run " << run;
        closeInterpreter(terminal);
    }
    EXPECT_EQ(folder.readFile("debug_log.txt"), "");
}

// The console's rows, top to bottom.
std::vector<std::string> consoleRows(const terminal_auto* terminal) {
    std::vector<Facet::ScreenLabel*> labels = terminal->line_labels;
    std::sort(labels.begin(), labels.end(), [](Facet::ScreenLabel* a, Facet::ScreenLabel* b) {
        return a->getPosition().y < b->getPosition().y;
    });
    std::vector<std::string> rows;
    for (Facet::ScreenLabel* label : labels) rows.push_back(label->getText().getSTLString());
    return rows;
}

// An error message of 4 MB shows its last lines, wrapped, and a typed line of 1 MB is echoed as far
// as the surface shows it; the log keeps both whole, and each costs well under a second.
TEST_F(TerminalTest, HugeTextCostsOnlyWhatTheConsoleShows) {
    registerMono();
    app::debugMode = true;
    app::surface_width = 960;
    app::surface_height = 800;
    terminal_auto* terminal = insertTerminal();
    const int rows = terminal->max_height;
    ASSERT_EQ(terminal->max_width, 67);
    ASSERT_GT(rows, 4);

    // Lines of 85 bytes: each shows as a row of 67 bytes and a row of the last 18.
    const int lines = 4 * 1024 * 1024 / 86;
    auto line = [](int i) {
        std::string number = std::to_string(i);
        return "L" + std::string(7 - number.size(), '0') + number + std::string(77, 'x');
    };
    ASSERT_TRUE(terminal->execute("local t = {} for i = 1, " + std::to_string(lines) +
                                  " do t[i] = string.format('L%07d', i) .. string.rep('x', 77) end "
                                  "message = table.concat(t, '\\n')"));
    double seconds = secondsFor([&] { EXPECT_FALSE(terminal->execute("error(message, 0)")); });
    EXPECT_LT(seconds, 1.0 * kSlowdown);
    std::vector<std::string> expected;
    for (int i = lines - rows / 2; i <= lines; i++) {
        expected.push_back(line(i).substr(0, 67));
        expected.push_back(line(i).substr(67));
    }
    expected.erase(expected.begin(), expected.end() - rows);
    EXPECT_EQ(consoleRows(terminal), expected);
    std::string log = folder.readFile("debug_log.txt");
    EXPECT_EQ(log.size(), std::string("Error running: LUA_ERRRUN\nLUA ERROR: ").size() + size_t(lines) * 86)
        << log.substr(0, 200);
    EXPECT_EQ(log.substr(log.size() - 87), "\n" + line(lines) + "\n");

    const std::string typed = "x = '" + std::string(1 << 20, 'y') + "'";
    terminal->entry_text = typed;
    seconds = secondsFor([&] { terminal->process_entry(); });
    EXPECT_LT(seconds, 1.0 * kSlowdown);
    const std::string echo = consoleRows(terminal).back();
    EXPECT_EQ(("> " + typed).compare(0, echo.size(), echo), 0) << echo;
    Facet::ScreenLabel* echoLabel = terminal->line_labels[(terminal->printed_count - 1) % rows];
    EXPECT_EQ(echoLabel->getText().getSTLString(), echo);
    EXPECT_GE(echoLabel->getLabel()->getTextWidth(), app::surface_width - 10.0) << "the echo fills its row";
    log = folder.readFile("debug_log.txt");
    EXPECT_EQ(log.substr(log.size() - typed.size() - 3), "> " + typed + "\n");
    EXPECT_TRUE(terminal->execute("assert(#x == 2^20)"));
    close(terminal);
}

// ---- Typing into the console ----

class ConsoleTyping : public TerminalTest {
protected:
    ConsoleTyping() {
        registerMono();
        app::debugMode = true;
        app::surface_width = 960;
        app::surface_height = 800;
        terminal = insertTerminal();
        press(Facet::KEY_TAB, u'\t');
    }
    ~ConsoleTyping() override { close(terminal); }

    // Closes the console and opens a new one, shown, on a surface of the width.
    void reopen(int surfaceWidth) {
        close(terminal);
        run_automata();
        app::surface_width = surfaceWidth;
        terminal = insertTerminal();
        press(Facet::KEY_TAB, u'\t');
    }

    void press(int key, char16_t character) {
        core.getInput()->setKeyState(static_cast<Facet::FacetKEY>(key), character, true, 0);
    }
    // Presses a key for each unit, as the platform delivers them; '\b' is BACKSPACE.
    void type(const std::u16string& units) {
        for (char16_t unit : units) press(unit == u'\b' ? Facet::KEY_BACKSPACE : Facet::KEY_UNKNOWN, unit);
    }
    std::string global(const char* name) {
        lua_getglobal(terminal->lua(), name);
        size_t length = 0;
        const char* text = lua_tolstring(terminal->lua(), -1, &length);
        std::string value = text ? std::string(text, length) : "(not a string)";
        lua_pop(terminal->lua(), 1);
        return value;
    }

    terminal_auto* terminal = nullptr;
};

// A typed character goes into the line as its UTF-8 bytes, a surrogate pair as one character and a
// lone surrogate as U+FFFD; BACKSPACE removes a whole character. The line reaches Lua as typed.
TEST_F(ConsoleTyping, TypedCharactersGoIntoTheLineAsUtf8) {
    struct Case {
        const char* what;
        std::u16string typed;
        std::string line;
    };
    const Case cases[] = {
        {"above 127", u"\u263A\u00E9", "\xE2\x98\xBA\xC3\xA9"},
        {"backspace after each width", u"a\u00E9\b\u263A\b", "a"},
        {"a surrogate pair", u"x\xD83D\xDE00", "x\xF0\x9F\x98\x80"},
        {"backspace after a pair", u"x\xD83D\xDE00\b", "x"},
        {"a high surrogate alone", u"\xD83Dy", "\xEF\xBF\xBDy"},
        {"a low surrogate alone", u"\xDE00", "\xEF\xBF\xBD"},
        {"two highs, then a low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"a pair parted by backspace", u"\xD83D\b\xDE00", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        type(u"s = '" + c.typed + u"'");
        const std::string line = "s = '" + c.line + "'";
        EXPECT_EQ(terminal->entry_text, line) << c.what;
        EXPECT_EQ(terminal->entry_label->getText().getSTLString(), line) << c.what;
        press(Facet::KEY_RETURN, u'\r');
        EXPECT_EQ(global("s"), c.line) << c.what;
        EXPECT_EQ(terminal->last_entry, line) << c.what;
    }
    const std::string log = folder.readFile("debug_log.txt");
    EXPECT_NE(log.find("> s = '\xE2\x98\xBA\xC3\xA9'\n"), std::string::npos) << log;
}

// A line wider than the console shows its last characters, as far back as the row's glyphs fit on
// the surface (the label draws one glyph per byte, so a multi-byte character takes several), and no
// part of a character cut before them; an ASCII line shows as many characters as the row has
// columns. After BACKSPACE the row again ends with the line's end.
TEST_F(ConsoleTyping, ALongLineShowsItsLastWholeCharacters) {
    struct Case {
        int surfaceWidth;
        std::u16string typed;
        // The line's last characters, which the row must show.
        std::string end;
    };
    const Case cases[] = {
        {960, u"ab" + std::u16string(70, u'\u00E9') + u"\xD83D\xDE00", "\xC3\xA9\xF0\x9F\x98\x80"},
        {1280, u"--" + std::u16string(60, u'\u0434') + u"END", "\xD0\xB4" "END"},
        {960, std::u16string(100, u'x') + u"END", "xEND"},
        {1280, std::u16string(100, u'x') + u"END", "xEND"},
    };
    auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const Case& c : cases) {
        reopen(c.surfaceWidth);
        const std::string what = std::to_string(c.surfaceWidth) + " " + c.end;
        type(c.typed);
        for (int pressed = 0; pressed < 2; pressed++) {
            const std::string row = terminal->entry_label->getText().getSTLString();
            const std::string& line = terminal->entry_text;
            EXPECT_TRUE(endsWith(line, row)) << what << ": " << row;
            if (pressed == 0) {
                EXPECT_TRUE(endsWith(row, c.end)) << what << ": " << row;
            }
            ASSERT_FALSE(row.empty()) << what;
            EXPECT_NE(static_cast<unsigned char>(row[0]) & 0xC0, 0x80) << what << ": begins inside a character";
            // The row ends on the surface, and within a character (four glyphs of an em at most) of
            // its edge.
            const double right = terminal->entry_label->getPosition().x + terminal->entry_label->getWidth();
            EXPECT_LE(right, c.surfaceWidth) << what;
            EXPECT_GT(right, c.surfaceWidth - 4 * 24.0) << what;
            const bool ascii = std::all_of(line.begin(), line.end(), [](char b) { return (b & 0x80) == 0; });
            if (ascii) {
                EXPECT_EQ(row, line.substr(line.size() - static_cast<size_t>(terminal->max_width))) << what;
            }
            press(Facet::KEY_BACKSPACE, u'\b');
        }
    }
}

// A script's console line or entry of a million bytes is drawn as far as the surface shows it, as
// printed lines are, and costs well under a second.
TEST_F(TerminalTest, AScriptsLongConsoleLineOrEntryDrawsWhatTheSurfaceShows) {
    registerMono();
    app::debugMode = true;
    app::surface_width = 960;
    app::surface_height = 800;
    terminal_auto* terminal = insertTerminal();
    ASSERT_TRUE(terminal->execute("bridge = Project.project_bridge() w = string.rep('w', 1000000) "
                                  "smile = string.rep('\\226\\152\\186', 400000)"));
    struct Case {
        const char* call;
        Facet::ScreenLabel* label;
        // The text repeats it: the row keeps whole characters, never a character's first bytes.
        std::string unit;
    } cases[] = {
        {"Project.project_bridge_term_setLine(bridge, 0, w)", terminal->line_labels[0], "w"},
        {"Project.project_bridge_term_setEntry(bridge, w)", terminal->entry_label, "w"},
        {"Project.project_bridge_term_setLine(bridge, 1, smile)", terminal->line_labels[1], "\xE2\x98\xBA"},
    };
    for (const Case& c : cases) {
        const double seconds = secondsFor([&] { EXPECT_TRUE(terminal->execute(c.call)) << c.call; });
        EXPECT_LT(seconds, 1.0 * kSlowdown) << c.call;
        const std::string shown = c.label->getText().getSTLString();
        std::string whole;
        while (whole.size() < shown.size()) whole += c.unit;
        EXPECT_EQ(shown, whole) << c.call;
        EXPECT_LT(shown.size(), 300u) << c.call;
        // The row is filled to the surface's edge and ends within a glyph past it.
        EXPECT_GE(c.label->getLabel()->getTextWidth(), app::surface_width - 10.0) << c.call;
        if (c.unit == "w") {
            EXPECT_LT(c.label->getWidth(), app::surface_width + 48.0) << c.call;
        }
    }
    ASSERT_TRUE(terminal->execute("Project.delete_project_bridge(bridge)"));
    close(terminal);
}

} // namespace
