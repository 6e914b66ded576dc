// The physics libraries as Lua C modules: this test program hosts them as the game program does
// (it carries the engine whole and exports it), so a module loaded here resolves the engine from the
// process. A script reaches each module through `require` (the default C path "./?.so") and through
// package.loadlib with the host's services; what the module makes lands in the host's own managers.
// The real program runs a held-out room that loads both and runs them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <lua.hpp>

#include "FacetCoreServices.h"
#include "FacetSceneManager.h"
#include "FacetScreenManager.h"
#include "GameRun.h"
#include "LuaLibraryTest.h"
#include "TestFolder.h"
#include "physics/FacetPhysicsScreen.h"

namespace {

// The physics library's tests run in the assembled game folder, the working directory of a game,
// where the modules sit.
template <class Core = FacetTest::TestCore> class InGameFolder : public FacetTest::LuaLibraryTest<Core> {
protected:
    using Base = FacetTest::LuaLibraryTest<Core>;
    InGameFolder() : Base("Physics2D") {}
    void SetUp() override {
        Base::SetUp();
        std::filesystem::current_path(BRINDLEWICK_GAME_DIR);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        Base::TearDown();
    }
    std::filesystem::path previous = std::filesystem::current_path();
};

class PhysicsModuleTest : public InGameFolder<> {};

TEST_F(PhysicsModuleTest, RequireFindsEachModuleAndItsObjectsLiveInTheHostsManagers) {
    Facet::CoreServices* services = Facet::CoreServices::getInstance();
    testing::internal::CaptureStderr();
    ASSERT_EQ("", run(R"(
        P2 = require("Physics2D")
        P3 = require("Physics3D")
        same = (P2 == Physics2D and P3 == Physics3D and type(P2.PhysicsScreen) == "function")
        screen = P2.PhysicsScreen(10, 60)
        local size = Facetcore.Vector3(50, 50, 50)
        scene = P3.PhysicsScene(0, size, false)
        Facetcore.delete_Vector3(size)
    )"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, number("same and 1 or 0"));
    // require hands the opener the module's name: the services stay the process's own.
    EXPECT_EQ(services, Facet::CoreServices::getInstance());

    lua_getglobal(L, "screen");
    auto* screen = static_cast<Facet::Screen*>(lua_touserdata(L, -1));
    lua_getglobal(L, "scene");
    auto* scene = static_cast<Facet::Scene*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    const std::vector<Facet::Screen*>& screens = services->getScreenManager()->screens;
    EXPECT_NE(std::find(screens.begin(), screens.end(), screen), screens.end());
    const std::vector<Facet::Scene*>& scenes = services->getSceneManager()->scenes;
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), scene), scenes.end());

    // Deleted through the module, each leaves the host's manager.
    ASSERT_EQ("", run("P2.delete_PhysicsScreen(screen); P3.delete_PhysicsScene(scene)"));
    EXPECT_EQ(std::find(screens.begin(), screens.end(), screen), screens.end());
    EXPECT_EQ(std::find(scenes.begin(), scenes.end(), scene), scenes.end());
}

// package.loadlib gives the opener itself. A host may pass the program's services as argument 1;
// anything that is no address is passed over, and any other address (a script's object) is a Lua
// error that leaves the services as they were.
TEST_F(PhysicsModuleTest, LoadlibGivesAnOpenerThatAcceptsOnlyTheProgramsServices) {
    Facet::CoreServices* services = Facet::CoreServices::getInstance();
    lua_pushlightuserdata(L, services);
    lua_setglobal(L, "services");
    for (std::string name : {"Physics2D", "Physics3D"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        ASSERT_EQ("", run("open = assert(package.loadlib('./" + name + ".so', 'luaopen_" + name + "'))\n" +
                          "library = open(services)\n" + "again = open(12)\n" +
                          "missing = package.loadlib('./" + name + ".so', 'luaopen_Nothing')\n" +
                          "object = Facetcore.Vector3(1, 2, 3)"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(1, number("(library == " + name + " and again == library and missing == nil) and 1 or 0"));

        const std::string refused = run("open(object)");
        Facet::CoreServices* after = Facet::CoreServices::getExistingInstance();
        // A swap must not outlive a failing check: the test's core still owns the services.
        Facet::CoreServices::setInstance(services);
        EXPECT_EQ(services, after);
        EXPECT_NE(std::string::npos,
                  refused.find("luaopen_" + name + ": argument 1 is an address but not the program's core services"))
            << refused;
        ASSERT_EQ("", run("Facetcore.delete_Vector3(object)"));
    }
}

// A module left over from another build needs that build's stamp, which this program does not define:
// loading it fails with the loader's message, which names the file and the stamp. The copy here is
// this build's module with another stamp written into its symbol names.
TEST_F(PhysicsModuleTest, AModuleOfAnotherBuildFailsToLoadWithAMessage) {
    const std::string prefix = "facetModuleStamp_";
    const std::string otherStamp = "0123456789abcdef";
    for (std::string name : {"Physics2D", "Physics3D"}) {
        SCOPED_TRACE(name);
        std::ifstream in(name + ".so", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        size_t found = 0;
        for (size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
            ASSERT_NE(otherStamp, bytes.substr(at + prefix.size(), otherStamp.size()));
            bytes.replace(at + prefix.size(), otherStamp.size(), otherStamp);
            found++;
        }
        ASSERT_GT(found, 0u) << "the module names no stamp";

        // A scratch game folder, the working directory while it lives.
        FacetTest::TestFolder folder;
        folder.writeFile(name + ".so", bytes);
        ASSERT_EQ("", run("ok, message = pcall(require, '" + name + "')"));
        EXPECT_EQ(0, number("ok and 1 or 0"));
        lua_getglobal(L, "message");
        const std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        EXPECT_NE(std::string::npos, message.find("./" + name + ".so: undefined symbol: " + prefix + otherStamp))
            << message;
    }
}

// Waits for the child up to the limit; kills it when it is still running then.
int waitFor(pid_t pid, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The game program on a scratch copy of the sample game, whose mod/ folder replaces the first room with
// one that loads both modules, runs a fall in each, logs what it found and quits.
TEST(PhysicsModuleProgram, AHeldOutRoomRequiresBothModulesAndRunsThem) {
    // Only the scratch folder: the test runs the program itself.
    AppTest::GameRun game;
    const FacetTest::TestFolder& folder = game.folder;
    folder.writeFile("mod/media/init.txt", "media/rooms/held\n");
    folder.writeFile("mod/media/rooms/held/onLoad.lua", R"(
        local F = Facetcore
        local P2 = require("Physics2D")
        local screen = P2.PhysicsScreen(10, 60)
        F.Screen_set_ownsChildren(screen, true)
        local ground = F.ScreenShape(1, 400, 20); F.ScreenEntity_setPosition(ground, 0, 200)
        local box = F.ScreenShape(1, 20, 20); F.ScreenEntity_setPosition(box, 0, 0)
        P2.PhysicsScreen_addPhysicsChild(screen, ground, 1, true)
        P2.PhysicsScreen_addPhysicsChild(screen, box, 1, false)
        for i = 1, 240 do P2.PhysicsScreen_Update(screen) end
        local p = F.ScreenEntity_getPosition2D(box)
        debugPrint(string.format("2d box rests at %d", F.Vector2_get_y(p) + 0.5))
        F.delete_Vector2(p)
        P2.delete_PhysicsScreen(screen)

        -- The 3D scene steps by the frame's elapsed time: the crate falls over the next frames.
        local services = Project.project_bridge_coreServices(project_util.bridge())
        P3 = package.loadlib("./Physics3D.so", "luaopen_Physics3D")(services)
        local size = F.Vector3(200, 200, 200)
        scene = P3.PhysicsScene(0, size, true)
        F.delete_Vector3(size)
        F.Scene_set_ownsChildren(scene, true)
        local floor = F.ScenePrimitive(0, 20, 1, 20)
        crate = F.ScenePrimitive(0, 1, 1, 1); F.Entity_setPosition(crate, 0, 3, 0)
        P3.PhysicsScene_addPhysicsChild(scene, floor)
        P3.PhysicsScene_addPhysicsChild(scene, crate, 0, 1)
    )");
    folder.writeFile("mod/media/rooms/held/onUpdate.lua", R"(
        -- The program ends after the frame in which the room asks to quit.
        if not scene then return end
        local F = Facetcore
        P3.PhysicsScene_Update(scene)
        local from, to = F.Vector3(0, 10, 0), F.Vector3(0, -10, 0)
        local hit = P3.CollisionScene_getFirstEntityInRay(scene, from, to)
        F.delete_Vector3(from); F.delete_Vector3(to)
        if hit.position.y < 1.6 or ticks > 2000 then
            debugPrint(string.format("3d ray finds the crate: %s, top at %.1f", tostring(hit.entity == crate),
                                     hit.position.y))
            P3.delete_PhysicsScene(scene)
            scene = nil
            project_util.quit()
        end
    )");
    pid_t pid = fork();
    if (pid == 0) {
        freopen("stderr.txt", "w", stderr);
        // Under the address sanitizer: the software GL driver keeps an allocation of its own past exit
        // and is unloaded before the leak check, so a leak stack taken with the fast unwinder holds
        // only a frame of the unloaded driver, which names no library the suppressions can match;
        // the full stack names the GL library the allocation came through. Ignored by other builds.
        setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 0);
        execl(BRINDLEWICK_PROGRAM, BRINDLEWICK_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_EQ(0, waitFor(pid, std::chrono::seconds(60))) << folder.readFile("stderr.txt");
    EXPECT_EQ("2d box rests at 180\n3d ray finds the crate: true, top at 1.5\n", folder.readFile("debug_log.txt"))
        << folder.readFile("stderr.txt");
}

// Contact listeners that take their own entity away, as a game's script does it.

// A core whose last frame lasted 17 ms: each update of a 3D scene runs one step.
class SteppingCore : public FacetTest::TestCore {
public:
    SteppingCore() { elapsed = 17; }
};

class ContactListenerTest : public InGameFolder<SteppingCore> {};

// A crate is destroyed when it first touches the ground: the 2D screen's contact listener deletes it,
// or takes it off first, or deletes only its record, and the next crate is dropped a frame later or
// by the listener itself. The crate's body leaves the world right after the step, so the next crate
// comes to rest on the ground (its centre at 640) and not on an unseen body; after the crate left no
// report names it or nil; the next crate's body is made after the step it was dropped in; nothing is
// refused.
TEST_F(ContactListenerTest, A2DContactListenerMayRemoveOrDeleteItsEntity) {
    struct Case {
        const char* name;
        const char* dispose;
        bool dropFromListener;
    } cases[] = {
        {"deleted", "F.delete_ScreenShape(crate)", false},
        {"removed, then deleted",
         "P2.PhysicsScreen_removePhysicsChild(screen, crate); P2.delete_PhysicsScreenEntity(record); "
         "F.delete_ScreenShape(crate)",
         false},
        {"taken off as a child, then deleted; the next dropped by the listener",
         "P2.PhysicsScreen_removeChild(screen, crate); P2.delete_PhysicsScreenEntity(record); "
         "F.delete_ScreenShape(crate)",
         true},
        {"removed and kept; the next dropped by the listener",
         "P2.PhysicsScreen_removePhysicsChild(screen, crate); P2.delete_PhysicsScreenEntity(record); "
         "kept = crate",
         true},
        {"its record deleted, the crate kept", "P2.delete_PhysicsScreenEntity(record); kept = crate", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", run(std::string("dispose = function() ") + c.dispose + " end\n" +
                          "dropFromListener = " + (c.dropFromListener ? "true" : "false")));
        testing::internal::CaptureStderr();
        const std::string error = run(R"(
            P2 = require("Physics2D"); F = Facetcore
            screen = P2.PhysicsScreen(40, 60)
            ground = F.ScreenShape(1, 800, 40); F.ScreenEntity_setPosition(ground, 640, 700)
            P2.PhysicsScreen_addPhysicsChild(screen, ground, 1, true)
            local function dropCrate()
                local shape = F.ScreenShape(1, 80, 80); F.ScreenEntity_setPosition(shape, 640, 100)
                return shape, P2.PhysicsScreen_addPhysicsChild(screen, shape, 1, false)
            end
            crate, record = dropCrate()
            nextCrate, kept, leaving, gone, late, nextLanded = nil, nil, false, false, 0, false
            local function known(e) return e == ground or (nextCrate ~= nil and e == nextCrate) end
            EventHandler = {}
            function EventHandler.__handleEvent(_, event)
                local a = P2.PhysicsScreenEvent_getFirstEntity(event)
                local b = P2.PhysicsScreenEvent_getSecondEntity(event)
                if gone and not (known(a) and known(b)) then late = late + 1 end
                if nextCrate and (a == nextCrate or b == nextCrate) then nextLanded = true end
                -- The end of the crate's contact is reported while it leaves, from inside dispose.
                if not gone and not leaving and (a == crate or b == crate) then
                    leaving = true
                    dispose()
                    gone = true
                    if dropFromListener then nextCrate = dropCrate() end
                end
            end
            listener = F.EventHandler({})
            F.EventDispatcher_addEventListener(screen, listener, 0)
            F.EventDispatcher_addEventListener(screen, listener, 1)
            for frame = 1, 400 do
                P2.PhysicsScreen_Update(screen)
                if gone and not nextCrate then nextCrate = dropCrate() end
            end
            local p = F.ScreenEntity_getPosition2D(nextCrate)
            restY = F.Vector2_get_y(p); F.delete_Vector2(p)
        )");
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ("", error);
        EXPECT_EQ(1, number("gone and 1 or 0")) << "the crate never landed";
        EXPECT_NEAR(640, number("restY"), 1.0) << "the next crate rests on the ground";
        EXPECT_EQ(0, number("late")) << "reports after the crate left name it or nil";
        EXPECT_EQ(1, number("nextLanded and 1 or 0"));
        lua_getglobal(L, "screen");
        auto* screen = static_cast<Facet::PhysicsScreen*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        EXPECT_EQ(2, screen->getWorld()->GetBodyCount()) << "the ground and the next crate";
        EXPECT_EQ(std::string::npos, log.find("refused")) << log;
        EXPECT_EQ(std::string::npos, log.find("Cannot")) << log;
        ASSERT_EQ("", run("P2.delete_PhysicsScreen(screen); F.delete_EventHandler(listener); "
                          "F.delete_ScreenShape(ground); F.delete_ScreenShape(nextCrate); "
                          "if kept then F.delete_ScreenShape(kept) end"));
    }
}

// The same in a 3D physics scene, whose steps report every penetrating contact point: the listener
// deletes the crate, or removes it first, or deletes only its record, at its first point. The rest of
// that step's points about the crate are not reported, and a crate dropped later comes to rest on the
// ground.
TEST_F(ContactListenerTest, A3DContactListenerMayRemoveOrDeleteItsEntity) {
    struct Case {
        const char* name;
        const char* dispose;
    } cases[] = {
        {"deleted", "F.delete_SceneEntity(crate)"},
        {"removed, then deleted",
         "P3.PhysicsScene_removePhysicsChild(scene, crate); F.delete_SceneEntity(crate)"},
        {"its record deleted, the crate kept",
         "P3.delete_PhysicsSceneEntity(P3.PhysicsScene_getPhysicsEntityBySceneEntity(scene, crate)); kept = crate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", run(std::string("dispose = function() ") + c.dispose + " end"));
        testing::internal::CaptureStderr();
        const std::string error = run(R"(
            P3 = require("Physics3D"); F = Facetcore
            local size = F.Vector3(200, 200, 200)
            scene = P3.PhysicsScene(0, size, true)
            F.delete_Vector3(size)
            local function entity(w, h, d, x, y, z)
                local e = F.SceneEntity()
                F.Vector3_set(F.Entity_get_bBox(e), w, h, d)
                F.Entity_setPosition(e, x, y, z)
                return e
            end
            ground = entity(20, 1, 20, 0, 0, 0)
            P3.PhysicsScene_addPhysicsChild(scene, ground)
            crate = entity(1, 1, 1, 0, 3, 0)
            P3.PhysicsScene_addPhysicsChild(scene, crate, 0, 1)
            nextCrate, kept, gone, late = nil, nil, false, 0
            EventHandler = {}
            function EventHandler.__handleEvent(_, event)
                if gone and not nextCrate then late = late + 1 end
                if not gone then
                    dispose()
                    gone = true
                end
            end
            listener = F.EventHandler({})
            F.EventDispatcher_addEventListener(scene, listener, 0)
            for frame = 1, 200 do
                P3.PhysicsScene_Update(scene)
                if gone and not nextCrate and frame % 20 == 0 then
                    nextCrate = entity(1, 1, 1, 0, 3, 0)
                    P3.PhysicsScene_addPhysicsChild(scene, nextCrate, 0, 1)
                end
            end
            local from, to = F.Vector3(0, 10, 0), F.Vector3(0, -10, 0)
            local hit = P3.CollisionScene_getFirstEntityInRay(scene, from, to)
            F.delete_Vector3(from); F.delete_Vector3(to)
            hitNext = (hit.entity == nextCrate)
            top = hit.position.y
        )");
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ("", error);
        EXPECT_EQ(1, number("gone and 1 or 0")) << "the crate never landed";
        EXPECT_EQ(0, number("late")) << "points about the crate reported after it left";
        EXPECT_EQ(1, number("hitNext and 1 or 0"));
        EXPECT_NEAR(1.5, number("top"), 0.05) << "the next crate rests on the ground";
        EXPECT_EQ(std::string::npos, log.find("refused")) << log;
        ASSERT_EQ("", run("P3.delete_PhysicsScene(scene); F.delete_EventHandler(listener); "
                          "F.delete_SceneEntity(ground); F.delete_SceneEntity(nextCrate); "
                          "if kept then F.delete_SceneEntity(kept) end"));
    }
}

} // namespace
