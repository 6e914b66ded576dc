// Every bound function that takes an object a script can delete, or gives one, with its rows made from
// the libraries' declaration tables (through their manifests and the class tree):
//   forward: the function is given a live object, which is deleted as a script does; then what holds
//            it is used the way a game does.
//   reverse: the holder is deleted first, then the object is used.
//   second owner, same owner twice: an argument the holder owns is handed to a second holder, or to
//            the same holder again.
//   result: the object the function gives is deleted, first through each base's delete_ that its
//            address serves (polymorphic classes), then its holder is used and deleted, so that a
//            result the holder frees again is found whatever its declaration says; a holder deleted
//            with its result must be refused, as deleted, by its functions.
//   handed on, handed back: the object the function gives is handed to each function that takes an
//            object of its class over (marked owned), with a new owner or with its own holder; then
//            the holder and the owner are used and deleted.
//   taken back: a field setter that makes its holder the owner again of what a member gives (marked
//            "(takes back <member>)") is set after the holder gave the object up and the script read
//            it: the script's deletion of the object must be refused; from each function that takes
//            an object of its class over, the take-back must be refused while that owner owns it,
//            and (taken back, handed on) a handover to it must be refused once the holder took it back.
// A row that expects a refusal takes only the refusing function's error with the sentence of the
// object's keeper, naming the owner the row expects: an error for any other reason fails it.
// The rows of one function run in turn in one process, one CTest test per function, so that the
// process and the core are set up once per function; an address or undefined-behaviour report fails
// that function, and the row it happened in is the last one named on the output. What a row does, and
// how a script makes and uses an object of each class, is in FacetLUAArgumentSweep.lua.
//
// The rows run as a game runs them: the Win32 core on a real GL context, Facetcore opened by the
// program and the physics modules loaded with `require`.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FacetBoneTrack.h"
#include "FacetLUAManifest.h"
#include "LuaLibraryChecks.h"
#include "Physics2DLUAManifest.h"
#include "Physics3DLUAManifest.h"
#include "SceneFileWriter.h"
#include "SkeletonFileWriter.h"
#include "SoundProbe.h"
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
    {"MaterialManager_cubemapFromXMLNode", "takes an XML node, which nothing bound hands out"},
    {"MaterialManager_materialFromXMLNode", "takes an XML node, which nothing bound hands out"},
    {"MaterialManager_setShaderFromXMLNode", "takes an XML node, which nothing bound hands out"},
    {"MaterialManager_createShaderFromXMLNode", "takes an XML node, which nothing bound hands out"},
    {"PhysicsScreen_getPhysicsEntityByShape", "takes a Box2D shape, which nothing bound hands out"},
    {"PhysicsScreen_getPhysicsEntityByFixture", "takes a Box2D fixture, which nothing bound hands out"},
    {"CollisionScene_getCollisionEntityByObject", "takes a Bullet collision object, which nothing bound hands out"},
    {"PhysicsScene_getPhysicsEntityByCollisionObject", "takes a Bullet collision object, which nothing bound hands out"},
    {"PhysicsVehicle", "nothing bound hands out the Bullet raycaster that the vehicle needs"},
};
// Reverse rows whose holder cannot be deleted first, or leaves nothing to use after.
const char* const kHolderDeletesIt =
    "the holder deletes the argument with itself and forgets it once a script deletes it first";
const std::map<std::string, const char*> kSkippedReverse = {
    {"SceneManager_addScene", kHolderDeletesIt},
    {"ResourceManager_addResource", kHolderDeletesIt},
    {"PhysicsVehicle_addWheel", kHolderDeletesIt},
    {"CoreInput_createEvent", "gives back its argument itself: there is no holder apart from it"},
};
// Reverse rows of a holder that is one of the engine's own services.
const std::set<std::string> kServices = {"Renderer", "MaterialManager", "ResourceManager"};

// Result rows whose holder gives nothing to delete, each with the reason.
const char* const kFromContact = "a game gets a filled event only in a handler of a contact, which deletes it after";
const std::map<std::string, const char*> kResultsGivenNil = {
    {"Scene_getEntityAtScreenPosition", "no scene entity reports a point over it (SceneEntity::testMouseCollision)"},
    {"PhysicsScreenEvent_getFirstEntity", kFromContact},
    {"PhysicsScreenEvent_getSecondEntity", kFromContact},
};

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

// What the sweep reads of the class tree: per function the class of the object it gives (copies the
// script owns are left out), and per class the base whose functions its address serves.
struct ClassTree {
    std::map<std::string, std::string> results, bases;

    // The class and the bases its address serves, nearest first.
    std::vector<std::string> chain(std::string name) const {
        std::vector<std::string> out;
        while (!name.empty()) {
            out.push_back(name);
            auto base = bases.find(name);
            name = base == bases.end() ? "" : base->second;
        }
        return out;
    }
};

ClassTree readClassTree() {
    ClassTree tree;
    lua_State* L = luaL_newstate();
    if (luaL_dofile(L, FACET_CLASS_TREE) != 0) {
        ADD_FAILURE() << "cannot read the class tree: " << lua_tostring(L, -1);
        lua_close(L);
        return tree;
    }
    lua_getfield(L, -1, "results");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        if (!lua_toboolean(L, -1)) tree.results[lua_tostring(L, -4)] = lua_tostring(L, -2);
        lua_pop(L, 3);
    }
    lua_getfield(L, -2, "classes");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_getfield(L, -1, "base");
        if (lua_isstring(L, -1)) tree.bases[lua_tostring(L, -3)] = lua_tostring(L, -1);
        lua_pop(L, 2);
    }
    lua_close(L);
    return tree;
}

// What a row does with its function (see the file's opening comment).
enum class RowKind {
    Forward,
    Reverse,
    SecondOwner,
    SameOwnerTwice,
    Result,
    HandedOn,
    HandedBack,
    TakenBack,
    TakenBackFrom,
    TakenBackHandedOn
};

// One row: a function, the position of its argument (1-based, among the arguments after self; 0 for
// a result row) and what it does. A row that hands the function's result on names the function that
// takes it over (taker), and argument is the position of the result among that one's arguments.
struct SweepRow {
    int argument;
    RowKind kind;
    std::string name;
    // Why the row does not run, or null.
    const char* skipped;
    std::string taker;
};

const char* kindName(RowKind kind) {
    switch (kind) {
    case RowKind::Forward: return "forward";
    case RowKind::Reverse: return "reverse";
    case RowKind::SecondOwner: return "second owner";
    case RowKind::SameOwnerTwice: return "same owner twice";
    case RowKind::Result: return "result";
    case RowKind::HandedOn: return "handed on";
    case RowKind::HandedBack: return "handed back";
    case RowKind::TakenBack: return "taken back";
    case RowKind::TakenBackFrom: return "taken back from";
    case RowKind::TakenBackHandedOn: return "taken back, handed on";
    }
    return "";
}

// The rows of one function: one test.
struct SweepFunction {
    const ManifestRow* function;
    std::vector<SweepRow> rows;
};

// Failures name the function.
void PrintTo(const SweepFunction& function, std::ostream* out) { *out << function.function->key; }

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

// An argument that a function takes over (marked owned).
struct Taker {
    const ManifestRow* function;
    // Its position among the arguments after self, and its class.
    int argument;
    std::string className;
    bool hasSelf;
    // How many arguments the function takes over.
    size_t owned;
};

std::vector<Taker> takers() {
    std::vector<Taker> all;
    for (const ManifestRow& row : manifests()) {
        std::vector<std::string> kinds = FacetTest::splitKinds(row.args);
        bool hasSelf = !kinds.empty() && kinds[0] == "self";
        if (hasSelf) kinds.erase(kinds.begin());
        std::vector<Taker> own;
        for (size_t i = 0; i < kinds.size(); i++)
            if (owned(kinds[i]))
                own.push_back({&row, static_cast<int>(i) + 1, objectClass(kinds[i]), hasSelf, 0});
        for (Taker& taker : own) {
            taker.owned = own.size();
            all.push_back(taker);
        }
    }
    return all;
}

// The member a take-back setter's result names ("none (takes back getMesh)"), or "".
std::string takenBackFrom(const std::string& result) {
    const std::string mark = "(takes back ";
    const size_t at = result.find(mark);
    if (at == std::string::npos) return "";
    const size_t start = at + mark.size();
    return result.substr(start, result.find(')', start) - start);
}

const ManifestRow* manifestRow(const std::string& key) {
    for (const ManifestRow& row : manifests())
        if (row.key == key) return &row;
    return nullptr;
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::vector<SweepFunction> sweepFunctions() {
    std::set<std::string> deletable;
    for (const ManifestRow& row : manifests())
        if (row.family == "delete") deletable.insert(row.className);
    const ClassTree tree = readClassTree();
    const std::vector<Taker> owners = takers();
    std::vector<SweepFunction> functions;
    for (const ManifestRow& row : manifests()) {
        if (row.family == "delete") continue;
        std::vector<SweepRow> rows;
        std::vector<std::string> kinds = FacetTest::splitKinds(row.args);
        bool hasSelf = !kinds.empty() && kinds[0] == "self";
        if (hasSelf) kinds.erase(kinds.begin());
        bool hasHolder = hasSelf || row.family == "constructor" || row.result.rfind("object", 0) == 0;
        const char* functionSkipped = find(kSkippedFunctions, row.key);
        std::vector<int> taken;
        for (size_t i = 0; i < kinds.size(); i++)
            if (deletable.count(objectClass(kinds[i]))) taken.push_back(static_cast<int>(i) + 1);
        // A holder that does not own the argument is also deleted first; a static function that makes
        // nothing has no holder, and the script deletes its result, if any, in either direction. An
        // argument the holder owns is handed on again instead: to a second holder, and to the same
        // one (a constructor makes a new holder each time).
        for (int argument : taken) {
            std::string name = row.key + (taken.size() > 1 ? "_arg" + std::to_string(argument) : "");
            const char* skipped = functionSkipped;
            if (!skipped) skipped = find(kSkippedArguments, objectClass(kinds[argument - 1]));
            rows.push_back({argument, RowKind::Forward, name, skipped, ""});
            if (!hasHolder) continue;
            if (owned(kinds[argument - 1])) {
                rows.push_back({argument, RowKind::SecondOwner, name + "_second_owner", skipped, ""});
                if (hasSelf)
                    rows.push_back(
                        {argument, RowKind::SameOwnerTwice, name + "_same_owner_twice", skipped, ""});
                continue;
            }
            const char* reverseSkipped = skipped ? skipped : find(kSkippedReverse, row.key);
            if (!reverseSkipped && hasSelf && kServices.count(row.className))
                reverseSkipped = "the holder is the engine's own service, which a script never deletes";
            rows.push_back({argument, RowKind::Reverse, name + "_reverse", reverseSkipped, ""});
        }
        // A field address is part of its holder, not an object of its own: no result rows.
        auto result = tree.results.find(row.key);
        if (result != tree.results.end() && row.result.rfind("object", 0) == 0) {
            const char* skipped = functionSkipped ? functionSkipped : find(kResultsGivenNil, row.key);
            if (deletable.count(result->second))
                rows.push_back({0, RowKind::Result, row.key + "_result", skipped, ""});
            // The result handed to every function that takes an object of its class over (or of a base
            // its address serves): to a new owner, and back to its own holder where that is one.
            const std::vector<std::string> served = tree.chain(result->second);
            const std::vector<std::string> holderServes = tree.chain(row.className);
            for (const Taker& taker : owners) {
                if (!contains(served, taker.className)) continue;
                const std::string& key = taker.function->key;
                std::string suffix = key + (taker.owned > 1 ? "_arg" + std::to_string(taker.argument) : "");
                const char* takerSkipped = skipped ? skipped : find(kSkippedFunctions, key);
                rows.push_back(
                    {taker.argument, RowKind::HandedOn, row.key + "_to_" + suffix, takerSkipped, key});
                if (hasSelf && taker.hasSelf && contains(holderServes, taker.function->className))
                    rows.push_back({taker.argument, RowKind::HandedBack, row.key + "_back_to_" + suffix,
                                    takerSkipped, key});
            }
        }
        // A take-back: the object the named member gives, taken back by its holder (the setter's self)
        // and refused to every function that takes an object of its class over, and the other way round.
        const std::string member = row.family == "setter" ? takenBackFrom(row.result) : "";
        if (const ManifestRow* giver = member.empty() ? nullptr : manifestRow(row.className + "_" + member)) {
            const std::string taken = objectClass(giver->result);
            if (deletable.count(taken)) rows.push_back({0, RowKind::TakenBack, row.key + "_taken_back", functionSkipped, ""});
            const std::vector<std::string> served = tree.chain(taken);
            for (const Taker& taker : owners) {
                if (!contains(served, taker.className)) continue;
                const std::string& key = taker.function->key;
                std::string suffix = key + (taker.owned > 1 ? "_arg" + std::to_string(taker.argument) : "");
                const char* takerSkipped = functionSkipped ? functionSkipped : find(kSkippedFunctions, key);
                rows.push_back({taker.argument, RowKind::TakenBackFrom, row.key + "_from_" + suffix, takerSkipped, key});
                rows.push_back(
                    {taker.argument, RowKind::TakenBackHandedOn, row.key + "_then_to_" + suffix, takerSkipped, key});
            }
        } else if (!member.empty()) {
            ADD_FAILURE() << row.key << " takes back what " << member << " gives, which is no row of its class";
        }
        if (!rows.empty()) functions.push_back({&row, rows});
    }
    return functions;
}

const std::vector<SweepFunction>& allFunctions() {
    static const std::vector<SweepFunction> functions = sweepFunctions();
    return functions;
}

// The core, its window and the script's state, made only for a row that runs.
class SweepGame {
public:
    SweepGame() : harness(FacetTest::CoreOptions{160, 120}) {
        // What the recipes load: a picture (also the default texture), a font, a sound, a skeleton of a
        // root bone and a child with an animation that moves the root, a scene file of a mesh and a
        // custom entity (both named "sweep"), the sample's material folder (its GLSL shader "Lit") and a
        // material file of the game's own on that shader, which binds the picture as the texture
        // "sweep"; and nothing else.
        folder.writeFile("picture.png", FacetTest::kOnePixelPng);
        folder.writeFile("default/default.png", FacetTest::kOnePixelPng);
        folder.writeFile("tone.wav", FacetTest::silentWav());
        FacetTest::SkeletonFileWriter::BoneRecord root, tip;
        root.name = "sweep";
        tip.name = "tip";
        tip.parent = 0;
        folder.writeFile("bones.skeleton", FacetTest::SkeletonFileWriter().skeleton({root, tip}).bytes);
        folder.writeFile("walk.anim", FacetTest::SkeletonFileWriter()
                                          .animation(1, {{0, {{Facet::BoneTrack::CURVE_LOC_X, {{0, 0}, {2, 1}}}}}})
                                          .bytes);
        FacetTest::SceneFileWriter level;
        level.header(0, 0, 0, 0, 0, 0, 0, 2);
        level.record(FacetTest::SceneFileWriter::MESH).meshData("sweep").properties({});
        level.record(FacetTest::SceneFileWriter::ENTITY).text("sweep").properties({});
        folder.writeFile("level.scene", level.bytes);
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
        folder.writeFile("mono.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
        for (const char* shipped : {"lit.mat", "lit.vert", "lit.frag"}) {
            std::ifstream file(std::string(FACET_SAMPLE_MATERIALS "/") + shipped, std::ios::binary);
            EXPECT_TRUE(file) << "the sample ships no " << shipped;
            folder.writeFile(std::string("media/material/") + shipped,
                             std::string(std::istreambuf_iterator<char>(file), {}));
        }
        folder.writeFile("media/sweep/sweep.mat", R"(<library>
  <materials>
    <material name="SweepLit">
      <shader name="Lit"><textures><texture name="sweep">picture.png</texture></textures></shader>
    </material>
  </materials>
</library>
)");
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

    // Loads the sweep's Lua driver: "" when it loaded, the error otherwise.
    std::string load() {
        std::string chunk = "package.cpath = '" FACET_MODULE_DIR "/?.so' " +
                            std::string("Physics2D, Physics3D = require('Physics2D'), require('Physics3D') ") +
                            "classTree = dofile('" FACET_CLASS_TREE "') " +
                            "return dofile('" FACET_SWEEP_LUA "')";
        testing::internal::CaptureStderr();
        bool loaded = luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0;
        testing::internal::GetCapturedStderr();
        if (!loaded) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        lua_setfield(L, LUA_REGISTRYINDEX, "sweep");
        return "";
    }

    // Runs the row through the driver: "" when it passed, the error otherwise.
    std::string runRow(const ManifestRow& function, const SweepRow& row) {
        lua_getfield(L, LUA_REGISTRYINDEX, "sweep");
        lua_pushstring(L, function.key.c_str());
        lua_pushinteger(L, row.argument);
        lua_pushstring(L, kindName(row.kind));
        lua_pushstring(L, row.taker.c_str());
        if (lua_pcall(L, 4, 0, 0) != 0) {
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

class ArgumentSweep : public testing::TestWithParam<SweepFunction> {};

TEST_P(ArgumentSweep, Function) {
    const SweepFunction& function = GetParam();
    std::string skipped;
    bool runs = false;
    for (const SweepRow& row : function.rows) {
        if (row.skipped) skipped += "\n  " + row.name + ": " + row.skipped;
        runs = runs || !row.skipped;
    }
    if (!runs) GTEST_SKIP() << skipped;
    if (!skipped.empty()) std::cout << "Skipped rows:" << skipped << std::endl;
    SweepGame game;
    ASSERT_EQ("", game.load());
    for (const SweepRow& row : function.rows) {
        if (row.skipped) continue;
        // Named before it runs: a sanitizer's report that ends the process follows the name.
        std::cerr << "Row " << row.name << std::endl;
        EXPECT_EQ("", game.runRow(*function.function, row)) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ArgumentSweep, testing::ValuesIn(allFunctions()),
                         [](const testing::TestParamInfo<SweepFunction>& info) { return info.param.function->key; });

} // namespace
