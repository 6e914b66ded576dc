// Cost of linking entities from a script, and of reading physics records from one. Each benchmark
// makes its entities (or records) with the timer paused, times one Lua loop of the links or reads,
// and deletes everything with the timer paused again; the time reported is per link (or per read
// call).
//   AddChildAtDepth50: 10,000 Entity_addChild of new entities to the bottom of a chain of 50.
//   ChainTopDown: a chain of 2,000 built with Entity_addChild, each new entity under the last.
//   ParentLinkChain: a chain of 2,000 built with Entity_setParentEntity.
//   ParentLinkLongChain: a chain of 20,000 built with Entity_setParentEntity, more entities than the
//   caches hold.
//   SameParentAgain: every link of a chain 2,000 deep, made with Entity_addChild, set again with
//   Entity_setParentEntity to the parent it has.
//   ParentLinkAtDepth10: 100,000 Entity_setParentEntity of 1,000 entities, each to the other of two
//   entities 10 deep in turn.
//   ChainListedTwice: a chain of 3,000 built top-down whose every entity a second holder lists too.
//   ListedByManyThenParent: one entity that 3,000 parents list, then given 3,000 children.
//   ReadRecords2D / ReadRecords3D: a frame's reads of 1,000 physics records, four calls each, a hundred
//   frames an iteration and a fixed count of iterations, so that instruction counts compare.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FacetCoreServices.h"
#include "FacetSceneEntity.h"
#include "FacetScreenEntity.h"
#include "TestCore.h"
#include "physics/FacetCollisionScene.h"
#include "physics/FacetPhysicsScreen.h"

extern "C" int luaopen_Facet(lua_State* L);
extern "C" int luaopen_Physics2D(lua_State* L);
extern "C" int luaopen_Physics3D(lua_State* L);

namespace {

FacetTest::TestCore* core() {
    static FacetTest::TestCore* instance = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        return new FacetTest::TestCore(60);
    }();
    return instance;
}

// A Lua state with the standard libraries, Facetcore and both physics libraries, as a game's.
struct Script {
    Script() {
        core();
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_Facet(L);
        lua_pop(L, 1);
        for (lua_CFunction opener : {luaopen_Physics2D, luaopen_Physics3D}) {
            lua_pushcfunction(L, opener);
            lua_pushlightuserdata(L, Facet::CoreServices::getInstance());
            if (lua_pcall(L, 1, 0, 0) != 0) std::abort();
        }
    }
    ~Script() { lua_close(L); }
    void run(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) != 0) {
            fprintf(stderr, "%s\n", lua_tostring(L, -1));
            std::abort();
        }
    }
    lua_State* L;
};

// make: the entities, as globals; links: the timed loop; everything the script made is in the global
// table `made`, deleted afterwards.
const char* kPrelude = R"(F = Facetcore
made = {}
function entity() local e = F.Entity() made[#made + 1] = e return e end
function chain(n) local c = { entity() } for i = 2, n do c[i] = entity() F.Entity_addChild(c[i - 1], c[i]) end return c end
function entities(n) local t = {} for i = 1, n do t[i] = entity() end return t end
function clear() for i = #made, 1, -1 do F.delete_Entity(made[i]) end made = {} end
)";

void links(benchmark::State& state, const char* make, const char* timed, double count) {
    Script script;
    script.run(kPrelude);
    script.run(std::string("function timed() ") + timed + " end");
    for (auto _ : state) {
        state.PauseTiming();
        script.run(make);
        state.ResumeTiming();
        script.run("timed()");
        state.PauseTiming();
        script.run("clear()");
        state.ResumeTiming();
    }
    state.counters["ns_per_link"] = benchmark::Counter(static_cast<double>(state.iterations()) * count * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void AddChildAtDepth50(benchmark::State& state) {
    links(state, "deep = chain(50)[50] kids = entities(10000)",
          "local f, d, k = F.Entity_addChild, deep, kids for i = 1, 10000 do f(d, k[i]) end", 10000);
}
void ChainTopDown(benchmark::State& state) {
    links(state, "e = entities(2000)", "local f, e = F.Entity_addChild, e for i = 2, 2000 do f(e[i - 1], e[i]) end",
          1999);
}
void ParentLinkChain(benchmark::State& state) {
    links(state, "e = entities(2000)",
          "local f, e = F.Entity_setParentEntity, e for i = 2, 2000 do f(e[i], e[i - 1]) end", 1999);
}
void ParentLinkLongChain(benchmark::State& state) {
    links(state, "e = entities(20000)",
          "local f, e = F.Entity_setParentEntity, e for i = 2, 20000 do f(e[i], e[i - 1]) end", 19999);
}
void SameParentAgain(benchmark::State& state) {
    links(state, "c = chain(2000)", "local f, c = F.Entity_setParentEntity, c for i = 2, 2000 do f(c[i], c[i - 1]) end",
          1999);
}
void ParentLinkAtDepth10(benchmark::State& state) {
    links(state, "local c = chain(10) deep = { c[10], entity() } F.Entity_addChild(c[9], deep[2]) kids = entities(1000)",
          "local f, d, k = F.Entity_setParentEntity, deep, kids"
          " for r = 0, 99 do local p = d[r % 2 + 1] for j = 1, 1000 do f(k[j], p) end end",
          100000);
}
void ChainListedTwice(benchmark::State& state) {
    links(state, "holder = entity() e = entities(3000)",
          "local f, h, e = F.Entity_addChild, holder, e f(h, e[1])"
          " for i = 2, 3000 do f(h, e[i]) f(e[i - 1], e[i]) end",
          5999);
}
void ListedByManyThenParent(benchmark::State& state) {
    links(state, "one = entity() parents = entities(3000) kids = entities(3000)",
          "local f, o, p, k = F.Entity_addChild, one, parents, kids"
          " for i = 1, 3000 do f(p[i], o) end for i = 1, 3000 do f(o, k[i]) end",
          6000);
}
BENCHMARK(AddChildAtDepth50)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainTopDown)->Unit(benchmark::kMillisecond);
BENCHMARK(ParentLinkChain)->Unit(benchmark::kMillisecond);
BENCHMARK(ParentLinkLongChain)->Unit(benchmark::kMillisecond);
BENCHMARK(SameParentAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(ParentLinkAtDepth10)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainListedTwice)->Unit(benchmark::kMillisecond);
BENCHMARK(ListedByManyThenParent)->Unit(benchmark::kMillisecond);

constexpr int kRecords = 1000;
constexpr int kReadFrames = 100;

// A script's frame: four calls on each of 1,000 records, a hundred frames a run.
void readRecords(benchmark::State& state, Script& script, const char* library, const char* reads) {
    script.run(std::string("function frames() local r, P = records, ") + library + " for _ = 1, " +
               std::to_string(kReadFrames) + " do for i = 1, #r do local x = r[i] " + reads + " end end end");
    for (auto _ : state) script.run("frames()");
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kReadFrames * kRecords * 4 * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void pushRecords(lua_State* L, const std::vector<void*>& records) {
    lua_newtable(L);
    for (size_t i = 0; i < records.size(); i++) {
        lua_pushlightuserdata(L, records[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setglobal(L, "records");
}

void ReadRecords2D(benchmark::State& state) {
    Script script;
    auto screen = std::make_unique<Facet::PhysicsScreen>();
    std::vector<std::unique_ptr<Facet::ScreenEntity>> entities;
    std::vector<void*> records;
    for (int i = 0; i < kRecords; i++) {
        entities.push_back(std::make_unique<Facet::ScreenEntity>());
        entities.back()->setPosition(static_cast<double>(i % 100) * 50, static_cast<double>(i / 100) * 50);
        records.push_back(screen->addPhysicsChild(entities.back().get(), 1, true, 0.1, 1, 0, false, false));
    }
    pushRecords(script.L, records);
    readRecords(state, script, "Physics2D",
                "P.PhysicsScreenEntity_get_collisionOnly(x) P.PhysicsScreenEntity_getScreenEntity(x)"
                " P.PhysicsScreenEntity_get_collisionOnly(x) P.PhysicsScreenEntity_getScreenEntity(x)");
    entities.clear();
}

void ReadRecords3D(benchmark::State& state) {
    Script script;
    auto scene = std::make_unique<Facet::CollisionScene>(Facet::Vector3(400, 400, 400));
    std::vector<std::unique_ptr<Facet::SceneEntity>> entities;
    std::vector<void*> records;
    for (int i = 0; i < kRecords; i++) {
        entities.push_back(std::make_unique<Facet::SceneEntity>());
        entities.back()->bBox = Facet::Vector3(1, 1, 1);
        entities.back()->setPosition(static_cast<double>(i % 100) * 3, 0, static_cast<double>(i / 100) * 3);
        records.push_back(scene->trackCollision(entities.back().get()));
    }
    pushRecords(script.L, records);
    readRecords(state, script, "Physics3D",
                "P.CollisionSceneEntity_get_enabled(x) P.CollisionSceneEntity_getType(x)"
                " P.CollisionSceneEntity_getSceneEntity(x) P.CollisionSceneEntity_get_lastPosition(x)");
    entities.clear();
}
BENCHMARK(ReadRecords2D)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRecords3D)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
