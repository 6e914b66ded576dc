#include "terminal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FacetCore.h"
#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetFont.h"
#include "FacetFontManager.h"
#include "FacetInputEvent.h"
#include "FacetLabel.h"
#include "FacetLogger.h"
#include "FacetScreen.h"
#include "FacetScreenLabel.h"
#include "OSBasics.h"
#include "ProjectLUA.h"

extern "C" int luaopen_Facet(lua_State* L);

int storedfunc::key_generator = 856764723;
terminal_auto* terminal_auto::_singleton = nullptr;
Facet::Color terminal_auto::output_color(1.0, 1.0, 0.0, 1.0);
Facet::Color terminal_auto::entry_color(0.0, 1.0, 1.0, 1.0);
Facet::Color terminal_auto::error_color(1.0, 0.5, 0.5, 1.0);

namespace {

constexpr int kKeyDown = 13;
constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyUp = 273;
constexpr int kKeyDown_ = 274;
constexpr int kKeyRight = 275;
constexpr int kKeyLeft = 276;
constexpr int kFirstModifier = 300;
constexpr int kLastModifier = 314;

// Typed characters arrive as 16-bit units; one above U+FFFF comes as a high then a low surrogate.
constexpr char32_t kReplacementCharacter = 0xFFFD;
const char* const kReplacementBytes = "\xEF\xBF\xBD";

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A byte that continues a UTF-8 character rather than starting one.
bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Appends the character (not a surrogate) as its one to four UTF-8 bytes.
void appendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

const char* const kMorePrompt = "<PRESS RETURN FOR MORE>";
// Console labels: their size in pixels and their distance from the surface's left edge.
constexpr int kLabelSize = 24;
constexpr int kLabelX = 10;

// The end of the console line that starts at start, and in next where the line after it starts: a
// line ends at a newline, which belongs to no line, or after width bytes (a wrapped line). Looks at
// no more than the line's bytes, however far the next newline is.
size_t lineEnd(const std::string& text, size_t start, size_t width, size_t& next) {
    const size_t left = text.size() - start;
    const void* newline = std::memchr(text.data() + start, '\n', std::min(width + 1, left));
    if (!newline) {
        next = start + std::min(width, left);
        return next;
    }
    const size_t end = static_cast<size_t>(static_cast<const char*>(newline) - text.data());
    next = end + 1;
    return end;
}

// The text of an error value; a value that is neither a string nor a number (a script may raise a
// table) is named by its type. A number is written here as Lua writes it: converting it in the
// interpreter would need room, outside any protected call.
std::string errorText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        char text[LUAI_MAXNUMBER2STR];
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, index));
        return text;
    }
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

// debugPrint(value): prints a string or number on the console (debug mode) and writes it to the log.
int debugPrint(lua_State* L) {
    terminal_auto* terminal = terminal_auto::singleton();
    if (!terminal) return 0;
    int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        if (terminal->enabled) terminal->print_line("(Unprintable)", terminal_auto::error_color);
        return 0;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    std::string value(text, length);
    terminal->print_lines(value, terminal_auto::output_color, -1);
    terminal->log_entry(value);
    return 0;
}

// The module loader after the standard searchers: "<name>.lua" through the file layer (search path,
// then the disk), then "API/<name>.lua".
int MyLoader(lua_State* L) {
    std::string fileName = std::string(luaL_checkstring(L, 1)) + ".lua";
    Facet::Logger::log("Loading custom class: %s\n", fileName.c_str());
    OSFILE* file = OSBasics::open(fileName, "r");
    if (!file) file = OSBasics::open("API/" + fileName, "r");
    if (!file) {
        lua_pushstring(L, ("\n\tError - Could could not find " + fileName + ".").c_str());
        return 1;
    }
    OSBasics::seek(file, 0, SEEK_END);
    int32_t length = OSBasics::tell(file);
    OSBasics::seek(file, 0, SEEK_SET);
    if (length < 0) length = 0;
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    int32_t got = OSBasics::read(buffer.data(), 1, static_cast<uint32_t>(length), file);
    if (got < 0) got = 0;
    OSBasics::close(file);
    luaL_loadbuffer(L, buffer.data(), static_cast<size_t>(got), fileName.c_str());
    return 1;
}

} // namespace

// What the interpreter's allocator has handed out against its budget. Lua 5.1 cannot collect from
// inside its allocator, so the allocator only notes that a collection is due, when the memory held
// passes a mark or an allocation is refused; the host collects where it is in control again
// (terminal_auto::collect_if_due). Only growth past the budget itself is refused.
//
// Lua's own collector starts a cycle once the memory held reaches its pause (a percentage) of what
// the last cycle left, twice by default, and refuses nothing in between: with more than half the
// budget live it would not start before the budget is full. So at the end of every cycle a pacer
// keeps the next one inside the budget (see pace).
struct lua_memory {
    size_t budget = 0;
    size_t used = 0;
    // A collection is due when used grows past this; after each it is set halfway between what is
    // still in use and the budget.
    size_t collection_mark = 0;
    bool collection_due = false;
    // The collector's pause and step multiplier as scripts chose them (collectgarbage's "setpause"
    // and "setstepmul"; Lua's defaults at first), and as the pacer last set them.
    int chosen_pause = 200;
    int chosen_stepmul = 200;
    int applied_pause = 200;
    int applied_stepmul = 200;
    // The pacer could not be renewed for lack of room; the host renews it.
    bool pacer_lost = false;
};

namespace {

// The host's own functions that it calls protected, kept in the registry under their keys'
// addresses: stored once, so that calling one right after a refusal needs no room for a new closure.
int collectGarbage(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
char collectorKey;

// What set_global hands its protected call: the name, and how to push the value.
struct GlobalAssignment {
    const std::string* name;
    void (*push)(lua_State* L, const void* value);
    const void* value;
};

// Sets the global, protected: naming it may need room, and a script's metatable on the globals may
// raise an error there.
int assignGlobal(lua_State* L) {
    const GlobalAssignment* assignment = static_cast<const GlobalAssignment*>(lua_touserdata(L, 1));
    lua_pushlstring(L, assignment->name->data(), assignment->name->size());
    assignment->push(L, assignment->value);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

// What compile hands its protected call; status is the compiler's.
struct ChunkStore {
    const std::string* text;
    int key;
    int status;
};

// The thread that compile parses on, kept in the registry under this key's address. Lua refuses to
// parse on a thread with about 200 calls in progress, and a room made by a script runs inside the
// code of every room that led to it: parsed on the thread that runs that code, a room entered at the
// end of a long chain of rooms would get none of its handlers. This thread runs no script, so its
// count starts from nothing; the depth of the calls themselves stays bounded where they are made.
char compilerKey;

// Compiles the text and stores the chunk in the registry under the key, protected: the store may need
// room. A compile error is raised again with the compiler's message.
int storeChunk(lua_State* L) {
    ChunkStore* chunk = static_cast<ChunkStore*>(lua_touserdata(L, 1));
    chunk->status = luaL_loadstring(L, chunk->text->c_str());
    if (chunk->status != 0) return lua_error(L);
    lua_pushnumber(L, chunk->key);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

// The pacer: an empty userdata that nothing references, whose finalizer runs at the end of the
// collection cycle after the one in which it was made. Its metatable and maker are kept in the
// registry.
char pacerMetatableKey;
char pacerMakerKey;

void pushHostFunction(lua_State* L, char* key);

// Sets the pause and step multiplier of the collector's next cycle from the memory held now, at the
// end of a cycle: the cycle starts no later than halfway between that and the budget and, when that
// is sooner than the pause that scripts chose, runs to its end at once, so that the garbage made
// meanwhile is taken back before the budget is full.
void pace(lua_State* L, lua_memory& memory) {
    const int pause = lua_gc(L, LUA_GCSETPAUSE, memory.applied_pause);
    if (pause != memory.applied_pause) memory.chosen_pause = pause;
    const int stepmul = lua_gc(L, LUA_GCSETSTEPMUL, memory.applied_stepmul);
    if (stepmul != memory.applied_stepmul) memory.chosen_stepmul = stepmul;
    const size_t used = std::max<size_t>(memory.used, 1);
    const size_t mark = used + (memory.budget - std::min(used, memory.budget)) / 2;
    const size_t cap = std::min<size_t>(mark / used * 100 + mark % used * 100 / used, INT_MAX);
    if (cap < static_cast<size_t>(std::max(memory.chosen_pause, 0))) {
        // A pause of 100 would start the next cycle at once; with the live data that close to the
        // budget it is full, and the script meets the refusal.
        memory.applied_pause = std::max(static_cast<int>(cap), 101);
        // A step multiplier of 0 lets a step run the whole cycle.
        memory.applied_stepmul = 0;
    } else {
        memory.applied_pause = memory.chosen_pause;
        memory.applied_stepmul = memory.chosen_stepmul;
    }
    lua_gc(L, LUA_GCSETPAUSE, memory.applied_pause);
    lua_gc(L, LUA_GCSETSTEPMUL, memory.applied_stepmul);
}

int makePacer(lua_State* L) {
    lua_newuserdata(L, 0);
    pushHostFunction(L, &pacerMetatableKey);
    lua_setmetatable(L, -2);
    return 0;
}

// The pacer's finalizer (upvalue: the allocator state): paces the next cycle and makes the pacer
// for the one after, protected, since that needs room.
int pacerCollected(lua_State* L) {
    lua_memory* memory = static_cast<lua_memory*>(lua_touserdata(L, lua_upvalueindex(1)));
    pace(L, *memory);
    pushHostFunction(L, &pacerMakerKey);
    memory->pacer_lost = lua_pcall(L, 0, 0, 0) != 0;
    return 0;
}

void storeHostFunction(lua_State* L, char* key, lua_CFunction function) {
    lua_pushlightuserdata(L, key);
    lua_pushcfunction(L, function);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void pushHostFunction(lua_State* L, char* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// What luaL_newstate installs: an error outside any protected call ends the process with this line.
int panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    return 0;
}

void* budgetedAllocator(void* data, void* block, size_t oldSize, size_t newSize) {
    lua_memory& memory = *static_cast<lua_memory*>(data);
    if (newSize == 0) {
        std::free(block);
        memory.used -= std::min(oldSize, memory.used);
        return nullptr;
    }
    if (newSize > oldSize) {
        size_t growth = newSize - oldSize;
        if (growth > memory.budget - std::min(memory.used, memory.budget)) {
            memory.collection_due = true;
            return nullptr;
        }
        if (memory.used + growth > memory.collection_mark) memory.collection_due = true;
    }
    void* grown = std::realloc(block, newSize);
    if (!grown) {
        // A block that could not shrink still serves at its old size.
        if (newSize <= oldSize) return block;
        memory.collection_due = true;
        return nullptr;
    }
    memory.used = memory.used - std::min(oldSize, memory.used) + newSize;
    return grown;
}

} // namespace

// ---- Stored functions ----

storedfunc::storedfunc(terminal_auto* owner) : owner(owner), key(key_generator++) {}

storedfunc::~storedfunc() {
    lua_State* L = owner ? owner->lua() : nullptr;
    if (!L) return;
    // Only a key that holds a value is cleared: clearing it needs no room and cannot fail, where
    // adding a key could.
    lua_rawgeti(L, LUA_REGISTRYINDEX, key);
    const bool held = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!held) return;
    lua_pushnil(L);
    lua_rawseti(L, LUA_REGISTRYINDEX, key);
}

bool storedfunc::execute() {
    lua_State* L = owner ? owner->lua() : nullptr;
    if (!L) return false;
    lua_pushnumber(L, key);
    lua_gettable(L, LUA_REGISTRYINDEX);
    int status = lua_pcall(L, 0, 0, 0);
    owner->collect_if_due();
    if (status == 0) return true;
    owner->report_failure(status, false);
    return false;
}

std::string readable_error(int status) {
    switch (status) {
    case LUA_YIELD:
        return "LUA_YIELD";
    case LUA_ERRRUN:
        return "LUA_ERRRUN";
    case LUA_ERRSYNTAX:
        return "LUA_ERRSYNTAX";
    case LUA_ERRERR:
        return "LUA_ERRERR";
    default:
        return "UNKNOWN";
    }
}

// ---- The host ----

terminal_auto::terminal_auto()
    : console_screen(nullptr), entry_label(nullptr), pending_color(output_color), printed_count(0),
      reset_requested(false), debug_log("debug_log.txt", std::ios::out | std::ios::trunc | std::ios::binary),
      line_height(0), max_width(0), max_height(0), enabled(app::debugMode), hidden(true), overriding(false),
      lua_state(nullptr) {
    _singleton = this;
}

terminal_auto::~terminal_auto() {
    if (_singleton == this) _singleton = nullptr;
    // An interpreter still open may call its allocator again: its state outlives the console.
    if (lua_state) memory.release();
    delete console_screen;
    debug_log.close();
}

void terminal_auto::insert() {
    automaton::insert();
    init_interpreter();
    measure();
    if (!enabled) return;
    line_labels.clear();
    for (int i = 0; i < max_height; i++) {
        Facet::ScreenLabel* label = new Facet::ScreenLabel("", kLabelSize, "mono", 0, false);
        label->setPositionMode(Facet::ScreenEntity::POSITION_TOPLEFT);
        line_labels.push_back(label);
        owned.push_back(label);
    }
    output_cycle();
    entry_label = new Facet::ScreenLabel("", kLabelSize, "mono", 0, false);
    entry_label->setPositionMode(Facet::ScreenEntity::POSITION_TOPLEFT);
    entry_label->setPosition(kLabelX, app::surface_height - line_height - 10);
    entry_label->setColor(entry_color);
    owned.push_back(entry_label);
    setup_events();
}

// The console's geometry from the "mono" font at 24 points, 72 dots per inch. Without that font the
// game folder is unusable: the start-up stops with a message rather than measuring nothing.
void terminal_auto::measure() {
    // The font manager falls back to its first font for an unknown name: look for "mono" itself.
    Facet::Font* font = nullptr;
    for (const Facet::FontEntry& entry : Facet::CoreServices::getInstance()->getFontManager()->fonts) {
        if (entry.fontName == "mono" && entry.font.get()) {
            font = entry.font.get();
            break;
        }
    }
    if (!font || !font->isValid() || !font->getFace()) {
        std::fprintf(stderr,
                     "Start-up error: no font is registered as \"mono\"; the console needs it "
                     "(put a mono.ttf in the game folder's \"default\" or \"media/material\" folder)\n");
        std::exit(EXIT_FAILURE);
    }
    FT_Face face = font->getFace();
    FT_Set_Char_Size(face, 24 * 64, 24 * 64, 72, 72);
    line_height = static_cast<double>(face->size->metrics.height) / 64.0;
    // Measured in floating point from a surface no larger than a window can be, so that no size gives
    // an overflow or more rows than the tallest window shows; a row is at least one pixel even when a
    // damaged font says less.
    const double height = std::clamp<double>(app::surface_height, 0.0, app::kLargestSurfaceSide);
    const double width = std::clamp<double>(app::surface_width, 0.0, app::kLargestSurfaceSide);
    max_height = line_height > 0 ? static_cast<int>((height - 20) / std::max(line_height, 1.0)) - 1 : 0;
    max_width = static_cast<int>(width / 960.0 * 67.0);
    // Only a shown console draws rows.
    if (!enabled) return;
    // Each byte of a label's text moves the pen by its glyph's step; the empty text's width is the
    // label's margin alone.
    const int margin = Facet::Label::getTextWidth(font, "", kLabelSize);
    for (int byte = 0; byte < 256; byte++) {
        const char text[1] = {static_cast<char>(byte)};
        glyph_steps[byte] = Facet::Label::getTextWidth(font, Facet::String(text, 1), kLabelSize) - margin;
    }
    // A glyph that starts left of the surface's edge shows; an em more covers glyphs drawn left of
    // their pen.
    row_reach = static_cast<int64_t>(width) - kLabelX + kLabelSize;
    row_room = static_cast<int64_t>(width) - kLabelX - margin;
}

void terminal_auto::init_interpreter() {
    auto fresh = std::make_unique<lua_memory>();
    fresh->budget = memory_budget;
    fresh->collection_mark = memory_budget / 4 * 3;
    lua_State* L = lua_newstate(budgetedAllocator, fresh.get());
    if (!L) {
        std::fprintf(stderr, "Start-up error: the Lua interpreter could not be created\n");
        std::exit(EXIT_FAILURE);
    }
    lua_atpanic(L, panic);
    // A previous interpreter that was never closed keeps its allocator state.
    if (lua_state) memory.release();
    memory = std::move(fresh);
    lua_state = L;
    luaL_openlibs(L);
    storeHostFunction(L, &collectorKey, collectGarbage);
    storeHostFunction(L, &pacerMakerKey, makePacer);
    lua_pushlightuserdata(L, &pacerMetatableKey);
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, memory.get());
    lua_pushcclosure(L, pacerCollected, 1);
    lua_setfield(L, -2, "__gc");
    lua_rawset(L, LUA_REGISTRYINDEX);
    makePacer(L);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &compilerKey);
    lua_newthread(L);
    lua_rawset(L, LUA_REGISTRYINDEX);

    luaopen_Facet(L);
    lua_pop(L, 1);

    lua_pushlightuserdata(L, Facet::CoreServices::getInstance());
    luaopen_Project(L);
    lua_pop(L, 2);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        count++;
        lua_pop(L, 1);
    }
    lua_pushcfunction(L, MyLoader);
    lua_rawseti(L, -2, count + 1);
    lua_pop(L, 2);

    lua_register(L, "debugPrint", debugPrint);

    lua_require("class");
    lua_require("Facet");
    lua_require("Project");
    lua_require_all("media/project_classes.txt");
    lua_require("defaults");
    lua_require("project_util");
}

void terminal_auto::lua_require(const char* name) {
    lua_getglobal(lua_state, "require");
    lua_pushstring(lua_state, name);
    lua_call(lua_state, 1, 0);
}

void terminal_auto::lua_require_all(const std::string& path) {
    OSFILE* file = OSBasics::open(path, "r");
    if (!file || file->fileType != OSFILE::TYPE_ARCHIVE) {
        // The list is read from the search path only.
        if (file) OSBasics::close(file);
        return;
    }
    std::string name;
    char byte = 0;
    while (OSBasics::read(&byte, 1, 1, file) == 1) {
        if (byte == '\n' || byte == '\r' || byte == ' ' || byte == '\t') {
            if (!name.empty()) lua_require(name.c_str());
            name.clear();
        } else {
            name += byte;
        }
    }
    if (!name.empty()) lua_require(name.c_str());
    OSBasics::close(file);
}

void terminal_auto::inject_global(std::string name, const std::string& value) {
    set_global(name, &value, [](lua_State* L, const void* text) {
        const std::string& bytes = *static_cast<const std::string*>(text);
        lua_pushlstring(L, bytes.data(), bytes.size());
    });
}

void terminal_auto::inject_global(std::string name, double value) {
    set_global(name, &value,
               [](lua_State* L, const void* number) { lua_pushnumber(L, *static_cast<const double*>(number)); });
}

void terminal_auto::inject_global(std::string name, int value) {
    set_global(name, &value,
               [](lua_State* L, const void* number) { lua_pushinteger(L, *static_cast<const int*>(number)); });
}

void terminal_auto::inject_global(std::string name, bool value) {
    set_global(name, &value,
               [](lua_State* L, const void* flag) { lua_pushboolean(L, *static_cast<const bool*>(flag)); });
}

void terminal_auto::set_global(const std::string& name, const void* value, void (*push)(lua_State*, const void*)) {
    GlobalAssignment assignment{&name, push, value};
    if (int status = lua_cpcall(lua_state, assignGlobal, &assignment)) report_failure(status, false);
}

storedfunc* terminal_auto::funcFromStack(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    // The handle is made once the value is stored: a refused allocation leaves no handle behind.
    lua_pushnumber(L, storedfunc::key_generator);
    lua_pushvalue(L, index);
    lua_settable(L, LUA_REGISTRYINDEX);
    return new storedfunc(this);
}

storedfunc* terminal_auto::compile(const std::string& text) {
    lua_State* L = lua_state;
    lua_pushlightuserdata(L, &compilerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* compiler = lua_tothread(L, -1);
    // The registry keeps the thread.
    lua_pop(L, 1);
    // Scripts can reach the registry (debug.getregistry): when what is there is no thread that can
    // take a call, the chunk is compiled on the main thread.
    if (compiler && lua_status(compiler) != 0) compiler = nullptr;
    if (compiler) {
        // The chunk sees the globals that the main thread's code sees, as if compiled there.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_xmove(L, compiler, 1);
        lua_replace(compiler, LUA_GLOBALSINDEX);
    } else {
        compiler = L;
    }
    ChunkStore chunk{&text, storedfunc::key_generator, 0};
    int status = lua_cpcall(compiler, storeChunk, &chunk);
    // A failure is reported from the main thread's stack.
    if (status != 0 && compiler != L) lua_xmove(compiler, L, 1);
    storedfunc* handle = status == 0 ? new storedfunc(this) : nullptr;
    collect_if_due();
    if (handle) return handle;
    if (chunk.status == LUA_ERRSYNTAX) {
        // A compile error is shown, not logged.
        if (enabled) {
            print_errorcode(chunk.status, true);
            print_lines(errorText(L, -1), error_color, 0);
        }
        lua_pop(L, 1);
    } else {
        // No room to compile or to store the chunk: a Lua error like any other.
        report_failure(chunk.status != 0 ? chunk.status : status, chunk.status != 0);
    }
    return nullptr;
}

bool terminal_auto::execute(const std::string& text) {
    lua_State* L = lua_state;
    bool compiling = true;
    int status = luaL_loadstring(L, text.c_str());
    if (status == 0) {
        compiling = false;
        status = lua_pcall(L, 0, 0, 0);
    }
    // Collected before a failure is reported: after a refusal even the report may need room.
    collect_if_due();
    if (status == 0) return true;
    report_failure(status, compiling);
    return false;
}

void terminal_auto::collect_if_due() {
    if (!lua_state || !memory) return;
    lua_State* L = lua_state;
    if (memory->pacer_lost) {
        pushHostFunction(L, &pacerMakerKey);
        memory->pacer_lost = lua_pcall(L, 0, 0, 0) != 0;
        if (memory->pacer_lost) lua_pop(L, 1);
    }
    if (!memory->collection_due) return;
    memory->collection_due = false;
    pushHostFunction(L, &collectorKey);
    int status = lua_pcall(L, 0, 0, 0);
    const size_t used = memory->used;
    memory->collection_mark = used + (memory->budget - std::min(used, memory->budget)) / 2;
    // Without room even to start, the collection is tried again at the next chance.
    if (status == LUA_ERRMEM) memory->collection_due = true;
    if (status != 0) report_failure(status, false);
}

void terminal_auto::report_failure(int status, bool compiling) {
    print_errorcode(status, compiling);
    report_error_message(false);
}

void terminal_auto::report_error_message(bool) {
    std::string message = errorText(lua_state, -1);
    if (enabled) print_lines(message, error_color, 0);
    log_entry("LUA ERROR: " + message);
    lua_pop(lua_state, 1);
}

void terminal_auto::print_errorcode(int status, bool compiling) {
    if (!enabled) return;
    std::string text =
        std::string("Error ") + (compiling ? "compiling: " : "running: ") + readable_error(status);
    print_line(text, error_color);
    log_entry(text);
}

void terminal_auto::log_entry(const std::string& text) {
    debug_log << text << "\n";
    debug_log.flush();
}

// ---- The console ----

void terminal_auto::setup_events() {
    if (!enabled || !app::cor) return;
    app::cor->getInput()->addEventListener(this, kKeyDown);
}

void terminal_auto::setup_screen() {
    if (!enabled) return;
    console_screen = new Facet::Screen();
    for (Facet::ScreenLabel* label : line_labels) console_screen->addChild(label);
    console_screen->addChild(entry_label);
}

void terminal_auto::set_hidden(bool hide) {
    if (!enabled) return;
    hidden = hide;
    delete console_screen;
    console_screen = nullptr;
    if (!hide) setup_screen();
}

void terminal_auto::setOverride(bool on) {
    overriding = on;
    set_hidden(!on);
    minireset();
}

void terminal_auto::output_cycle() {
    if (!enabled || max_height <= 0) return;
    int first = printed_count < max_height - 1 ? 0 : printed_count - max_height + 1;
    for (int i = 0; i < max_height; i++)
        line_labels[(first + i) % max_height]->setPosition(kLabelX, 10 + i * line_height);
}

void terminal_auto::print_line(const std::string& text, const Facet::Color& color) {
    if (!enabled || overriding || max_height <= 0) return;
    output_cycle();
    Facet::ScreenLabel* label = line_labels[printed_count % max_height];
    // A label draws all of its text: bytes beyond the surface's edge would only cost time and memory.
    label->setText(text.substr(0, shown_length(text)));
    label->setColor(color);
    printed_count++;
}

size_t terminal_auto::shown_length(const std::string& text) const {
    int64_t pen = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (pen > row_reach) {
            // Past the edge, but a character begun before it is kept whole.
            while (i < text.size() && isContinuation(text[i])) i++;
            return i;
        }
        pen += glyph_steps[static_cast<unsigned char>(text[i])];
    }
    return text.size();
}

void terminal_auto::print_lines(const std::string& text, const Facet::Color& color, int limit) {
    if (!enabled || overriding || max_height <= 0 || max_width <= 0) return;
    if (limit < 0) limit = max_height;
    const size_t width = static_cast<size_t>(max_width);
    // Lines that later lines of the same text scroll off the console are counted, never drawn: only
    // the last max_height lines are left to be seen.
    int lines = 0;
    for (size_t start = 0; start < text.size() && (limit == 0 || lines < limit); lines++)
        lineEnd(text, start, width, start);
    const int unseen = lines - max_height;
    size_t start = 0;
    int count = 0;
    while (start < text.size()) {
        if (limit != 0 && count >= limit) {
            pending_text = text.substr(start);
            pending_color = color;
            entry_label->setText(kMorePrompt);
            return;
        }
        size_t next = 0;
        const size_t end = lineEnd(text, start, width, next);
        if (count < unseen)
            printed_count++;
        else
            print_line(text.substr(start, end - start), color);
        count++;
        start = next;
    }
}

void terminal_auto::minireset() {
    if (!enabled) return;
    printed_count = 0;
    output_cycle();
    for (Facet::ScreenLabel* label : line_labels) label->setText("");
    entry_label->setText("");
}

void terminal_auto::reset() {
    if (enabled) reset_requested = true;
}

void terminal_auto::tick() {
    // Lua that the host did not start (engine events forwarded to scripts) last ran in the
    // previous frame.
    collect_if_due();
    if (!enabled || !reset_requested) return;
    entry_text.clear();
    minireset();
    overriding = false;
    reset_requested = false;
}

void terminal_auto::die() {
    automaton::die();
    if (enabled && app::cor) app::cor->getInput()->removeAllHandlersForListener(this);
}

void terminal_auto::setLine(int index, const std::string& text) {
    if (!enabled || index < 0 || index >= max_height) return;
    // As printed lines are: only what the surface shows is drawn.
    line_labels[index]->setText(text.substr(0, shown_length(text)));
}

void terminal_auto::setColor(int index, const Facet::Color& color) {
    if (!enabled || index < 0 || index >= max_height) return;
    line_labels[index]->setColor(color);
}

void terminal_auto::setEntry(const std::string& text) {
    if (enabled) entry_label->setText(text.substr(0, shown_length(text)));
}

void terminal_auto::refresh_entry() {
    if (max_width <= 0) {
        entry_label->setText(entry_text);
        return;
    }
    const size_t start = entry_start(entry_text);
    entry_label->setText(start == 0 ? entry_text : entry_text.substr(start));
}

size_t terminal_auto::entry_start(const std::string& text) const {
    // The label draws a glyph for each byte, so the row holds the last bytes, as many as a printed
    // row has columns, whose glyphs end on the surface; it then begins at the first character that
    // is whole, never with a character's tail alone.
    size_t start = text.size();
    int64_t pen = 0;
    while (start > 0 && text.size() - start < static_cast<size_t>(max_width)) {
        pen += glyph_steps[static_cast<unsigned char>(text[start - 1])];
        if (pen > row_room) break;
        start--;
    }
    while (start < text.size() && isContinuation(text[start])) start++;
    return start;
}

void terminal_auto::type_character(char16_t unit, char16_t high) {
    // A low surrogate right after its high half turns the stand-in shown for the high half into the
    // pair's character; any other surrogate has no character of its own.
    if (high != 0 && isLowSurrogate(unit) && entry_text.size() >= 3 &&
        entry_text.compare(entry_text.size() - 3, 3, kReplacementBytes) == 0) {
        entry_text.resize(entry_text.size() - 3);
        appendUtf8(entry_text, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00));
        return;
    }
    if (isHighSurrogate(unit)) typed_high_surrogate = unit;
    const bool surrogate = isHighSurrogate(unit) || isLowSurrogate(unit);
    appendUtf8(entry_text, surrogate ? kReplacementCharacter : char32_t(unit));
}

void terminal_auto::process_entry() {
    if (!enabled) return;
    std::string line = entry_text;
    log_entry("> " + line);
    print_line("> " + line, entry_color);
    execute(line);
    if (!line.empty()) last_entry = line;
    entry_text.clear();
}

void terminal_auto::handleEvent(Facet::Event* event) {
    if (!enabled || done || !app::cor || event->getDispatcher() != app::cor->getInput()) return;
    if (event->getEventCode() != kKeyDown) return;
    Facet::InputEvent* input = Facet::CoreInput::createEvent(event);
    if (!input) return;
    int key = static_cast<int>(input->keyCode());
    // A surrogate pair is typed by two presses in a row; any other press in between parts them.
    const char16_t high = typed_high_surrogate;
    typed_high_surrogate = 0;
    if (hidden && key != kKeyTab) return;
    if (overriding && key != kKeyEscape && key != kKeyTab) return;
    if (!pending_text.empty()) {
        if (key == kKeyReturn) {
            std::string held = pending_text;
            pending_text.clear();
            print_lines(held, pending_color, 1);
            return;
        }
        if (key != kKeyTab && key != kKeyEscape) return;
        pending_text.clear();
    }
    switch (key) {
    case kKeyBackspace:
        if (!entry_text.empty()) {
            // The whole last character: its continuation bytes, then the byte that starts it.
            size_t end = entry_text.size() - 1;
            while (end > 0 && isContinuation(entry_text[end]) && entry_text.size() - end < 4) end--;
            entry_text.resize(end);
            refresh_entry();
        }
        return;
    case kKeyReturn:
        entry_label->setText("");
        process_entry();
        return;
    case kKeyUp:
        if (!last_entry.empty()) entry_text = last_entry;
        refresh_entry();
        return;
    case kKeyDown_:
        entry_text.clear();
        refresh_entry();
        return;
    case kKeyRight:
    case kKeyLeft:
        return;
    case kKeyTab:
    case kKeyEscape:
        if (overriding) {
            setOverride(false);
            minireset();
            set_hidden(false);
        } else if (key == kKeyTab) {
            set_hidden(!hidden);
        }
        return;
    default:
        break;
    }
    if (key >= kFirstModifier && key <= kLastModifier) return;
    if (input->charCode != 0) {
        type_character(input->charCode, high);
        refresh_entry();
    }
}
