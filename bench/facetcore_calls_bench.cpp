// Cost of one Facetcore call from a Lua loop, beside a bare C function registered the same way that
// does the same work without the library's checks. Each benchmark runs a Lua loop of 1,000,000 calls;
// the reported time is per call, the empty loop's time not taken off. Beside them, a game's frame that
// reads the x of 3,000 entities' positions four times through the field getter, without allocating,
// a script that reads every polygon of a mesh of 10,000, a script that deletes 10,000 shapes, with
// and without tweens running on some of them, a script that reads the mesh of each of 1,000 scene
// primitives and screen meshes again and again, one that deletes 100,000 dispatchers and handlers it
// made through their base classes' delete_, and one that deletes 100,000 meshes it made. Every one
// runs in a game: the core services with their managers (on a renderer that draws nothing) and the
// sample's first room drawn on a screen, since some checks of the library (the engine's own objects,
// the tweens) read what the services hold.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetScenePrimitive.h"
#include "FacetScreen.h"
#include "FacetScreenMesh.h"
#include "FacetScreenEntity.h"
#include "FacetTemplateApp.h"
#include "FacetVector3.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "svgloader.h"

extern "C" int luaopen_Facet(lua_State* L);

namespace {

constexpr int kCalls = 1000000;

// The game the benchmarks run in, made once for the process: the services with every manager, the
// renderer handed to them, and the sample's first room loaded onto a screen.
struct Game {
    Game() {
        renderer.Resize(1280, 800);
        core.useRenderer(&renderer);
        app::surface_width = 1280;
        app::surface_height = 800;
        room.ownsChildren = true;
        svgloader loader(&room);
        if (!loader.load(FACET_SAMPLE_ROOM)) std::abort();
    }
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    Facet::Screen room;
};

// A Lua state with the standard libraries and Facetcore, as a game's, in the game.
lua_State* newFacetState() {
    static Game* game = new Game();
    (void)game;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_Facet(L);
    lua_pop(L, 1);
    return L;
}

int bareSet(lua_State* L) {
    auto* v = static_cast<Facet::Vector3*>(const_cast<void*>(lua_topointer(L, 1)));
    v->set(lua_tonumber(L, 2), lua_tonumber(L, 3), lua_tonumber(L, 4));
    return 0;
}

int bareParent(lua_State* L) {
    auto* e = static_cast<Facet::Entity*>(const_cast<void*>(lua_topointer(L, 1)));
    Facet::Entity* parent = e->getParentEntity();
    if (parent)
        lua_pushlightuserdata(L, parent);
    else
        lua_pushnil(L);
    return 1;
}

int bareSetPosition(lua_State* L) {
    auto* e = static_cast<Facet::Entity*>(const_cast<void*>(lua_topointer(L, 1)));
    e->setPosition(lua_tonumber(L, 2), lua_tonumber(L, 3), lua_tonumber(L, 4));
    return 0;
}

struct LuaLoop {
    LuaLoop() {
        L = newFacetState();
        lua_register(L, "bareSet", bareSet);
        lua_register(L, "bareParent", bareParent);
        lua_register(L, "bareSetPosition", bareSetPosition);
        lua_pushlightuserdata(L, &vector);
        lua_setglobal(L, "v");
        lua_pushlightuserdata(L, &child);
        lua_setglobal(L, "e");
        parent.addChild(&child);
    }
    ~LuaLoop() {
        parent.removeChild(&child);
        lua_close(L);
    }
    // Compiles `local f = <function> for i = 1, N do <call> end` once.
    void load(const std::string& function, const std::string& call) {
        std::string code =
            "local f = " + function + " for i = 1, " + std::to_string(kCalls) + " do " + call + " end";
        if (luaL_loadstring(L, code.c_str()) != 0) std::abort();
        lua_setglobal(L, "loop");
    }
    void run() {
        lua_getglobal(L, "loop");
        if (lua_pcall(L, 0, 0, 0) != 0) std::abort();
    }
    lua_State* L;
    Facet::Vector3 vector;
    Facet::ScreenEntity parent;
    Facet::ScreenEntity child;
};

void runLoop(benchmark::State& state, const char* function, const char* call) {
    LuaLoop loop;
    loop.load(function, call);
    for (auto _ : state) loop.run();
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EmptyLoop(benchmark::State& state) {
    runLoop(state, "nil", "");
}
void BM_Vector3_set(benchmark::State& state) {
    runLoop(state, "Facetcore.Vector3_set", "f(v, i, 2, 3)");
}
void BM_Bare_set(benchmark::State& state) {
    runLoop(state, "bareSet", "f(v, i, 2, 3)");
}
void BM_Entity_getParentEntity(benchmark::State& state) {
    runLoop(state, "Facetcore.Entity_getParentEntity", "f(e)");
}
void BM_Bare_getParent(benchmark::State& state) {
    runLoop(state, "bareParent", "f(e)");
}
void BM_Entity_setPosition(benchmark::State& state) {
    runLoop(state, "Facetcore.Entity_setPosition", "f(e, i, 2, 3)");
}
void BM_Bare_setPosition(benchmark::State& state) {
    runLoop(state, "bareSetPosition", "f(e, i, 2, 3)");
}
void BM_Entity_getPosition_and_delete(benchmark::State& state) {
    runLoop(state, "Facetcore.Entity_getPosition", "Facetcore.delete_Vector3(f(e))");
}
// The field getters: a boolean's value, and the address of the position (no copy).
void BM_Entity_get_visible(benchmark::State& state) {
    runLoop(state, "Facetcore.Entity_get_visible", "f(e)");
}
void BM_Entity_get_position(benchmark::State& state) {
    runLoop(state, "Facetcore.Entity_get_position", "f(e)");
}

// One frame of a game that reads the x of 3,000 entities' positions four times.
void BM_ReadPositionsFrame(benchmark::State& state) {
    constexpr int kEntities = 3000;
    lua_State* L = newFacetState();
    std::vector<std::unique_ptr<Facet::ScreenEntity>> entities;
    lua_createtable(L, kEntities, 0);
    for (int i = 1; i <= kEntities; i++) {
        entities.push_back(std::make_unique<Facet::ScreenEntity>());
        entities.back()->setPosition(i, 0);
        lua_pushlightuserdata(L, entities.back().get());
        lua_rawseti(L, -2, i);
    }
    lua_setglobal(L, "entities");
    const char* code = "local get_position, get_x = Facetcore.Entity_get_position, Facetcore.Vector3_get_x "
                       "local entities, sum = entities, 0 "
                       "for pass = 1, 4 do for i = 1, #entities do "
                       "sum = sum + get_x(get_position(entities[i])) end end";
    if (luaL_loadstring(L, code) != 0) std::abort();
    lua_setglobal(L, "frame");
    for (auto _ : state) {
        lua_getglobal(L, "frame");
        if (lua_pcall(L, 0, 0, 0) != 0) std::abort();
    }
    state.counters["ns_per_read"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 4 * kEntities,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    lua_close(L);
}

// Runs the chunk once per iteration; it makes the given number of calls.
void runChunk(benchmark::State& state, lua_State* L, const std::string& code, int calls) {
    if (luaL_loadstring(L, code.c_str()) != 0) std::abort();
    lua_setglobal(L, "chunk");
    for (auto _ : state) {
        lua_getglobal(L, "chunk");
        if (lua_pcall(L, 0, 0, 0) != 0) std::abort();
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * calls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A script reads each polygon of a mesh of 10,000 with Mesh_getPolygon, which the mesh owns.
void BM_Mesh_getPolygon(benchmark::State& state) {
    constexpr int kPolygons = 10000;
    lua_State* L = newFacetState();
    Facet::Mesh mesh(0);
    for (int i = 0; i < kPolygons; i++) mesh.addPolygon(new Facet::Polygon());
    lua_pushlightuserdata(L, &mesh);
    lua_setglobal(L, "mesh");
    const std::string code = "local get, mesh = Facetcore.Mesh_getPolygon, mesh for i = 0, " +
                             std::to_string(kPolygons - 1) + " do get(mesh, i) end";
    runChunk(state, L, code, kPolygons);
    lua_close(L);
}

// A script deletes 10,000 shapes with delete_ScreenShape, with the argument's count of tweens running
// on the positions of shapes spread among them; the shapes and the tweens are made untimed.
void BM_DeleteShapes(benchmark::State& state) {
    lua_State* L = newFacetState();
    const char* code = R"(
        local F = Facetcore
        local shapes, tweens = {}, {}
        function make(count, tweened)
            for i = 1, count do shapes[i] = F.ScreenShape(1, 10, 10) end
            for i = 1, tweened do
                tweens[i] = F.Tween(F.Entity_get_position(shapes[i * math.floor(count / tweened)]), 0, 0, 100, 10)
            end
        end
        function drop()
            local delete = F.delete_ScreenShape
            for i = 1, #shapes do delete(shapes[i]) end
        end
        function clear()
            for i = 1, #tweens do F.delete_Tween(tweens[i]) end
            shapes, tweens = {}, {}
        end
    )";
    if (luaL_dostring(L, code) != 0) std::abort();
    constexpr int kShapes = 10000;
    auto call = [L](const char* function, std::initializer_list<lua_Number> arguments) {
        lua_getglobal(L, function);
        for (lua_Number argument : arguments) lua_pushnumber(L, argument);
        if (lua_pcall(L, static_cast<int>(arguments.size()), 0, 0) != 0) std::abort();
    };
    for (auto _ : state) {
        state.PauseTiming();
        call("make", {kShapes, static_cast<lua_Number>(state.range(0))});
        state.ResumeTiming();
        call("drop", {});
        state.PauseTiming();
        call("clear", {});
        state.ResumeTiming();
    }
    state.counters["ns_per_delete"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kShapes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    lua_close(L);
}

// A script reads the mesh of each of 1,000 meshed entities, each 100 times over, with the getter of the
// class; the entities own their meshes.
template <class Holder>
void readMeshes(benchmark::State& state, const char* getter, std::function<Holder*()> make) {
    constexpr int kHolders = 1000;
    constexpr int kPasses = 100;
    lua_State* L = newFacetState();
    std::vector<std::unique_ptr<Holder>> holders;
    lua_createtable(L, kHolders, 0);
    for (int i = 1; i <= kHolders; i++) {
        holders.emplace_back(make());
        lua_pushlightuserdata(L, holders.back().get());
        lua_rawseti(L, -2, i);
    }
    lua_setglobal(L, "holders");
    const std::string code = std::string("local get, holders = Facetcore.") + getter +
                             ", holders for pass = 1, " + std::to_string(kPasses) +
                             " do for i = 1, #holders do get(holders[i]) end end";
    runChunk(state, L, code, kHolders * kPasses);
    lua_close(L);
}

void BM_SceneMesh_getMesh(benchmark::State& state) {
    readMeshes<Facet::ScenePrimitive>(state, "SceneMesh_getMesh", [] {
        return new Facet::ScenePrimitive(Facet::ScenePrimitive::TYPE_BOX, 1, 1, 1);
    });
}
void BM_ScreenMesh_getMesh(benchmark::State& state) {
    readMeshes<Facet::ScreenMesh>(state, "ScreenMesh_getMesh",
                                  [] { return new Facet::ScreenMesh(0); });
}

// A script deletes 100,000 objects it made, through the delete_ of a base class; making them is untimed.
void deleteThroughBase(benchmark::State& state, const char* make, const char* remove) {
    constexpr int kObjects = 100000;
    lua_State* L = newFacetState();
    const std::string code = std::string("local F = Facetcore local made = {} "
                                         "function make() for i = 1, ") +
                             std::to_string(kObjects) + " do made[i] = " + make +
                             " end end "
                             "function drop() local delete = F." +
                             remove + " for i = 1, #made do delete(made[i]) end made = {} end";
    if (luaL_dostring(L, code.c_str()) != 0) std::abort();
    auto call = [L](const char* function) {
        lua_getglobal(L, function);
        if (lua_pcall(L, 0, 0, 0) != 0) std::abort();
    };
    for (auto _ : state) {
        state.PauseTiming();
        call("make");
        state.ResumeTiming();
        call("drop");
    }
    state.counters["ns_per_delete"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    lua_close(L);
}

void BM_DeleteDispatchers(benchmark::State& state) {
    deleteThroughBase(state, "F.EventDispatcher()", "delete_EventDispatcher");
}
void BM_DeleteHandlers(benchmark::State& state) {
    deleteThroughBase(state, "F.EventHandler({})", "delete_EventHandler");
}
// The class's own delete_, of meshes the script made: asked of its keeper (the engine's shared quad,
// the handover notes).
void BM_DeleteMeshes(benchmark::State& state) {
    deleteThroughBase(state, "F.Mesh(0)", "delete_Mesh");
}

BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vector3_set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entity_getParentEntity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_getParent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entity_setPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_setPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entity_getPosition_and_delete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entity_get_visible)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entity_get_position)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPositionsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh_getPolygon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteShapes)->ArgName("tweens")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneMesh_getMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenMesh_getMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteDispatchers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteHandlers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteMeshes)->Unit(benchmark::kMillisecond);

} // namespace
