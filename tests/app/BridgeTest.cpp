// The script bridge driven from Lua: tables to object tree XML and back, tables stored into and read
// from object tree entries, the screen hit list, and the refusal of tables that contain themselves and
// of object tables without an address.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <string>

#include "SvgTestSupport.h"
#include "bridge.h"

namespace {

template <int (project_bridge::*member)(lua_State*)> int call(lua_State* L) {
    project_bridge bridge;
    return (bridge.*member)(L);
}

class BridgeTest : public apptest::DrawingTest {
protected:
    BridgeTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        lua_pushlightuserdata(L, &bridge);
        lua_setglobal(L, "B");
        lua_register(L, "saveTableIntoXml", call<&project_bridge::saveTableIntoXml>);
        lua_register(L, "saveTableIntoFile", call<&project_bridge::saveTableIntoFile>);
        lua_register(L, "loadTableFromXml", call<&project_bridge::loadTableFromXml>);
        lua_register(L, "loadTableFromFile", call<&project_bridge::loadTableFromFile>);
        lua_register(L, "saveTableIntoObject", call<&project_bridge::saveTableIntoObject>);
        lua_register(L, "loadTableFromObject", call<&project_bridge::loadTableFromObject>);
        lua_register(L, "getChildAtScreenPosition", call<&project_bridge::getChildAtScreenPosition>);
        lua_register(L, "luaTestAddOne", call<&project_bridge::luaTestAddOne>);
    }
    ~BridgeTest() override {
        lua_close(L);
        entry.Clear();
    }

    // Runs the chunk; its error message, or "" when it ran. The chunk's own checks use assert.
    std::string run(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) == 0) return "";
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        return message;
    }

    // The global's string value.
    std::string text(const char* global) {
        lua_getglobal(L, global);
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_pop(L, 1);
        return value;
    }

    void exposeEntry() {
        lua_newtable(L);
        lua_pushlightuserdata(L, &entry);
        lua_setfield(L, -2, "__ptr");
        lua_setglobal(L, "E");
    }

    lua_State* L;
    project_bridge bridge;
    Facet::ObjectEntry entry;
};

TEST_F(BridgeTest, TableSurvivesXmlRoundTrip) {
    EXPECT_EQ(run(R"(
        local source = {n = 1.5, whole = 7, yes = true, no = false, s = 'a <b> & "c" \'d\'',
                        list = {10, 20, 30}, inner = {deep = {k = 'v'}, empty = {}}, f = print}
        xml = saveTableIntoXml(B, 'root', source)
        local t = loadTableFromXml(B, xml)
        assert(t.n == 1.5 and t.whole == 7, 'numbers')
        assert(t.yes == true and t.no == false, 'booleans')
        assert(t.s == source.s, 'markup: ' .. tostring(t.s))
        assert(#t.list == 3 and t.list[1] == 10 and t.list[2] == 20 and t.list[3] == 30, 'array')
        assert(t.inner.deep.k == 'v', 'nesting')
        assert(type(t.inner.empty) == 'table' and next(t.inner.empty) == nil, 'empty table')
        assert(type(t.f) == 'table' and next(t.f) == nil, 'function as empty table')
    )"),
              "");
    // One line, no indentation, the declaration first.
    EXPECT_EQ(text("xml").find("<?xml version=\"1.0\" ?><root"), 0u) << text("xml");
    EXPECT_EQ(text("xml").find('\n'), std::string::npos) << text("xml");
}

TEST_F(BridgeTest, NumberKeysMakeASequenceInWalkOrder) {
    EXPECT_EQ(run(R"(
        local t = loadTableFromXml(B, saveTableIntoXml(B, 'r', {[5] = 'five', [9] = 'nine'}))
        assert(#t == 2 and t[5] == nil, 'two positions')
        local seen = {[t[1]] = true, [t[2]] = true}
        assert(seen.five and seen.nine, 'both values')
        local x = loadTableFromXml(B, '<r a="7" b="true" />')
        assert(x.a == 7 and x.b == true, 'integer and boolean attributes')
        assert(loadTableFromXml(B, 'x') == nil and loadTableFromXml(B, '<r><') == nil, 'bad text')
        assert(select('#', loadTableFromFile(B, '', true)) == 0, 'empty external path')
        assert(loadTableFromFile(B, 'missing.xml', true) == nil, 'missing external file')
        assert(luaTestAddOne(B, 41.5) == 43 and luaTestAddOne(B, 'x') == 1, 'add one')
    )"),
              "");
}

TEST_F(BridgeTest, TableFileWrittenAndReadBack) {
    EXPECT_EQ(run(R"(
        saveTableIntoFile(B, 'data.xml', 'top', {name = 'x', list = {1, 2}})
        saveTableIntoFile(B, '', 'top', {})
        local t = loadTableFromFile(B, 'data.xml')
        assert(t.name == 'x' and t.list[2] == 2, 'from the file layer')
        local e = loadTableFromFile(B, 'data.xml', true)
        assert(e.name == 'x', 'from the disk')
    )"),
              "");
    EXPECT_TRUE(folder.exists("data.xml"));
}

TEST_F(BridgeTest, TableStoredIntoAnEntryReplacesWhatItHeld) {
    exposeEntry();
    EXPECT_EQ(run("saveTableIntoObject(B, E, {1, 2, 3, 4, 5}) saveTableIntoObject(B, E, {'a', 'b'})"), "");
    EXPECT_EQ(entry.type, Facet::ObjectEntry::ARRAY);
    EXPECT_EQ(entry.length, 2);
    EXPECT_EQ(entry.children.size(), 2u);
    EXPECT_EQ(run("local t = loadTableFromObject(B, E) assert(#t == 2 and t[2] == 'b')"), "");
    EXPECT_EQ(run("assert(loadTableFromObject(B, {}) == nil)"), "");
}

// Tables that contain themselves would be converted forever; they are refused with a Lua error before
// anything is converted. A table met twice without a cycle is converted twice.
TEST_F(BridgeTest, SelfReferencingTablesAreRefused) {
    exposeEntry();
    for (const char* code : {
             "local t = {} t.me = t saveTableIntoXml(B, 'r', t)",
             "local a = {b = {c = {}}} a.b.c.up = a saveTableIntoXml(B, 'r', a)",
             "local t = {1} t[2] = t saveTableIntoFile(B, 'cycle.xml', 'r', t)",
             "local t = {} t[t] = 1 t.x = {t} saveTableIntoObject(B, E, t)",
         }) {
        EXPECT_NE(run(code).find("contains itself"), std::string::npos) << code;
    }
    EXPECT_FALSE(folder.exists("cycle.xml"));
    EXPECT_EQ(run(R"(
        local shared = {v = 1}
        local t = loadTableFromXml(B, saveTableIntoXml(B, 'r', {x = shared, y = shared}))
        assert(t.x.v == 1 and t.y.v == 1)
    )"),
              "");
}

// Object tables without an address are refused with an error that names the member, never handed on
// as a null object.
TEST_F(BridgeTest, ObjectTablesWithoutAddressAreRefused) {
    for (const char* code : {
             "saveTableIntoObject(B, {}, {1})",
             "saveTableIntoObject(B, {__ptr = 5}, {1})",
             "getChildAtScreenPosition(B, {}, 1, 2)",
             "getChildAtScreenPosition(B, {__ptr = false}, 1, 2)",
         }) {
        std::string message = run(code);
        EXPECT_NE(message.find("no address"), std::string::npos) << code << ": " << message;
    }
    EXPECT_NE(run("saveTableIntoXml(B, 'r', 5)").find("bad argument"), std::string::npos);
    EXPECT_NE(run("getChildAtScreenPosition(B, {}, 'x', 2)").find("bad argument"), std::string::npos);
}

TEST_F(BridgeTest, HitListNamesChildrenUnderThePointInChildOrder) {
    ASSERT_TRUE(load(drawing("<rect id=\"a\" x=\"0\" y=\"0\" width=\"20\" height=\"20\"/>"
                             "<rect id=\"b\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>"
                             "<rect id=\"c\" x=\"50\" y=\"50\" width=\"5\" height=\"5\"/>")));
    std::vector<Facet::ScreenEntity*> made = entities();
    ASSERT_EQ(made.size(), 3u);
    lua_newtable(L);
    lua_pushlightuserdata(L, &screen);
    lua_setfield(L, -2, "__ptr");
    lua_setglobal(L, "S");
    EXPECT_EQ(run(R"(
        errors = {}
        function __customError(message) errors[#errors + 1] = message end
        function __ptrToTable(class, ptr)
            if fail then error('no table') end
            return {class = class, __ptr = ptr}
        end
        local hits = getChildAtScreenPosition(B, S, 15, 15)
        assert(#hits == 2 and hits[1].class == 'ScreenEntity', 'two hits')
        first, second = hits[1].__ptr, hits[2].__ptr
        assert(#getChildAtScreenPosition(B, S, 90, 90) == 0, 'no hit')
        fail = true
        local failed = getChildAtScreenPosition(B, S, 52, 52)
        assert(#failed == 1 and type(failed[1]) == 'string' and failed[1]:find('no table'), 'message')
        assert(#errors == 1 and errors[1] == failed[1], 'reported')
    )"),
              "");
    lua_getglobal(L, "first");
    EXPECT_EQ(lua_touserdata(L, -1), made[0]);
    lua_getglobal(L, "second");
    EXPECT_EQ(lua_touserdata(L, -1), made[1]);
    lua_pop(L, 2);
    // Without "__customError" the failure becomes the member's own error.
    EXPECT_NE(run("__customError = nil getChildAtScreenPosition(B, S, 52, 52)"), "");
}

} // namespace
