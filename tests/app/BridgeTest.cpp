// The script bridge driven from Lua: tables to object tree XML and back, tables stored into and read
// from object tree entries, the screen hit list, and the refusal of tables that contain themselves and
// of object tables without an address.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <AL/al.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FacetCoreInput.h"
#include "FacetInputEvent.h"
#include "FacetResourceManager.h"
#include "FacetSceneMesh.h"
#include "FacetSound.h"
#include "FileSizeLimit.h"
#include "SoundProbe.h"
#include "SvgTestSupport.h"
#include "TableFunctions.h"
#include "bridge.h"
#include "program.h"
#include "terminal.h"

namespace {

using FacetTest::callBridge;

class BridgeTest : public apptest::DrawingTest {
protected:
    BridgeTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        FacetTest::registerTableFunctions(L, &bridge);
        lua_register(L, "getChildAtScreenPosition", callBridge<&project_bridge::getChildAtScreenPosition>);
        lua_register(L, "luaTestAddOne", callBridge<&project_bridge::luaTestAddOne>);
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

    // Defines same(a, b), a deep comparison that gives the path of the first difference, and
    // roundTrip(t[, rootName]), which saves t in every form and asserts that it comes back the same.
    void defineRoundTrip() {
        exposeEntry();
        ASSERT_EQ(run(R"(
            function same(a, b, path)
                path = path or 'table'
                if type(a) ~= type(b) then return false, path .. ': ' .. type(a) .. ' came back ' .. type(b) end
                if type(a) == 'number' then
                    if a ~= a then return b ~= b, path .. ': NaN came back ' .. tostring(b) end
                    local ok = a == b and (a ~= 0 or 1 / a == 1 / b)
                    return ok, path .. string.format(': %.17g came back %.17g', a, b)
                elseif type(a) ~= 'table' then
                    return a == b, path .. string.format(': %q came back %q', tostring(a), tostring(b))
                end
                for k, v in pairs(a) do
                    local ok, why = same(v, b[k], path .. '[' .. string.format('%q', tostring(k)) .. ']')
                    if not ok then return false, why end
                end
                for k in pairs(b) do
                    if a[k] == nil then return false, path .. ': key ' .. tostring(k) .. ' came back too' end
                end
                return true
            end
            function roundTrip(t, root)
                root = root or 'r'
                local forms = {
                    text = function() return loadTableFromXml(B, saveTableIntoXml(B, root, t)) end,
                    file = function()
                        saveTableIntoFile(B, 'round.xml', root, t)
                        return loadTableFromFile(B, 'round.xml')
                    end,
                    disk = function()
                        saveTableIntoFile(B, 'round.xml', root, t)
                        return loadTableFromFile(B, 'round.xml', true)
                    end,
                    object = function() saveTableIntoObject(B, E, t) return loadTableFromObject(B, E) end,
                }
                for name, form in pairs(forms) do
                    local ok, why = same(t, form())
                    assert(ok, name .. ' form: ' .. tostring(why))
                end
            end
        )"),
                  "");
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

// A table comes back with the keys it had: a sequence as a sequence, written in index order, and
// any other table with its number, boolean and string keys as they were.
TEST_F(BridgeTest, TablesComeBackWithTheirKeys) {
    defineRoundTrip();
    EXPECT_EQ(run(R"(
        roundTrip({1, nil, 3})
        roundTrip({[5] = 'five', [9] = 'nine'})
        roundTrip({[0] = 'zero', [-1] = 'minus', [1.5] = 'half', [true] = 'yes', [false] = 'no'})
        roundTrip({1, 2, x = 3})
        roundTrip({[1e300] = 1, [-math.huge] = 2, [math.huge] = 3, [2^53] = 4, [5e-324] = 5})
        roundTrip({['1'] = 'text key', [1] = 'number key', ['true'] = 's', [true] = 'b'})
        roundTrip({[''] = {x = 1}, b = 2})
        roundTrip({{}, {{}}, {a = {}}})
        local letters = {}
        for i, v in ipairs({'a', 'b', 'c', 'd', 'e'}) do letters[i] = v end
        roundTrip(letters)
        xml = saveTableIntoXml(B, 'r', {[1] = 'a', [2] = 'b', [3] = 'c', [4] = 'd', [5] = 'e'})
    )"),
              "");
    EXPECT_NE(text("xml").find("<nil>a</nil><nil>b</nil><nil>c</nil><nil>d</nil><nil>e</nil>"), std::string::npos)
        << text("xml");
    EXPECT_EQ(run(R"(
        local x = loadTableFromXml(B, '<r a="7" b="true" />')
        assert(x.a == 7 and x.b == true, 'integer and boolean attributes')
        assert(loadTableFromXml(B, 'x') == nil and loadTableFromXml(B, '<r><') == nil, 'bad text')
        assert(select('#', loadTableFromFile(B, '', true)) == 0, 'empty external path')
        assert(loadTableFromFile(B, 'missing.xml', true) == nil, 'missing external file')
        assert(luaTestAddOne(B, 41.5) == 43 and luaTestAddOne(B, 'x') == 1, 'add one')
    )"),
              "");
}

// Every byte string comes back as it was, as a value, a list item, a key and a root name: NUL bytes,
// broken UTF-8, white space anywhere, U+FEFF, markup and the words the format itself uses.
TEST_F(BridgeTest, StringsComeBackByteForByte) {
    defineRoundTrip();
    EXPECT_EQ(run(R"(
        local strings = {
            string.sub('Zo\195\171', 1, 3), '\195', '\226\130', '\240\159\152', '\128\191', '\255\254',
            'a\0b', '\0', '\0\0x', ' a', 'a ', 'a  b', ' ', '   ', '\t', '\n', '\r', '\r\n', ' \t\n ',
            '\239\187\191', '\239\187\191x', '\239\191\190', ' \239\187\191', '\195\169t\195\169',
            ']]>', 'a]]>b]]', '<![CDATA[x]]>', '&#x41;', '&amp;', '<a b="c">', "'\"",
            'nil', 'true', 'false', 'nan', '-nan', '1e999', '007', ' 7', 'facetint:x', 'facetarray:', 'a:b', '',
        }
        local all = {}
        for b = 0, 255 do all[#all + 1] = string.char(b) end
        strings[#strings + 1] = table.concat(all)
        local keyed, list = {}, {}
        for i, s in ipairs(strings) do
            keyed[s] = i
            keyed['k' .. i] = s
            list[i] = s
        end
        roundTrip({keyed = keyed, list = list})
        roundTrip({player = string.sub('Zo\195\171', 1, 3), level = 7})
        for _, s in ipairs(strings) do
            roundTrip({[s] = {[s] = s}, s}, s)
        end
    )"),
              "");
}

// NaN and both infinities come back as themselves, as values and as list items.
TEST_F(BridgeTest, NaNComesBackAsANumber) {
    defineRoundTrip();
    EXPECT_EQ(run(R"(
        local nan = 0 / 0
        roundTrip({a = nan, b = -nan, list = {nan, -nan, math.huge, -math.huge}})
        local t = loadTableFromXml(B, saveTableIntoXml(B, 'r', {x = nan}))
        assert(type(t.x) == 'number' and t.x ~= t.x, 'NaN')
        -- Text that only looks like one stays a string.
        roundTrip({a = 'nan', b = '-nan', list = {'nan', 'inf'}})
    )"),
              "");
}

// A file that an earlier build wrote with a string cut inside a UTF-8 sequence reads with every value.
TEST_F(BridgeTest, AFileWithABrokenUTF8SequenceReadsWhole) {
    folder.writeFile("old.xml", "<?xml version=\"1.0\" ?>\r\n<save player=\"Zo\xC3\" level=\"7\">\r\n"
                                "    <facetarray:items>\r\n        <nil>\xE2\x82</nil>\r\n        <nil>sword</nil>\r\n"
                                "    </facetarray:items>\r\n</save>\r\n");
    EXPECT_EQ(run(R"(
        for _, external in ipairs({false, true}) do
            local t = loadTableFromFile(B, 'old.xml', external)
            assert(t, 'the file loads')
            assert(t.player == 'Zo\195' and t.level == 7, 'values: ' .. tostring(t.player))
            assert(t.items[1] == '\226\130' and t.items[2] == 'sword', 'list')
        end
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

// Each value comes back from the file with its type and value, under a key and in a sequence.
TEST_F(BridgeTest, TableFileGivesBackNumbersAndStringsAsWritten) {
    EXPECT_EQ(run(R"(
        local zero = 0
        local cases = {123456789, 3.14159265358979, 0.1, 0.1 + 0.2, 1 / 3, 1, 0.5, -2.5, 2^31, -2^31 - 1,
                       2^53, 1e300, 1e-300, -zero, math.huge, -math.huge,
                       '007', 'true', 'false', '1e3', '12abc', '-1', '.5', 'nan', 'hello', ''}
        local keyed = {}
        for i, v in ipairs(cases) do keyed['k' .. i] = v end
        saveTableIntoFile(B, 'cases.xml', 'cases', {keyed = keyed, list = cases})
        local t = loadTableFromFile(B, 'cases.xml')
        for i, v in ipairs(cases) do
            for _, got in ipairs({t.keyed['k' .. i], t.list[i]}) do
                local same = type(got) == type(v) and got == v and (v ~= 0 or 1 / got == 1 / v)
                assert(same, string.format('case %d: %s %s came back as %s %s',
                                           i, type(v), tostring(v), type(got), tostring(got)))
            end
        end
    )"),
              "");
}

// A file as earlier builds wrote it reads as it always did, the values that their writer changed
// included: names with a colon lose the part before it, "nil" is the empty name, list items lose
// their outer white space and text of white space alone, a leading U+FEFF and NaN as "-nan".
TEST_F(BridgeTest, FilesWrittenBeforeReadAsBefore) {
    folder.writeFile("old.xml",
                     "<?xml version=\"1.0\" ?>\r\n"
                     "<save name=\"Ada\" a:b=\"1\" nil=\"x\" pad=\" a  b \" nan=\"-nan\" facetarray:dots=\"\">\r\n"
                     "    <facetarray:list>\r\n"
                     "        <nil> a  b </nil>\r\n"
                     "        <facetstring:nil>&#x09;</facetstring:nil>\r\n"
                     "        <nil>\xEF\xBB\xBFx</nil>\r\n"
                     "        <facetstring:nil>   </facetstring:nil>\r\n"
                     "    </facetarray:list>\r\n"
                     "    <facetarray:mixed>\r\n"
                     "        <nil>1</nil>\r\n"
                     "        <nil>2</nil>\r\n"
                     "        <x>3</x>\r\n"
                     "    </facetarray:mixed>\r\n"
                     "    <nil>\r\n"
                     "        <facetstring:s>\xC3\xA9</facetstring:s>\r\n"
                     "    </nil>\r\n"
                     "</save>\r\n");
    EXPECT_EQ(run(R"(
        local t = loadTableFromFile(B, 'old.xml')
        assert(t.name == 'Ada' and t.b == 1 and t['a:b'] == nil, 'colon')
        assert(t.pad == ' a  b ' and t.nan == '-nan', 'attributes')
        assert(t.list[1] == 'a b' and t.list[2] == '' and t.list[3] == 'x' and t.list[4] == '', 'list')
        assert(#t.mixed == 3 and t.mixed[3] == 3 and t.mixed.x == nil, 'mixed')
        assert(t[''] and t[''].s == '\195\169', 'empty name')
    )"),
              "");
}

// Keys and root names that no XML name can hold, or that the format reads as its own words, are
// written so that they read back, in the text form as in the file form.
TEST_F(BridgeTest, KeysThatNoXmlNameCanHoldComeBack) {
    defineRoundTrip();
    EXPECT_EQ(run(R"(
        roundTrip({['a b'] = 1, ['1st'] = 'x', inner = {deeper = {['x<y'] = true}}, list = {1, 2, {['.z'] = 3}}})
        roundTrip({1, 2, ['-k'] = 3}, 'my top')
        roundTrip({['_ok.1-x'] = 1, [''] = 2, ['\195\169'] = 3})
        roundTrip({['a:b'] = 1, ['c:b'] = 2})
        roundTrip({['facetint:x'] = 'hello', ['facetarray:x'] = 5, ['facetstring:y'] = 6, ['facetkey:sx'] = 7})
        roundTrip({nil_ = 1, ['nil'] = 'n', [''] = 'e'})
        for _, root in ipairs({'facetarray:r', 'facetstring:r', 'facetbool:r', 'nil', '', 'a b', '1'}) do
            roundTrip({a = 1, 2, 3}, root)
            roundTrip({'x'}, root)
        end
    )"),
              "");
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
             "local t = {} t.x = {t} saveTableIntoObject(B, E, t)",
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

// What the reader cannot read back is refused at the save, with an error that says why and where:
// nesting past the reader's 1000 levels (a sequence's values, and a function saved as an empty
// table, are one level below their table) and keys that are tables, functions, userdata or
// coroutines.
TEST_F(BridgeTest, TablesTheReaderCannotTakeAreRefusedByEveryForm) {
    defineRoundTrip();
    ASSERT_EQ(run(R"(
        function nest(levels, inner)
            local t = inner or {}
            for i = 2, levels do t = {a = t} end
            return t
        end
        roundTrip(nest(1000))
        roundTrip(nest(999, {1, 2}))
    )"),
              "");
    struct Case {
        const char* table;
        const char* says;
    } cases[] = {
        {"nest(1001)", "table.a.a.a.a.a.a.a.a... nests deeper than 1000 levels"},
        {"nest(5000)", "nests deeper than 1000 levels"},
        {"nest(1000, {1})", "nests deeper than 1000 levels"},
        {"nest(1000, {f = print})", "nests deeper than 1000 levels"},
        {"{x = {[{}] = 1}}", "table.x has a key that is a table"},
        {"{[print] = 1}", "table has a key that is a function"},
        {"{list = {1, {[io.stdout] = 2}}}", "table.list[2] has a key that is a userdata"},
        {"{[coroutine.create(function() end)] = 1}", "has a key that is a thread"},
        {"{['a b'] = {[print] = 1}}", "table[\"a b\"] has a key"},
    };
    ASSERT_EQ(run("saveTableIntoFile(B, 'keep.xml', 'top', {a = 1})"), "");
    const std::string before = folder.readFile("keep.xml");
    for (const Case& c : cases) {
        for (const char* form : {"saveTableIntoXml(B, 'r', %s)", "saveTableIntoFile(B, 'keep.xml', 'r', %s)",
                                 "saveTableIntoObject(B, E, %s)"}) {
            char code[256];
            std::snprintf(code, sizeof(code), form, c.table);
            std::string message = run(code);
            EXPECT_NE(message.find(c.says), std::string::npos) << code << ": " << message;
            EXPECT_EQ(message.find("contains itself"), std::string::npos) << code << ": " << message;
        }
        EXPECT_EQ(folder.readFile("keep.xml"), before) << c.table;
    }
}

// A write that fails is an error that names the file and the reason; an old file stays as it was.
TEST_F(BridgeTest, AFailedSaveIsAnErrorThatNamesTheFile) {
    ASSERT_EQ(run("saveTableIntoFile(B, 'keep.xml', 'top', {a = 1})"), "");
    std::filesystem::create_directory("taken.xml");
    for (const char* path : {"missing/save.xml", "taken.xml", "keep.xml/save.xml"}) {
        std::string message = run(std::string("saveTableIntoFile(B, '") + path + "', 'top', {a = 2})");
        EXPECT_NE(message.find(std::string(path) + " is not written: "), std::string::npos) << message;
        EXPECT_GT(message.size(), message.find("is not written: ") + 16) << "a reason follows: " << message;
    }
    EXPECT_EQ(run("assert(loadTableFromFile(B, 'keep.xml').a == 1)"), "");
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
        local failed = getChildAtScreenPosition(B, S, 15, 15)
        assert(next(failed) == nil, 'a child without a table is left out')
        assert(#errors == 2 and errors[1]:find('no table') and errors[2]:find('no table'), 'reported')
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

// The conversion of a hit to its table is Lua and may delete the next hit, or the screen with all its
// children: the deleted hits are left out and the screen is not read again (ASan).
TEST_F(BridgeTest, HitListSurvivesConversionsThatDeleteChildrenOrTheScreen) {
    lua_register(L, "deleteEntity", [](lua_State* L) {
        delete static_cast<Facet::ScreenEntity*>(lua_touserdata(L, 1));
        return 0;
    });
    lua_register(L, "deleteScreen", [](lua_State* L) {
        delete static_cast<Facet::Screen*>(lua_touserdata(L, 1));
        return 0;
    });
    struct Case {
        const char* conversion;
        int hits;
    } cases[] = {{"if #made == 1 then deleteEntity(order[2]) end", 2},
                 {"if #made == 1 then deleteScreen(S.__ptr) end", 1}};
    for (const Case& c : cases) {
        auto* doomed = new Facet::Screen();
        doomed->ownsChildren = true;
        svgloader loader(doomed);
        ASSERT_TRUE(loader.loadText(drawing("<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\"/>"
                                            "<rect x=\"5\" y=\"5\" width=\"20\" height=\"20\"/>"
                                            "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>"),
                                    "test.svg"));
        lua_newtable(L);
        lua_pushlightuserdata(L, doomed);
        lua_setfield(L, -2, "__ptr");
        lua_setglobal(L, "S");
        lua_newtable(L);
        for (int i = 1; i < doomed->getNumChildren(); i++) {
            lua_pushlightuserdata(L, doomed->getChild(i));
            lua_rawseti(L, -2, i);
        }
        lua_setglobal(L, "order");
        bool screenDeleted = std::string(c.conversion).find("deleteScreen") != std::string::npos;
        EXPECT_EQ(run(std::string("made = {} function __ptrToTable(class, ptr) made[#made + 1] = ptr ") +
                      c.conversion + " return {__ptr = ptr} end "
                      "hits = getChildAtScreenPosition(B, S, 15, 15) "
                      "assert(#hits == " + std::to_string(c.hits) + ", #hits) "
                      "assert(hits[1].__ptr == order[1])"),
                  "")
            << c.conversion;
        if (!screenDeleted) delete doomed;
    }
}

// A room with the Lua host and console, the bridge's room members reachable from Lua.
class BridgeRoomTest : public apptest::DrawingTest {
protected:
    BridgeRoomTest() {
        app::cor = &core;
        app::save = save_file();
        for (const char* module : {"class", "Facet", "defaults", "project_util"})
            folder.writeFile(std::string(module) + ".lua", "");
        host = new terminal_auto();
        host->init_interpreter();
        L = host->lua();
        lua_pushlightuserdata(L, &bridge);
        lua_setglobal(L, "B");
        lua_register(L, "register_room_onClick", callBridge<&project_bridge::register_room_onClick>);
        lua_register(L, "load_room", [](lua_State* L) {
            project_bridge().load_room(luaL_checkstring(L, 2));
            return 0;
        });
        lua_register(L, "set_saved_level", [](lua_State* L) {
            lua_pushboolean(L, project_bridge().set_saved_level(static_cast<int>(luaL_checknumber(L, 2))));
            return 1;
        });
        lua_register(L, "record", [](lua_State* L) {
            records.push_back(luaL_checkstring(L, 1));
            return 0;
        });
        records.clear();
        core.getServices()->getResourceManager()->addArchive(folder.path());
    }
    ~BridgeRoomTest() override {
        for (automaton* a : app::automata) a->die();
        run_automata();
        lua_close(L);
        host->lua_state = nullptr;
        delete host;
        app::cor = nullptr;
        app::save = save_file();
        core.getServices()->getResourceManager()->removeArchive(folder.path());
    }

    room_auto* makeRoom(const std::string& files) {
        auto* room = new room_auto(files, false);
        room->insert();
        return room;
    }
    void click(double x, double y) {
        for (int code : {Facet::InputEvent::EVENT_MOUSEDOWN, Facet::InputEvent::EVENT_MOUSEUP})
            core.getInput()->dispatchEvent(new Facet::InputEvent(Facet::Vector2(x, y), 0), code);
    }
    // Gives Lua the global name as an object table of the room's entity with that id.
    void expose(const char* id, const char* global) {
        lua_newtable(L);
        lua_pushlightuserdata(L, *room_auto::singleton()->objs.find(id));
        lua_setfield(L, -2, "__ptr");
        lua_setglobal(L, global);
    }
    std::string run(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) == 0) return "";
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        return message;
    }

    static std::vector<std::string> records;
    terminal_auto* host = nullptr;
    lua_State* L = nullptr;
    project_bridge bridge;
};

std::vector<std::string> BridgeRoomTest::records;

std::string box(const std::string& id, int x, const std::string& attributes = "") {
    return "<rect id=\"" + id + "\" x=\"" + std::to_string(x) + "\" y=\"0\" width=\"10\" height=\"10\" " +
           attributes + "/>";
}

// A script's click handler on a room whose drawing had none runs on the next click; registering again
// replaces the first handler; an object table without an address is refused before the room sees it.
TEST_F(BridgeRoomTest, ScriptClickHandlersReplaceAndRefuseNullEntities) {
    folder.writeFile("a.svg", drawing(box("left", 0) + box("right", 50)));
    makeRoom("a.svg");
    expose("left", "left");
    EXPECT_EQ(run("register_room_onClick(B, left, function() record('first') end)"), "");
    EXPECT_EQ(run("register_room_onClick(B, left, function() record('second') end)"), "");
    for (const char* code : {"register_room_onClick(B, {}, function() end)",
                             "register_room_onClick(B, {__ptr = 'x'}, function() end)"})
        EXPECT_NE(run(code).find("register_room_onClick: the object has no address"), std::string::npos);
    EXPECT_NE(run("register_room_onClick(B, left, 5)").find("bad argument"), std::string::npos);
    EXPECT_EQ(room_auto::singleton()->onclick_objs.size(), 1u);
    click(5, 5);
    // The handler runs on the press and on the release.
    EXPECT_EQ(records, std::vector<std::string>({"second", "second"}));

    Facet::Entity* right = *room_auto::singleton()->objs.find("right");
    Facet::Entity* anonymous = *room_auto::singleton()->objs.find("left");
    room_auto::singleton()->names.erase(anonymous);
    room_auto::singleton()->set_handler(room_auto::singleton()->onclick_objs, right,
                                        host->compile("record('right')"));
    StringArray* ids = bridge.room_onclick_objs();
    ASSERT_EQ(ids->size(), 2);
    EXPECT_EQ(ids->get(0).getSTLString(), "");
    EXPECT_EQ(ids->get(1).getSTLString(), "right");
    delete ids;
}

// A handler registered from inside a coroutine is the function the coroutine passed, not a value of
// the main thread's stack.
TEST_F(BridgeRoomTest, ClickHandlerRegisteredInACoroutineRunsOnTheClick) {
    folder.writeFile("a.svg", drawing(box("left", 0)));
    makeRoom("a.svg");
    expose("left", "left");
    EXPECT_EQ(run("coroutine.wrap(function() "
                  "register_room_onClick(B, left, function() record('from a coroutine') end) end)()"),
              "");
    click(5, 5);
    EXPECT_EQ(records, std::vector<std::string>({"from a coroutine", "from a coroutine"}));
}

TEST_F(BridgeRoomTest, ClickLoadsTheNextRoom) {
    folder.writeFile("a.svg", drawing(box("door", 0, "facet:onClick=\"load_room(B, 'b.svg')\""),
                                      "facet:onClose=\"record('close a')\""));
    folder.writeFile("b.svg", drawing("", "facet:onLoad=\"record('load b')\""));
    room_auto* first = makeRoom("a.svg");
    click(5, 5);
    EXPECT_NE(room_auto::singleton(), first);
    EXPECT_EQ(room_auto::singleton()->files, "b.svg");
    run_automata();
    EXPECT_EQ(records, std::vector<std::string>({"close a", "load b"}));
}

TEST_F(BridgeRoomTest, SavedLevelWrittenOnlyWhenRaised) {
    folder.writeFile("a.svg", drawing(""));
    makeRoom("a.svg,dir");
    app::save.priority = 2;
    EXPECT_EQ(bridge.saved_level().getSTLString(), "");
    EXPECT_EQ(run("assert(set_saved_level(B, 3) == true)"), "");
    save_file reread;
    reread.load();
    EXPECT_EQ(reread.priority, 3);
    EXPECT_EQ(reread.file, "a.svg,dir");
    EXPECT_EQ(bridge.saved_level().getSTLString(), "a.svg,dir");

    std::remove("save.xml");
    EXPECT_FALSE(bridge.set_saved_level(3));
    EXPECT_FALSE(bridge.set_saved_level(1));
    EXPECT_FALSE(folder.exists("save.xml"));

    // A record that cannot be written is reported, and the level in memory does not rise.
    EXPECT_TRUE(bridge.set_saved_level(4));
    const std::string saved = folder.readFile("save.xml");
    room_auto::singleton()->files = std::string(500, 'r');
    {
        FacetTest::FileSizeLimit limit(saved.size() + 10);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(bridge.set_saved_level(5));
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(app::save.priority, 4);
    EXPECT_EQ(bridge.saved_level().getSTLString(), "a.svg,dir");
    EXPECT_EQ(folder.readFile("save.xml"), saved);
    std::remove("save.xml");
    std::filesystem::create_directory(folder.path() + "/save.xml");
    EXPECT_FALSE(bridge.set_saved_level(6));
    EXPECT_EQ(app::save.priority, 4);
}

TEST_F(BridgeRoomTest, MembersWithoutRoomAndKeyCharacters) {
    // Before the first room the room members find nothing.
    EXPECT_EQ(bridge.room_screen(), nullptr);
    EXPECT_EQ(bridge.room_id("x"), nullptr);
    StringArray* ids = bridge.room_objs();
    EXPECT_EQ(ids->size(), 0);
    delete ids;
    bridge.room_remove_screen(nullptr);
    EXPECT_EQ(bridge.editor_dir().getSTLString(), "mod/media");
    EXPECT_EQ(bridge.pwd().getSTLString(), "");
    const std::pair<char16_t, std::string> codes[] = {
        {u'a', "a"}, {0, ""}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0xD800, "\xEF\xBF\xBD"}};
    for (const auto& [code, text] : codes) {
        Facet::InputEvent event(Facet::KEY_a, code, 0);
        EXPECT_EQ(bridge.charCode(&event).getSTLString(), text) << int(code);
    }
}

// Reaches the OpenAL source of a sound without pretending it is of another class.
using FacetTest::SourceOf;

// The samples are 16-bit as the buffer says; values beyond full scale are clipped rather than wrapped.
TEST_F(BridgeTest, SoundFromValuesMakesA16BitBuffer) {
    NumberArray values;
    for (double v : {0.5, -0.5, 1.0, -1.0, 2.0, -3.0}) values.push_back(v);
    Facet::Sound* sound = bridge.soundFromValues(&values, 2, 22050);
    ALint buffer = 0, size = 0, bits = 0, channels = 0, frequency = 0;
    alGetSourcei(SourceOf::of(sound), AL_BUFFER, &buffer);
    ASSERT_NE(buffer, 0);
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(frequency, 22050);
    EXPECT_EQ(sound->getSampleLength(), 6);
    delete sound;
    values.push_back(std::nan(""));
    EXPECT_EQ(samplesFromValues(values),
              std::vector<int16_t>({16383, -16383, 32767, -32767, 32767, -32767, 0}));

    NumberArray none;
    sound = bridge.soundFromValues(&none);
    delete sound;
}

TEST_F(BridgeTest, ValueArraysGiveEmptyValuesOutsideTheList) {
    NumberArray numbers;
    numbers.push_back(1);
    numbers.push_back(2);
    EXPECT_EQ(numbers.get(1), 2);
    EXPECT_EQ(numbers.get(2), 0);
    EXPECT_EQ(numbers.get(-1), 0);
    EXPECT_EQ(StringArray().get(0).getSTLString(), "");
    EXPECT_EQ(VectorArray().get(-1).x, 0);
    EXPECT_EQ(EntityArray().get(3), nullptr);
}

TEST_F(BridgeTest, BoxAndPlaneAreCentredOnTheOrigin) {
    Facet::SceneMesh* box = bridge.uprightBox(2, 4, 6);
    Facet::Mesh* mesh = box->getMesh();
    ASSERT_EQ(mesh->getPolygonCount(), 6u);
    for (unsigned int p = 0; p < 6; p++) {
        ASSERT_EQ(mesh->getPolygon(p)->getVertexCount(), 4u);
        for (Facet::Vertex* v : mesh->getPolygon(p)->vertices) {
            EXPECT_EQ(std::abs(v->x), 1);
            EXPECT_EQ(std::abs(v->y), 2);
            EXPECT_EQ(std::abs(v->z), 3);
        }
    }
    EXPECT_EQ(box->bBox.z, 6);
    delete box;
    box = bridge.uprightBox(2, 4, 6, false);
    EXPECT_EQ(box->getMesh()->getPolygon(0)->getVertex(0)->texCoord.y, 2);
    delete box;

    Facet::SceneMesh* plane = bridge.normalPlane(2, 1);
    ASSERT_EQ(plane->getMesh()->getPolygonCount(), 2u);
    for (unsigned int p = 0; p < 2; p++)
        for (Facet::Vertex* v : plane->getMesh()->getPolygon(p)->vertices) {
            EXPECT_EQ(std::abs(v->x), 1);
            EXPECT_EQ(std::abs(v->y), 0.5);
            EXPECT_EQ(v->z, 0);
            EXPECT_NE(v->normal.length(), 0);
        }
    EXPECT_DOUBLE_EQ(plane->bBox.z, 0.1);
    delete plane;

    for (int corners : {3, 4}) {
        auto* polygon = new Facet::Polygon();
        for (int i = 0; i < corners; i++) polygon->addVertex(i, i * i, 0);
        Facet::ScreenMesh* flat = bridge.meshFor(polygon);
        EXPECT_EQ(flat->getMesh()->getMeshType(), corners == 3 ? 1 : 2);
        delete flat;
    }
}

TEST_F(BridgeTest, EchoLendsItsEntityForTheDrawOnly) {
    Facet::SceneEntity parent, first, echoed, orphan;
    parent.addChild(&echoed);
    parent.addChild(&first);
    SceneEcho echo(&echoed);
    echo.transformAndRender();
    EXPECT_EQ(echoed.getParentEntity(), &parent);
    ASSERT_EQ(parent.getNumChildren(), 2u);
    EXPECT_EQ(parent.getChildAtIndex(1), &echoed);
    EXPECT_EQ(echo.getNumChildren(), 0u);
    SceneEcho lone(&orphan);
    lone.transformAndRender();
    EXPECT_EQ(orphan.getParentEntity(), nullptr);
    EXPECT_EQ(lone.getEntity(), &orphan);
}

} // namespace

namespace {

// A text with a byte that is not UTF-8 is read byte for byte; a character reference in it still reads
// as its character's UTF-8 bytes, as in a UTF-8 text, wherever the parser decodes references. One up to
// 255 stays one byte, as the rest of such a text is taken.
TEST_F(BridgeTest, CharacterReferencesInATextReadByteForByteKeepTheirCharacters) {
    EXPECT_EQ(run(R"(
        local cases = {
            -- the text, the key read, the value it must hold
            {'<r a="caf\233" dash="&#x2014;"/>', 'dash', '\226\128\148'},
            {'<r dash="&#x2014;"/>', 'dash', '\226\128\148'},
            {'<r a="caf\233 &#8212; &#256;&#x7FF;&#x800;"/>', 'a', 'caf\233 \226\128\148 \196\128\223\191\224\160\128'},
            {"<r a='\233&#x1F600;'/>", 'a', '\233\240\159\152\128'},
            {'<r><t>  \233  &#x2014;  x </t></r>', 't', '\233 \226\128\148 x'},
            {'<r><t>&#x2014;\233</t><u>\233</u></r>', 't', '\226\128\148\233'},
            {'<r a="\233&#233;&#xFF;&#x41;&amp;" />', 'a', '\233\233\255A&'},
            {'<r a="\233&#x00;b&#xD;&#10;"/>', 'a', '\233\0b\r\n'},
            {'<r><t><![CDATA[\233&#x2014;]]></t></r>', 't', '\233&#x2014;'},
            {'<r a=\233&#x2014; />', 'a', '\233&#x2014;'},
        }
        for i, c in ipairs(cases) do
            local t = loadTableFromXml(B, c[1])
            assert(t, string.format('%d: %q does not load', i, c[1]))
            assert(t[c[2]] == c[3], string.format('%d: %q reads %s as %q', i, c[1], c[2], tostring(t[c[2]])))
        end
    )"),
              "");
}

} // namespace

namespace {

// A table of tens of thousands of keys, numbers or strings, saves in a moment and comes back whole.
// Each key used to search every attribute written before it.
TEST_F(BridgeTest, TablesOfManyNumberOrStringKeysSaveQuickly) {
    EXPECT_EQ(run(R"(
        for _, kind in ipairs({'number', 'string'}) do
            local t, n = {}, 50000
            for i = 1, n do
                if kind == 'number' then t[i * 2] = i else t['key' .. i] = i end
            end
            local start = os.clock()
            local text = saveTableIntoXml(B, 'save', t)
            local seconds = os.clock() - start
            assert(seconds < 2, string.format('%s keys: %d saved in %.2f s', kind, n, seconds))
            local back, count = loadTableFromXml(B, text), 0
            for k, v in pairs(back) do
                assert(t[k] == v, kind .. ' keys: ' .. tostring(k) .. ' comes back as ' .. tostring(v))
                count = count + 1
            end
            assert(count == n, kind .. ' keys: ' .. count .. ' of ' .. n .. ' come back')
        end
    )"),
              "");
}

} // namespace
