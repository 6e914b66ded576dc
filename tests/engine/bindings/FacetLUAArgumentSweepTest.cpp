// Every bound function that takes an object a script can delete, one row each, made from the
// libraries' declaration tables (through their manifests): the row gives the function a live object,
// deletes it as a script does, then uses what holds it the way a game does; in the other direction it
// deletes the holder first and then uses the object. Each row runs in its own process (CTest runs the
// rows one by one), so an address or undefined-behaviour report fails that row alone. What a row does,
// and how a script makes and uses an object of each class, is in FacetLUAArgumentSweep.lua.
//
// The rows run as a game runs them: the Win32 core on a real GL context, Facetcore opened by the
// program and the physics modules loaded with `require`.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FacetLUAManifest.h"
#include "LuaLibraryChecks.h"
#include "Physics2DLUAManifest.h"
#include "Physics3DLUAManifest.h"
#include "TestFolder.h"
#include "TestImages.h"
#include "Win32CoreHarness.h"

extern "C" int luaopen_Facet(lua_State* L);

namespace {

// Rows skipped, each with its reason. A class here as an argument: the engine's own objects.
const std::map<std::string, const char*> kSkippedArguments = {
    {"Core", "the engine's own core: a script that deletes it ends the engine"},
    {"CoreServices", "the engine's own services: a script that deletes them ends the engine"},
    {"FacetModule", "the engine's own shader module: a script that deletes it ends the engine's shading"},
    {"Renderer", "the engine's own renderer, which a script never deletes"},
    {"VertexBuffer", "only the renderer makes one, for a mesh that owns it: a script has none of its own to hand on"},
};
// Functions, in both directions.
const std::map<std::string, const char*> kSkippedFunctions = {
    {"OSBasics_read", "reads into a raw buffer"},
    {"OSBasics_write", "writes from a raw buffer"},
    {"OSBasics_close", "closes and deletes the file itself: there is nothing left to delete or use"},
    {"EventDispatcher_dispatchEvent", "deletes the event itself once delivered: there is nothing left to delete or use"},
    {"MaterialManager_deleteTexture", "deletes the texture itself: there is nothing left to delete or use"},
    {"Renderer_destroyTexture", "deletes the texture itself: there is nothing left to delete or use"},
    {"PhysicsScreenEntity", "nothing bound hands out the Box2D world that the record needs"},
    {"PhysicsVehicle", "nothing bound hands out the Bullet raycaster that the vehicle needs"},
};
// Reverse rows whose holder cannot be deleted first, or leaves nothing to use after.
const char* const kHolderDeletesIt =
    "the holder deletes the argument with itself and forgets it once a script deletes it first";
const std::map<std::string, const char*> kSkippedReverse = {
    {"SceneManager_addScene", kHolderDeletesIt},
    {"SceneMesh_SceneMeshFromMesh", kHolderDeletesIt},
    {"ResourceManager_addResource", kHolderDeletesIt},
    {"PhysicsVehicle_addWheel", kHolderDeletesIt},
    {"CoreInput_createEvent", "gives back its argument itself: there is no holder apart from it"},
};
// Reverse rows of a holder that is one of the engine's own services.
const std::set<std::string> kServices = {"Renderer", "MaterialManager", "ResourceManager"};

struct ManifestRow {
    std::string library, key, className, family, args, result;
    bool isStatic;
};

template <class Entry, size_t N>
void addManifest(std::vector<ManifestRow>& rows, const char* library, const Entry (&manifest)[N]) {
    for (const Entry& e : manifest)
        rows.push_back({library, e.key, e.className, e.family, e.args, e.result, e.isStatic});
}

const std::vector<ManifestRow>& manifests() {
    static const std::vector<ManifestRow> rows = [] {
        std::vector<ManifestRow> all;
        addManifest(all, "Facetcore", Facet::FacetcoreManifest);
        addManifest(all, "Physics2D", Facet::Physics2DManifest);
        addManifest(all, "Physics3D", Facet::Physics3DManifest);
        return all;
    }();
    return rows;
}

// One row: a function, the position of its argument (1-based, among the arguments after self) and
// the direction.
struct SweepRow {
    const ManifestRow* function;
    int argument;
    bool reverse;
    std::string name;
    // Why the row does not run, or null.
    const char* skipped;
};

// Failures name the row.
void PrintTo(const SweepRow& row, std::ostream* out) { *out << row.name; }

// The class an "object Class" argument names, "" for any other kind.
std::string objectClass(const std::string& kind) {
    if (kind.rfind("object ", 0) != 0) return "";
    std::string rest = kind.substr(7);
    return rest.substr(0, rest.find_first_of(" ?"));
}

bool owned(const std::string& kind) { return kind.find(" owned") != std::string::npos; }

const char* find(const std::map<std::string, const char*>& list, const std::string& name) {
    auto found = list.find(name);
    return found == list.end() ? nullptr : found->second;
}

std::vector<SweepRow> sweepRows() {
    std::set<std::string> deletable;
    for (const ManifestRow& row : manifests())
        if (row.family == "delete") deletable.insert(row.className);
    std::vector<SweepRow> rows;
    for (const ManifestRow& row : manifests()) {
        if (row.family == "delete") continue;
        std::vector<std::string> kinds = FacetTest::splitKinds(row.args);
        bool hasSelf = !kinds.empty() && kinds[0] == "self";
        if (hasSelf) kinds.erase(kinds.begin());
        bool hasHolder = hasSelf || row.family == "constructor" || row.result.rfind("object", 0) == 0;
        std::vector<int> taken;
        for (size_t i = 0; i < kinds.size(); i++)
            if (deletable.count(objectClass(kinds[i]))) taken.push_back(static_cast<int>(i) + 1);
        // A holder that does not own the argument is also deleted first; a static function that makes
        // nothing has no holder, and the script deletes its result, if any, in either direction.
        for (int argument : taken) {
            std::string name = row.key + (taken.size() > 1 ? "_arg" + std::to_string(argument) : "");
            const char* skipped = find(kSkippedFunctions, row.key);
            if (!skipped) skipped = find(kSkippedArguments, objectClass(kinds[argument - 1]));
            rows.push_back({&row, argument, false, name, skipped});
            if (!hasHolder || owned(kinds[argument - 1])) continue;
            const char* reverseSkipped = skipped ? skipped : find(kSkippedReverse, row.key);
            if (!reverseSkipped && hasSelf && kServices.count(row.className))
                reverseSkipped = "the holder is the engine's own service, which a script never deletes";
            rows.push_back({&row, argument, true, name + "_reverse", reverseSkipped});
        }
    }
    return rows;
}

const std::vector<SweepRow>& allRows() {
    static const std::vector<SweepRow> rows = sweepRows();
    return rows;
}

// The core, its window and the script's state, made only for a row that runs.
class SweepGame {
public:
    SweepGame() : harness(FacetTest::CoreOptions{160, 120}) {
        // What the recipes load: a picture (also the default texture), a font, and nothing else.
        folder.writeFile("picture.png", FacetTest::kOnePixelPng);
        folder.writeFile("default/default.png", FacetTest::kOnePixelPng);
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
        folder.writeFile("mono.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_Facet(L);
        lua_pop(L, 1);
        lua_pushlightuserdata(L, &harness);
        lua_pushcclosure(
            L,
            [](lua_State* state) {
                static_cast<FacetTest::Win32CoreHarness*>(lua_touserdata(state, lua_upvalueindex(1)))->pass();
                return 0;
            },
            1);
        lua_setglobal(L, "frame");
        pushManifest();
        lua_setglobal(L, "manifest");
    }
    ~SweepGame() { lua_close(L); }

    // Runs the row through the sweep's Lua driver: "" when it passed, the error otherwise.
    std::string runRow(const SweepRow& row) {
        std::string chunk = "package.cpath = '" FACET_MODULE_DIR "/?.so' " +
                            std::string("Physics2D, Physics3D = require('Physics2D'), require('Physics3D') ") +
                            "classTree = dofile('" FACET_CLASS_TREE "') " +
                            "return dofile('" FACET_SWEEP_LUA "')";
        testing::internal::CaptureStderr();
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            testing::internal::GetCapturedStderr();
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        testing::internal::GetCapturedStderr();
        lua_pushstring(L, row.function->key.c_str());
        lua_pushinteger(L, row.argument);
        lua_pushboolean(L, row.reverse);
        if (lua_pcall(L, 3, 0, 0) != 0) {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            lua_pop(L, 1);
            return message;
        }
        return "";
    }

private:
    void pushManifest() {
        lua_newtable(L);
        int i = 0;
        for (const ManifestRow& row : manifests()) {
            lua_newtable(L);
            for (auto [field, value] : {std::pair<const char*, const std::string*>{"library", &row.library},
                                        {"key", &row.key},
                                        {"className", &row.className},
                                        {"family", &row.family},
                                        {"args", &row.args},
                                        {"result", &row.result}}) {
                lua_pushstring(L, value->c_str());
                lua_setfield(L, -2, field);
            }
            lua_pushboolean(L, row.isStatic);
            lua_setfield(L, -2, "isStatic");
            lua_rawseti(L, -2, ++i);
        }
    }

    FacetTest::TestFolder folder;
    FacetTest::Win32CoreHarness harness;
    lua_State* L;
};

class ArgumentSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(ArgumentSweep, Row) {
    const SweepRow& row = GetParam();
    if (row.skipped) GTEST_SKIP() << row.skipped;
    EXPECT_EQ("", SweepGame().runRow(row)) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Tables, ArgumentSweep, testing::ValuesIn(allRows()),
                         [](const testing::TestParamInfo<SweepRow>& info) { return info.param.name; });

} // namespace
