// The generator on a small table of its own (bindgen/Sample.bindings over bindgen/Tally.h): the
// library it writes is compiled into this test program and called from Lua, one row of each family.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "LuaLibraryChecks.h"
#include "SampleLUAManifest.h"

extern "C" int luaopen_Sample(lua_State* L);

namespace {

class BindgenTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_Sample(L);
        lua_pop(L, 1);
        ASSERT_EQ("", FacetTest::runLua(L, "t = Sample.Tally(); named = Sample.NamedTally()"));
    }
    void TearDown() override {
        EXPECT_EQ("", FacetTest::runLua(L, "Sample.delete_Tally(t); Sample.delete_NamedTally(named)"));
        lua_close(L);
    }
    // The value of a Lua expression as text (tostring).
    std::string value(const std::string& expression) {
        std::string error = FacetTest::runLua(L, "result = tostring(" + expression + ")");
        if (!error.empty()) return "error: " + error;
        lua_getglobal(L, "result");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    lua_State* L = nullptr;
};

TEST_F(BindgenTest, EveryRowFamilyWorksFromLua) {
    // The cases run in order on the same tally.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        // A quoted default keeps its "#".
        {"Sample.Tally_get_label(t)", "#none"},
        {"Sample.Tally_describe(t)", "#none#0.00"},
        // A field setter paired with its getter.
        {"(Sample.Tally_set_count(t, 5) or Sample.Tally_get_count(t))", "5"},
        {"(Sample.Tally_set_label(t, 7) or Sample.Tally_get_label(t))", "7"},
        // Optional arguments.
        {"Sample.Tally_add(t, 2)", "7"},
        {"Sample.Tally_add(t, 2, 3)", "13"},
        // A set_ row without a getter is the member set_mode.
        {"(Sample.Tally_set_mode(t, 4) or Sample.Tally_getMode(t))", "4"},
        {"Sample.Tally_describe(t, ':')", "7:13.00"},
        // A copy, read and released.
        {"(function() local c = Sample.Tally_twice(t); local n = Sample.Tally_get_count(c); "
         "Sample.delete_Tally(c); return n end)()",
         "26"},
        // A static member with object arguments and an object result; a derived object's address.
        {"Sample.Tally_larger(t, named) == t", "true"},
        {"Sample.Tally_get_label(named)", "named"},
        // A custom row takes Lua values of any kind.
        {"select(2, Sample.Tally_values(t, {}, 'x', nil))", "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, value(c.code)) << c.code;
}

TEST_F(BindgenTest, BadArgumentsRaiseErrorsNamingTheKey) {
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"Sample.Tally_add(t, 'x')", "bad argument #2 to 'Tally_add' (number expected, got string)"},
        {"Sample.Tally_add(nil, 1)", "bad argument #1 to 'Tally_add' (userdata expected, got nil)"},
        {"Sample.Tally_larger(t)", "bad argument #2 to 'Tally_larger' (userdata expected, got no value)"},
        {"Sample.Tally_set_mode(t)", "bad argument #2 to 'Tally_set_mode' (number expected, got no value)"},
    };
    // The interpreter puts the calling chunk's position in front.
    for (const Case& c : cases)
        EXPECT_EQ("[string \"" + std::string(c.code) + "\"]:1: " + c.message, FacetTest::runLua(L, c.code));
}

// An argument the table marks owned: the script's deletion is refused while the owner owns it, of the
// class named or a derived one; once the owner gave it back, or deleted it with itself, a deletion at
// that address is the script's again.
TEST_F(BindgenTest, AnOwnedArgumentCannotBeDeletedWhileItsOwnerOwnsIt) {
    const std::string refused = ": the object belongs to the TallyBox it was handed to, which deletes it";
    ASSERT_EQ("", FacetTest::runLua(L, "box = Sample.TallyBox(); kept = Sample.Tally(3); "
                                       "Sample.TallyBox_keep(box, kept); Sample.TallyBox_keep(box, named)"));
    // The interpreter puts the calling chunk's position in front.
    EXPECT_EQ("[string \"Sample.delete_Tally(kept)\"]:1: delete_Tally" + refused,
              FacetTest::runLua(L, "Sample.delete_Tally(kept)"));
    EXPECT_EQ("[string \"Sample.delete_NamedTally(named)\"]:1: delete_NamedTally" + refused,
              FacetTest::runLua(L, "Sample.delete_NamedTally(named)"));
    EXPECT_EQ("", FacetTest::runLua(L, "Sample.TallyBox_release(box, named); Sample.TallyBox_release(box, kept); "
                                       "Sample.delete_Tally(kept); Sample.TallyBox_keep(box, Sample.Tally(4))"));
    // The box deletes what it kept; the next tally may take its place, and is the script's.
    EXPECT_EQ("", FacetTest::runLua(L, "Sample.delete_TallyBox(box); again = Sample.Tally(5); "
                                       "Sample.delete_Tally(again)"));
}

// An owned argument some owner owns already is refused to a second owner and to the same one again,
// before the call; once given back it may be handed over anew. An argument owned by result belongs to
// the object the function gives.
TEST_F(BindgenTest, AnOwnedArgumentIsHandedToOneOwnerAtATime) {
    const std::string refused = ": the object belongs to the TallyBox it was handed to, which deletes it";
    ASSERT_EQ("", FacetTest::runLua(L, "box = Sample.TallyBox(); other = Sample.TallyBox(); kept = Sample.Tally(3); "
                                       "Sample.TallyBox_keep(box, kept); given = Sample.Tally(4); "
                                       "made = Sample.TallyBox_boxFor(other, given)"));
    for (const char* code : {"Sample.TallyBox_keep(other, kept)", "Sample.TallyBox_keep(box, kept)",
                             "Sample.TallyBox_boxFor(box, kept)", "Sample.TallyBox_keep(box, given)",
                             "Sample.TallyBox_boxFor(other, given)"}) {
        const std::string key = std::string(code).substr(7, std::string(code).find('(') - 7);
        EXPECT_EQ("[string \"" + std::string(code) + "\"]:1: " + key + refused, FacetTest::runLua(L, code));
    }
    EXPECT_EQ("", FacetTest::runLua(L, "Sample.TallyBox_release(box, kept); Sample.TallyBox_keep(other, kept); "
                                       "Sample.delete_TallyBox(box); Sample.delete_TallyBox(other); "
                                       "Sample.delete_TallyBox(made)"));
}

TEST_F(BindgenTest, ManifestNamesEachRowsFamily) {
    std::string families;
    for (const auto& entry : Facet::SampleManifest)
        families += std::string(entry.key) + "=" + entry.family + " ";
    EXPECT_EQ("Tally_get_count=getter Tally_get_label=getter Tally_set_count=setter Tally_set_label=setter "
              "Tally=constructor Tally_add=member Tally_set_mode=member Tally_getMode=member "
              "Tally_describe=member Tally_twice=member Tally_larger=member Tally_values=member "
              "delete_Tally=delete TallyBox=constructor TallyBox_keep=member TallyBox_boxFor=member "
              "TallyBox_release=member "
              "delete_TallyBox=delete NamedTally=constructor delete_NamedTally=delete ",
              families);
}

} // namespace
