// The one Lua interpreter and, in debug mode, the on-screen debug console. Every other part of the
// game shell runs Lua text, keeps Lua handlers and sets Lua globals through terminal_auto::singleton().
// Outside debug mode the console measures itself but shows nothing; the log "debug_log.txt" is kept in
// every mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FacetColor.h"
#include "FacetTemplateApp.h"

struct lua_State;

namespace Facet {
class Event;
class Screen;
class ScreenLabel;
} // namespace Facet

class terminal_auto;
struct lua_memory;

// The most memory the interpreter holds at once, far below what the process may have, so that a
// script that allocates without end meets a Lua error ("not enough memory") while the rest of the
// program still has room to run and draw.
constexpr size_t kLuaMemoryBudget = size_t(512) << 20;

// A Lua value kept in the registry under a number key that is never reused. Deleting the handle clears
// the registry entry.
class storedfunc {
public:
    // Takes the next key; the creator stores the value under it.
    explicit storedfunc(terminal_auto* owner);
    ~storedfunc();
    storedfunc(const storedfunc&) = delete;
    storedfunc& operator=(const storedfunc&) = delete;

    // Calls the value with no arguments in protected mode; a failure is reported and logged, and false.
    bool execute();

    terminal_auto* owner;
    int key;

    // The next key; 856764723 at program start.
    static int key_generator;
};

// The status name of a Lua error code: "LUA_YIELD", "LUA_ERRRUN", "LUA_ERRSYNTAX", "LUA_ERRERR" or
// "UNKNOWN".
std::string readable_error(int status);

class terminal_auto : public automaton {
public:
    terminal_auto();
    ~terminal_auto() override;

    static terminal_auto* singleton() { return _singleton; }
    lua_State* lua() { return lua_state; }

    // Console keys (debug mode).
    void handleEvent(Facet::Event* event) override;
    // Collects if due, then carries out a reset requested since the last tick; counts no frames.
    void tick() override;
    // Also stops listening to the core's input.
    void die() override;
    // Lists the console, starts the interpreter (requiring the start-up modules) and sizes the console.
    void insert() override;

    // Lua host.
    void init_interpreter();
    // Calls Lua's require, unprotected: a failure ends the process through the panic handler.
    void lua_require(const char* name);
    // Requires every name (separated by spaces, tabs, CR or LF) in the search-path file; none if absent.
    void lua_require_all(const std::string& path);
    void inject_global(std::string name, const std::string& value);
    void inject_global(std::string name, const char* value) { inject_global(name, std::string(value)); }
    void inject_global(std::string name, double value);
    void inject_global(std::string name, int value);
    void inject_global(std::string name, bool value);
    // Keeps the value at the stack index of L (the calling thread, which may be a coroutine) under a
    // new key; the stack is unchanged.
    storedfunc* funcFromStack(lua_State* L, int index);
    // Compiles the text into a stored chunk; null on a compile error (shown in debug mode, not logged).
    // Compiles alike however many Lua calls are in progress, so that a room entered deep inside
    // nested room code gets its handlers.
    storedfunc* compile(const std::string& text);
    // Compiles and runs the text once in protected mode; failures are shown and logged; true on success.
    bool execute(const std::string& text);
    // Shows "Error compiling: <status>" or "Error running: <status>" (debug mode) and logs it.
    void print_errorcode(int status, bool compiling);
    // Writes one entry, with a newline, to "debug_log.txt" and flushes it.
    void log_entry(const std::string& text);
    // Shows (debug mode) and logs a failure's message; the message is on top of the stack and stays.
    void report_error_message(bool showOnly);
    // Reports a failed compile or run: its status (debug mode), then its message, which is popped.
    void report_failure(int status, bool compiling);
    // Sets the global name to the value that push puts on the stack, protected: a refused allocation
    // or an error that the globals' metatable raises is reported like any script error.
    void set_global(const std::string& name, const void* value, void (*push)(lua_State*, const void*));
    // Runs a full collection, protected, when the interpreter's memory has passed its collection mark
    // or an allocation was refused since the last one. Called where the host is in control: after
    // each console line, stored handler and compile, and in each frame's tick. A finalizer's error is
    // reported like a script's. First renews the collector's pacer if a cycle's end found no room for
    // it.
    void collect_if_due();

    // Console.
    void setup_events();
    void setup_screen();
    void set_hidden(bool hidden);
    void setOverride(bool on);
    void output_cycle();
    void print_line(const std::string& text, const Facet::Color& color);
    void print_lines(const std::string& text, const Facet::Color& color, int limit);
    void minireset();
    void reset();
    void setLine(int index, const std::string& text);
    void setColor(int index, const Facet::Color& color);
    void setEntry(const std::string& text);
    void process_entry();

    Facet::Screen* console_screen;
    Facet::ScreenLabel* entry_label;
    std::vector<Facet::ScreenLabel*> line_labels;
    std::string entry_text;
    std::string last_entry;
    std::string pending_text;
    Facet::Color pending_color;
    int printed_count;
    bool reset_requested;
    std::ofstream debug_log;
    double line_height;
    int max_width;
    int max_height;
    bool enabled;
    bool hidden;
    bool overriding;
    lua_State* lua_state;
    // The budget init_interpreter gives the next interpreter it makes.
    size_t memory_budget = kLuaMemoryBudget;

    static Facet::Color output_color;
    static Facet::Color entry_color;
    static Facet::Color error_color;

private:
    void refresh_entry();
    // Adds a typed UTF-16 unit to entry_text as UTF-8; high is the unit the press before typed when
    // that was the first half of a surrogate pair, else 0. A lone surrogate becomes U+FFFD.
    void type_character(char16_t unit, char16_t high);
    // The first half of a surrogate pair that the last key press typed, until the next press; else 0.
    char16_t typed_high_surrogate = 0;
    void measure();
    // How many of the text's first bytes a console row can show on the surface (kerning aside).
    size_t shown_length(const std::string& text) const;
    // Where the entry row's window on the text begins: the row's end, the last typed characters,
    // is drawn whole within the surface (kerning aside).
    size_t entry_start(const std::string& text) const;

    // How far each byte value moves a console label's pen, in pixels; the pen position past which a
    // row's bytes no longer reach the surface; and the farthest the pen may go for the row, with the
    // label's margin, to end on the surface. Set by measure.
    std::array<int, 256> glyph_steps{};
    int64_t row_reach = 0;
    int64_t row_room = 0;

    // The interpreter's allocator state; kept while the interpreter may still call the allocator.
    std::unique_ptr<lua_memory> memory;

    static terminal_auto* _singleton;
};
