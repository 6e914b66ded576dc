/*
 * Tests ScreenEntity's mouse, key, focus, drag and matrix behaviour. Each test builds a small
 * entity tree, calls the underscore-prefixed handlers or the matrix methods directly, and checks
 * what arrived. EventLog subscribes one handler to every mouse code on named entities and records
 * who dispatched what, in order. HookedEntity and Acting override the hooks instead and write into
 * a shared string vector; Acting also runs a one-shot action that may delete, remove or re-add
 * entities in the middle of a walk. LeavingChildren builds three Acting children under a parent
 * from a table case. place() gives an entity its box and turns input on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetScreenEntity.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::CoreServices;
using Facet::Event;
using Facet::EventHandler;
using Facet::FacetKEY;
using Facet::InputEvent;
using Facet::Rectangle;
using Facet::ScreenEntity;
using Facet::Vector2;
using FacetTest::StubRenderer;
using FacetTest::TestCore;

namespace {

// What one entity dispatched: who, the code, the position and button the event carried.
struct Seen {
    std::string who;
    int code;
    double x;
    double y;
    int button;

    // Positions are compared with exact ==, so an expected Seen must match the dispatched doubles
    // bit for bit; the tests only use values that come out whole.
    bool operator==(const Seen& o) const {
        return who == o.who && code == o.code && x == o.x && y == o.y && button == o.button;
    }
};

// Lets gtest print a Seen in a failed EXPECT_EQ instead of dumping its raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.who << " " << s.code << " (" << s.x << ", " << s.y << ") button " << s.button;
}

// Listens to entities for every mouse code and writes down what arrives, in order.
class EventLog : public EventHandler {
public:
    // The name is kept so handleEvent can turn the dispatcher pointer back into a readable label;
    // the entity is not owned and must outlive the log's use of it.
    void listenTo(ScreenEntity* entity, const std::string& name) {
        names.push_back({entity, name});
        // Subscribes to every code from press to wheel-down inclusive, which relies on the mouse
        // codes being contiguous; codes outside this range are never heard.
        for (int code = InputEvent::EVENT_MOUSEDOWN; code <= InputEvent::EVENT_MOUSEWHEEL_DOWN; ++code) {
            entity->addEventListener(this, code);
        }
    }
    // The static_cast is sound only because listenTo subscribes to mouse codes alone, all of which
    // carry an InputEvent.
    void handleEvent(Event* event) override {
        auto* input = static_cast<InputEvent*>(event);
        std::string who = "?";
        for (const auto& n : names) {
            // Each stored entity is converted to its EventDispatcher base before comparing, since
            // the base subobject's address can differ from the derived pointer. A dispatcher that
            // was never named stays "?", and with duplicate entries the last name wins.
            if (static_cast<Facet::EventDispatcher*>(n.first) == event->getDispatcher()) who = n.second;
        }
        seen.push_back(
            {who, event->getEventCode(), input->mousePosition.x, input->mousePosition.y, input->mouseButton});
    }
    // Returns the codes one entity dispatched, in arrival order; the tests compare these with
    // literal codes such as 0 for a press and 5 for a double click.
    std::vector<int> codesOf(const std::string& who) const {
        std::vector<int> codes;
        for (const Seen& s : seen) {
            if (s.who == who) codes.push_back(s.code);
        }
        return codes;
    }

    std::vector<std::pair<ScreenEntity*, std::string>> names;
    std::vector<Seen> seen;
};

// Runs an action when it receives an event (a script's click handler, say).
class Action : public EventHandler {
public:
    explicit Action(std::function<void()> run) : run(std::move(run)) {}
    // Ignores the event itself; only the fact that it was dispatched matters.
    void handleEvent(Event*) override { run(); }
    std::function<void()> run;
};

// Writes down the hooks it receives.
class HookedEntity : public ScreenEntity {
public:
    // The log is not owned and must outlive the entity.
    HookedEntity(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    // The key is logged as its integer value, so KEY_a shows up as 97 in the expectations.
    void onKeyDown(FacetKEY key, char16_t) override { log->push_back(name + " down " + std::to_string(key)); }
    void onKeyUp(FacetKEY key, char16_t) override { log->push_back(name + " up " + std::to_string(key)); }
    void onGainFocus() override { log->push_back(name + " gain"); }
    void onLoseFocus() override { log->push_back(name + " lose"); }
    void onMouseDown(double x, double y) override {
        // The press point is truncated to int before logging, so 105.9 would read as 105.
        log->push_back(name + " press " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }

    std::vector<std::string>* log;
    std::string name;
};

// Writes its name down at a key press or a mouse press, then runs its action once; the action may
// delete it.
class Acting : public ScreenEntity {
public:
    Acting(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    void onKeyDown(FacetKEY, char16_t) override { act(); }
    void onMouseDown(double, double) override { act(); }

    std::vector<std::string>* log;
    std::string name;
    std::function<void()> action;

private:
    // The name is logged before the action runs, so it still appears if the action deletes this
    // entity.
    void act() {
        log->push_back(name);
        if (!action) return;
        // The action is moved into a local and the member cleared first. It then runs at most
        // once, and the callable survives even if it deletes this object. Nothing touches this
        // after run().
        const std::function<void()> run = std::move(action);
        action = nullptr;
        run();
    }
};

// Children a, b and c of one parent that leave it in the ways a case names, during a walk over them.
struct LeavingChildren {
    // Indices into children, used by the cases' actor, deleted, removed and putBack lists.
    enum { A, B, C };
    struct Case {
        const char* name;
        // Index of the child whose hook runs the action.
        int actor;
        std::vector<int> deleted;
        std::vector<int> removed;
        // The names written down, the parent's first when it has a hook.
        std::vector<std::string> heard;
        // Taken out and added again (to the end), after the others left.
        std::vector<int> putBack = {};
    };

    // Children are added in the order a, b, c, so the key walk meets them in that order and the
    // press walk meets them in reverse.
    explicit LeavingChildren(ScreenEntity& parent, const Case& c) {
        for (const char* name : {"a", "b", "c"}) {
            children.push_back(new Acting(&log, name));
            parent.addEntity(children.back());
        }
        // The lambda captures the case by reference, so the Case must outlive the walk. Steps run
        // in this order: removals, then deletions, then each put-back child is taken out and
        // re-added, which appends it to the end of the parent's list.
        children[c.actor]->action = [this, &parent, &c] {
            for (int index : c.removed) parent.removeChild(children[index]);
            for (int index : c.deleted) {
                delete children[index];
                // Nulling the slot makes the destructor's later delete a no-op for this child.
                children[index] = nullptr;
            }
            for (int index : c.putBack) parent.removeChild(children[index]);
            for (int index : c.putBack) parent.addEntity(children[index]);
        };
    }
    ~LeavingChildren() {
        // Deletes removed children as well as the ones still attached. In the tests the parent is
        // declared first, so it is still alive here.
        for (Acting* child : children) delete child;
    }

    std::vector<std::string> log;
    std::vector<Acting*> children;
};

// A mode-0 entity at (x, y) of w by h whose hit box covers exactly that box, taking input.
void place(ScreenEntity& entity, double x, double y, double w, double h) {
    entity.setPosition(x, y);
    entity.setWidth(w);
    entity.setHeight(h);
    // Without this flag the entity dispatches nothing, as the first test shows.
    entity.processInputEvents = true;
}

} // namespace

TEST(FacetScreenEntityTest, NewEntityHasTheScreenDefaultsAndIgnoresTheMouse) {
    ScreenEntity entity;
    // Screen entities start with input off and with no culling, depth write or depth test.
    EXPECT_FALSE(entity.processInputEvents);
    EXPECT_FALSE(entity.backfaceCulled);
    EXPECT_FALSE(entity.depthWrite);
    EXPECT_FALSE(entity.depthTest);
    EXPECT_EQ(entity.getWidth(), 1);
    EXPECT_EQ(entity.getPositionMode(), ScreenEntity::POSITION_TOPLEFT);
    const Rectangle box = entity.getHitbox();
    // The default hit box is centred on the origin: half the default width of 1 to either side.
    EXPECT_EQ(box.x, -0.5);
    EXPECT_EQ(box.w, 1);

    EventLog log;
    log.listenTo(&entity, "e");
    // The press lies inside the box, yet it returns false and dispatches nothing because
    // processInputEvents is off.
    EXPECT_FALSE(entity._onMouseDown(0.5, 0.5, 0, 1000));
    entity._onMouseUp(50, 50, 0, 1000);
    EXPECT_TRUE(log.seen.empty());
}

TEST(FacetScreenEntityTest, HitBoxSettersAndPositionModes) {
    ScreenEntity entity;
    // The arguments are width, height, then x and y offsets, judging by the box read back.
    entity.setHitbox(40, 20, 5, 6);
    Rectangle box = entity.getHitbox();
    EXPECT_EQ((std::vector<double>{box.x, box.y, box.w, box.h}), (std::vector<double>{5, 6, 40, 20}));
    // Setting the width recentres the box horizontally (-10/2 = -5) and keeps the earlier y offset
    // and height.
    entity.setWidth(10);
    box = entity.getHitbox();
    EXPECT_EQ((std::vector<double>{box.x, box.y, box.w, box.h}), (std::vector<double>{-5, 6, 10, 20}));
    // Without offsets the box is centred: 8 by 4 gives -4, -2.
    entity.setHitbox(8, 4);
    box = entity.getHitbox();
    EXPECT_EQ((std::vector<double>{box.x, box.y, box.w, box.h}), (std::vector<double>{-4, -2, 8, 4}));

    struct Case {
        int mode;
        bool snap;
        double scaleX;
        double expectedX;
    };
    // With scale 2 the floored half width of 1 becomes 2, giving 10.4 + 2 = 12.4. Mode 1 uses the
    // position as is, and snapping rounds it to floor(10.4 + 0.5) = 10.
    const Case cases[] = {
        {0, true, 1, 11},    // floor(1 + 10.4 + 0.5)
        {0, false, 1, 11.4}, // the half width is floored either way
        {0, false, 2, 12.4}, {1, false, 1, 10.4},
        {1, true, 1, 10},    {2, false, 1, 0}, // the position is ignored
    };
    for (const Case& c : cases) {
        ScreenEntity e;
        e.width = 3;
        e.setPosition(10.4, 0);
        e.setScale(c.scaleX, 1);
        e.snapToPixels = c.snap;
        e.setPositionMode(c.mode);
        e.updateEntityMatrix();
        // m[3][0] holds the x translation, as the matrices printed by the renderer also show
        // (translation in elements 12 and 13).
        EXPECT_DOUBLE_EQ(e.getTransformMatrix().m[3][0], c.expectedX)
            << "mode " << c.mode << " snap " << c.snap << " scale " << c.scaleX;
    }
}

TEST(FacetScreenEntityTest, ChildrenOfATopLeftEntityAreMovedToItsCorner) {
    struct Case {
        int mode;
        bool snap;
        std::vector<std::string> calls;
    };
    // A 3 by 5 top-left entity shifts its children by minus half its size. Snapping floors the
    // halves: 1.5 becomes 1 and 2.5 becomes 2. A centred entity issues no shift.
    const Case cases[] = {
        {0, true, {"translate2D(-1, -2)"}},
        {0, false, {"translate2D(-1.5, -2.5)"}},
        {1, false, {}},
    };
    for (const Case& c : cases) {
        StubRenderer renderer;
        ScreenEntity entity;
        entity.setRenderer(&renderer);
        entity.width = 3;
        entity.height = 5;
        entity.snapToPixels = c.snap;
        entity.positionMode = c.mode;
        entity.adjustMatrixForChildren();
        EXPECT_EQ(renderer.callTexts(), c.calls) << "mode " << c.mode << " snap " << c.snap;
    }
}

TEST(FacetScreenEntityTest, DrawingATopLeftEntityMovesToItsCentreAndBackForTheChildren) {
    StubRenderer renderer;
    ScreenEntity parent, child;
    parent.addEntity(&child);
    parent.setRenderer(&renderer);
    parent.setPosition(10, 20);
    parent.width = 100;
    parent.height = 50;
    child.setPositionMode(ScreenEntity::POSITION_CENTER);
    child.setPosition(5, 6);
    // The parent's matrix must be updated before rendering; its translation becomes position plus
    // half size, 10 + 50 = 60 and 20 + 25 = 45.
    parent.updateEntityMatrix();
    parent.transformAndRender();
    std::vector<std::string> moves;
    for (const std::string& call : renderer.callTexts()) {
        // rfind with position 0 is a prefix test; the filter keeps only the calls that move the
        // modelview.
        if (call.rfind("multModelviewMatrix", 0) == 0 || call.rfind("translate2D", 0) == 0)
            moves.push_back(call);
    }
    EXPECT_EQ(moves, (std::vector<std::string>{
                         "multModelviewMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 60, 45, 0, 1)",
                         "translate2D(-50, -25)",
                         "multModelviewMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1)",
                     }));
    // Screen entities draw without depth and culling.
    EXPECT_EQ(renderer.callTexts()[2], "enableDepthWrite(0)");
}

TEST(FacetScreenEntityTest, AddingAChildHandsOnPixelSnappingUnlessRefused) {
    ScreenEntity root, middle, leaf;
    // The leaf is attached before middle joins root, so the test checks that snapping reaches the
    // whole added subtree, not just the direct child.
    middle.addEntity(&leaf);
    root.snapToPixels = true;
    root.addEntity(&middle);
    EXPECT_TRUE(middle.snapToPixels);
    EXPECT_TRUE(leaf.snapToPixels);

    root.snapToPixels = false;
    // Captures and discards whatever is written to stderr during the refused add of an ancestor
    // below its own descendant. The checks then show that nothing changed: root keeps its own flag
    // and leaf gains no child.
    testing::internal::CaptureStderr();
    leaf.addEntity(&root);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(root.snapToPixels);
    EXPECT_EQ(leaf.getNumChildren(), 0u);
}

TEST(FacetScreenEntityTest, PressOnATopLeftEntityCarriesThePointRelativeToItsCorner) {
    ScreenEntity entity;
    place(entity, 10, 20, 100, 50);
    EventLog log;
    log.listenTo(&entity, "e");

    // Press 30,40 on a box at 10,20 arrives as 20,20, corner-relative. The second press is far
    // later in time, so it cannot pair into a double click; it misses at x 9, left of the box's
    // edge at 10.
    EXPECT_TRUE(entity._onMouseDown(30, 40, 1, 100000));
    EXPECT_FALSE(entity._onMouseDown(9, 40, 1, 200000));
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0], (Seen{"e", InputEvent::EVENT_MOUSEDOWN, 20, 20, 1}));

    const struct {
        double x, y;
        bool hit;
    } points[] = {{11, 21, true}, {109, 69, true}, {111, 40, false}, {50, 71, false}, {50, 19, false}};
    for (const auto& p : points) EXPECT_EQ(entity.hitTest(p.x, p.y), p.hit) << p.x << ", " << p.y;
}

TEST(FacetScreenEntityTest, HitTestFollowsRotationAndScale) {
    ScreenEntity entity;
    entity.setPositionMode(ScreenEntity::POSITION_CENTER);
    entity.setPosition(100, 100);
    entity.setHitbox(20, 10);
    // Rotated 90 degrees, the 20 by 10 box spans 10 in x and 20 in y about 100,100, so 108,100
    // misses and 100,108 hits.
    entity.setRotation(90);
    EXPECT_TRUE(entity.hitTest(100, 108));
    EXPECT_FALSE(entity.hitTest(108, 100));
    // Scale 3 on y makes the box's height 30; after the rotation that lies along x, reaching 15
    // either side, so 112 hits.
    entity.setScale(1, 3);
    EXPECT_TRUE(entity.hitTest(112, 100));
}

TEST(FacetScreenEntityTest, ChildrenGetThePointerRelativeToTheirOwnCorner) {
    std::vector<std::string> hooks;
    ScreenEntity parent;
    HookedEntity child(&hooks, "child");
    place(parent, 100, 100, 200, 100);
    place(child, 10, 10, 20, 20);
    parent.addEntity(&child);
    EventLog log;
    log.listenTo(&child, "child");

    // 115,115 is 15,15 from the parent's corner at 100,100, and 5,5 from the child's corner at
    // 10,10.
    EXPECT_TRUE(parent._onMouseDown(115, 115, 0, 100000));
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0], (Seen{"child", InputEvent::EVENT_MOUSEDOWN, 5, 5, 0}));
    // The hook's point differs from the event's by the adjustment (half the parent's size).
    EXPECT_EQ(hooks, (std::vector<std::string>{"child press 105,55"}));
}

TEST(FacetScreenEntityTest, DoubleClickNeedsTwoHitsWithin399MillisecondsOfTheCoresTicks) {
    TestCore core;
    ScreenEntity entity;
    place(entity, 0, 0, 100, 100);
    EventLog log;
    log.listenTo(&entity, "e");
    // The services pass the input object's events on; here straight to the entity, as a screen would.
    struct Forward : EventHandler {
        ScreenEntity* target;
        void handleEvent(Event* event) override {
            auto* input = static_cast<InputEvent*>(event);
            target->_onMouseDown(input->mousePosition.x, input->mousePosition.y, input->mouseButton,
                                 input->timestamp);
        }
    } forwarder;
    forwarder.target = &entity;
    core.getServices()->addEventListener(&forwarder, InputEvent::EVENT_MOUSEDOWN);
    Facet::CoreInput* input = core.getInput();
    input->setMousePosition(40, 30, core.getTicks());

    const struct {
        unsigned int advance;
        std::vector<int> codes;
    } presses[] = {
        {0, {0}},      // far from the initial 0
        {399, {0, 5}}, // within 399 ms of the previous hitting press
        {399, {0, 5}}, // a third quick press is another double click
        {400, {0}},
    };
    for (const auto& p : presses) {
        // The tick counter is advanced directly, so each press's timestamp is exactly the sum of
        // the advances so far.
        core.ticks += p.advance;
        log.seen.clear();
        input->setMouseButtonState(0, true, core.getTicks());
        EXPECT_EQ(log.codesOf("e"), p.codes) << "after " << p.advance << " ms";
    }

    // A miss keeps the stored time; the double click carries the raw pointer, not the local point.
    core.ticks += 100;
    input->setMousePosition(500, 500, core.getTicks());
    input->setMouseButtonState(0, true, core.getTicks());
    core.ticks += 100;
    input->setMousePosition(40, 30, core.getTicks());
    log.seen.clear();
    input->setMouseButtonState(2, true, core.getTicks());
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[1], (Seen{"e", InputEvent::EVENT_DOUBLECLICK, 40, 30, 2}));
    // The forwarder is declared after the core and destroyed first, so it is unregistered here to
    // keep the services from calling it afterwards.
    core.getServices()->removeAllHandlersForListener(&forwarder);
}

TEST(FacetScreenEntityTest, ReleaseInsideAndOutside) {
    ScreenEntity entity;
    place(entity, 0, 0, 100, 100);
    EventLog log;
    log.listenTo(&entity, "e");
    // Release inside returns true and sends MOUSEUP with the point; release outside returns false
    // and sends MOUSEUP_OUTSIDE with the raw point.
    EXPECT_TRUE(entity._onMouseUp(10, 20, 1, 5));
    EXPECT_FALSE(entity._onMouseUp(300, 20, 2, 6));
    EXPECT_EQ(log.seen, (std::vector<Seen>{{"e", InputEvent::EVENT_MOUSEUP, 10, 20, 1},
                                           {"e", InputEvent::EVENT_MOUSEUP_OUTSIDE, 300, 20, 2}}));
    entity.processInputEvents = false;
    log.seen.clear();
    // With input off even an outside release dispatches nothing.
    entity._onMouseUp(300, 20, 2, 7);
    EXPECT_TRUE(log.seen.empty());
}

TEST(FacetScreenEntityTest, MovesReportEnteringAndLeavingOnce) {
    ScreenEntity entity;
    place(entity, 0, 0, 100, 100);
    EventLog log;
    log.listenTo(&entity, "e");
    const struct {
        double x;
        std::vector<int> codes;
    } moves[] = {{50, {2, 3}}, {60, {2}}, {150, {4}}, {160, {}}};
    for (const auto& m : moves) {
        log.seen.clear();
        entity._onMouseMove(m.x, 50, 0);
        EXPECT_EQ(log.codesOf("e"), m.codes) << "at x " << m.x;
    }
    // The log is empty after the move to 160, so only wheel codes remain: 7 for up and 8 for down
    // inside. The outside wheel-down sends nothing.
    entity._onMouseWheelUp(50, 50, 0);
    entity._onMouseWheelDown(50, 50, 0);
    entity._onMouseWheelDown(150, 50, 0);
    EXPECT_EQ(log.codesOf("e"), (std::vector<int>{7, 8}));
}

TEST(FacetScreenEntityTest, ALaterChildThatBlocksKeepsThePressFromEarlierSiblings) {
    struct Case {
        bool blocks;
        bool laterTakesInput;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {false, true, {"later", "earlier"}},
        {true, true, {"later"}},
        {true, false, {}}, // blocks although it takes no input itself
    };
    for (const Case& c : cases) {
        ScreenEntity parent, earlier, later;
        place(parent, 0, 0, 200, 200);
        place(earlier, 0, 0, 50, 50);
        place(later, 0, 0, 50, 50);
        parent.addEntity(&earlier);
        parent.addEntity(&later);
        later.blockMouseInput = c.blocks;
        later.processInputEvents = c.laterTakesInput;
        EventLog log;
        log.listenTo(&earlier, "earlier");
        log.listenTo(&later, "later");
        parent._onMouseDown(10, 10, 0, 100000);
        std::vector<std::string> order;
        for (const Seen& s : log.seen) order.push_back(s.who);
        EXPECT_EQ(order, c.order) << "blocks " << c.blocks << " input " << c.laterTakesInput;

        // A disabled blocker does not block.
        later.enabled = false;
        log.seen.clear();
        // A much later timestamp keeps this second press from becoming a double click, so earlier
        // sees only code 0.
        parent._onMouseDown(10, 10, 0, 200000);
        EXPECT_EQ(log.codesOf("earlier"), std::vector<int>{0});
    }
}

TEST(FacetScreenEntityTest, DraggingFollowsThePointerWithinTheLimits) {
    ScreenEntity entity;
    entity.startDrag(0, 0);
    // An empty limit rectangle is set and then replaced, checking that replacement leaves no trace
    // of the first limits.
    entity.setDragLimits(Rectangle());
    Rectangle limits;
    limits.setRect(0, 0, 100, 100);
    entity.setDragLimits(limits); // replaces the first limits
    const struct {
        double x, y, expectedX, expectedY;
    } moves[] = {{-50, 500, 0, 100}, {50, 50, 50, 50}, {150, -3, 100, 0}};
    for (const auto& m : moves) {
        entity._onMouseMove(m.x, m.y, 0); // even without processInputEvents
        EXPECT_EQ(entity.position.x, m.expectedX) << m.x << ", " << m.y;
        EXPECT_EQ(entity.position.y, m.expectedY) << m.x << ", " << m.y;
    }
    entity.clearDragLimits();
    entity.clearDragLimits();
    // The drag offset is subtracted from the pointer: 500 - 5 and 400 - 5 give 495,395.
    entity.startDrag(5, 5);
    entity._onMouseMove(500, 400, 0);
    EXPECT_EQ(entity.getPosition2D(), Vector2(495, 395));
    entity.stopDrag();
    // After stopDrag a move leaves the position where the drag left it.
    entity._onMouseMove(0, 0, 0);
    EXPECT_EQ(entity.getPosition2D(), Vector2(495, 395));

    // A child of a top-left parent follows the pointer in the parent's corner-relative space.
    ScreenEntity parent, child;
    place(parent, 100, 100, 200, 100);
    place(child, 10, 10, 20, 20);
    parent.addEntity(&child);
    parent.updateEntityMatrix();
    child.startDrag(0, 0);
    // 150,130 lies 50,30 from the parent's corner at 100,100; the child's screen position maps
    // back to the raw pointer.
    parent._onMouseMove(150, 130, 0);
    EXPECT_EQ(child.getPosition2D(), Vector2(50, 30));
    EXPECT_EQ(child.getScreenPosition(), Vector2(150, 130));
}

TEST(FacetScreenEntityTest, KeysReachEveryEntityFirstToLastWithoutAnyGuard) {
    std::vector<std::string> hooks;
    HookedEntity parent(&hooks, "parent"), first(&hooks, "first"), inner(&hooks, "inner"),
        second(&hooks, "second");
    parent.addEntity(&first);
    first.addEntity(&inner);
    parent.addEntity(&second);
    // Neither a disabled parent nor a child with input off stops key hooks; the walk goes depth
    // first: parent, first, inner, second.
    parent.enabled = false;
    first.processInputEvents = false;
    parent._onKeyDown(Facet::KEY_a, u'a');
    parent._onKeyUp(Facet::KEY_b, u'b');
    EXPECT_EQ(hooks,
              (std::vector<std::string>{"parent down 97", "first down 97", "inner down 97", "second down 97",
                                        "parent up 98", "first up 98", "inner up 98", "second up 98"}));
}

// Children that leave their parent during a key's walk, by their own hook or another's: every child
// still listed hears the key once, first to last, and none that left before its turn. A child taken
// out and added again after it heard the key (moved to the end) does not hear it again.
TEST(FacetScreenEntityTest, ChildrenLeavingDuringAKeyMakeNoOtherChildMissIt) {
    using L = LeavingChildren;
    // Fields are name, actor, deleted, removed, heard, then putBack. In the last case b is moved
    // to the end before its turn and so is heard after c. In "b removes c", c left before its turn
    // and is never heard.
    const L::Case cases[] = {
        {"a deletes itself", L::A, {L::A}, {}, {"a", "b", "c"}},
        {"a removes itself", L::A, {}, {L::A}, {"a", "b", "c"}},
        {"b deletes a", L::B, {L::A}, {}, {"a", "b", "c"}},
        {"b deletes a and itself", L::B, {L::A, L::B}, {}, {"a", "b", "c"}},
        {"a deletes b", L::A, {L::B}, {}, {"a", "c"}},
        {"b removes c", L::B, {}, {L::C}, {"a", "b"}},
        {"a moves itself to the end", L::A, {}, {}, {"a", "b", "c"}, {L::A}},
        {"c moves a and b to the end", L::C, {}, {}, {"a", "b", "c"}, {L::A, L::B}},
        {"a moves b to the end before its turn", L::A, {}, {}, {"a", "c", "b"}, {L::B}},
    };
    for (const L::Case& c : cases) {
        ScreenEntity parent;
        L children(parent, c);
        // Keys walk the children first to last.
        parent._onKeyDown(Facet::KEY_x, u'x');
        EXPECT_EQ(children.log, c.heard) << c.name;
    }
}

// Children that leave their parent during a press's walk, last to first: every child still listed
// is offered the press once, and none that left before its turn.
TEST(FacetScreenEntityTest, ChildrenLeavingDuringAPressMakeNoOtherChildGetItTwiceOrMissIt) {
    using L = LeavingChildren;
    // Presses walk last to first, c, b, a. A child deleting itself does not stop its earlier
    // siblings from being offered the press, and a child deleted before its turn is skipped.
    const L::Case cases[] = {
        {"c deletes a", L::C, {L::A}, {}, {"c", "b"}},
        {"c deletes b", L::C, {L::B}, {}, {"c", "a"}},
        {"b deletes a", L::B, {L::A}, {}, {"c", "b"}},
        {"c removes a", L::C, {}, {L::A}, {"c", "b"}},
        {"c deletes itself", L::C, {L::C}, {}, {"c", "b", "a"}},
        {"c deletes a and itself", L::C, {L::A, L::C}, {}, {"c", "b"}},
        {"b deletes itself and c", L::B, {L::B, L::C}, {}, {"c", "b", "a"}},
    };
    for (const L::Case& c : cases) {
        ScreenEntity parent;
        place(parent, 0, 0, 200, 200);
        L children(parent, c);
        // The children are placed after being added; all overlap at 10,10 and none blocks, so
        // every child still present hits.
        for (Acting* child : children.children) place(*child, 0, 0, 50, 50);
        // The parent's box covers 200 by 200, so the press reaches the children.
        parent._onMouseDown(10, 10, 0, 100000);
        EXPECT_EQ(children.log, c.heard) << c.name;
    }
}

TEST(FacetScreenEntityTest, FocusMovesThroughTheServicesSlot) {
    TestCore core;
    CoreServices* services = core.getServices();
    std::vector<std::string> hooks;
    HookedEntity parent(&hooks, "parent"), a(&hooks, "a"), b(&hooks, "b"), c(&hooks, "c");
    parent.addEntity(&a);
    parent.addEntity(&b);
    parent.addEntity(&c);

    // Focusing a second child takes focus from the first with a lose hook. Focusing the same child
    // again repeats the lose and gain.
    parent.focusChild(&a);
    parent.focusChild(&b);
    parent.focusChild(&b); // the full sequence again
    EXPECT_EQ(hooks, (std::vector<std::string>{"a gain", "a lose", "b gain", "b lose", "b gain"}));
    EXPECT_EQ(services->focusedChild, &b);
    EXPECT_EQ(services->focusedEntity, &b);
    EXPECT_FALSE(a.hasFocus);
    EXPECT_TRUE(b.hasFocus);

    struct Case {
        ScreenEntity* focused;
        bool aFocusable, bFocusable, cFocusable;
        ScreenEntity* expected;
    };
    // focusNextChild moves from the focused child to the next focusable one, wrapping from c to a.
    // It stays put if no other child is focusable, and does nothing when the focused entity is not
    // a child.
    const Case cases[] = {
        {&b, true, true, true, &c},           {&c, true, true, true, &a},
        {&b, false, true, false, &b},         // only the focused child is focusable
        {&a, false, false, true, &c},         // the focused child need not be focusable
        {&parent, true, true, true, &parent}, // not a child: nothing happens
    };
    for (const Case& k : cases) {
        parent.focusChild(k.focused);
        a.focusable = k.aFocusable;
        b.focusable = k.bFocusable;
        c.focusable = k.cFocusable;
        parent.focusNextChild();
        EXPECT_EQ(services->focusedEntity, k.expected);
    }

    // Deleting the focused entity empties the slot without a lose-focus call.
    auto* doomed = new HookedEntity(&hooks, "doomed");
    parent.focusChild(doomed);
    hooks.clear();
    // Deleting the focused entity clears the services' slot without calling its lose hook.
    delete doomed;
    EXPECT_EQ(services->focusedEntity, nullptr);
    EXPECT_TRUE(hooks.empty());
    parent.focusNextChild(); // nothing focused: nothing happens
    parent.focusChild(nullptr);
    EXPECT_EQ(services->focusedEntity, nullptr);
}

TEST(FacetScreenEntityTest, AListenerMayDeleteTheEntityThatIsDispatchingToIt) {
    // Each case deletes an entity from a listener while the press, move or release is being handled;
    // the sanitizer build turns any later touch of it into a failure.
    enum Victim { SELF, PARENT };
    struct Case {
        const char* name;
        int code;
        Victim victim;
    };
    const Case cases[] = {
        {"press deletes the pressed child", InputEvent::EVENT_MOUSEDOWN, SELF},
        {"double click deletes the child", InputEvent::EVENT_DOUBLECLICK, SELF},
        {"press deletes the parent", InputEvent::EVENT_MOUSEDOWN, PARENT},
        {"entering deletes the child", InputEvent::EVENT_MOUSEOVER, SELF},
        {"release deletes the parent", InputEvent::EVENT_MOUSEUP, PARENT},
        {"release outside deletes the child", InputEvent::EVENT_MOUSEUP_OUTSIDE, SELF},
        {"wheel deletes the child", InputEvent::EVENT_MOUSEWHEEL_UP, SELF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = new ScreenEntity();
        // With ownsChildren, deleting the parent also deletes earlier, target and target's
        // subtree.
        parent->ownsChildren = true;
        place(*parent, 0, 0, 200, 200);
        auto* earlier = new ScreenEntity();
        auto* target = new ScreenEntity();
        place(*earlier, 0, 0, 50, 50);
        place(*target, 0, 0, 50, 50);
        // target blocks, so earlier only gets the event if the walk continues past a deleted
        // target.
        target->blockMouseInput = true;
        target->addEntity(new ScreenEntity()); // a subtree the walk would visit next
        target->ownsChildren = true;
        parent->addEntity(earlier);
        parent->addEntity(target);
        EventLog log;
        log.listenTo(earlier, "earlier");
        bool parentGone = false;
        Action deleter([&] {
            if (c.victim == SELF) {
                delete target;
            } else {
                delete parent;
                parentGone = true;
            }
        });
        target->addEventListener(&deleter, c.code);

        // 100 lies outside both 50-wide children but inside the parent, which is what produces
        // MOUSEUP_OUTSIDE.
        const double x = c.code == InputEvent::EVENT_MOUSEUP_OUTSIDE ? 100 : 10;
        switch (c.code) {
        case InputEvent::EVENT_MOUSEDOWN:
            parent->_onMouseDown(x, 10, 0, 100000);
            break;
        case InputEvent::EVENT_DOUBLECLICK:
            // Two presses 100 ms apart make a double click; the deleter only listens for the
            // double-click code, so the first press leaves target alone.
            parent->_onMouseDown(x, 10, 0, 100000);
            parent->_onMouseDown(x, 10, 0, 100100);
            break;
        case InputEvent::EVENT_MOUSEOVER:
            parent->_onMouseMove(x, 10, 0);
            break;
        case InputEvent::EVENT_MOUSEWHEEL_UP:
            parent->_onMouseWheelUp(x, 10, 0);
            break;
        default:
            parent->_onMouseUp(x, 10, 0, 0);
        }
        // With the parent gone there is nothing left to check or free.
        if (parentGone) continue;
        // The deleted child has left the list; the walk went on to its earlier sibling, which the
        // child would otherwise have blocked.
        EXPECT_EQ(parent->getNumChildren(), 1u);
        EXPECT_FALSE(log.codesOf("earlier").empty());
        delete parent;
    }
}

TEST(FacetScreenEntityTest, AKeyHookMayDeleteTheEntityTreeItIsWalking) {
    std::vector<std::string> hooks;
    struct Deleting : HookedEntity {
        using HookedEntity::HookedEntity;
        void onKeyDown(FacetKEY key, char16_t c) override {
            HookedEntity::onKeyDown(key, c);
            delete victim;
        }
        ScreenEntity* victim = nullptr;
    };
    // root is never freed by the test: deleting's hook deletes it, and through ownsChildren that
    // deletes deleting, after and below too.
    auto* root = new HookedEntity(&hooks, "root");
    root->ownsChildren = true;
    auto* deleting = new Deleting(&hooks, "deleting");
    root->addEntity(deleting);
    root->addEntity(new HookedEntity(&hooks, "after"));
    deleting->ownsChildren = true;
    deleting->addEntity(new HookedEntity(&hooks, "below"));
    deleting->victim = root;
    root->_onKeyDown(Facet::KEY_x, u'x');
    // Only root and deleting hear the key; below and after are gone before their turn.
    EXPECT_EQ(hooks, (std::vector<std::string>{"root down 120", "deleting down 120"}));
}
