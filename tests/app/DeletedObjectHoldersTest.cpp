// Holders of objects a script deletes: a game's script may delete any object it reaches, with the
// delete_ function of its class, while something else still holds it. Each case runs through the
// libraries as a game calls them (Facetcore, Project, and the physics modules through require): it
// makes the holder, deletes what the holder keeps, then uses the holder. The holder must forget what
// was deleted, neither touching nor handing out the freed object, nor deleting it a second time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <lua.hpp>

#include "FacetBoneTrack.h"
#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetSceneManager.h"
#include "FacetScreenManager.h"
#include "FacetSkeletonAnimation.h"
#include "FacetVertex.h"
#include "LuaLibraryChecks.h"
#include "ProjectLUA.h"
#include "SkeletonFileWriter.h"
#include "SvgTestSupport.h"
#include "physics/FacetPhysicsScene.h"
#include "physics/FacetPhysicsScreen.h"

// Runs a table of Lua scripts against the real bindings in one lua_State that the fixture builds.
// The fixture writes two skeleton files and an animation file, loads the Facet and Project
// libraries and both physics modules, binds F, P, P2, P3 and the bridge B, and defines frame() and
// crateOnGround(). The one test passes each case's hold, remove and use chunks through run in that
// order. It then runs the case's optional C++ check, which reads objects out of Lua globals with
// global<T>. Every case shares the state and its globals, so each deletes what it made before the
// next begins.
extern "C" int luaopen_Facet(lua_State* L);

namespace {

using BoneRecord = FacetTest::SkeletonFileWriter::BoneRecord;

// Builds a bone record with the given name, the given parent index and only its x position set.
// The skeletons here pass -1 for the root and 0 for a child of the first bone. Every other field
// keeps what BoneRecord gives it by default. For example, boneAt("tip", 0, 1) is a child of bone 0
// placed at x = 1.
BoneRecord boneAt(const std::string& name, int64_t parent, float x) {
    BoneRecord record;
    record.name = name;
    record.parent = parent;
    record.position[0] = x;
    return record;
}

// Fixture for the holder cases. The constructor makes the state and everything the scripts expect
// to find in it, and the destructor tears all of it down again.
class DeletedObjectHoldersTest : public apptest::DrawingTest {
protected:
    // L is made in the initializer list, before the body, because every step below pushes onto it.
    // The three files are written before any case constructs a Skeleton, since the cases load them
    // as 'near.skeleton', 'far.skeleton' and 'walk.anim'.
    DeletedObjectHoldersTest() : L(luaL_newstate()) {
        registerMono();
        // Two skeletons of a root and a child bone, one with its root at x = 0 and one at x = 5, and an
        // animation that moves the root.
        folder.writeFile(
            "near.skeleton",
            FacetTest::SkeletonFileWriter().skeleton({boneAt("root", -1, 0), boneAt("tip", 0, 1)}).bytes);
        // The far skeleton differs from the near one only in its root's x, 5 instead of 0. A
        // vertex moved through the wrong one of the two skeletons therefore lands somewhere other
        // than where the near skeleton puts it.
        folder.writeFile(
            "far.skeleton",
            FacetTest::SkeletonFileWriter().skeleton({boneAt("root", -1, 5), boneAt("tip", 0, 1)}).bytes);
        // Read by the case that plays 'walk' on the near skeleton and then deletes it, and by the
        // case that adds a script's own bone track to it.
        folder.writeFile("walk.anim",
                         FacetTest::SkeletonFileWriter()
                             .animation(1, {{0, {{Facet::BoneTrack::CURVE_LOC_X, {{0, 0}, {2, 1}}}}}})
                             .bytes);

        // The standard libraries come first, so the chunks have require, package, ipairs and
        // assert.
        luaL_openlibs(L);
        luaopen_Facet(L);
        // luaopen_Facet is called directly rather than through lua_call, so the value it pushes
        // stays on the stack. Popping it keeps the stack balanced; the scripts reach the library
        // through the global Facetcore instead.
        lua_pop(L, 1);
        // luaopen_Project runs protected, with the core services instance as its only argument and
        // one result asked for. lua_pcall returns 0 on success and leaves an error value in place
        // of the result on failure, so the pop that follows balances the stack either way.
        lua_pushcfunction(L, luaopen_Project);
        lua_pushlightuserdata(L, Facet::CoreServices::getInstance());
        EXPECT_EQ(0, lua_pcall(L, 1, 1, 0));
        lua_pop(L, 1);
        // frame() in the scripts steps the fixture's core. The closure holds &core as a light
        // userdata upvalue, so core must outlive L. A captureless lambda converts to a plain
        // lua_CFunction, which is why the pointer travels as an upvalue and not as a capture.
        lua_pushlightuserdata(L, &core);
        lua_pushcclosure(
            L,
            [](lua_State* state) {
                static_cast<FacetTest::TestCore*>(lua_touserdata(state, lua_upvalueindex(1)))->Update();
                return 0;
            },
            1);
        lua_setglobal(L, "frame");
        // Whatever the libraries and the setup chunks write to stderr is captured from here on. It
        // is dropped below, so it stays out of the test log, while the EXPECTs still see each
        // chunk's result through run.
        testing::internal::CaptureStderr();
        // The game directory macro is spliced into the Lua text by string literal concatenation,
        // so require finds Physics2D and Physics3D as shared objects there. F, P, P2, P3 and the
        // bridge B are globals every case relies on. B lives until the destructor deletes it.
        EXPECT_EQ("", run("package.cpath = '" BRINDLEWICK_GAME_DIR "/?.so' "
                          "F, P, P2, P3 = Facetcore, Project, require('Physics2D'), require('Physics3D') "
                          "B = P.project_bridge()"));
        // A physics screen with a resting ground and a crate just above it, both tracked: the screen,
        // the ground, the crate and the crate's record.
        EXPECT_EQ("", run(R"(function crateOnGround()
            local screen = P2.PhysicsScreen(10, 60)
            local ground = F.ScreenShape(1, 200, 20, 0, 0)
            F.ScreenEntity_setPosition(ground, 100, 100)
            P2.PhysicsScreen_addPhysicsChild(screen, ground, 1, true)
            local crate = F.ScreenShape(1, 20, 20, 0, 0)
            F.ScreenEntity_setPosition(crate, 100, 85)
            return screen, ground, crate, P2.PhysicsScreen_addPhysicsChild(screen, crate, 1, false)
        end)"));
        // Ends the capture begun above and throws away the captured text, so stderr behaves
        // normally while the cases run.
        testing::internal::GetCapturedStderr();
    }
    // Tear-down order matters here. The bridge is deleted through run while L is still open,
    // because run needs the state. The state is closed next, and run_automata is called only once
    // no script can run any more.
    ~DeletedObjectHoldersTest() override {
        run("P.delete_project_bridge(B)");
        lua_close(L);
        run_automata();
    }

    // Runs a chunk in the shared state through FacetTest::runLua and returns its text. Every
    // caller compares that text with an empty string to decide whether the chunk succeeded.
    std::string run(const std::string& code) { return FacetTest::runLua(L, code); }
    // Reads a Lua global as a raw pointer to T. lua_touserdata returns nullptr when the global is
    // nil or not userdata, and the pop restores the stack. The cast does no checking, so the
    // caller must name the C++ class the global actually holds.
    template <class T> T* global(const char* name) {
        lua_getglobal(L, name);
        auto* object = static_cast<T*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return object;
    }

    // Owned by the fixture: created in the constructor and closed in the destructor. One state
    // serves every case in turn, so a global a case leaves set, such as scene or reused, still
    // exists when the next case runs, and each case assigns again whatever it uses.
    lua_State* L;
};

// All the cases run inside this single test, so each later case starts from the state and globals
// the earlier cases left behind.
TEST_F(DeletedObjectHoldersTest, EachHolderForgetsWhatAScriptDeleted) {
    // Each case: the holder, the deletion, the use of the holder (whose asserts say what it must
    // give), and what C++ alone can see of the holder afterwards. A case that writes "reused" makes an
    // object of the deleted one's class right after the deletion, which takes its freed place in the
    // normal build: a holder that kept the address then finds a live object there.
    struct Case {
        // Passed to SCOPED_TRACE, so a failure message names its case.
        const char* name;
        // Lua chunk that builds the holder and what it keeps, storing them in globals that the
        // later chunks and the check read.
        const char* hold;
        // Lua chunk that deletes the kept object. In the contact report case and the
        // listener-deleted managers case it is only a Lua comment and does nothing, because a
        // listener does the deleting while use runs.
        const char* remove;
        // Lua chunk that exercises the holder and asserts what it gives. Cases without a check
        // also delete here everything they made, so nothing is carried into the next case.
        const char* use;
        // Optional C++ step, skipped when nullptr. Where it is set, use leaves the case's objects
        // alive, so the check can inspect them through global<T>; the check then runs the case's
        // cleanup itself.
        std::function<void()> check;
    };
    // Cases run from top to bottom. The physics cases call crateOnGround, defined in the
    // constructor, which returns the screen, ground, crate and crate record. The listener cases
    // set EventHandler as a global table whose __handleEvent gets, as who, the value each handler
    // was made with. One table then serves several handlers, and the table tells them apart by
    // that value.
    const Case cases[] = {
        {"an echo, its entity deleted",
         R"(scene = F.Scene()
            box = P.project_bridge_uprightBox(B, 1, 1, 1)
            F.Scene_addEntity(scene, box)
            echo = P.SceneEcho(box)
            F.Scene_addEntity(scene, echo))",
         "F.delete_SceneMesh(box)",
         R"(frame()
            assert(P.SceneEcho_getEntity(echo) == nil, 'the echo gives its deleted entity')
            P.delete_SceneEcho(echo)
            F.delete_Scene(scene))",
         nullptr},
        {"a shadowed spot light, its shadow camera deleted",
         R"(scene = F.Scene()
            light = F.SceneLight(1, scene, 1, 1, 0, 0)
            F.Scene_addLight(scene, light)
            F.SceneLight_enableShadows(light, true, 64))",
         "F.delete_Camera(F.Entity_getChildAtIndex(light, 0))",
         R"(frame()
            F.SceneLight_enableShadows(light, true, 64)
            assert(F.Entity_getNumChildren(light) == 1, 'no new shadow camera')
            frame()
            F.delete_SceneLight(light)
            F.delete_Scene(scene))",
         nullptr},
        {"a spot light, the scene its shadow camera is for deleted",
         R"(scene = F.Scene()
            elsewhere = F.Scene()
            light = F.SceneLight(1, elsewhere, 1, 1, 0, 0)
            F.Scene_addLight(scene, light))",
         "F.delete_Scene(elsewhere); reused = F.Scene()",
         R"(F.SceneLight_enableShadows(light, true, 64)
            camera = F.Entity_getChildAtIndex(light, 0)
            frame())",
         [&] {
             // ASSERT_NE leaves the lambda before the dereference below if camera is not userdata,
             // for instance when the use chunk found no child at index 0.
             ASSERT_NE(global<Facet::Camera>("camera"), nullptr);
             // The shadow camera was asked for after elsewhere, the scene the light was made with,
             // was deleted and reused was made. The camera must report no parent scene rather than
             // an address of either.
             EXPECT_EQ(global<Facet::Camera>("camera")->getParentScene(), nullptr);
             // Cleanup for this case: the light, then its scene, then the scene made as reused.
             EXPECT_EQ("", run("F.delete_SceneLight(light); F.delete_Scene(scene); F.delete_Scene(reused)"));
         }},
        {"a skeleton, its holder entity, a debug line and labels deleted",
         R"(skeleton = F.Skeleton('near.skeleton')
            local white = F.Color()
            F.Skeleton_enableBoneLabels(skeleton, 'mono', 12, 1, white)
            F.delete_Color(white))",
         R"(F.delete_SceneLabel(F.Entity_getChildAtIndex(skeleton, 1))
            local holder = F.Entity_getChildAtIndex(skeleton, 0)
            F.delete_SceneLine(F.Entity_getChildAtIndex(holder, 1))
            F.delete_SceneLabel(F.Entity_getChildAtIndex(F.Skeleton_getBone(skeleton, 1), 0))
            F.delete_SceneEntity(holder))",
         R"(F.Skeleton_bonesVisible(skeleton, true)
            F.Skeleton_loadSkeleton(skeleton, 'far.skeleton')
            assert(F.Skeleton_getNumBones(skeleton) == 2, 'a second skeleton file was read')
            F.delete_Skeleton(skeleton))",
         nullptr},
        {"a skeleton, its playing animation deleted",
         R"(skeleton = F.Skeleton('near.skeleton')
            F.Skeleton_addAnimation(skeleton, 'walk', 'walk.anim')
            F.Skeleton_playAnimation(skeleton, 'walk', false))",
         "F.delete_SkeletonAnimation(F.Skeleton_getAnimation(skeleton, 'walk'))",
         R"(assert(F.Skeleton_getAnimation(skeleton, 'walk') == nil, 'the animation is still given')
            assert(F.Skeleton_getCurrentAnimation(skeleton) == nil, 'the current animation is still given')
            F.Skeleton_Update(skeleton)
            F.Skeleton_playAnimationByIndex(skeleton, 0)
            frame()
            F.delete_Skeleton(skeleton))",
         nullptr},
        {"an animation, its bone track deleted",
         R"(bone = F.Bone('b')
            animation = F.SkeletonAnimation('a', 1)
            track = F.BoneTrack(bone, 1)
            F.SkeletonAnimation_addBoneTrack(animation, track))",
         "F.delete_BoneTrack(track); reused = F.BoneTrack(bone, 1)",
         R"(F.SkeletonAnimation_Play(animation, false)
            F.SkeletonAnimation_Update(animation)
            F.SkeletonAnimation_setSpeed(animation, 2)
            F.SkeletonAnimation_Stop(animation))",
         [&] {
             // Slot 0 held the deleted track. The animation must now give nullptr there, not the
             // old address.
             EXPECT_EQ(global<Facet::SkeletonAnimation>("animation")->getBoneTrack(0), nullptr);
             // reused was made right after the deletion and may sit where the old track was. Play,
             // Update, setSpeed and Stop all ran on the animation, and the test takes
             // isInitialized() being true on reused to mean one of them reached it through the
             // animation.
             EXPECT_FALSE(global<Facet::BoneTrack>("reused")->isInitialized())
                 << "played through the animation";
             // Deletes reused, then the animation, then the bone that both tracks were made for.
             EXPECT_EQ("", run("F.delete_BoneTrack(reused); F.delete_SkeletonAnimation(animation); "
                               "F.delete_Bone(bone)"));
         }},
        // The other way round: the skeleton goes, and the track the script added to one of its
        // animations stays the script's.
        {"a track of the script's, the skeleton whose animation played it deleted",
         R"(skeleton = F.Skeleton('near.skeleton')
            F.Skeleton_addAnimation(skeleton, 'walk', 'walk.anim')
            bone = F.Bone('b')
            track = F.BoneTrack(bone, 1)
            F.SkeletonAnimation_addBoneTrack(F.Skeleton_getAnimation(skeleton, 'walk'), track)
            F.Skeleton_playAnimation(skeleton, 'walk', false)
            F.Skeleton_Update(skeleton))",
         "F.delete_Skeleton(skeleton)",
         R"(F.BoneTrack_Update(track)
            F.BoneTrack_Stop(track)
            F.delete_BoneTrack(track)
            F.delete_Bone(bone))",
         nullptr},
        {"a contact report, an entity a listener before deleted",
         R"(screen, ground, crate = crateOnGround()
            deleted, heardAfter, named = false, 0, 0
            EventHandler = {__handleEvent = function(who, event)
                local a = P2.PhysicsScreenEvent_getFirstEntity(event)
                local b = P2.PhysicsScreenEvent_getSecondEntity(event)
                if who == 'deleter' and not deleted and (a == crate or b == crate) then
                    F.delete_ScreenShape(crate)
                    deleted = true
                elseif who == 'reader' and deleted then
                    heardAfter = heardAfter + 1
                    if a == crate or b == crate then named = named + 1 end
                end
            end}
            deleter, reader = F.EventHandler('deleter'), F.EventHandler('reader')
            F.EventDispatcher_addEventListener(screen, deleter, 0)
            F.EventDispatcher_addEventListener(screen, reader, 0))",
         "-- the first listener deletes the crate when it hears of it",
         R"(for step = 1, 10 do P2.PhysicsScreen_Update(screen) end
            assert(deleted and heardAfter > 0, 'no report after the deletion')
            assert(named == 0, 'a report names the deleted crate')
            P2.delete_PhysicsScreen(screen)
            F.delete_EventHandler(deleter)
            F.delete_EventHandler(reader)
            F.delete_ScreenShape(ground))",
         nullptr},
        {"events, their dispatchers deleted: after a delivery, given by the script, and by a listener",
         R"(delivered, given, heard = F.Event(), F.Event(), F.Event()
            dispatcher = F.EventDispatcher()
            F.EventDispatcher_dispatchEventNoDelete(dispatcher, delivered, 1)
            F.Event_setDispatcher(given, dispatcher)
            asked = {}
            EventHandler = {__handleEvent = function(_, event)
                F.delete_EventDispatcher(F.Event_getDispatcher(event))
                asked[#asked + 1] = F.Event_getDispatcher(event) or false
            end}
            listener = F.EventHandler({})
            doomed, doomedKeeping = F.EventDispatcher(), F.EventDispatcher()
            F.EventDispatcher_addEventListener(doomed, listener, 1)
            F.EventDispatcher_addEventListener(doomedKeeping, listener, 1))",
         R"(F.delete_EventDispatcher(dispatcher); reused = F.EventDispatcher()
            F.EventDispatcher_dispatchEvent(doomed, F.Event(), 1)
            F.EventDispatcher_dispatchEventNoDelete(doomedKeeping, heard, 1))",
         R"(assert(F.Event_getDispatcher(delivered) == nil, 'a delivered event gives its deleted dispatcher')
            assert(F.Event_getDispatcher(given) == nil, 'an event gives the deleted dispatcher it was given')
            assert(#asked == 2 and not asked[1] and not asked[2], 'a listener is given the dispatcher it deleted')
            assert(F.Event_getDispatcher(heard) == nil, 'an event gives the dispatcher a listener deleted')
            F.EventDispatcher_dispatchEventNoDelete(reused, delivered, 2)
            assert(F.Event_getDispatcher(delivered) == reused, 'a delivery names its dispatcher')
            F.delete_Event(delivered); F.delete_Event(given); F.delete_Event(heard)
            F.delete_EventDispatcher(reused); F.delete_EventHandler(listener))",
         nullptr},
        {"a 2D record taken off its screen, its entity deleted",
         R"(screen = P2.PhysicsScreen(10, 60)
            crate = F.ScreenShape(1, 20, 20, 0, 0)
            record = P2.PhysicsScreen_addPhysicsChild(screen, crate, 1, false)
            P2.PhysicsScreen_removePhysicsChild(screen, crate))",
         "F.delete_ScreenShape(crate); reused = F.ScreenShape(1, 20, 20, 0, 0)",
         R"(assert(P2.PhysicsScreenEntity_getScreenEntity(record) == nil, 'the record gives its deleted entity')
            P2.PhysicsScreenEntity_Update(record)
            P2.delete_PhysicsScreenEntity(record)
            P2.delete_PhysicsScreen(screen)
            F.delete_ScreenShape(reused))",
         nullptr},
        {"records their screen or scene lists, deleted by the script",
         R"(screen, ground, crate, crateRecord = crateOnGround()
            joint = P2.PhysicsScreen_createDistanceJoint(screen, ground, crate, false)
            P2.PhysicsScreen_Update(screen)
            shown = F.Screen_getNumChildren(screen)
            local size = F.Vector3(50, 50, 50)
            collisions, scene = P3.CollisionScene(size, false, false), P3.PhysicsScene(0, size, false)
            F.delete_Vector3(size)
            box = F.ScenePrimitive(0, 1, 1, 1)
            boxRecord = P3.CollisionScene_addCollisionChild(collisions, box, 0)
            floor, body = F.ScenePrimitive(0, 1, 1, 1), F.ScenePrimitive(0, 1, 1, 1)
            walker, car = F.ScenePrimitive(0, 1, 1, 1), F.ScenePrimitive(0, 1, 1, 1)
            P3.PhysicsScene_addPhysicsChild(scene, floor)
            bodyRecord = P3.PhysicsScene_addPhysicsChild(scene, body, 0, 1)
            local zero, up = F.Vector3(0, 0, 0), F.Vector3(0, 1, 0)
            hinge = P3.PhysicsScene_createHingeJoint(scene, floor, body, zero, up, zero, up, -1, 1)
            character = P3.PhysicsScene_addCharacterChild(scene, walker, 1, 1, 0.5)
            vehicle = P3.PhysicsScene_addVehicleChild(scene, car, 1, 1)
            P3.PhysicsVehicle_addWheel(vehicle, F.ScenePrimitive(0, 1, 1, 1), zero, up, up, 0.5, 0.5, true)
            F.delete_Vector3(zero); F.delete_Vector3(up))",
         R"(P2.delete_PhysicsScreenEntity(crateRecord)
            P3.delete_CollisionSceneEntity(boxRecord)
            P3.delete_PhysicsSceneEntity(bodyRecord)
            P3.delete_PhysicsCharacter(character)
            P3.delete_PhysicsVehicle(vehicle))",
         R"(for i = 1, 3 do
                P2.PhysicsScreen_Update(screen)
                P3.CollisionScene_Update(collisions)
                P3.PhysicsScene_Update(scene)
                frame()
            end
            assert(P2.PhysicsScreen_getPhysicsByScreenEntity(screen, crate) == nil, 'the screen tracks the crate')
            assert(F.Screen_getNumChildren(screen) == shown, 'the crate left the screen')
            assert(P3.CollisionScene_getCollisionByScreenEntity(collisions, box) == nil, 'the scene tracks the box')
            for _, e in ipairs({body, walker, car}) do
                assert(P3.PhysicsScene_getPhysicsEntityBySceneEntity(scene, e) == nil, 'the scene tracks an entity')
            end
            assert(P3.PhysicsHingeConstraint_getAngle(hinge) == 0, 'the hinge holds a body that left')
            P2.PhysicsScreen_destroyJoint(screen, joint))",
         [&] {
             // The script deleted crateRecord and then stepped everything three times. Only the
             // ground's record should be left among the screen's physics children.
             auto* screen = global<Facet::PhysicsScreen>("screen");
             EXPECT_EQ(screen->getNumPhysicsChildren(), 1);
             // The world's body count must come down to the ground's body alone; the streamed text
             // is what a failure prints.
             EXPECT_EQ(screen->getWorld()->GetBodyCount(), 1) << "the crate's body stays in the world";
             // No joint may be left in the world once destroyJoint has run on the joint whose
             // crate had already left the screen.
             EXPECT_EQ(screen->getWorld()->GetJointCount(), 0);
             // boxRecord was the collision scene's only child, so once it is deleted none remain.
             EXPECT_EQ(global<Facet::CollisionScene>("collisions")->getNumCollisionChildren(), 0);
             auto* scene = global<Facet::PhysicsScene>("scene");
             // floor is the one physics child left, since the records of body, walker and car were
             // deleted. The hinge that joined body to floor must be gone as well, leaving no
             // constraints.
             EXPECT_EQ(scene->getNumPhysicsChildren(), 1);
             EXPECT_EQ(scene->getNumCollisionChildren(), 1);
             EXPECT_EQ(scene->getNumConstraints(), 0);
             EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 1) << "only the floor's body";
             // Cleanup: the joint and hinge handles first, then the screen, the collision scene
             // and the physics scene, and last every entity the case made, each with the delete_
             // of its own class.
             EXPECT_EQ("", run("P2.delete_PhysicsJoint(joint); P3.delete_PhysicsHingeConstraint(hinge)\n"
                               "P2.delete_PhysicsScreen(screen); P3.delete_CollisionScene(collisions)\n"
                               "P3.delete_PhysicsScene(scene)\n"
                               "for _, e in ipairs({ground, crate}) do F.delete_ScreenShape(e) end\n"
                               "for _, e in ipairs({box, floor, body, walker, car}) do F.delete_ScenePrimitive(e) end"));
         }},
        {"collision and physics records a script made, their entities deleted",
         R"(local size = F.Vector3(10, 10, 10)
            world = P3.CollisionScene(size, false, false)
            F.delete_Vector3(size)
            boxes = {}
            for i = 1, 3 do boxes[i] = F.ScenePrimitive(0, 1, 1, 1) end
            collision = P3.CollisionSceneEntity(boxes[1], 0)
            body = P3.PhysicsSceneEntity(boxes[2], 0, 1, 1, 0)
            character = P3.PhysicsCharacter(boxes[3], 1, 1, 0.5))",
         "for i = 1, 3 do F.delete_ScenePrimitive(boxes[i]) end",
         R"(assert(P3.CollisionSceneEntity_getSceneEntity(collision) == nil, 'the collision record gives its entity')
            assert(P3.PhysicsSceneEntity_getSceneEntity(body) == nil, 'the physics record gives its entity')
            P3.CollisionSceneEntity_Update(collision)
            P3.PhysicsSceneEntity_Update(body)
            local at = F.Vector3(1, 2, 3)
            P3.PhysicsSceneEntity_warpTo(body, at, false)
            P3.PhysicsCharacter_warpCharacter(character, at)
            F.delete_Vector3(at)
            P3.CollisionScene_adjustForCollision(world, collision)
            P3.delete_CollisionSceneEntity(collision)
            P3.delete_PhysicsSceneEntity(body)
            P3.delete_PhysicsCharacter(character)
            P3.delete_CollisionScene(world))",
         nullptr},
        {"managers a script made, their screen, scene, render texture, timer and tween deleted",
         R"(screens, scenes, timers = F.ScreenManager(), F.SceneManager(), F.TimerManager()
            tweens = F.TweenManager()
            target = F.Vector3(0, 0, 0)
            tween = F.Tween(target, 0, 0, 1, 5)
            F.TweenManager_addTween(tweens, tween)
            screen, scene = F.Screen(), F.Scene()
            monitor = F.SceneRenderTexture(scene, F.Scene_getDefaultCamera(scene), 8, 8)
            timer = F.Timer(false, 0)
            F.ScreenManager_addScreen(screens, screen)
            F.SceneManager_addScene(scenes, scene)
            F.SceneManager_registerRenderTexture(scenes, monitor)
            F.TimerManager_addTimer(timers, timer))",
         R"(F.delete_Screen(screen)
            F.delete_SceneRenderTexture(monitor)
            F.delete_Scene(scene)
            F.delete_Timer(timer); reused = F.Timer(false, 0)
            F.delete_Tween(tween))",
         R"(F.ScreenManager_Update(screens)
            F.TweenManager_Update(tweens)
            F.SceneManager_UpdateVirtual(scenes)
            F.SceneManager_Update(scenes)
            F.TimerManager_Update(timers)
            F.TimerManager_Update(timers)
            assert(F.Timer_getTicks(reused) == 0, 'a manager updates a timer it was not given'))",
         [&] {
             // Deleting screen, scene and monitor must also remove them from the managers' lists,
             // not only keep them from being used. These lists are read directly and must all be
             // empty.
             EXPECT_TRUE(global<Facet::ScreenManager>("screens")->screens.empty());
             EXPECT_TRUE(global<Facet::SceneManager>("scenes")->scenes.empty());
             EXPECT_TRUE(global<Facet::SceneManager>("scenes")->renderTextures.empty());
             // Cleanup of what the case still holds. The timer and tween were deleted already, so
             // only reused, the four managers and target remain.
             EXPECT_EQ(
                 "",
                 run("F.delete_Timer(reused); F.delete_TimerManager(timers); F.delete_SceneManager(scenes); "
                     "F.delete_ScreenManager(screens); F.delete_TweenManager(tweens); F.delete_Vector3(target)"));
         }},
        {"managers a script made, deleted by a listener during their update",
         R"(timers, tweens = F.TimerManager(), F.TweenManager()
            ticking, next = F.Timer(true, 0), F.Timer(true, 0)
            F.TimerManager_addTimer(timers, ticking)
            F.TimerManager_addTimer(timers, next)
            target = F.Vector3(0, 0, 0)
            tween = F.Tween(target, 0, 0, 1, 0.001)
            F.TweenManager_addTween(tweens, tween)
            F.TweenManager_removeTween(F.CoreServices_getTweenManager(F.CoreServices_getInstance()), tween)
            EventHandler = {__handleEvent = function(who, event)
                if who == 'timers' and timers then F.delete_TimerManager(timers); timers = nil end
                if who == 'tweens' and tweens then F.delete_TweenManager(tweens); tweens = nil end
            end}
            timerDeleter, tweenDeleter = F.EventHandler('timers'), F.EventHandler('tweens')
            F.EventDispatcher_addEventListener(ticking, timerDeleter, 0)
            F.EventDispatcher_addEventListener(tween, tweenDeleter, 0))",
         "-- each manager's listener deletes it during its update",
         R"(F.TimerManager_Update(timers)
            -- The core sleeps out the rest of every other frame only, and its clock moves only then.
            local core = F.CoreServices_getCore(F.CoreServices_getInstance())
            local before = F.Core_getTicksFloat(core)
            repeat frame() until F.Core_getTicksFloat(core) > before
            F.TimerManager_Update(timers)
            assert(timers == nil, 'the timer did not fire')
            for step = 1, 3 do frame() end
            assert(F.Tween_isComplete(tween), 'the tween did not complete')
            F.TweenManager_Update(tweens)
            assert(tweens == nil, 'the tween manager did not announce the completion')
            F.delete_Tween(tween)
            F.delete_Vector3(target)
            F.delete_Timer(ticking)
            F.delete_Timer(next)
            F.delete_EventHandler(timerDeleter)
            F.delete_EventHandler(tweenDeleter))",
         nullptr},
        {"the character display, its scene deleted",
         R"(display = P.type_automaton()
            P.type_automaton_insert(display))",
         "F.delete_Scene(P.type_automaton_displayScene(display))",
         R"(assert(P.type_automaton_displayScene(display) == nil, 'the display gives its deleted scene')
            frame()
            P.delete_type_automaton(display))",
         nullptr},
        {"two scene meshes on one mesh, a bone of the other's skeleton deleted",
         R"(local mesh = F.Mesh(0)
            local polygon = F.Polygon()
            vertex = F.Polygon_addVertex(polygon, 1, 0, 0, 0, 0)
            F.Vertex_addBoneAssignment(vertex, 0, 1)
            F.Mesh_addPolygon(mesh, polygon)
            near = F.SceneMesh_SceneMeshFromMesh(mesh)
            F.SceneMesh_set_ownsMesh(near, false)
            far = F.SceneMesh_SceneMeshFromMesh(mesh)
            nearSkeleton, farSkeleton = F.Skeleton('near.skeleton'), F.Skeleton('far.skeleton')
            F.SceneMesh_setSkeleton(near, nearSkeleton)
            F.SceneMesh_setSkeleton(far, farSkeleton))",
         "F.delete_Bone(F.Skeleton_getBone(farSkeleton, 0))", "F.SceneMesh_renderMeshLocally(near)",
         [&] {
             // Through its own skeleton's root at x = 0, not the other's at x = 5.
             EXPECT_EQ(global<Facet::Vertex>("vertex")->x, 1);
             // far is rendered too, with bone 0 of its skeleton already deleted, before the
             // cleanup. near was set not to own the mesh that the two share, and the cleanup
             // deletes far before near.
             EXPECT_EQ(
                 "",
                 run("F.SceneMesh_renderMeshLocally(far); F.delete_SceneMesh(far); F.delete_SceneMesh(near); "
                     "F.delete_Skeleton(nearSkeleton); F.delete_Skeleton(farSkeleton)"));
         }},
        {"shapes on a screen, their parents deleted: one linked with setParentEntity, one taken off its "
         "parent",
         R"(screen = F.Screen()
            anchor, shape = F.ScreenShape(1, 20, 20, 0, 0), F.ScreenShape(1, 10, 10, 0, 0)
            player, item = F.ScreenShape(1, 20, 20, 0, 0), F.ScreenShape(1, 10, 10, 0, 0)
            for _, each in ipairs({anchor, shape, player}) do F.Screen_addChild(screen, each) end
            F.Entity_setParentEntity(shape, anchor)
            F.Entity_addChild(player, item)
            frame()
            F.Entity_removeChild(player, item)
            F.Screen_addChild(screen, item))",
         R"(F.delete_ScreenShape(anchor); F.delete_ScreenShape(player)
            reused = {F.ScreenShape(1, 20, 20, 0, 0), F.ScreenShape(1, 20, 20, 0, 0)})",
         R"(frame()
            assert(F.Entity_getParentEntity(shape) == nil, 'the shape gives its deleted parent')
            assert(F.Entity_getParentEntity(item) == nil, 'the item gives its deleted parent')
            for _, each in ipairs({shape, item, reused[1], reused[2]}) do F.delete_ScreenShape(each) end
            F.delete_Screen(screen))",
         nullptr},
        {"a light in a scene, the entity it was parented to deleted",
         R"(scene = F.Scene()
            anchor = F.ScenePrimitive(0, 1, 1, 1)
            light = F.SceneLight(0, scene, 1, 1, 0, 0)
            F.Scene_addEntity(scene, anchor)
            F.Scene_addLight(scene, light)
            F.Entity_setParentEntity(light, anchor))",
         "F.delete_ScenePrimitive(anchor); reused = F.ScenePrimitive(0, 1, 1, 1)",
         R"(frame()
            assert(F.Entity_getParentEntity(light) == nil, 'the light gives its deleted parent')
            F.delete_SceneLight(light)
            F.delete_ScenePrimitive(reused)
            F.delete_Scene(scene))",
         nullptr},
    };
    // Each case's chunks run in order in the one state, and each chunk's result is compared with
    // an empty string.
    for (const Case& c : cases) {
        // Tags every failure in this iteration with the case's name.
        SCOPED_TRACE(c.name);
        // ASSERT rather than EXPECT: if building the holder or deleting fails, the whole test
        // stops here. That skips the remaining cases instead of running chunks against objects
        // that were never made or are still alive.
        ASSERT_EQ("", run(c.hold));
        ASSERT_EQ("", run(c.remove));
        // EXPECT rather than ASSERT, so a failing use still lets the check run and clean up after
        // the case.
        EXPECT_EQ("", run(c.use));
        // Only cases that set a check run one.
        if (c.check) c.check();
    }
}

} // namespace
