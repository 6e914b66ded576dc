// A script's listener and the event it hears: whoever delivers the event deletes it, or its script
// once dispatchEventNoDelete returns, so while it is being delivered the listener may neither delete
// it nor hand it to a dispatchEvent, which would delete it under the delivery. Every kind of event the
// engine delivers to a script, physics contacts included, through the libraries a game uses.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <lua.hpp>

#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetTimer.h"
#include "FacetTween.h"
#include "LuaLibraryTest.h"

extern "C" int luaopen_Physics2D(lua_State* L);
extern "C" int luaopen_Physics3D(lua_State* L);

namespace {

// A core whose frames last 17 ms unless the test moves its clock: each update of a 3D scene runs a step.
class SteppingCore : public FacetTest::TestCore {
public:
    void stepEvery17Milliseconds() { elapsed = 17; }
};

class FacetLUAEventDeliveryTest : public FacetTest::LuaLibraryTest<SteppingCore> {
protected:
    FacetLUAEventDeliveryTest() : LuaLibraryTest("Facetcore") {}

    void SetUp() override {
        LuaLibraryTest::SetUp();
        for (lua_CFunction open : {luaopen_Physics2D, luaopen_Physics3D}) {
            lua_pushcfunction(L, open);
            lua_pushlightuserdata(L, Facet::CoreServices::getInstance());
            testing::internal::CaptureStderr();
            EXPECT_EQ(0, lua_pcall(L, 1, 1, 0));
            testing::internal::GetCapturedStderr();
            lua_settop(L, 0);
        }
        ASSERT_EQ("", run(R"(
            F, P2, P3 = Facetcore, Physics2D, Physics3D
            services = F.CoreServices_getInstance()
            input = F.Core_getInput(F.CoreServices_getCore(services))
        )"));
    }

    // Frames of the core 100 ms apart, as timers and tweens count them.
    void frames(int count) {
        for (int i = 0; i < count; i++) {
            core->ticks += 100;
            core->updateCore();
        }
    }

    static std::string code(int value) { return std::to_string(value); }
};

// The listener tries its class's delete_ on every event it hears: each try raises a Lua error that
// says why, nothing is freed twice, and an event the script dispatched without deletion is the
// script's to delete once that returns.
TEST_F(FacetLUAEventDeliveryTest, AListenerCannotDeleteTheEventItHears) {
    struct Case {
        const char* name;
        // Makes the dispatcher `source` (or names one) and registers `listener` with it.
        std::string listen;
        // The class's delete_ function, as the script names it.
        const char* deleteFunction;
        std::function<void()> deliver;
        const char* done;
    };
    const std::string onInput = "source = input; F.EventDispatcher_addEventListener(source, listener, ";
    const std::string onServices = "source = services; F.EventDispatcher_addEventListener(source, listener, ";
    const Case cases[] = {
        {"a script's dispatchEvent",
         "source = F.EventDispatcher(); F.EventDispatcher_addEventListener(source, listener, 5)", "F.delete_Event",
         [&] { ASSERT_EQ("", run("F.EventDispatcher_dispatchEvent(source, F.Event(), 5)")); },
         "F.delete_EventDispatcher(source)"},
        {"a script's dispatchEventNoDelete",
         "source = F.EventDispatcher(); F.EventDispatcher_addEventListener(source, listener, 5)", "F.delete_Event",
         [&] { ASSERT_EQ("", run("kept = F.Event(); F.EventDispatcher_dispatchEventNoDelete(source, kept, 5)")); },
         "F.delete_Event(kept); F.delete_EventDispatcher(source)"},
        {"a key", onInput + code(Facet::InputEvent::EVENT_KEYDOWN) + ")", "F.delete_InputEvent",
         [&] { core->getInput()->setKeyState(Facet::KEY_a, u'a', true, 1); }, ""},
        {"a mouse button", onInput + code(Facet::InputEvent::EVENT_MOUSEDOWN) + ")", "F.delete_InputEvent",
         [&] { core->getInput()->setMouseButtonState(0, true, 1); }, ""},
        {"the services' copy of a key", onServices + code(Facet::InputEvent::EVENT_KEYUP) + ")",
         "F.delete_InputEvent", [&] { core->getInput()->setKeyState(Facet::KEY_a, u'a', false, 2); }, ""},
        {"a timer",
         "source = F.Timer(true, 150); F.EventDispatcher_addEventListener(source, listener, " +
             code(Facet::Timer::EVENT_TRIGGER) + ")",
         "F.delete_Event", [&] { frames(5); }, "F.delete_Timer(source)"},
        {"a tween's completion",
         "target = F.Vector3(0, 0, 0); source = F.Tween(target, 0, 0, 1, 0.2)\n"
         "F.EventDispatcher_addEventListener(source, listener, " +
             code(Facet::Tween::EVENT_TWEEN_COMPLETE) + ")",
         "F.delete_Event", [&] { frames(10); }, "F.delete_Tween(source); F.delete_Vector3(target)"},
        {"a 2D contact's beginning",
         R"(source = P2.PhysicsScreen(40, 60)
            ground = F.ScreenShape(1, 800, 40); F.ScreenEntity_setPosition(ground, 640, 700)
            P2.PhysicsScreen_addPhysicsChild(source, ground, 1, true)
            crate = F.ScreenShape(1, 80, 80); F.ScreenEntity_setPosition(crate, 640, 100)
            P2.PhysicsScreen_addPhysicsChild(source, crate, 1, false)
            F.EventDispatcher_addEventListener(source, listener, 0))",
         "P2.delete_PhysicsScreenEvent",
         [&] { ASSERT_EQ("", run("for frame = 1, 120 do P2.PhysicsScreen_Update(source) end")); },
         "P2.delete_PhysicsScreen(source); F.delete_ScreenShape(ground); F.delete_ScreenShape(crate)"},
        {"a 2D contact's end, the crate bouncing off the ground",
         R"(source = P2.PhysicsScreen(40, 60)
            ground = F.ScreenShape(1, 800, 40); F.ScreenEntity_setPosition(ground, 640, 700)
            P2.PhysicsScreen_addPhysicsChild(source, ground, 1, true)
            crate = F.ScreenShape(1, 80, 80); F.ScreenEntity_setPosition(crate, 640, 100)
            P2.PhysicsScreen_addPhysicsChild(source, crate, 1, false, 0.1, 1, 1)
            F.EventDispatcher_addEventListener(source, listener, 1))",
         "P2.delete_PhysicsScreenEvent",
         [&] { ASSERT_EQ("", run("for frame = 1, 120 do P2.PhysicsScreen_Update(source) end")); },
         "P2.delete_PhysicsScreen(source); F.delete_ScreenShape(ground); F.delete_ScreenShape(crate)"},
        {"a 3D contact",
         R"(local size = F.Vector3(200, 200, 200)
            source = P3.PhysicsScene(0, size, true)
            F.delete_Vector3(size)
            local function entity(w, h, d, y)
                local e = F.SceneEntity()
                F.Vector3_set(F.Entity_get_bBox(e), w, h, d)
                F.Entity_setPosition(e, 0, y, 0)
                return e
            end
            ground = entity(20, 1, 20, 0); P3.PhysicsScene_addPhysicsChild(source, ground)
            crate = entity(1, 1, 1, 3); P3.PhysicsScene_addPhysicsChild(source, crate, 0, 1)
            F.EventDispatcher_addEventListener(source, listener, 0))",
         "P3.delete_PhysicsSceneEvent",
         [&] {
             core->stepEvery17Milliseconds();
             ASSERT_EQ("", run("for frame = 1, 120 do P3.PhysicsScene_Update(source) end"));
         },
         "P3.delete_PhysicsScene(source); F.delete_SceneEntity(ground); F.delete_SceneEntity(crate)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string function = c.deleteFunction;
        const std::string key = function.substr(function.find('.') + 1);
        ASSERT_EQ("", run("deleteHeard = " + function + R"(
            heard, deleted, why = 0, 0, nil
            EventHandler = { __handleEvent = function(_, event)
                heard = heard + 1
                local ok, message = pcall(deleteHeard, event)
                if ok then deleted = deleted + 1 else why = message end
            end }
            listener = F.EventHandler({})
        )" + c.listen));
        c.deliver();
        ASSERT_EQ("", run("F.EventDispatcher_removeAllHandlersForListener(source, listener); "
                          "F.delete_EventHandler(listener)\n" + std::string(c.done)));
        EXPECT_GE(number("heard"), 1) << "no event was delivered";
        EXPECT_EQ(0, number("deleted")) << "the listener deleted the event it heard";
        EXPECT_EQ(1, number("(why and why:find('" + key + ": the event is being delivered', 1, true)) and 1 or 0"))
            << run("error(tostring(why))");
    }
}

// A listener that hands the event it hears on: to another dispatcher's dispatchEvent, which is refused
// (it would delete the event under its delivery), or to dispatchEventNoDelete, after which the event is
// still being delivered; giving the event another dispatcher does not end its delivery either. The
// outer delivery goes on to its next listener, whether the engine deletes the event afterwards or
// the script that dispatched it without deletion.
TEST_F(FacetLUAEventDeliveryTest, AnEventHandedOnDuringItsDeliveryStaysItsOwners) {
    struct Case {
        const char* name;
        // Runs in the first listener with the event; returns what pcall returns.
        const char* handOn;
        int innerHearings;
        const char* refusal;
    };
    const Case cases[] = {
        {"to another dispatcher's dispatchEvent", "return pcall(F.EventDispatcher_dispatchEvent, other, event, 6)", 0,
         "EventDispatcher_dispatchEvent: the event is being delivered"},
        {"to another dispatcher's dispatchEventNoDelete, then deleted",
         "F.EventDispatcher_dispatchEventNoDelete(other, event, 6); return pcall(F.delete_Event, event)", 1,
         "delete_Event: the event is being delivered"},
        {"to its own dispatcher's dispatchEventNoDelete, then deleted",
         "F.EventDispatcher_dispatchEventNoDelete(source, event, 6); return pcall(F.delete_Event, event)", 1,
         "delete_Event: the event is being delivered"},
        {"given another dispatcher, then deleted",
         "F.Event_setDispatcher(event, other); return pcall(F.delete_Event, event)", 0,
         "delete_Event: the event is being delivered"},
    };
    const char* outerDeliveries[] = {
        "F.EventDispatcher_dispatchEvent(source, F.Event(), 5)",
        "local kept = F.Event(); F.EventDispatcher_dispatchEventNoDelete(source, kept, 5); F.delete_Event(kept)",
    };
    for (const Case& c : cases) {
        for (const char* outer : outerDeliveries) {
            SCOPED_TRACE(std::string(c.name) + ", under " + outer);
            ASSERT_EQ("", run(std::string("function handOn(event) ") + c.handOn + R"( end
                innerHeard, laterHeard, laterCode, handedOn, why = 0, 0, nil, nil, nil
                EventHandler = { __handleEvent = function(who, event)
                    if who == 'first' then
                        handedOn, why = handOn(event)
                    elseif who == 'inner' then
                        innerHeard = innerHeard + 1
                    else
                        laterHeard, laterCode = laterHeard + 1, F.Event_getEventCode(event)
                    end
                end }
                source, other = F.EventDispatcher(), F.EventDispatcher()
                first, inner, later = F.EventHandler('first'), F.EventHandler('inner'), F.EventHandler('later')
                F.EventDispatcher_addEventListener(source, first, 5)
                F.EventDispatcher_addEventListener(source, later, 5)
                F.EventDispatcher_addEventListener(other, inner, 6)
                F.EventDispatcher_addEventListener(source, inner, 6)
            )"));
            ASSERT_EQ("", run(outer));
            EXPECT_EQ(0, number("handedOn and 1 or 0"));
            EXPECT_EQ(1, number(std::string("(why and why:find('") + c.refusal + "', 1, true)) and 1 or 0"))
                << run("error(tostring(why))");
            EXPECT_EQ(c.innerHearings, number("innerHeard"));
            EXPECT_EQ(1, number("laterHeard")) << "the delivery did not go on to its next listener";
            ASSERT_EQ("", run("F.delete_EventDispatcher(source); F.delete_EventDispatcher(other); "
                              "F.delete_EventHandler(first); F.delete_EventHandler(inner); "
                              "F.delete_EventHandler(later)"));
        }
    }
}

// A listener hands the event it hears (code 5, from source) on to dispatchEventNoDelete with code 7,
// of its own dispatcher or another. Once that returns, the listeners after it hear the event as their
// delivery set it, and so does the script that dispatched it without deletion once it is over. A
// listener of the inner delivery may delete either dispatcher: the outer delivery ends when its own
// dispatcher is gone.
TEST_F(FacetLUAEventDeliveryTest, AnEventHandedOnComesBackAsItsDeliverySetIt) {
    struct Case {
        const char* name;
        // The dispatcher of the inner delivery, and what its listener does.
        const char* inner;
        const char* innerDoes;
        bool sourceLives;
    };
    const Case cases[] = {
        {"another dispatcher", "other", "", true},
        {"its own dispatcher", "source", "", true},
        {"another dispatcher, deleted by its listener", "other", "F.delete_EventDispatcher(other); other = nil", true},
        {"another dispatcher, whose listener deletes the outer one", "other",
         "F.delete_EventDispatcher(source); source = nil", false},
        {"its own dispatcher, deleted by its listener", "source", "F.delete_EventDispatcher(source); source = nil",
         false},
    };
    const char* outerDeliveries[] = {
        "F.EventDispatcher_dispatchEvent(source, F.Event(), 5)",
        "kept = F.Event(); F.EventDispatcher_dispatchEventNoDelete(source, kept, 5)",
    };
    for (const Case& c : cases) {
        for (const char* outer : outerDeliveries) {
            SCOPED_TRACE(std::string(c.name) + ", under " + outer);
            ASSERT_EQ("", run(std::string("function innerDoes() ") + c.innerDoes + " end\n" +
                              "function handOn(event) F.EventDispatcher_dispatchEventNoDelete(" + c.inner +
                              R"(, event, 7) end
                innerHeard, laterHeard, kept = nil, nil, nil
                EventHandler = { __handleEvent = function(who, event)
                    local heard = { code = F.Event_getEventCode(event), from = F.Event_getDispatcher(event) }
                    if who == 'first' then
                        handOn(event)
                    elseif who == 'inner' then
                        innerHeard = heard; innerDoes()
                    else
                        laterHeard = heard
                    end
                end }
                source, other = F.EventDispatcher(), F.EventDispatcher()
                innerSource = )" + c.inner + R"(
                first, inner, later = F.EventHandler('first'), F.EventHandler('inner'), F.EventHandler('later')
                F.EventDispatcher_addEventListener(source, first, 5)
                F.EventDispatcher_addEventListener(source, later, 5)
                F.EventDispatcher_addEventListener(other, inner, 7)
                F.EventDispatcher_addEventListener(source, inner, 7)
                outerSource = source
            )"));
            ASSERT_EQ("", run(outer));
            EXPECT_EQ(1, number("(innerHeard.code == 7 and innerHeard.from == innerSource) and 1 or 0"));
            if (c.sourceLives) {
                EXPECT_EQ(5, number("laterHeard.code"));
                EXPECT_EQ(1, number("(laterHeard.from == source) and 1 or 0"));
            } else {
                EXPECT_EQ(1, number("laterHeard == nil and 1 or 0")) << "the deleted dispatcher went on delivering";
            }
            // The script's own event, once the outer delivery is over.
            EXPECT_EQ(1, number("(kept == nil or F.Event_getEventCode(kept) == 5 and "
                                "F.Event_getDispatcher(kept) == source) and 1 or 0"));
            ASSERT_EQ("", run("if kept then F.delete_Event(kept) end\n"
                              "if source then F.delete_EventDispatcher(source) end\n"
                              "if other then F.delete_EventDispatcher(other) end\n"
                              "F.delete_EventHandler(first); F.delete_EventHandler(inner); "
                              "F.delete_EventHandler(later)"));
        }
    }
}

} // namespace
