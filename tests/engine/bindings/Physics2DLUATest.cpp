// The Physics2D library as scripts see it: its keys against the declaration table's manifest, the
// argument checks of every function, the opener's services argument, defaults of optional arguments,
// and a script that runs a 2D simulation through it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FacetCoreServices.h"
#include "FacetScreenShape.h"
#include "LuaLibraryTest.h"
#include "Physics2DLUAManifest.h"
#include "physics/FacetPhysicsScreen.h"

extern "C" int luaopen_Physics2D(lua_State* L);

namespace {

using Facet::Physics2DManifest;
using Facet::Physics2DManifestEntry;

using FacetTest::splitKinds;

class Physics2DLUATest : public FacetTest::LuaLibraryTest<> {
protected:
    Physics2DLUATest() : LuaLibraryTest("Physics2D") {}
    void SetUp() override {
        LuaLibraryTest::SetUp();
        lua_pushcfunction(L, luaopen_Physics2D);
        lua_pushlightuserdata(L, Facet::CoreServices::getInstance());
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, lua_pcall(L, 1, 1, 0));
        testing::internal::GetCapturedStderr();
        lua_pop(L, 1);
    }
};

TEST_F(Physics2DLUATest, LibraryHoldsExactlyItsKeysEachAFunction) {
    EXPECT_EQ(57u, std::size(Physics2DManifest));

    FacetTest::expectExactlyTheManifestKeys(L, "Physics2D", Physics2DManifest);
}

// Every required argument position, given a value of the wrong type after good earlier ones, fails
// with the argument error naming the key and the position before anything is read.
TEST_F(Physics2DLUATest, EveryRequiredArgumentIsCheckedByPositionAndKind) {
    EXPECT_GT(FacetTest::expectEveryRequiredArgumentChecked(L, "Physics2D", Physics2DManifest), 100);
}

TEST_F(Physics2DLUATest, NullAddressesRaiseAnErrorNamingTheFunction) {
    Facet::PhysicsScreen screen;
    struct Case {
        const char* key;
        int nullPosition;
        const char* expected;
    } cases[] = {
        {"PhysicsScreen_Update", 1, "bad argument #1 to 'PhysicsScreen_Update' (null address)"},
        {"PhysicsScreen_wakeUp", 2, "bad argument #2 to 'PhysicsScreen_wakeUp' (null address)"},
        {"PhysicsScreen_setGravity", 2, "bad argument #2 to 'PhysicsScreen_setGravity' (null address)"},
        {"PhysicsScreenEvent_get_impactStrength", 1,
         "bad argument #1 to 'PhysicsScreenEvent_get_impactStrength' (null address)"},
    };
    for (const Case& c : cases) {
        std::string message = callWith(c.key, [&] {
            lua_pushlightuserdata(L, c.nullPosition == 1 ? nullptr : &screen);
            if (c.nullPosition == 2) lua_pushlightuserdata(L, nullptr);
        });
        EXPECT_NE(std::string::npos, message.find(c.expected)) << message;
    }
    // delete_ of null does nothing.
    EXPECT_EQ("", callWith("delete_PhysicsScreen", [&] { lua_pushlightuserdata(L, nullptr); }));
}

// The opener installs an address given as argument 1 as the services and leaves them alone for
// anything else, returning the one library table each time.
TEST_F(Physics2DLUATest, OpenerTakesOnlyAnAddressAsServices) {
    Facet::CoreServices* services = Facet::CoreServices::getInstance();
    lua_getglobal(L, "Physics2D");
    const void* table = lua_topointer(L, -1);
    lua_pop(L, 1);
    for (int kind = 0; kind < 4; kind++) {
        lua_pushcfunction(L, luaopen_Physics2D);
        if (kind == 0) lua_pushnil(L);
        if (kind == 1) lua_pushnumber(L, 12);
        if (kind == 2) lua_pushlightuserdata(L, nullptr);
        if (kind == 3) lua_pushstring(L, "services");
        ASSERT_EQ(0, lua_pcall(L, 1, 1, 0)) << kind;
        EXPECT_EQ(table, lua_topointer(L, -1));
        lua_pop(L, 1);
        EXPECT_EQ(services, Facet::CoreServices::getInstance()) << kind;
    }
    lua_pushcfunction(L, luaopen_Physics2D);
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0));
    lua_pop(L, 1);
    EXPECT_EQ(services, Facet::CoreServices::getInstance());
}

TEST_F(Physics2DLUATest, OptionalArgumentsTakeDefaultsAndResultsComeBackAsTheirKinds) {
    ASSERT_EQ("", run(R"(
        P = Physics2D; F = Facetcore
        s = P.PhysicsScreen(10, 60)
        a = F.ScreenShape(1, 10, 10); F.ScreenEntity_setPosition(a, 0, 0)
        b = F.ScreenShape(1, 10, 10); F.ScreenEntity_setPosition(b, 50, 0)
        u = F.ScreenShape(1, 10, 10)
        ra = P.PhysicsScreen_addPhysicsChild(s, a, 1, false)
        rb = P.PhysicsScreen_trackPhysicsChild(s, b, 1.4, false)
        j = P.PhysicsScreen_createRevoluteJoint(s, a, b, 0, 0, '1', false, '30', 45)
        none = P.PhysicsScreen_createRevoluteJoint(s, a, u, 0, 0)
        v = P.PhysicsScreen_getVelocity(s, u)
    )"));
    Facet::PhysicsScreen* screen = nullptr;
    Facet::PhysicsScreenEntity* record = nullptr;
    Facet::PhysicsJoint* joint = nullptr;
    lua_getglobal(L, "s");
    screen = static_cast<Facet::PhysicsScreen*>(lua_touserdata(L, -1));
    lua_getglobal(L, "ra");
    record = static_cast<Facet::PhysicsScreenEntity*>(lua_touserdata(L, -1));
    lua_getglobal(L, "j");
    joint = static_cast<Facet::PhysicsJoint*>(lua_touserdata(L, -1));
    lua_pop(L, 3);
    ASSERT_TRUE(screen && record && joint && joint->joint);
    EXPECT_NEAR(0.1, record->fixture->GetFriction(), 1e-6);
    EXPECT_NEAR(1, record->fixture->GetDensity(), 1e-6);
    EXPECT_EQ(0, record->fixture->GetRestitution());
    EXPECT_FALSE(record->fixture->IsSensor());
    EXPECT_FALSE(record->body->IsFixedRotation());
    // 1.4 rounds to shape code 1 (a box); the static flag false makes it dynamic.
    lua_getglobal(L, "rb");
    auto* second = static_cast<Facet::PhysicsScreenEntity*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    ASSERT_TRUE(second && second->shape);
    EXPECT_EQ(b2Shape::e_polygon, second->shape->GetType());
    EXPECT_EQ(b2_dynamicBody, second->body->GetType());
    EXPECT_EQ(b2_dynamicBody, record->body->GetType());
    auto* revolute = static_cast<b2RevoluteJoint*>(joint->joint);
    EXPECT_FALSE(revolute->GetCollideConnected()) << "only the boolean true sets a flag";
    EXPECT_NEAR(30 * 0.0174532925, revolute->GetLowerLimit(), 1e-6);
    EXPECT_NEAR(45 * 0.0174532925, revolute->GetUpperLimit(), 1e-6);
    EXPECT_EQ(1, number("(none == nil) and 1 or 0"));
    EXPECT_EQ(0, number("F.Vector2_get_x(v) + F.Vector2_get_y(v)"));
    // The removed child comes back and its body is gone.
    EXPECT_EQ(1, number("(P.PhysicsScreen_removeChild(s, b) == b) and 1 or 0"));
    EXPECT_EQ(1, screen->getWorld()->GetBodyCount());
    ASSERT_EQ("", run("F.delete_Vector2(v); P.delete_PhysicsJoint(j); P.delete_PhysicsScreenEntity(rb); "
                      "P.delete_PhysicsScreen(s); F.delete_ScreenShape(a); F.delete_ScreenShape(b); "
                      "F.delete_ScreenShape(u)"));
}

// A script builds ground and a box, listens to nothing, steps until the box rests, and reads the
// pose back through the engine's own library.
TEST_F(Physics2DLUATest, ScriptRunsASimulation) {
    ASSERT_EQ("", run(R"(
        P = Physics2D; F = Facetcore
        s = P.PhysicsScreen(10, 60)
        g = F.Vector2(0, 20); P.PhysicsScreen_setGravity(s, g); F.delete_Vector2(g)
        ground = F.ScreenShape(1, 400, 20); F.ScreenEntity_setPosition(ground, 0, 200)
        box = F.ScreenShape(1, 20, 20); F.ScreenEntity_setPosition(box, 0, 0)
        P.PhysicsScreen_addPhysicsChild(s, ground, 1, true)
        rec = P.PhysicsScreen_addPhysicsChild(s, box, 1, false, 0.5, 2, 0)
        hit = false
        for i = 1, 240 do
            P.PhysicsScreen_Update(s)
            if P.PhysicsScreen_testEntityCollision(s, box, ground) then hit = true end
        end
        p = F.ScreenEntity_getPosition2D(box)
        restY = F.Vector2_get_y(p); F.delete_Vector2(p)
        v = P.PhysicsScreen_getVelocity(s, box)
        speed = math.abs(F.Vector2_get_y(v)); F.delete_Vector2(v)
        atGround = (P.PhysicsScreen_getEntityAtPosition(s, 0, 185) == box)
        sameEntity = (P.PhysicsScreenEntity_getScreenEntity(rec) == box)
        P.delete_PhysicsScreen(s)
        F.delete_ScreenShape(ground); F.delete_ScreenShape(box)
    )"));
    EXPECT_EQ(1, number("hit and 1 or 0"));
    EXPECT_NEAR(180, number("restY"), 0.5);
    EXPECT_NEAR(0, number("speed"), 0.05);
    EXPECT_EQ(1, number("(atGround and sameEntity) and 1 or 0"));
}

TEST_F(Physics2DLUATest, EventsAndRecordsMadeByTheScript) {
    ASSERT_EQ("", run(R"(
        P = Physics2D; F = Facetcore
        e = P.PhysicsScreenEvent()
        P.PhysicsScreenEvent_set_impactStrength(e, 2.5)
        impact = P.PhysicsScreenEvent_get_impactStrength(e)
        n = P.PhysicsScreenEvent_get_worldCollisionNormal(e)
        F.Vector2_set_x(n, 3)
        first = P.PhysicsScreenEvent_getFirstEntity(e)
        P.delete_PhysicsScreenEvent(e)
        j = P.PhysicsJoint(); P.delete_PhysicsJoint(j)
    )"));
    EXPECT_DOUBLE_EQ(2.5, number("impact"));
    EXPECT_EQ(1, number("(first == nil) and 1 or 0"));
}

// A record a screen lists is deleted with its entity and with the screen. The address the script kept
// is then refused, by every function that takes a record (its delete_ among them), instead of reaching
// freed memory. Each case makes a record of entity e beside one of entity e2, drops it, and tries the
// calls. A record the script took off with removePhysicsChild outlives its entity and then gives nil.
TEST_F(Physics2DLUATest, ADeletedRecordsAddressIsRefusedByEveryFunction) {
    const struct {
        const char* name;
        const char* make;
        const char* drop;
        std::vector<const char*> calls;
    } cases[] = {
        {"a physics child, its entity deleted",
         "s = P.PhysicsScreen(10, 60)\n"
         "rec = P.PhysicsScreen_addPhysicsChild(s, e, 1, false)\n"
         "other = P.PhysicsScreen_addPhysicsChild(s, e2, 1, true)",
         "F.delete_ScreenShape(e); e = nil",
         {"P.PhysicsScreenEntity_getScreenEntity(rec)", "P.PhysicsScreenEntity_get_collisionOnly(rec)",
          "P.PhysicsScreenEntity_set_collisionOnly(rec, true)", "P.PhysicsScreenEntity_applyTorque(rec, 1)",
          "P.PhysicsScreenEntity_applyForce(rec, v)", "P.PhysicsScreenEntity_setTransform(rec, v, 0)",
          "P.PhysicsScreenEntity_Update(rec)", "P.delete_PhysicsScreenEntity(rec)"}},
        {"a tracked collision child, its entity deleted",
         "s = P.PhysicsScreen(10, 60)\n"
         "rec = P.PhysicsScreen_trackCollisionChild(s, e, 1)\n"
         "other = P.PhysicsScreen_addCollisionChild(s, e2, 1)",
         "F.delete_ScreenShape(e); e = nil",
         {"P.PhysicsScreenEntity_getScreenEntity(rec)", "P.delete_PhysicsScreenEntity(rec)"}},
        {"a physics child, its screen deleted",
         "s = P.PhysicsScreen(10, 60)\n"
         "rec = P.PhysicsScreen_trackPhysicsChild(s, e, 1, false)\n"
         "other = P.PhysicsScreen_addPhysicsChild(s, e2, 1, true)",
         "P.delete_PhysicsScreen(s); s = nil",
         {"P.PhysicsScreenEntity_getScreenEntity(rec)", "P.PhysicsScreenEntity_applyTorque(rec, 1)",
          "P.delete_PhysicsScreenEntity(rec)"}},
    };
    ASSERT_EQ("", run("P, F = Physics2D, Facetcore; v = F.Vector2(1, 1)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", run("e, e2 = F.ScreenShape(1, 20, 20), F.ScreenShape(1, 20, 20)"));
        ASSERT_EQ("", run(c.make));
        ASSERT_EQ("", run(c.drop));
        for (const char* call : c.calls) {
            const std::string message = run(call);
            EXPECT_NE(std::string::npos, message.find("the object was deleted")) << call << ": " << message;
        }
        // The other record lives on with its screen.
        EXPECT_EQ("", run("if s then P.PhysicsScreenEntity_getScreenEntity(other) end"))
            << "the other record";
        ASSERT_EQ("", run("if s then P.delete_PhysicsScreen(s) end F.delete_ScreenShape(e2)\n"
                          "if e then F.delete_ScreenShape(e) end"));
    }

    ASSERT_EQ("", run("s, e = P.PhysicsScreen(10, 60), F.ScreenShape(1, 20, 20)\n"
                      "own = P.PhysicsScreen_addPhysicsChild(s, e, 1, false)\n"
                      "P.PhysicsScreen_removePhysicsChild(s, e)\n"
                      "F.delete_ScreenShape(e)"));
    EXPECT_EQ(1, number("(P.PhysicsScreenEntity_getScreenEntity(own) == nil and 1 or 0)"));
    EXPECT_EQ("", run("P.delete_PhysicsScreenEntity(own); P.delete_PhysicsScreen(s); F.delete_Vector2(v)"));
}

} // namespace
