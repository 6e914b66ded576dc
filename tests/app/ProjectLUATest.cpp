// The Project library as scripts see it: its keys in registration order against the declaration
// table's manifest, the argument checks of every function, the opener, and calls through Lua into the
// bridge, the pixel buffer and the character display.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetResourceManager.h"
#include "LuaLibraryChecks.h"
#include "ProjectLUA.h"
#include "ProjectLUAManifest.h"
#include "SvgTestSupport.h"
#include "dos.h"
#include "program.h"

extern "C" int luaopen_Facet(lua_State* L);

namespace {

using Facet::ProjectManifest;

class ProjectLUATest : public apptest::DrawingTest {
protected:
    ProjectLUATest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        lua_pushcfunction(L, luaopen_Project);
        lua_pushlightuserdata(L, Facet::CoreServices::getInstance());
        EXPECT_EQ(0, lua_pcall(L, 1, 1, 0));
        lua_pop(L, 1);
        EXPECT_EQ("", run("B = Project.project_bridge()"));
        savedLevel = app::save;
    }
    ~ProjectLUATest() override {
        run("Project.delete_project_bridge(B)");
        lua_close(L);
        app::save = savedLevel;
    }

    std::string run(const std::string& code) { return FacetTest::runLua(L, code); }
    double number(const std::string& expression) { return FacetTest::luaNumber(L, expression); }

    lua_State* L;
    save_file savedLevel;
};

// The registration order of the library, class by class.
const char* const kFirstKeys[] = {"automaton_get_done",
                                  "delete_automaton",
                                  "EntityArray_size",
                                  "delete_EntityArray",
                                  "VectorArray_size",
                                  "delete_VectorArray",
                                  "NumberArray",
                                  "delete_NumberArray",
                                  "SceneEcho",
                                  "delete_SceneEcho",
                                  "project_bridge_room_screen",
                                  "delete_project_bridge",
                                  "StringArray_size",
                                  "delete_StringArray",
                                  "freetype_automaton_get_x",
                                  "delete_freetype_automaton",
                                  "gfxcontainer_get_w",
                                  "delete_gfxcontainer",
                                  "type_automaton_get_offset_dirty",
                                  "delete_type_automaton"};

TEST_F(ProjectLUATest, ExactlyTheKeysInClassOrder) {
    ASSERT_EQ(std::size(ProjectManifest), 173u);
    FacetTest::expectExactlyTheManifestKeys(L, "Project", ProjectManifest);
    // Each class's first and last key at its place in the manifest: classes do not interleave.
    std::vector<std::string> keys;
    for (const auto& entry : ProjectManifest) keys.push_back(entry.key);
    size_t previous = 0;
    for (const char* key : kFirstKeys) {
        auto at = std::find(keys.begin(), keys.end(), key);
        ASSERT_NE(at, keys.end()) << key;
        EXPECT_GE(static_cast<size_t>(at - keys.begin()), previous) << key;
        previous = static_cast<size_t>(at - keys.begin());
    }
    EXPECT_EQ(keys.front(), "automaton_get_done");
    EXPECT_EQ(keys.back(), "delete_type_automaton");
    // The loaded module is the table itself, so require reads no file.
    EXPECT_EQ("", run("assert(require('Project') == Project)"));
}

TEST_F(ProjectLUATest, EveryRequiredArgumentIsChecked) {
    EXPECT_GT(FacetTest::expectEveryRequiredArgumentChecked(L, "Project", ProjectManifest), 173);
    // Members whose names look like field setters still check their arguments.
    const std::pair<const char*, const char*> cases[] = {
        {"Project.project_bridge_set_saved_level(B, '3')",
         "bad argument #2 to 'project_bridge_set_saved_level'"},
        {"Project.type_automaton_set_centered(B, 1, 2, 3, 4)",
         "bad argument #5 to 'type_automaton_set_centered'"},
        {"Project.type_automaton_set(B, '1', 2, 'x')", "bad argument #2 to 'type_automaton_set'"},
        {"Project.gfxcontainer_get_w(nil)", "bad argument #1 to 'gfxcontainer_get_w'"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_NE(run(code).find(message), std::string::npos) << code << ": " << run(code);
}

// A null address where an object is needed is refused by name instead of being followed.
TEST_F(ProjectLUATest, NullAddressIsRefused) {
    lua_pushlightuserdata(L, nullptr);
    lua_setglobal(L, "null");
    EXPECT_NE(run("Project.gfxcontainer_pxclear(null)").find("gfxcontainer_pxclear"), std::string::npos);
    EXPECT_NE(run("Project.project_bridge_room_name(B, null)").find("project_bridge_room_name"),
              std::string::npos);
    EXPECT_EQ("", run("Project.delete_gfxcontainer(null)"));
}

// The opener leaves the services alone when its argument is not an address.
TEST_F(ProjectLUATest, OpenerIgnoresAnArgumentThatIsNoAddress) {
    Facet::CoreServices* services = Facet::CoreServices::getInstance();
    lua_pushcfunction(L, luaopen_Project);
    lua_pushnumber(L, 5);
    ASSERT_EQ(0, lua_pcall(L, 1, 1, 0));
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(services, Facet::CoreServices::getInstance());
}

TEST_F(ProjectLUATest, TableXmlRoundTripThroughTheBridge) {
    EXPECT_EQ(run(R"(
        local xml = Project.project_bridge_saveTableIntoXml(B, 'root', {n = 2.5, list = {1, 2}, s = 'a&b'})
        local t = Project.project_bridge_loadTableFromXml(B, xml)
        assert(t.n == 2.5 and #t.list == 2 and t.list[2] == 2 and t.s == 'a&b', xml)
        assert(Project.project_bridge_luaTestAddOne(B, 41) == 42)
    )"),
              "");
}

// The level is rounded as every script integer (halves to even) and only a higher level is saved.
TEST_F(ProjectLUATest, SetSavedLevelRoundsAndSaves) {
    app::save.priority = 1;
    EXPECT_EQ("", run("Project.project_bridge_set_saved_level(B, 4.5)"));
    EXPECT_EQ(app::save.priority, 4);
    EXPECT_NE(folder.readFile("save.xml").find("priority=\"4\""), std::string::npos);
    EXPECT_EQ("", run("Project.project_bridge_set_saved_level(B, 2)"));
    EXPECT_EQ(app::save.priority, 4);
}

TEST_F(ProjectLUATest, HelpLookup) {
    folder.writeFile("media/help/Screen/index.txt", "screens");
    core.getServices()->getResourceManager()->addArchive(folder.path());
    EXPECT_EQ("", run("assert(Project.project_bridge_help(B, 'Screen') == 'screens')"));
    EXPECT_EQ("", run("assert(Project.project_bridge_help(B, 'Nothing') == 'No help found.')"));
    core.getServices()->getResourceManager()->removeArchive(folder.path());
}

// Results that are heap values in the buffer's interface arrive as plain values; resizing through
// the width setter resizes the pixels; optional arguments take their defaults.
TEST_F(ProjectLUATest, PixelBufferThroughLua) {
    EXPECT_EQ(run(R"(
        local g = Project.gfxcontainer()
        assert(Project.gfxcontainer_get_w(g) == 280 and Project.gfxcontainer_get_h(g) == 192)
        local n = Project.gfxcontainer(16)
        assert(Project.gfxcontainer_get_w(n) == 16 and Project.gfxcontainer_get_h(n) == 192)
        assert(Project.gfxcontainer_within(n, 3, 4) == true and Project.gfxcontainer_within(n, 16, 0) == false)
        Project.gfxcontainer_pxfill(n, 4294967295, '2', 0, 1, 1)
        assert(Project.gfxcontainer_px(n, 2, 0) == -1 and Project.gfxcontainer_px(n, 1, 0) == 0)
        Project.gfxcontainer_pxset(n, 2.5, 1, true)
        assert(Project.gfxcontainer_pxhas(n, 2, 1) == true)
        Project.gfxcontainer_set_w(n, 4)
        assert(Project.gfxcontainer_get_w(n) == 4 and Project.gfxcontainer_pxhas(n, 3, 191) == false)
        Project.gfxcontainer_pxcopy(g, n)
        assert(Project.gfxcontainer_px(g, 2, 0) == -1 and Project.gfxcontainer_px(g, 4, 0) == 0)
        Project.delete_gfxcontainer(n)
        Project.delete_gfxcontainer(g)
    )"),
              "");
}

TEST_F(ProjectLUATest, AutomatonFieldsAndAge) {
    EXPECT_EQ(run(R"(
        local a = Project.automaton()
        Project.automaton_set_state(a, 12.5)
        assert(Project.automaton_get_state(a) == 12)
        Project.automaton_set_done(a)
        assert(Project.automaton_get_done(a) == false)
        assert(type(Project.automaton_age(a)) == 'number')
        assert(type(Project.automaton_get_anchor(a)) == 'userdata')
        Project.delete_automaton(a)
    )"),
              "");
}

// The polygon meshFor is given belongs to the new screen mesh's mesh from then on: a polygon that a
// mesh holds already, or that an earlier meshFor took, is refused with a Lua error naming its owner.
TEST_F(ProjectLUATest, MeshForTakesOnlyAPolygonNoMeshHolds) {
    luaopen_Facet(L);
    lua_pop(L, 1);
    const struct {
        const char* hold;
        const char* done;
    } cases[] = {
        {"held = F.Mesh(0); F.Mesh_createBox(held, 1, 1, 1); p = F.Mesh_getPolygon(held, 0)", "F.delete_Mesh(held)"},
        {"p = F.Polygon(); F.Polygon_addVertex(p, 0, 0, 0, 0, 0); held = P.project_bridge_meshFor(B, p)",
         "F.delete_ScreenMesh(held)"},
    };
    const std::string hand = "flat = P.project_bridge_meshFor(B, p)";
    ASSERT_EQ("", run("F, P = Facetcore, Project"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        ASSERT_EQ("", run(c.hold));
        EXPECT_EQ("[string \"" + hand + "\"]:1: project_bridge_meshFor: the polygon belongs to the Mesh that "
                  "holds it, which deletes it",
                  run(hand));
        EXPECT_EQ("", run(std::string(c.done) + "; if flat then F.delete_ScreenMesh(flat) end; flat = nil"));
    }
    // A polygon of the script's own goes to the new mesh, which deletes it.
    EXPECT_EQ("", run("p = F.Polygon(); flat = P.project_bridge_meshFor(B, p); F.delete_ScreenMesh(flat)"));
}

} // namespace
