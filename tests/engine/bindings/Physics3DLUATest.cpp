// The Physics3D library as scripts see it: its keys against the declaration table's manifest, the
// argument checks of every function, null addresses, the opener's argument, defaults, results that
// come back as tables, and a 3D simulation run from a script.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FacetCoreServices.h"
#include "FacetSceneEntity.h"
#include "LuaLibraryTest.h"
#include "Physics3DLUAManifest.h"
#include "physics/FacetPhysicsScene.h"

extern "C" int luaopen_Physics3D(lua_State* L);

namespace {

using Facet::Physics3DManifest;
using Facet::Physics3DManifestEntry;

using FacetTest::splitKinds;

class StepCore : public FacetTest::TestCore {
public:
    void setElapsedMilliseconds(unsigned int milliseconds) { elapsed = milliseconds; }
};

class Physics3DLUATest : public FacetTest::LuaLibraryTest<StepCore> {
protected:
    Physics3DLUATest() : LuaLibraryTest("Physics3D") {}
    void SetUp() override {
        LuaLibraryTest::SetUp();
        core->setElapsedMilliseconds(17);
        lua_pushlightuserdata(L, Facet::CoreServices::getInstance());
        luaopen_Physics3D(L);
        lua_settop(L, 0);
    }
};

TEST_F(Physics3DLUATest, LibraryHoldsExactlyItsKeysEachAFunction) {
    EXPECT_EQ(96u, std::size(Physics3DManifest));

    FacetTest::expectExactlyTheManifestKeys(L, "Physics3D", Physics3DManifest);
}

TEST_F(Physics3DLUATest, OpenerIgnoresAnArgumentThatIsNoAddress) {
    Facet::CoreServices* services = Facet::CoreServices::getInstance();
    for (const std::function<void()>& push : std::vector<std::function<void()>>{
             [&] { lua_pushnil(L); }, [&] { lua_pushnumber(L, 7); },
             [&] { lua_pushlightuserdata(L, nullptr); }, [&] { lua_pushstring(L, "x"); }}) {
        push();
        EXPECT_EQ(1, luaopen_Physics3D(L) - 0);
        EXPECT_TRUE(lua_istable(L, -1));
        lua_settop(L, 0);
        EXPECT_EQ(services, Facet::CoreServices::getInstance());
    }
}

// For every function and every required argument position, earlier arguments get values of the right
// type (addresses never read) and the position a value of the wrong type: the interpreter's argument
// error naming the key and the position, before anything is read.
TEST_F(Physics3DLUATest, EveryRequiredArgumentIsCheckedByPositionAndKind) {
    EXPECT_GT(FacetTest::expectEveryRequiredArgumentChecked(L, "Physics3D", Physics3DManifest), 150);
}

// A null address where an object is required raises an error naming the function, for the object of
// a member and for object and vector arguments alike.
TEST_F(Physics3DLUATest, NullAddressesRaiseErrorsNamingTheFunction) {
    static char neverRead[1];
    int checked = 0;
    for (const Physics3DManifestEntry& entry : Physics3DManifest) {
        std::string family = entry.family;
        if (family == "delete" || family == "setter") continue;
        std::vector<std::string> kinds = splitKinds(entry.args);
        for (size_t nullAt = 0; nullAt < kinds.size(); nullAt++) {
            const std::string& kind = kinds[nullAt];
            if (kind != "self" && kind.rfind("object", 0) != 0 && kind.rfind("value", 0) != 0) continue;
            std::string message = callWith(entry.key, [&] {
                for (size_t i = 0; i < nullAt; i++) {
                    const std::string& k = kinds[i];
                    if (k.rfind("number", 0) == 0 || k.rfind("integer", 0) == 0)
                        lua_pushnumber(L, 1);
                    else if (k.rfind("boolean", 0) == 0)
                        lua_pushboolean(L, 1);
                    else
                        lua_pushlightuserdata(L, neverRead);
                }
                lua_pushlightuserdata(L, nullptr);
            });
            std::string expected =
                "bad argument #" + std::to_string(nullAt + 1) + " to '" + entry.key + "' (null address)";
            EXPECT_NE(std::string::npos, message.find(expected)) << entry.key << ": " << message;
            checked++;
        }
    }
    EXPECT_GT(checked, 100);
    // delete_ of a null address does nothing.
    EXPECT_EQ("", callWith("delete_PhysicsScene", [&] { lua_pushlightuserdata(L, nullptr); }));
}

TEST_F(Physics3DLUATest, DefaultsFieldsAndTableResults) {
    Facet::SceneEntity ground, box;
    ground.bBox = Facet::Vector3(20, 1, 20);
    box.bBox = Facet::Vector3(1, 1, 1);
    box.setPosition(0, 0.9, 0);
    lua_pushlightuserdata(L, &ground);
    lua_setglobal(L, "ground");
    lua_pushlightuserdata(L, &box);
    lua_setglobal(L, "box");
    ASSERT_EQ("", run(R"(
        local P, F = Physics3D, Facetcore
        size = F.Vector3(100, 100, 100)
        scene = P.CollisionScene(size, true)
        g = P.CollisionScene_addCollisionChild(scene, ground)
        b = P.CollisionScene_addCollisionChild(scene, box, 0, 1)
        P.CollisionScene_Update(scene)
        hit = P.CollisionScene_testCollision(scene, ground, box)
        child = P.CollisionScene_testCollisionOnCollisionChild_Convex(scene, g, b)
        from, to = F.Vector3(0, 10, 0), F.Vector3(0, -10, 0)
        ray = P.CollisionScene_getFirstEntityInRay(scene, from, to)
        local missFrom, missTo = F.Vector3(90, 10, 0), F.Vector3(90, -10, 0)
        miss = P.CollisionScene_getFirstEntityInRay(scene, missFrom, missTo)
        F.delete_Vector3(missFrom); F.delete_Vector3(missTo)
        last = P.CollisionSceneEntity_get_lastPosition(b)
        P.CollisionSceneEntity_set_enabled(b, nil)
    )"));
    EXPECT_EQ(1, number("(hit.collided and 1 or 0)"));
    EXPECT_LT(number("hit.depth"), -0.05);
    EXPECT_NEAR(1.0, std::fabs(number("hit.normal.y")), 1e-3);
    EXPECT_DOUBLE_EQ(number("hit.depth"), number("child.depth"));
    EXPECT_EQ(1, number("(ray.entity == box and 1 or 0)"));
    EXPECT_NEAR(1.4, number("ray.position.y"), 1e-3);
    EXPECT_EQ(1, number("(miss.entity == nil and miss.position.y == 0 and 1 or 0)"));
    EXPECT_NEAR(0.9, number("Facetcore.Vector3_get_y(last)"), 1e-9);
    EXPECT_EQ(0, number("(Physics3D.CollisionSceneEntity_get_enabled(b) and 1 or 0)"));
    EXPECT_EQ(0, number("Physics3D.CollisionSceneEntity_getType(b)"));

    // A physics record has two enabled flags; addPhysicsChild's defaults make a static box.
    ASSERT_EQ("", run(R"(
        local P = Physics3D
        ps = P.PhysicsScene(nil, size, true)
        r = P.PhysicsScene_addPhysicsChild(ps, ground)
        P.PhysicsSceneEntity_set_enabled(r, false)
        world = P.PhysicsScene_getPhysicsWorld(ps)
        none = P.PhysicsScene_getPhysicsEntityBySceneEntity(ps, box)
        joint = P.PhysicsScene_createHingeJoint(ps, ground, box, from, to, from, to, -1, 1)
    )"));
    auto* record = static_cast<Facet::PhysicsSceneEntity*>(
        const_cast<void*>((lua_getglobal(L, "r"), lua_topointer(L, -1))));
    lua_pop(L, 1);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(0, record->getType());
    EXPECT_EQ(0.0, record->getMass());
    EXPECT_FLOAT_EQ(1.0f, record->rigidBody->getFriction());
    EXPECT_FLOAT_EQ(0.0f, record->rigidBody->getRestitution());
    EXPECT_EQ(1, record->rigidBody->getBroadphaseHandle()->m_collisionFilterGroup);
    EXPECT_FALSE(record->enabled);
    EXPECT_TRUE(record->CollisionSceneEntity::enabled);
    EXPECT_EQ(1, number("(world ~= nil and none == nil and joint == nil and 1 or 0)"));
    ASSERT_EQ("", run(R"(
        local P, F = Physics3D, Facetcore
        P.delete_PhysicsScene(ps)
        P.delete_CollisionScene(scene)
        F.delete_Vector3(size); F.delete_Vector3(from); F.delete_Vector3(to)
    )"));
}

TEST_F(Physics3DLUATest, ScriptRunsAPhysicsSimulation) {
    ASSERT_EQ("", run(R"(
        local P, F = Physics3D, Facetcore
        local size = F.Vector3(200, 200, 200)
        local scene = P.PhysicsScene(2, size, true)
        local function entity(w, h, d, x, y, z)
            local e = F.SceneEntity()
            local box = F.Entity_get_bBox(e)
            F.Vector3_set(box, w, h, d)
            F.Entity_setPosition(e, x, y, z)
            return e
        end
        local ground = entity(40, 1, 40, 0, 0, 0)
        local crate = entity(1, 1, 1, 0, 4, 0)
        local walker = entity(1, 2, 1, 5, 3, 0)
        P.PhysicsScene_addPhysicsChild(scene, ground)
        local body = P.PhysicsScene_addPhysicsChild(scene, crate, 0, 2, 0.5, 0)
        local character = P.PhysicsScene_addCharacterChild(scene, walker, 1, 1, 0.3)
        local spin = F.Vector3(0, 2, 0)
        P.PhysicsScene_setSpin(scene, crate, spin)
        for i = 1, 120 do P.PhysicsScene_Update(scene) end
        local from, to = F.Vector3(0, 10, 0), F.Vector3(0, -10, 0)
        local pos = P.CollisionScene_getFirstEntityInRay(scene, from, to)
        F.delete_Vector3(from); F.delete_Vector3(to)
        crateOnGround = P.PhysicsCharacter_onGround(character)
        hitCrate = (pos.entity == crate)
        crateTop = pos.position.y
        local rest = P.PhysicsScene_getPhysicsEntityBySceneEntity(scene, crate)
        sameRecord = (rest == body)
        P.PhysicsScene_removePhysicsChild(scene, crate)
        P.delete_PhysicsScene(scene)
        for _, e in ipairs({ground, crate, walker}) do F.delete_SceneEntity(e) end
        F.delete_Vector3(size); F.delete_Vector3(spin)
    )"));
    EXPECT_EQ(1, number("(crateOnGround and 1 or 0)"));
    EXPECT_EQ(1, number("(sameRecord and 1 or 0)"));
    EXPECT_EQ(1, number("(hitCrate and 1 or 0)")) << "the spinning crate landed under the ray";
    EXPECT_NEAR(1.5, number("crateTop"), 0.05);
}

} // namespace

// A record a scene lists is deleted with its entity, by the scene's remove functions and with the
// scene. The address the script kept is then refused, by every function that takes a record (its
// delete_ among them), instead of reaching freed memory. Each case makes a record of entity e beside
// one of entity e2, drops it, and tries the calls. A record the script made itself outlives its entity
// and then gives nil for it.
TEST_F(Physics3DLUATest, ADeletedRecordsAddressIsRefusedByEveryFunction) {
    const struct {
        const char* name;
        const char* make;
        const char* drop;
        std::vector<const char*> calls;
    } cases[] = {
        {"a collision child, its entity deleted",
         "scene = P.CollisionScene(size, true)\n"
         "rec, other = P.CollisionScene_addCollisionChild(scene, e), P.CollisionScene_addCollisionChild(scene, e2)",
         "F.delete_ScenePrimitive(e); e = nil",
         {"P.CollisionSceneEntity_getSceneEntity(rec)", "P.CollisionSceneEntity_get_enabled(rec)",
          "P.CollisionSceneEntity_set_enabled(rec, true)", "P.CollisionSceneEntity_Update(rec)",
          "P.CollisionScene_testCollisionOnCollisionChild(scene, other, rec)",
          "P.CollisionScene_testCollisionOnCollisionChild_Convex(scene, rec, other)",
          "P.CollisionScene_adjustForCollision(scene, rec)", "P.delete_CollisionSceneEntity(rec)"}},
        {"a collision child taken out by removeCollision",
         "scene = P.CollisionScene(size, true)\n"
         "rec, other = P.CollisionScene_trackCollision(scene, e), P.CollisionScene_addCollisionChild(scene, e2)",
         "P.CollisionScene_removeCollision(scene, e)",
         {"P.CollisionSceneEntity_getType(rec)", "P.delete_CollisionSceneEntity(rec)"}},
        {"a physics child, its entity deleted",
         "scene = P.PhysicsScene(nil, size, true)\n"
         "rec, other = P.PhysicsScene_addPhysicsChild(scene, e, 0, 1), P.PhysicsScene_addPhysicsChild(scene, e2)",
         "F.delete_ScenePrimitive(e); e = nil",
         {"P.PhysicsSceneEntity_getSceneEntity(rec)", "P.PhysicsSceneEntity_setVelocity(rec, v)",
          "P.PhysicsSceneEntity_applyImpulse(rec, v, v)", "P.CollisionSceneEntity_getSceneEntity(rec)",
          "P.delete_PhysicsSceneEntity(rec)"}},
        {"a character, its scene deleted",
         "scene = P.PhysicsScene(nil, size, true)\n"
         "rec, other = P.PhysicsScene_addCharacterChild(scene, e, 1, 1, 1), P.PhysicsScene_addPhysicsChild(scene, e2)",
         "P.delete_PhysicsScene(scene); scene = nil",
         {"P.PhysicsCharacter_jump(rec)", "P.PhysicsCharacter_onGround(rec)", "P.delete_PhysicsCharacter(rec)"}},
    };
    ASSERT_EQ("", run("P, F = Physics3D, Facetcore; size, v = F.Vector3(100, 100, 100), F.Vector3(0, 1, 0)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", run("e, e2 = F.ScenePrimitive(0, 1, 1, 1), F.ScenePrimitive(0, 1, 1, 1)"));
        ASSERT_EQ("", run(c.make));
        ASSERT_EQ("", run(c.drop));
        for (const char* call : c.calls) {
            const std::string message = run(call);
            EXPECT_NE(std::string::npos, message.find("the object was deleted")) << call << ": " << message;
        }
        // The other record lives on with its scene.
        EXPECT_EQ("", run("if scene then P.CollisionSceneEntity_getType(other) end")) << "the other record";
        ASSERT_EQ("", run("if scene then P.delete_CollisionScene(scene) end F.delete_ScenePrimitive(e2)\n"
                          "if e then F.delete_ScenePrimitive(e) end"));
    }

    ASSERT_EQ("", run("e = F.ScenePrimitive(0, 1, 1, 1); own = P.CollisionSceneEntity(e, 0); F.delete_ScenePrimitive(e)"));
    EXPECT_EQ(1, number("(P.CollisionSceneEntity_getSceneEntity(own) == nil and 1 or 0)"));
    EXPECT_EQ("", run("P.delete_CollisionSceneEntity(own); F.delete_Vector3(size); F.delete_Vector3(v)"));
}

// A wheel entity belongs to the vehicle it was added to, which deletes it with itself: handing it to a
// second vehicle or to the same one again, and the script's own deletion of it, are refused with a Lua
// error naming the vehicle. Deleting the scene then deletes both vehicles, and the wheel once.
TEST_F(Physics3DLUATest, AWheelEntityBelongsToOneVehicle) {
    const char* const reason = "the object belongs to the PhysicsVehicle it was handed to, which deletes it";
    const struct {
        const char* hand;
        const char* key;
    } cases[] = {
        {"P.PhysicsVehicle_addWheel(truck, wheel, at, down, at, 0.5, 0.5, true)", "PhysicsVehicle_addWheel"},
        {"P.PhysicsVehicle_addWheel(car, wheel, at, down, at, 0.5, 0.5, true)", "PhysicsVehicle_addWheel"},
        {"F.delete_ScenePrimitive(wheel)", "delete_ScenePrimitive"},
    };
    ASSERT_EQ("", run("P, F = Physics3D, Facetcore\n"
                      "size, at, down = F.Vector3(100, 100, 100), F.Vector3(0, 0, 0), F.Vector3(0, -1, 0)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hand);
        ASSERT_EQ("", run(R"(scene = P.PhysicsScene(0, size, true)
            chassis, other, wheel = F.ScenePrimitive(0, 1, 1, 1), F.ScenePrimitive(0, 1, 1, 1), F.ScenePrimitive(0, 1, 1, 1)
            car = P.PhysicsScene_addVehicleChild(scene, chassis, 1, 1)
            truck = P.PhysicsScene_addVehicleChild(scene, other, 1, 1)
            P.PhysicsVehicle_addWheel(car, wheel, at, down, at, 0.5, 0.5, true))"));
        // The error names the script's line (after the chunk's name, which Lua shortens).
        const std::string error = run(c.hand);
        const size_t line = error.find("\"]:1: ");
        EXPECT_EQ(std::string(c.key) + ": " + reason, line == std::string::npos ? error : error.substr(line + 6));
        EXPECT_EQ("", run("for i = 1, 3 do P.PhysicsScene_Update(scene) end\n"
                          "P.delete_PhysicsScene(scene)\n"
                          "F.delete_ScenePrimitive(chassis); F.delete_ScenePrimitive(other)"));
    }
    EXPECT_EQ("", run("F.delete_Vector3(size); F.delete_Vector3(at); F.delete_Vector3(down)"));
}
