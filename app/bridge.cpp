#include "bridge.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <vector>

#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "FacetTemplateApp.h"
#include "LuaBindingSupport.h"
#include "program.h"

namespace {

// The file layer's object tree frees no entries of its own; this one does.
struct OwnedTree : Facet::Object {
    ~OwnedTree() override { root.Clear(); }
};

void pushEntryValue(lua_State* L, Facet::ObjectEntry* entry);

// Children beyond the stack the interpreter can give are left out rather than overflowing it.
void pushEntryChecked(lua_State* L, Facet::ObjectEntry* entry) {
    if (lua_checkstack(L, 3))
        pushEntryValue(L, entry);
    else
        lua_pushnil(L);
}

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
        lua_pushnumber(L, entry->intVal);
        return;
    case Facet::ObjectEntry::BOOL:
        lua_pushboolean(L, entry->boolVal);
        return;
    case Facet::ObjectEntry::STRING:
        lua_pushstring(L, entry->stringVal.c_str());
        return;
    case Facet::ObjectEntry::ARRAY: {
        lua_newtable(L);
        int count = std::min(entry->length, static_cast<int>(entry->children.size()));
        for (int i = 0; i < count; i++) {
            pushEntryChecked(L, entry->children[i]);
            lua_rawseti(L, -2, i + 1);
        }
        return;
    }
    case Facet::ObjectEntry::CONTAINER:
        lua_newtable(L);
        for (Facet::ObjectEntry* child : entry->children) {
            lua_pushstring(L, child->name.c_str());
            pushEntryChecked(L, child);
            lua_rawset(L, -3);
        }
        return;
    default:
        lua_pushnil(L);
        return;
    }
}

// Whether the table at the index (absolute) reaches one of the tables on the path, or nests deeper
// than the stack allows. Allocates nothing the Lua error that follows could skip.
bool selfReferencing(lua_State* L, int index, std::vector<const void*>& path) {
    if (!lua_istable(L, index)) return false;
    const void* table = lua_topointer(L, index);
    for (const void* outer : path)
        if (outer == table) return true;
    if (!lua_checkstack(L, 3)) return true;
    path.push_back(table);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (selfReferencing(L, lua_gettop(L), path)) {
            lua_pop(L, 2);
            return true;
        }
        lua_pop(L, 1);
    }
    path.pop_back();
    return false;
}

} // namespace

void push_objectentry(lua_State* L, Facet::ObjectEntry* entry) {
    pushEntryValue(L, entry);
}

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
        entry->stringVal = Facet::String(text, static_cast<unsigned int>(size));
        break;
    }
    case LUA_TTABLE: {
        entry->type = Facet::ObjectEntry::CONTAINER;
        lua_checkstack(L, 3);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            auto* child = new Facet::ObjectEntry();
            // Only string keys are read as text: converting a number key would upset lua_next.
            if (lua_type(L, -2) == LUA_TSTRING)
                child->name = lua_tostring(L, -2);
            else
                entry->type = Facet::ObjectEntry::ARRAY;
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

void refuseSelfReference(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    bool refused;
    {
        std::vector<const void*> path;
        refused = selfReferencing(L, index, path);
    }
    if (refused) luaL_error(L, "a table that contains itself cannot be converted");
}

const void* pointerFieldFromObject(lua_State* L, int index, const char* field) {
    lua_getfield(L, index, field);
    const void* address = lua_topointer(L, -1);
    lua_pop(L, 1);
    return address;
}

const void* ptrFromObject(lua_State* L, int index) {
    return pointerFieldFromObject(L, index, "__ptr");
}

void* requirePtr(lua_State* L, int index, const char* member) {
    // lua_topointer also gives the address of a table or function held in the field: only a light
    // userdata or a full userdata names an object.
    lua_getfield(L, index, "__ptr");
    void* address = lua_isuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    if (!address) luaL_error(L, "%s: the object has no address (__ptr)", member);
    return address;
}

void pcall(lua_State* L, int nargs, int nresults) {
    if (lua_pcall(L, nargs, nresults, 0) == 0) return;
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

int project_bridge::userSettings(lua_State* L) {
    push_objectentry(L, app::userSettings);
    return 1;
}

int project_bridge::debugSettings(lua_State* L) {
    push_objectentry(L, app::debugSettings);
    return 1;
}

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

int project_bridge::saveTableIntoXml(lua_State* L) {
    luaL_checktype(L, 2, LUA_TSTRING);
    int top = lua_gettop(L);
    luaL_checktype(L, top, LUA_TTABLE);
    refuseSelfReference(L, top);
    std::string printed;
    {
        OwnedTree tree;
        tree.root.name = lua_tostring(L, 2);
        lua_pushvalue(L, top);
        pop_objectEntry(L, &tree.root);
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

int project_bridge::saveTableIntoFile(lua_State* L) {
    luaL_checktype(L, 2, LUA_TSTRING);
    luaL_checktype(L, 3, LUA_TSTRING);
    int top = lua_gettop(L);
    luaL_checktype(L, top, LUA_TTABLE);
    refuseSelfReference(L, top);
    std::string path = lua_tostring(L, 2);
    if (path.empty()) return 0;
    OwnedTree tree;
    tree.root.name = lua_tostring(L, 3);
    lua_pushvalue(L, top);
    pop_objectEntry(L, &tree.root);
    tree.saveToXML(path);
    return 0;
}

int project_bridge::loadTableFromObject(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    push_objectentry(L, static_cast<Facet::ObjectEntry*>(const_cast<void*>(ptrFromObject(L, 2))));
    return 1;
}

int project_bridge::saveTableIntoObject(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    auto* entry = static_cast<Facet::ObjectEntry*>(requirePtr(L, 2, "saveTableIntoObject"));
    int top = lua_gettop(L);
    refuseSelfReference(L, top);
    entry->Clear();
    entry->length = 0;
    lua_pushvalue(L, top);
    pop_objectEntry(L, entry);
    return 0;
}

int project_bridge::getChildAtScreenPosition(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    luaL_checktype(L, 3, LUA_TNUMBER);
    luaL_checktype(L, 4, LUA_TNUMBER);
    auto* screen = static_cast<Facet::Screen*>(requirePtr(L, 2, "getChildAtScreenPosition"));
    double x = lua_tonumber(L, 3);
    double y = lua_tonumber(L, 4);
    lua_newtable(L);
    int n = 1;
    for (int i = 0; i < screen->getNumChildren(); i++) {
        Facet::ScreenEntity* child = screen->getChild(i);
        if (!child->hitTest(x, y)) continue;
        lua_getglobal(L, "__ptrToTable");
        lua_pushstring(L, "ScreenEntity");
        lua_pushlightuserdata(L, child);
        pcall(L, 2, 1);
        lua_rawseti(L, -2, n++);
    }
    return 1;
}

int project_bridge::luaTestAddOne(lua_State* L) {
    int n = Facet::luaToInt32(L, lua_gettop(L));
    lua_pop(L, 1);
    Facet::luaPushInt32(L, static_cast<uint32_t>(n) + 1u);
    return 1;
}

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
