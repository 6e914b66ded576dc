/*
 * Connects Lua scripts to the engine's object trees, rooms, console, meshes and sounds. Lua values
 * become ObjectEntry trees through pop_objectEntry and come back as Lua values through
 * push_objectentry. Before any table is saved, refuseUnsavable walks it with findUnsavable and
 * raises a Lua error that names the path to a cycle, a level too deep or a key of the wrong type,
 * so the conversion meets only tables it can hold. Script objects reach C++ through the address in
 * their "__ptr" field. The room and console members look up the room_auto and terminal_auto
 * singletons on each call, and most room lookups give null or empty results when there is no room.
 */
#include "bridge.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FacetColor.h"
#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetLabel.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetSceneMesh.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "FacetScreenLabel.h"
#include "FacetScreenMesh.h"
#include "FacetSound.h"
#include "FacetTemplateApp.h"
#include "FacetVertex.h"
#include "FacetXMLDocument.h"
#include "LuaBindingSupport.h"
#include "dos.h"
#include "program.h"
#include "terminal.h"

namespace {

// The file layer's object tree frees no entries of its own; this one does.
struct OwnedTree : Facet::Object {
    ~OwnedTree() override { root.Clear(); }

    // The root named by the string at nameIndex, holding the table at tableIndex.
    void fill(lua_State* L, int nameIndex, int tableIndex) {
        size_t size = 0;
        const char* name = lua_tolstring(L, nameIndex, &size);
        root.name.contents.assign(name, size);
        // pop_objectEntry consumes the copy pushed here, so the stack ends as it began and the
        // original table stays at tableIndex.
        lua_pushvalue(L, tableIndex);
        pop_objectEntry(L, &root);
    }
};

// Declared ahead because pushEntryChecked and pushEntryValue call each other for nested entries.
void pushEntryValue(lua_State* L, Facet::ObjectEntry* entry);

// Children beyond the stack the interpreter can give are left out rather than overflowing it.
void pushEntryChecked(lua_State* L, Facet::ObjectEntry* entry) {
    // Three slots cover the table, key and value that a nested container holds at once.
    if (lua_checkstack(L, 3))
        pushEntryValue(L, entry);
    else
        lua_pushnil(L);
}

// Gives a child's key back its Lua type: number keys from the stored number, boolean keys from
// their name text, and names and empty-string keys as raw bytes.
void pushKey(lua_State* L, const Facet::ObjectEntry& child) {
    switch (child.keyType) {
    case Facet::ObjectEntry::KEY_NUMBER:
        lua_pushnumber(L, child.numberKey());
        return;
    case Facet::ObjectEntry::KEY_BOOLEAN:
        // Only the text "true" gives true; any other name gives false.
        lua_pushboolean(L, child.name.contents == "true");
        return;
    default:
        lua_pushlstring(L, child.name.contents.data(), child.name.contents.size());
        return;
    }
}

// Leaves exactly one value on top of the stack for each call: null entries and unknown types give
// nil, and arrays and containers give one table with their children set inside it.
void pushEntryValue(lua_State* L, Facet::ObjectEntry* entry) {
    if (!entry) {
        lua_pushnil(L);
        return;
    }
    switch (entry->type) {
    case Facet::ObjectEntry::FLOAT:
        lua_pushnumber(L, entry->NumberVal);
        return;
    case Facet::ObjectEntry::INT:
        // Integer entries become Lua numbers like float entries do.
        lua_pushnumber(L, entry->intVal);
        return;
    case Facet::ObjectEntry::BOOL:
        lua_pushboolean(L, entry->boolVal);
        return;
    case Facet::ObjectEntry::STRING:
        lua_pushlstring(L, entry->stringVal.contents.data(), entry->stringVal.contents.size());
        return;
    case Facet::ObjectEntry::ARRAY: {
        lua_newtable(L);
        // A length above the children held reads no further than the children, and a length below
        // them leaves the rest out. Example: length 2 with three children gives a table of two.
        int count = std::min(entry->length, static_cast<int>(entry->children.size()));
        for (int i = 0; i < count; i++) {
            pushEntryChecked(L, entry->children[i]);
            lua_rawseti(L, -2, i + 1);
        }
        return;
    }
    case Facet::ObjectEntry::CONTAINER:
        lua_newtable(L);
        // Children are set in order with raw sets, so of two children with the same key the later
        // one wins, and a child pushed as nil leaves its key out.
        for (Facet::ObjectEntry* child : entry->children) {
            pushKey(L, *child);
            pushEntryChecked(L, child);
            lua_rawset(L, -3);
        }
        return;
    default:
        lua_pushnil(L);
        return;
    }
}

// The number of keys of the table at the top of the stack when they are exactly 1..n; 0 otherwise.
int sequenceLength(lua_State* L) {
    // Without the key 1, n distinct whole keys cannot all lie in 1..n: no walk is needed to tell.
    lua_rawgeti(L, -1, 1);
    const bool hasFirst = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!hasFirst) return 0;
    // Example: keys 1, 2, 3 count 3 with largest 3 and give 3; keys 1, 2, 4 count 3 with largest 4
    // and give 0; any string key gives 0.
    int count = 0;
    double largest = 0;
    bool whole = true;
    lua_pushnil(L);
    // Once the nil key is pushed, the table sits at -2. Popping each value leaves the key on top
    // for the next lua_next, and the stack ends as it began.
    while (lua_next(L, -2)) {
        lua_pop(L, 1);
        count++;
        if (!whole) continue;
        if (lua_type(L, -1) != LUA_TNUMBER) {
            whole = false;
            continue;
        }
        double key = lua_tonumber(L, -1);
        // Keys below 1 and fractions such as 1.5 end the sequence.
        if (key < 1 || key != std::floor(key))
            whole = false;
        else
            largest = std::max(largest, key);
    }
    // Distinct whole keys from 1 that number as many as the largest of them are 1..n.
    return whole && largest == count ? count : 0;
}

// Why a table cannot be saved, found by refuseUnsavable.
enum class Unsavable { NO, CYCLE, TOO_DEEP, KEY };

// Walks the table at the index (absolute) at the given level (1 for the outermost). The path holds the
// tables above it; keys holds the stack index of the key that leads to each level, so that the
// caller can name the place.
Unsavable findUnsavable(lua_State* L, int index, int level, std::vector<const void*>& path, std::vector<int>& keys) {
    // Tables are told apart by address. Only a table met again on the current path counts as a
    // cycle; a table shared by two branches does not.
    const void* table = lua_topointer(L, index);
    for (const void* outer : path)
        if (outer == table) return Unsavable::CYCLE;
    // A table at level deepest is still allowed, but nothing may lie beneath it.
    const int deepest = static_cast<int>(Facet::XMLDocument::deepestNesting);
    if (level > deepest || !lua_checkstack(L, 3)) return Unsavable::TOO_DEEP;
    // The values of a sequence are elements one level below its own, scalars too; so is a function,
    // userdata or coroutine, which is saved as an empty table.
    if (level == deepest) {
        lua_pushvalue(L, index);
        bool sequence = sequenceLength(L) > 0;
        lua_pop(L, 1);
        if (sequence) return Unsavable::TOO_DEEP;
    }
    path.push_back(table);
    lua_pushnil(L);
    // Each level keeps its key and value on the stack while it goes down. An early return
    // therefore leaves in place every key that keys names, for the caller's message;
    // refuseUnsavable clears them afterwards.
    while (lua_next(L, index)) {
        // The key sits just under the value.
        keys.push_back(lua_gettop(L) - 1);
        int keyType = lua_type(L, -2);
        // The bad key stays last in keys, so the message can name its type.
        if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER && keyType != LUA_TBOOLEAN) return Unsavable::KEY;
        int valueType = lua_type(L, -1);
        if (valueType == LUA_TTABLE) {
            // The value just pushed has an absolute index that stays put while deeper levels push.
            Unsavable found = findUnsavable(L, lua_gettop(L), level + 1, path, keys);
            if (found != Unsavable::NO) return found;
        } else if (level == deepest && valueType != LUA_TSTRING && valueType != LUA_TNUMBER &&
                   valueType != LUA_TBOOLEAN) {
            return Unsavable::TOO_DEEP;
        }
        keys.pop_back();
        lua_pop(L, 1);
    }
    path.pop_back();
    return Unsavable::NO;
}

// Letters, digits and underscores, not starting with a digit, in the current locale's
// classification; such a key is shown as .name.
bool isIdentifier(const std::string& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The key at the stack index as a step of a Lua path: .name, ["text"], [5] or [true]; a key of another
// type as its type name in brackets.
std::string pathStep(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t size = 0;
        const char* bytes = lua_tolstring(L, index, &size);
        std::string text(bytes, size);
        if (isIdentifier(text)) return "." + text;
        std::string step = "[\"";
        // Quotes and backslashes are escaped. Control bytes and bytes from 127 up are written as a
        // backslash and their decimal value, as a Lua string literal takes them: a newline gives
        // \10.
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                step += '\\';
                step += static_cast<char>(c);
            } else if (c < 32 || c >= 127) {
                step += '\\' + std::to_string(c);
            } else {
                step += static_cast<char>(c);
            }
        }
        return step + "\"]";
    }
    case LUA_TNUMBER:
        // The same text numberKeyText gives a number key when the table is converted.
        return "[" + Facet::ObjectEntry::numberKeyText(lua_tonumber(L, index)).contents + "]";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "[true]" : "[false]";
    default:
        return std::string("[") + lua_typename(L, lua_type(L, index)) + "]";
    }
}

} // namespace

// Pushes one Lua value for the entry, nil for null; the entry is only read.
void push_objectentry(lua_State* L, Facet::ObjectEntry* entry) {
    pushEntryValue(L, entry);
}

// Converts the value on top of the stack into entry and pops it. Scalars set the type and value.
// Tables add new child entries after any already there. Nil, functions, userdata and threads make
// an empty container.
void pop_objectEntry(lua_State* L, Facet::ObjectEntry* entry) {
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        entry->type = Facet::ObjectEntry::BOOL;
        entry->boolVal = lua_toboolean(L, -1) != 0;
        break;
    case LUA_TNUMBER:
        entry->type = Facet::ObjectEntry::FLOAT;
        entry->NumberVal = lua_tonumber(L, -1);
        break;
    case LUA_TSTRING: {
        size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        entry->type = Facet::ObjectEntry::STRING;
        entry->stringVal.contents.assign(text, size);
        break;
    }
    case LUA_TTABLE: {
        lua_checkstack(L, 3);
        // A table whose keys are exactly 1..n becomes an array with its children in key order; a
        // table with holes or other keys becomes a container.
        if (int count = sequenceLength(L)) {
            entry->type = Facet::ObjectEntry::ARRAY;
            for (int i = 1; i <= count; i++) {
                // The recursive call pops the element pushed here, leaving the table on top for
                // the next one.
                lua_rawgeti(L, -1, i);
                auto* child = new Facet::ObjectEntry();
                pop_objectEntry(L, child);
                entry->children.push_back(child);
                entry->length++;
            }
            break;
        }
        entry->type = Facet::ObjectEntry::CONTAINER;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            auto* child = new Facet::ObjectEntry();
            // Keys are read without converting them, which would upset lua_next.
            switch (lua_type(L, -2)) {
            case LUA_TSTRING: {
                size_t size = 0;
                const char* name = lua_tolstring(L, -2, &size);
                child->name.contents.assign(name, size);
                // An empty string key is marked apart from names: {[""]=1} gives a KEY_STRING
                // child with an empty name.
                child->keyType = size ? Facet::ObjectEntry::KEY_NAME : Facet::ObjectEntry::KEY_STRING;
                break;
            }
            case LUA_TNUMBER:
                child->name = Facet::ObjectEntry::numberKeyText(lua_tonumber(L, -2));
                child->keyType = Facet::ObjectEntry::KEY_NUMBER;
                break;
            case LUA_TBOOLEAN:
                child->name = lua_toboolean(L, -2) ? "true" : "false";
                child->keyType = Facet::ObjectEntry::KEY_BOOLEAN;
                break;
            // Other key types leave the child unnamed; refuseUnsavable keeps such keys out of
            // tables that are saved.
            default:
                break;
            }
            // The recursive call pops the value, leaving the key on top for lua_next.
            pop_objectEntry(L, child);
            entry->children.push_back(child);
            entry->length++;
        }
        break;
    }
    default:
        entry->type = Facet::ObjectEntry::CONTAINER;
        break;
    }
    lua_pop(L, 1);
}

// Raises a Lua error, prefixed with member, when the table at index holds a cycle, nests deeper
// than deepestNesting, or has a key that is not a string, number or boolean; a value that is not a
// table passes. The stack is cut back to its entry height before the function returns or raises.
void refuseUnsavable(lua_State* L, int index, const char* member) {
    // A relative index would move as the walk pushes, so it is made absolute (with five values, -1
    // becomes 5); pseudo-indices such as the registry are left as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    if (!lua_istable(L, index)) return;
    int top = lua_gettop(L);
    std::string message;
    {
        std::vector<const void*> path;
        std::vector<int> keys;
        Unsavable found = findUnsavable(L, index, 1, path, keys);
        if (found != Unsavable::NO) {
            // The path from the table given, "table", to the place; a long one is cut after a few steps.
            std::string where = "table";
            const size_t shown = 8;
            // For a bad key, the last entry of keys is that key itself rather than a step to a
            // table, so it is left out of the path. Example: a bad key inside t.a[2] leaves three
            // indices in keys, and the path shows two steps, "table.a[2]".
            size_t steps = found == Unsavable::KEY ? keys.size() - 1 : keys.size();
            for (size_t i = 0; i < std::min(steps, shown); i++) where += pathStep(L, keys[i]);
            // Example: a path of ten steps shows the first eight followed by "...".
            if (steps > shown) where += "...";
            if (found == Unsavable::CYCLE) {
                message = std::string(member) + ": a table that contains itself cannot be converted (" + where + ")";
            } else if (found == Unsavable::TOO_DEEP) {
                message = std::string(member) + ": " + where + " nests deeper than " +
                          std::to_string(Facet::XMLDocument::deepestNesting) +
                          " levels, which a saved table cannot hold";
            } else {
                message = std::string(member) + ": " + where + " has a key that is a " +
                          lua_typename(L, lua_type(L, keys.back())) +
                          "; a saved table takes only string, number and boolean keys";
            }
        }
    }
    // Drops whatever the walk left on the stack before returning or raising.
    lua_settop(L, top);
    if (!message.empty()) luaL_error(L, "%s", message.c_str());
}

// Reads the field of the table at index and gives its address; a value that has none, such as nil,
// a number or a string, gives null.
const void* pointerFieldFromObject(lua_State* L, int index, const char* field) {
    lua_getfield(L, index, field);
    const void* address = lua_topointer(L, -1);
    lua_pop(L, 1);
    return address;
}

// The object address that a bound table keeps in "__ptr", or null.
const void* ptrFromObject(lua_State* L, int index) {
    return pointerFieldFromObject(L, index, "__ptr");
}

// Raises a Lua error naming member when the field is missing or holds no userdata, so every
// pointer returned is non-null.
void* requirePtr(lua_State* L, int index, const char* member) {
    // lua_topointer also gives the address of a table or function held in the field: only a light
    // userdata or a full userdata names an object.
    lua_getfield(L, index, "__ptr");
    void* address = lua_isuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    if (!address) luaL_error(L, "%s: the object has no address (__ptr)", member);
    return address;
}

// Runs the call with no message handler. On failure, the message is handed to reportError and
// stays on the stack beneath, for the caller to pop.
void pcall(lua_State* L, int nargs, int nresults) {
    if (lua_pcall(L, nargs, nresults, 0) == 0) return;
    reportError(L);
}

// Hands the value on top of the stack to the global Lua function __customError. A string is passed
// as it is, and a number is passed after converting the copy to a string in place; any other value
// is passed as nil. The value itself stays on the stack, and the call is unprotected.
void reportError(lua_State* L) {
    lua_getglobal(L, "__customError");
    lua_pushvalue(L, -2);
    if (!lua_isstring(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    } else {
        lua_tolstring(L, -1, nullptr);
    }
    lua_call(L, 1, 0);
}

// The parsed settings.xml as a Lua table; nil when no settings were loaded.
int project_bridge::userSettings(lua_State* L) {
    push_objectentry(L, app::userSettings);
    return 1;
}

// The parsed debug.xml as a Lua table; nil when no debug settings were loaded.
int project_bridge::debugSettings(lua_State* L) {
    push_objectentry(L, app::debugSettings);
    return 1;
}

// Parses the XML text at argument 2 and returns it as a table, or nil when it does not load. The
// tree becomes Lua values before its block ends, so nothing returned refers to it.
int project_bridge::loadTableFromXml(lua_State* L) {
    luaL_checktype(L, 2, LUA_TSTRING);
    size_t size = 0;
    const char* text = lua_tolstring(L, 2, &size);
    {
        OwnedTree tree;
        if (tree.loadFromXMLString(Facet::String(text, static_cast<unsigned int>(size)))) {
            push_objectentry(L, &tree.root);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

// When argument 3 is true, the text comes through filedump_external, and an empty path returns no
// value at all; otherwise the file layer's loadFromXML reads the path.
int project_bridge::loadTableFromFile(lua_State* L) {
    luaL_checktype(L, 2, LUA_TSTRING);
    std::string path = lua_tostring(L, 2);
    bool external = lua_toboolean(L, 3) != 0;
    OwnedTree tree;
    bool loaded;
    if (external) {
        if (path.empty()) return 0;
        loaded = tree.loadFromXMLString(filedump_external(path));
    } else {
        loaded = tree.loadFromXML(path);
    }
    if (loaded)
        push_objectentry(L, &tree.root);
    else
        lua_pushnil(L);
    return 1;
}

// Argument 2 is the root's name and the last argument is the table. Returns the XML text with a
// declaration, printed as a stream without added indentation. The refusal runs before the tree
// exists, so an error skips no destructor.
int project_bridge::saveTableIntoXml(lua_State* L) {
    luaL_checktype(L, 2, LUA_TSTRING);
    int top = lua_gettop(L);
    luaL_checktype(L, top, LUA_TTABLE);
    refuseUnsavable(L, top, "saveTableIntoXml");
    std::string printed;
    {
        OwnedTree tree;
        tree.fill(L, 2, top);
        TiXmlDocument document;
        document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
        document.LinkEndChild(tree.createElementFromObjectEntry(&tree.root));
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        document.Accept(&printer);
        printed.assign(printer.CStr(), printer.Size());
    }
    lua_pushlstring(L, printed.data(), printed.size());
    return 1;
}

// Argument 2 is the path, 3 the root's name and the last argument the table; an empty path writes
// nothing and returns nothing. A failed write raises a Lua error with the file layer's reason,
// after the tree's block has closed.
int project_bridge::saveTableIntoFile(lua_State* L) {
    luaL_checktype(L, 2, LUA_TSTRING);
    luaL_checktype(L, 3, LUA_TSTRING);
    int top = lua_gettop(L);
    luaL_checktype(L, top, LUA_TTABLE);
    refuseUnsavable(L, top, "saveTableIntoFile");
    std::string path = lua_tostring(L, 2);
    if (path.empty()) return 0;
    Facet::String why;
    {
        OwnedTree tree;
        tree.fill(L, 3, top);
        if (tree.saveToXML(path, &why)) return 0;
    }
    // The file layer replaces a file only once the new one is wholly written: the old one stays.
    return luaL_error(L, "saveTableIntoFile: %s is not written: %s", path.c_str(), why.c_str());
}

// Returns, as a table, the entry whose address the object's "__ptr" holds; an object without one
// gives nil.
int project_bridge::loadTableFromObject(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    push_objectentry(L, static_cast<Facet::ObjectEntry*>(const_cast<void*>(ptrFromObject(L, 2))));
    return 1;
}

// Replaces the contents of the entry behind the object's "__ptr" with the table given last. The
// refusal comes first, so an unsavable table leaves the entry as it was.
int project_bridge::saveTableIntoObject(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    auto* entry = static_cast<Facet::ObjectEntry*>(requirePtr(L, 2, "saveTableIntoObject"));
    int top = lua_gettop(L);
    refuseUnsavable(L, top, "saveTableIntoObject");
    entry->Clear();
    // pop_objectEntry adds one to length per child, so length must start at zero.
    entry->length = 0;
    lua_pushvalue(L, top);
    pop_objectEntry(L, entry);
    return 0;
}

namespace {

// (entity address) -> the table "__ptrToTable" makes for it; run protected, so that nothing raised
// on the way skips the destructors of the caller's frame.
int screenEntityTable(lua_State* L) {
    lua_getglobal(L, "__ptrToTable");
    lua_pushstring(L, "ScreenEntity");
    lua_pushvalue(L, 1);
    // An error raised by __ptrToTable goes to the caller's lua_pcall rather than past it.
    lua_call(L, 2, 1);
    return 1;
}

} // namespace

// Returns a table of Lua tables for the screen's children whose hitTest passes at (x, y), in child
// order and numbered from 1 without gaps.
int project_bridge::getChildAtScreenPosition(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    luaL_checktype(L, 3, LUA_TNUMBER);
    luaL_checktype(L, 4, LUA_TNUMBER);
    auto* screen = static_cast<Facet::Screen*>(requirePtr(L, 2, "getChildAtScreenPosition"));
    double x = lua_tonumber(L, 3);
    double y = lua_tonumber(L, 4);
    lua_newtable(L);
    // The results table and a table of error messages from failed conversions sit at fixed
    // absolute indices.
    const int hits = lua_gettop(L);
    lua_newtable(L);
    const int errors = hits + 1;
    int failed = 0;
    {
        // The hits are taken before any Lua runs: a conversion may remove or delete children, or the
        // screen itself. A child deleted meanwhile is left out.
        std::vector<Facet::Watched<Facet::ScreenEntity>> under;
        for (int i = 0; i < screen->getNumChildren(); i++) {
            Facet::ScreenEntity* child = screen->getChild(i);
            if (child->hitTest(x, y)) under.emplace_back(child);
        }
        int n = 1;
        for (const Facet::Watched<Facet::ScreenEntity>& hit : under) {
            Facet::ScreenEntity* child = hit.get();
            if (!child) continue;
            lua_pushcfunction(L, screenEntityTable);
            lua_pushlightuserdata(L, child);
            // A child whose table could not be made is left out.
            if (lua_pcall(L, 1, 1, 0) == 0)
                lua_rawseti(L, hits, n++);
            else
                lua_rawseti(L, errors, ++failed);
        }
    }
    // Reported once the walk is over: the report runs unprotected and may raise an error.
    for (int i = 1; i <= failed; i++) {
        lua_rawgeti(L, errors, i);
        reportError(L);
        lua_pop(L, 1);
    }
    // Drops the errors table, leaving the results on top.
    lua_settop(L, hits);
    return 1;
}

int project_bridge::luaTestAddOne(lua_State* L) {
    // Takes the last argument. The sum is formed unsigned, so 2147483647 + 1 wraps to 2147483648
    // rather than overflowing a signed int.
    int n = Facet::luaToInt32(L, lua_gettop(L));
    lua_pop(L, 1);
    Facet::luaPushInt32(L, static_cast<uint32_t>(n) + 1u);
    return 1;
}

// Example: topic "a.b(x)" is cut at the bracket to "a.b", becomes "a/b", and tries
// media/help/a/b.txt, then media/help/a/b/index.txt. An empty topic tries media/help/.txt, then
// media/help/index.txt.
Facet::String project_bridge::help(const Facet::String& topic) {
    std::string name = topic.getSTLString();
    bool empty = name.empty();
    size_t bracket = name.find_first_of("()");
    if (bracket != std::string::npos) name.resize(bracket);
    for (char& c : name)
        if (c == '.' || c == '\\' || c == ':') c = '/';
    std::string base = "media/help/" + name;
    std::string text = help_attempt(base + ".txt");
    if (text.empty()) text = help_attempt(base + (empty ? "" : "/") + "index.txt");
    if (text.empty()) text = "No help found.";
    return Facet::String(text.data(), static_cast<unsigned int>(text.size()));
}

namespace {

Facet::String bytes(const std::string& text) {
    return Facet::String(text.data(), static_cast<unsigned int>(text.size()));
}

// Builds a new list of the ids of the entities in a handler map, in map order. An entity without a
// name gives an empty string, so positions still match the map.
StringArray* idsOf(const handler_map& table) {
    auto* list = new StringArray();
    room_auto* room = room_auto::singleton();
    room->forget_deleted();
    for (const auto& item : table) {
        auto name = room->names.find(item.first);
        list->push_back(name == room->names.end() ? Facet::String() : bytes(name->second));
    }
    return list;
}

// (Lua) bridge, object table, function: the entity's new handler in the table.
int registerHandler(lua_State* L, bool click, const char* member) {
    luaL_checktype(L, 2, LUA_TTABLE);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    auto* entity = static_cast<Facet::Entity*>(requirePtr(L, 2, member));
    room_auto* room = room_auto::singleton();
    if (!room) return luaL_error(L, "%s: there is no room", member);
    // The console keeps the function at argument 3 as a stored function for the handler.
    storedfunc* handler = terminal_auto::singleton()->funcFromStack(L, 3);
    room->set_handler(click ? room->onclick_objs : room->oncollide_objs, entity, handler);
    // Click handlers also tell the room it needs click handling.
    if (click) room->needClickHandler();
    return 0;
}

// Flags all five data arrays of the mesh as changed after its vertices were edited.
void markArraysChanged(Facet::Mesh* mesh) {
    for (int kind : {Facet::RenderDataArray::VERTEX_DATA_ARRAY, Facet::RenderDataArray::COLOR_DATA_ARRAY,
                     Facet::RenderDataArray::NORMAL_DATA_ARRAY, Facet::RenderDataArray::TEXCOORD_DATA_ARRAY,
                     Facet::RenderDataArray::TANGENT_DATA_ARRAY})
        mesh->dataArrayDirty[kind] = true;
}

// Shifts every vertex of every polygon by the same offset.
void moveVertices(Facet::Mesh* mesh, double dx, double dy, double dz) {
    for (unsigned int p = 0; p < mesh->getPolygonCount(); p++) {
        Facet::Polygon* polygon = mesh->getPolygon(p);
        for (unsigned int v = 0; v < polygon->getVertexCount(); v++) {
            Facet::Vertex* vertex = polygon->getVertex(v);
            vertex->x += dx;
            vertex->y += dy;
            vertex->z += dz;
        }
    }
}

} // namespace

SceneEcho::SceneEcho(Facet::Entity* entity) : entity(entity) {
    bBox = Facet::Vector3(1, 1, 1);
}

SceneEcho::~SceneEcho() {}

// Draws the watched entity as a child of the echo: it is lent from its parent for this one render
// and then given back. A deleted entity draws nothing.
void SceneEcho::transformAndRender() {
    Facet::Entity* entity = this->entity.get();
    if (!entity) return;
    // An echo of itself or of one of its ancestors would draw without end.
    for (Facet::Entity* up = this; up; up = up->getParentEntity())
        if (up == entity) return;
    Facet::Entity* parent = entity->getParentEntity();
    // Taken from its parent first, so that addChild makes the echo its only parent during the
    // render.
    if (parent) parent->removeChild(entity);
    addChild(entity);
    Facet::SceneEntity::transformAndRender();
    removeChild(entity);
    // An entity that had no parent before gets no parent back, rather than staying attached to the
    // echo.
    if (parent)
        parent->addChild(entity);
    else
        entity->setParentEntity(nullptr);
}

// This accessor and the four that follow give null when there is no room.
Facet::Screen* project_bridge::room_screen() {
    room_auto* room = room_auto::singleton();
    return room ? room->screen.get() : nullptr;
}

Facet::Scene* project_bridge::room_scene() {
    room_auto* room = room_auto::singleton();
    return room ? room->scene.get() : nullptr;
}

Facet::Entity* project_bridge::room_a() {
    room_auto* room = room_auto::singleton();
    return room ? room->a.get() : nullptr;
}

Facet::Entity* project_bridge::room_b() {
    room_auto* room = room_auto::singleton();
    return room ? room->b.get() : nullptr;
}

Facet::Entity* project_bridge::room_id(const Facet::String& id) {
    room_auto* room = room_auto::singleton();
    return room ? room->entity_by_id(id.getSTLString()) : nullptr;
}

// The id the room names the entity by; an empty string when it has none or there is no room.
Facet::String project_bridge::room_name(Facet::SceneEntity* entity) {
    room_auto* room = room_auto::singleton();
    const std::string* id = room ? room->id_of(entity) : nullptr;
    return id ? bytes(*id) : Facet::String();
}

void project_bridge::register_room_name(Facet::SceneEntity* entity, const Facet::String& id) {
    room_auto* room = room_auto::singleton();
    if (room) room->name_entity(entity, id.getSTLString());
}

// A new list of the ids of all the room's objects in objs order; empty when there is no room.
StringArray* project_bridge::room_objs() {
    auto* list = new StringArray();
    if (room_auto* room = room_auto::singleton()) {
        room->forget_deleted();
        for (const auto& item : room->objs) list->push_back(bytes(item.first));
    }
    return list;
}

StringArray* project_bridge::room_onclick_objs() {
    room_auto* room = room_auto::singleton();
    return room ? idsOf(room->onclick_objs) : new StringArray();
}

StringArray* project_bridge::room_oncollide_objs() {
    room_auto* room = room_auto::singleton();
    return room ? idsOf(room->oncollide_objs) : new StringArray();
}

int project_bridge::register_room_onClick(lua_State* L) {
    return registerHandler(L, true, "register_room_onClick");
}

int project_bridge::register_room_onCollision(lua_State* L) {
    return registerHandler(L, false, "register_room_onCollision");
}

// Forgets the entity's id and both of its handlers; removeFromScreen also takes it off the room's
// screen.
void project_bridge::room_remove_screen(Facet::ScreenEntity* entity, bool removeFromScreen) {
    room_auto* room = room_auto::singleton();
    if (!room) return;
    auto name = room->names.find(entity);
    if (name != room->names.end()) {
        room->objs.erase(name->second);
        room->names.erase(name);
    }
    room->set_handler(room->onclick_objs, entity, nullptr);
    room->set_handler(room->oncollide_objs, entity, nullptr);
    if (!removeFromScreen) return;
    if (Facet::Screen* screen = room->screen.get()) screen->removeChild(entity);
}

void project_bridge::room_remove_standalone_screen_all(Facet::Screen* screen) {
    // false keeps the children on the standalone screen; only the room's records of them go.
    for (int i = 0; i < screen->getNumChildren(); i++) room_remove_screen(screen->getChild(i), false);
}

// Only an entity the room has named is taken off the scene; an unnamed one stays.
void project_bridge::room_remove_scene(Facet::SceneEntity* entity) {
    room_auto* room = room_auto::singleton();
    if (!room) return;
    auto name = room->names.find(entity);
    if (name == room->names.end()) return;
    room->objs.erase(name->second);
    room->names.erase(name);
    if (Facet::Scene* scene = room->scene.get()) scene->removeEntity(entity);
}

// The console is reset before the room changes; enter receives the current room, which may be
// null.
void project_bridge::load_room(const Facet::String& files) {
    room_auto* current = room_auto::singleton();
    terminal_auto::singleton()->reset();
    room_auto::enter(current, files.getSTLString(), false);
}

// Reads the room list at path as one entered from a script, then loads the rooms it names.
void project_bridge::load_room_txt(const Facet::String& path) {
    load_room(bytes(read_room_list(path.getSTLString(), room_list_use::entered)));
}

void project_bridge::rebirth() {
    if (room_auto* room = room_auto::singleton()) room->rebirth(false);
}

void project_bridge::fake() {
    if (room_auto* room = room_auto::singleton()) room->rebirth(true);
}

// Builds a new screen from an SVG file, with an optional overlay tree; gives null, and makes no
// screen, when there is no room. The overlay tree is cleared before it goes out of scope.
Facet::Screen* project_bridge::standalone_screen(const Facet::String& svg, const Facet::String& overlay,
                                                 bool) {
    room_auto* room = room_auto::singleton();
    if (!room) return nullptr;
    Facet::Object tree;
    if (!overlay.getSTLString().empty()) loadFromTree(tree, overlay.getSTLString());
    auto* screen = new Facet::Screen();
    room->loadSvgFromFile(tree, svg.getSTLString(), screen, "Screen", false);
    app::Clear(tree);
    return screen;
}

int project_bridge::term_width() {
    return terminal_auto::singleton()->max_width;
}

int project_bridge::term_height() {
    return terminal_auto::singleton()->max_height;
}

// Busy means the console is shown and not in override.
bool project_bridge::term_busy() {
    terminal_auto* console = terminal_auto::singleton();
    return !console->hidden && !console->overriding;
}

void project_bridge::term_reset() {
    terminal_auto::singleton()->minireset();
}

void project_bridge::clear() {
    terminal_auto::singleton()->reset();
}

void project_bridge::term_setColor(int index, Facet::Color* color) {
    terminal_auto::singleton()->setColor(index, *color);
}

void project_bridge::term_setLine(int index, const Facet::String& text) {
    terminal_auto::singleton()->setLine(index, text.getSTLString());
}

void project_bridge::term_setEntry(const Facet::String& text) {
    terminal_auto::singleton()->setEntry(text.getSTLString());
}

// A minireset comes before each change of visibility.
void project_bridge::term_setHidden(bool hidden) {
    terminal_auto::singleton()->minireset();
    terminal_auto::singleton()->set_hidden(hidden);
}

void project_bridge::term_setOverride(bool on) {
    terminal_auto::singleton()->setOverride(on);
}

Facet::String project_bridge::editor_dir() {
    return "mod/media";
}

Facet::String project_bridge::pwd() {
    return "";
}

Facet::String project_bridge::filedump(const Facet::String& path) {
    return bytes(::filedump(path.getSTLString()));
}

Facet::String project_bridge::filedump_external(const Facet::String& path) {
    return bytes(::filedump_external(path.getSTLString()));
}

Facet::String project_bridge::saved_level() {
    return bytes(app::save.file);
}

// Example: with level 3 saved, level 3 returns false and writes nothing; level 4 saves the current
// room's files with priority 4 and returns true once the file is written.
bool project_bridge::set_saved_level(int level) {
    if (app::save.priority >= level) return false;
    // The record in memory rises only with the file: a level that could not be saved stays unsaved.
    save_file raised = app::save;
    raised.priority = level;
    room_auto* room = room_auto::singleton();
    raised.file = room ? room->files : std::string();
    if (!raised.save()) return false;
    app::save = raised;
    return true;
}

Facet::CoreServices* project_bridge::coreServices() {
    return Facet::CoreServices::getInstance();
}

type_automaton* project_bridge::col40() {
    return type_automaton::singleton();
}

bool project_bridge::getVisible(Facet::Entity* entity) {
    return entity->visible;
}

void project_bridge::setVisible(Facet::Entity* entity, bool visible) {
    entity->visible = visible;
}

void project_bridge::setColorObj(Facet::Entity* entity, Facet::Color* color) {
    entity->setColor(*color);
}

Facet::Vector3 project_bridge::bBox(Facet::Entity* entity) {
    return entity->bBox;
}

Facet::String project_bridge::custEntityType(Facet::Entity* entity) {
    return entity->custEntityType;
}

double project_bridge::labelWidth(Facet::ScreenLabel* label) {
    return label->getLabel()->getTextWidth();
}

double project_bridge::labelHeight(Facet::ScreenLabel* label) {
    return label->getLabel()->getTextHeight();
}

void project_bridge::setSceneClearColor(Facet::Scene* scene, int r, int g, int b, int a) {
    scene->useClearColor = true;
    scene->clearColor = Facet::Color(r, g, b, a);
}

// Example: 0xE9 gives the bytes C3 A9, 0x20AC gives E2 82 AC, and 0 gives an empty string.
Facet::String project_bridge::charCode(Facet::InputEvent* event) {
    unsigned int code = event->charCode;
    if (code == 0) return Facet::String();
    // One UTF-16 unit: a lone surrogate has no character of its own.
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes(text);
}

void project_bridge::Quit() {
    app::Quit();
}

// Builds a box of six quads with corners at 0 and w, h, d, each vertex given as x, y, z, u, v,
// then centres it on the origin: w 2, h 4, d 6 ends up spanning -1..1, -2..2, -3..3. unitTexture
// stretches one texture over every face; otherwise the texture coordinates run up to the sizes
// themselves.
Facet::SceneMesh* project_bridge::uprightBox(double w, double h, double d, bool unitTexture) {
    auto* box = new Facet::SceneMesh(0);
    Facet::Mesh* mesh = box->getMesh();
    double tw = unitTexture ? 1 : w;
    double th = unitTexture ? 1 : h;
    double td = unitTexture ? 1 : d;
    const double faces[6][4][5] = {
        {{w, 0, d, 0, tw}, {0, 0, d, 0, 0}, {0, 0, 0, td, 0}, {w, 0, 0, td, tw}},
        {{w, h, d, tw, 0}, {w, h, 0, tw, td}, {0, h, 0, 0, td}, {0, h, d, 0, 0}},
        {{0, h, 0, tw, th}, {w, h, 0, 0, th}, {w, 0, 0, 0, 0}, {0, 0, 0, tw, 0}},
        {{0, 0, d, 0, 0}, {w, 0, d, tw, 0}, {w, h, d, tw, th}, {0, h, d, 0, th}},
        {{0, 0, d, th, 0}, {0, h, d, th, td}, {0, h, 0, 0, td}, {0, 0, 0, 0, 0}},
        {{w, 0, d, 0, 0}, {w, 0, 0, td, 0}, {w, h, 0, td, th}, {w, h, d, 0, th}},
    };
    for (const auto& face : faces) {
        auto* polygon = new Facet::Polygon();
        for (const auto& v : face) polygon->addVertex(v[0], v[1], v[2], v[3], v[4]);
        mesh->addPolygon(polygon);
    }
    moveVertices(mesh, -w / 2, -h / 2, -d / 2);
    mesh->calculateNormals(true, 90);
    mesh->calculateTangents();
    markArraysChanged(mesh);
    // bBox holds the full size, not half of it.
    box->bBox = Facet::Vector3(w, h, d);
    return box;
}

// Makes a w by h quad in the z = 0 plane, seen from both sides: the second polygon takes the
// first's vertices in reverse order. Both take their normals, vertex by vertex, from polygon 2 of
// a temporary box made with createBox, which is destroyed on return.
Facet::SceneMesh* project_bridge::normalPlane(double w, double h) {
    auto* plane = new Facet::SceneMesh(0);
    Facet::SceneMesh box(0);
    box.getMesh()->createBox(w, h, 1);
    Facet::Polygon* boxFace = box.getMesh()->getPolygon(2);
    Facet::Mesh* mesh = plane->getMesh();
    const double front[4][5] = {{0, h, 0, 1, 1}, {w, h, 0, 0, 1}, {w, 0, 0, 0, 0}, {0, 0, 0, 1, 0}};
    for (bool reversed : {false, true}) {
        auto* polygon = new Facet::Polygon();
        for (int j = 0; j < 4; j++) {
            const double* v = front[reversed ? 3 - j : j];
            polygon->addVertex(v[0], v[1], v[2], v[3], v[4]);
        }
        mesh->addPolygon(polygon);
    }
    moveVertices(mesh, -w / 2, -h / 2, 0);
    for (unsigned int p = 0; p < 2; p++)
        for (unsigned int j = 0; j < 4; j++) {
            Facet::Vertex* vertex = mesh->getPolygon(p)->getVertex(j);
            const Facet::Vector3& normal = boxFace->getVertex(j)->normal;
            vertex->setNormal(normal.x, normal.y, normal.z);
        }
    mesh->calculateTangents();
    markArraysChanged(mesh);
    plane->bBox = Facet::Vector3(w, h, 0.1);
    return plane;
}

// A polygon of three vertices picks one mesh type and any other count the other; the polygon
// itself is added to the new mesh.
Facet::ScreenMesh* project_bridge::meshFor(Facet::Polygon* polygon) {
    auto* screenMesh = new Facet::ScreenMesh(polygon->getVertexCount() == 3 ? 1 : 2);
    screenMesh->getMesh()->addPolygon(polygon);
    return screenMesh;
}

// Example: 0.5 gives 16383 (16383.5 cut toward zero), 1 and 2 give 32767, -1 gives -32767, and NaN
// gives 0.
std::vector<int16_t> samplesFromValues(const NumberArray& values) {
    std::vector<int16_t> samples(static_cast<size_t>(values.size()));
    for (int i = 0; i < values.size(); i++) {
        // Values beyond full scale are clipped, never wrapped round to the other sign.
        double value = values.get(i);
        value = std::isnan(value) ? 0 : std::max(-1.0, std::min(1.0, value));
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<int32_t>(value * 32767));
    }
    return samples;
}

Facet::Sound* project_bridge::soundFromValues(NumberArray* values, int channels, int freq, int bps) {
    std::vector<int16_t> samples = samplesFromValues(*values);
    // The byte length is twice the sample count, two bytes per 16-bit sample; channels, freq and
    // bps are passed on unchanged.
    return new Facet::Sound(reinterpret_cast<const char*>(samples.data()),
                            static_cast<int>(2 * samples.size()), channels, freq, bps);
}

// Passes straight through to the engine's quaternion interpolation, as Slerp below does too.
Facet::Quaternion project_bridge::Squad(double t, const Facet::Quaternion& q0, const Facet::Quaternion& q1,
                                        const Facet::Quaternion& q2, const Facet::Quaternion& q3,
                                        bool shortestPath) {
    return Facet::Quaternion::Squad(t, q0, q1, q2, q3, shortestPath);
}

Facet::Quaternion project_bridge::Slerp(double t, const Facet::Quaternion& q0, const Facet::Quaternion& q1,
                                        bool shortestPath) {
    return Facet::Quaternion::Slerp(t, q0, q1, shortestPath);
}

// Operands are taken by value; the product is a * b in that order, as in mmult below.
Facet::Quaternion project_bridge::qmult(Facet::Quaternion a, Facet::Quaternion b) {
    return a * b;
}

Facet::Matrix4 project_bridge::mmult(Facet::Matrix4 a, Facet::Matrix4 b) {
    return a * b;
}
