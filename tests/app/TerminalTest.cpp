// The Lua host's limits: the console's geometry for any surface size, and the interpreter's memory
// budget, which a runaway script meets as a Lua error.
#include <gtest/gtest.h>

#include <lua5.1/lua.h>

#include <climits>
#include <string>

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
};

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
    terminal_auto* terminal = new terminal_auto();
    terminal->memory_budget = size_t(32) << 20;
    terminal->init_interpreter();
    const char* runaways[] = {
        "local t = {} for i = 1, 1e9 do t[i] = i end",
        "local s = 'x' while true do s = s .. s end",
        "local t = {} for i = 1, 1e9 do t[i] = {i} end",
        "local s = string.rep('x', 64 * 2^20)",
    };
    for (const char* runaway : runaways) {
        EXPECT_FALSE(terminal->execute(runaway)) << runaway;
        EXPECT_TRUE(
            terminal->execute("local s = string.rep('y', 2^16) s = s:rep(128) assert(#s == 8 * 2^20)"))
            << runaway;
    }
    std::string log = folder.readFile("debug_log.txt");
    EXPECT_NE(log.find("LUA ERROR: not enough memory"), std::string::npos) << log;
    EXPECT_LE(lua_gc(terminal->lua(), LUA_GCCOUNT, 0), 32 * 1024);
    lua_close(terminal->lua());
    terminal->lua_state = nullptr;
    delete terminal;
}

} // namespace
