// Screens on the recording renderer: z-order and its requests, input routing with offsets and blocking,
// focus, drawing order, the filter chain, and what a screen leaves behind when it or its entities go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ActsOnUpdate.h"
#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetMaterial.h"
#include "FacetParticle.h"
#include "FacetResourceManager.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "FacetScreenEvent.h"
#include "FacetScreenManager.h"
#include "FacetScreenParticleEmitter.h"
#include "FacetShader.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::CoreServices;
using Facet::Event;
using Facet::InputEvent;
using Facet::Screen;
using Facet::ScreenEntity;
using Facet::ScreenEvent;
using Facet::Vector2;

namespace {

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", x, y);
    return text;
}

// A 100 x 100 entity with its top-left corner at its position that writes every hook into a log.
class Probe : public ScreenEntity {
public:
    Probe(std::string name, std::vector<std::string>& log, double x = 0, double y = 0)
        : name(std::move(name)), log(log) {
        processInputEvents = true;
        setWidth(100);
        setHeight(100);
        setPosition(x, y);
    }
    ~Probe() override {
        if (deleted) *deleted = true;
    }
    void onMouseDown(double x, double y) override { log.push_back(name + " down " + point(x, y)); }
    void onMouseUp(double x, double y) override { log.push_back(name + " up " + point(x, y)); }
    void onMouseMove(double x, double y) override { log.push_back(name + " move " + point(x, y)); }
    void onMouseWheelUp(double, double) override { log.push_back(name + " wheel up"); }
    void onMouseWheelDown(double, double) override { log.push_back(name + " wheel down"); }
    void onKeyDown(Facet::FacetKEY key, char16_t) override {
        log.push_back(name + " key down " + std::to_string(key));
    }
    void onKeyUp(Facet::FacetKEY key, char16_t) override {
        log.push_back(name + " key up " + std::to_string(key));
    }
    void onGainFocus() override { log.push_back(name + " gains focus"); }
    void onLoseFocus() override { log.push_back(name + " loses focus"); }
    void Update() override { log.push_back(name + " update"); }
    void Render() override { log.push_back(name + " render"); }

    std::string name;
    std::vector<std::string>& log;
    bool* deleted = nullptr;
};

// Runs a function when an event of one code reaches it.
class Listener : public Facet::EventHandler {
public:
    template <typename F> explicit Listener(F f) : onEvent(f) {}
    void handleEvent(Event* event) override { onEvent(event); }
    std::function<void(Event*)> onEvent;
};

// The fields the screen keeps to itself, for checks.
class InspectableScreen : public Screen {
public:
    using Screen::children;
    using Screen::filterBindings;
    using Screen::filterTexture;
    using Screen::focusedChild;
};

InputEvent* pointerEvent(double x, double y, int timestamp = 1000) {
    auto* event = new InputEvent(Vector2(x, y), timestamp);
    event->mouseButton = 0;
    return event;
}

// Offers one event to the screen as the manager does, and deletes it.
void offer(Screen& screen, InputEvent* event, int code) {
    event->setEventCode(code);
    screen.handleInputEvent(event);
    delete event;
}

class ScreenTest : public testing::Test {
protected:
    ScreenTest() : core(30, false, 640, 480) {
        renderer.Resize(800, 600);
        core.useRenderer(&renderer);
        renderer.clearCalls();
    }

    // The children by name, bottom to top; the root entity is "root".
    static std::vector<std::string> order(const Screen& screen) {
        std::vector<std::string> names;
        for (int i = 0; i < screen.getNumChildren(); i++) {
            ScreenEntity* child = screen.getChild(i);
            auto* probe = dynamic_cast<Probe*>(child);
            names.push_back(probe ? probe->name : child == screen.getRootEntity() ? "root" : "?");
        }
        return names;
    }
    static std::vector<int> zindexes(const Screen& screen) {
        std::vector<int> values;
        for (int i = 0; i < screen.getNumChildren(); i++) values.push_back(screen.getChild(i)->zindex);
        return values;
    }

    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    std::vector<std::string> log;
};

} // namespace

TEST_F(ScreenTest, NewScreenHoldsItsRootEntityAndRegistersWithTheManager) {
    std::vector<Screen*>& screens = core.getServices()->getScreenManager()->screens;
    {
        Screen screen;
        EXPECT_EQ(std::count(screens.begin(), screens.end(), &screen), 1);
        ASSERT_EQ(screen.getNumChildren(), 1);
        EXPECT_EQ(screen.getChild(0), screen.getRootEntity());
        EXPECT_EQ(screen.getRootEntity()->zindex, 1);
        EXPECT_EQ(screen.getRootEntity()->renderer, &renderer);
        EXPECT_TRUE(screen.enabled);
        EXPECT_FALSE(screen.ownsChildren);

        Probe a("A", log);
        EXPECT_EQ(screen.addChild(&a), &a);
        EXPECT_EQ(order(screen), (std::vector<std::string>{"root", "A"}));
        EXPECT_EQ(a.zindex, 2);
        EXPECT_EQ(a.renderer, &renderer);
        EXPECT_EQ(screen.addEntity(nullptr), nullptr);
        EXPECT_EQ(screen.getNumChildren(), 2);
        EXPECT_EQ(screen.removeChild(&a), &a);
        EXPECT_EQ(a.renderer, &renderer) << "a removed entity keeps its renderer";
    }
    EXPECT_TRUE(screens.empty());
}

TEST_F(ScreenTest, ZOrderRequestsMoveTheSenderAndRenumberTheChildren) {
    Screen screen;
    Probe a("A", log), b("B", log), c("C", log);
    screen.addChild(&a);
    screen.addChild(&b);
    screen.addChild(&c);
    struct Step {
        ScreenEntity* sender;
        int code;
        std::vector<std::string> order;
    };
    const Step steps[] = {
        {&a, ScreenEvent::ENTITY_MOVE_TOP, {"root", "B", "C", "A"}},
        {&c, ScreenEvent::ENTITY_MOVE_BOTTOM, {"C", "root", "B", "A"}},
        // Equal numbers keep their order, so one step up or down changes nothing.
        {&b, ScreenEvent::ENTITY_MOVE_UP, {"C", "root", "B", "A"}},
        {&b, ScreenEvent::ENTITY_MOVE_DOWN, {"C", "root", "B", "A"}},
        {&a, 9, {"C", "root", "B", "A"}},
    };
    for (const Step& step : steps) {
        step.sender->dispatchEvent(new ScreenEvent(), step.code);
        EXPECT_EQ(order(screen), step.order) << "code " << step.code;
        EXPECT_EQ(zindexes(screen), (std::vector<int>{1, 2, 3, 4}));
    }

    // The entity's own input events reach the screen under the same codes and move nothing.
    offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEDOWN);
    EXPECT_EQ(order(screen), (std::vector<std::string>{"C", "root", "B", "A"}));

    // A number written directly counts at the next sort.
    c.zindex = 10;
    screen.sortChildren();
    EXPECT_EQ(order(screen), (std::vector<std::string>{"root", "B", "A", "C"}));
    EXPECT_EQ(screen.getHighestZIndex(), 4);
    EXPECT_TRUE(Screen::cmpZindex(&b, &a));
    EXPECT_FALSE(Screen::cmpZindex(&a, &a));
}

TEST_F(ScreenTest, OrderAndNumbersFollowTheSortAfterEveryChangeOfTheChildren) {
    // Random additions (some of entities already listed), removals, deletions, numbers written
    // directly, z-order requests and sorts, each checked against the rule itself: an added entity
    // is numbered one above the highest number, then a stable sort by number renumbers 1 to n.
    constexpr int kEntities = 12;
    constexpr int kRoot = kEntities;
    Screen screen;
    std::vector<ScreenEntity*> real(kEntities);
    for (ScreenEntity*& entity : real) entity = new ScreenEntity();
    real.push_back(screen.getRootEntity());
    std::vector<int> model{kRoot}; // indexes into real, bottom to top
    std::vector<int> number(kEntities + 1, 0);
    number[kRoot] = 1;
    auto sortModel = [&] {
        std::stable_sort(model.begin(), model.end(), [&](int a, int b) { return number[a] < number[b]; });
        for (size_t i = 0; i < model.size(); i++) number[model[i]] = static_cast<int>(i) + 1;
    };
    auto highest = [&] {
        int value = 1;
        for (int index : model) value = std::max(value, number[index]);
        return value;
    };
    auto realOrder = [&] {
        std::vector<int> order;
        for (int i = 0; i < screen.getNumChildren(); i++)
            order.push_back(static_cast<int>(std::find(real.begin(), real.end(), screen.getChild(i)) - real.begin()));
        return order;
    };

    std::mt19937 random(7);
    for (int step = 0; step < 3000; step++) {
        const int index = static_cast<int>(random() % kEntities);
        const int action = static_cast<int>(random() % 8);
        const auto listed = std::count(model.begin(), model.end(), index);
        switch (action) {
        case 0:
        case 1:
        case 2:
            screen.addChild(real[index]);
            model.push_back(index);
            number[index] = highest() + 1;
            sortModel();
            break;
        case 3:
            screen.removeChild(real[index]);
            model.erase(std::remove(model.begin(), model.end(), index), model.end());
            break;
        case 4:
            delete real[index];
            real[index] = new ScreenEntity();
            model.erase(std::remove(model.begin(), model.end(), index), model.end());
            number[index] = 0;
            break;
        case 5:
            number[index] = static_cast<int>(random() % 20) - 5;
            real[index]->zindex = number[index];
            break;
        case 6: {
            // As the screen walks its children by position: each time it meets the sender, the
            // move and a sort (which may bring the sender to a later position, to be met again).
            // Only from an entity listed once: one listed k times has k registrations, each a walk.
            if (listed != 1) break;
            const int code = static_cast<int>(random() % 4);
            real[index]->dispatchEvent(new ScreenEvent(), code);
            for (size_t i = 0; i < model.size(); i++) {
                if (model[i] != index) continue;
                const int moved[] = {highest() + 1, 0, number[index] + 1, number[index] - 1};
                number[index] = moved[code];
                sortModel();
            }
            break;
        }
        default:
            screen.sortChildren();
            sortModel();
            break;
        }
        ASSERT_EQ(realOrder(), model) << "step " << step << ", action " << action;
        for (int i = 0; i <= kEntities; i++)
            ASSERT_EQ(real[i]->zindex, number[i]) << "step " << step << ", entity " << i;
        ASSERT_EQ(screen.getHighestZIndex(), highest()) << "step " << step;
    }
    for (int i = 0; i < kEntities; i++) delete real[i];
}

TEST_F(ScreenTest, PressesAndReleasesStopAtAHitEnabledEntityThatBlocksInput) {
    struct Case {
        bool blocks;
        bool enabled;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {true, true, {"B down (50, 50)", "B up (50, 50)"}},
        {false, true, {"B down (50, 50)", "A down (50, 50)", "B up (50, 50)", "A up (50, 50)"}},
        {true, false, {"A down (50, 50)", "A up (50, 50)"}},
    };
    for (const Case& c : cases) {
        Screen screen;
        Probe a("A", log), b("B", log);
        screen.addChild(&a);
        screen.addChild(&b);
        b.blockMouseInput = c.blocks;
        b.enabled = c.enabled;
        log.clear();
        offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEDOWN);
        offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEUP);
        EXPECT_EQ(log, c.log) << "blocks " << c.blocks << ", enabled " << c.enabled;
    }
}

TEST_F(ScreenTest, MovesWheelsAndKeysReachEveryTopLevelEntityLastToFirst) {
    Screen screen;
    Probe a("A", log), b("B", log);
    screen.addChild(&a);
    screen.addChild(&b);
    b.blockMouseInput = true;
    a.processInputEvents = false;
    offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEMOVE);
    offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEWHEEL_UP);
    offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEWHEEL_DOWN);
    offer(screen, new InputEvent(Facet::KEY_a, u'a', 0), InputEvent::EVENT_KEYDOWN);
    offer(screen, new InputEvent(Facet::KEY_a, u'a', 0), InputEvent::EVENT_KEYUP);
    offer(screen, pointerEvent(50, 50), InputEvent::EVENT_TOUCHES_MOVED);
    // A takes no mouse input, but keys reach it all the same.
    EXPECT_EQ(log, (std::vector<std::string>{"B move (50, 50)", "B wheel up", "B wheel down", "B key down 97",
                                             "A key down 97", "B key up 97", "A key up 97"}));
}

TEST_F(ScreenTest, AnEntityDeletedBelowTheOneReachedNeitherRepeatsNorSkipsAnEntity) {
    // The top entity's press deletes one of the two below it: every entity left is reached once.
    const std::vector<std::string> expected[] = {{"C down (50, 50)", "B down (50, 50)"},
                                                 {"C down (50, 50)", "A down (50, 50)"}};
    for (size_t deleted : {0, 1}) {
        Screen screen;
        std::vector<Probe*> below = {new Probe("A", log), new Probe("B", log)};
        Probe c("C", log);
        screen.addChild(below[0]);
        screen.addChild(below[1]);
        screen.addChild(&c);
        Listener deleter([&](Event*) { delete std::exchange(below[deleted], nullptr); });
        c.addEventListener(&deleter, InputEvent::EVENT_MOUSEDOWN);
        log.clear();
        offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEDOWN);
        EXPECT_EQ(log, expected[deleted]) << "deleted " << below.size() - 1 - deleted << " below the top";
        c.removeEventListener(&deleter, InputEvent::EVENT_MOUSEDOWN);
        for (Probe* probe : below) delete probe;
    }
}

TEST_F(ScreenTest, TouchesBecomePressesOnEveryEntityOnlyWhenAsked) {
    Screen screen;
    screen.setScreenOffset(10, 0);
    Probe a("A", log), b("B", log);
    screen.addChild(&a);
    screen.addChild(&b);
    b.blockMouseInput = true;
    auto touches = [] {
        auto* event = new InputEvent();
        Facet::TouchInfo first, second;
        first.position = Vector2(20, 30);
        second.position = Vector2(60, 70);
        event->touches = {first, second};
        return event;
    };
    offer(screen, touches(), InputEvent::EVENT_TOUCHES_BEGAN);
    EXPECT_TRUE(log.empty());

    screen.processTouchEventsAsMouse = true;
    offer(screen, touches(), InputEvent::EVENT_TOUCHES_BEGAN);
    EXPECT_EQ(log, (std::vector<std::string>{"B down (10, 30)", "B down (50, 70)", "A down (10, 30)",
                                             "A down (50, 70)"}));
}

TEST_F(ScreenTest, PointerReachesTheEntitiesMinusTheOffsetThroughTheInputObjectAndTheManager) {
    Screen screen;
    screen.setScreenOffset(10, 20);
    Probe a("A", log);
    a.setWidth(10);
    a.setHeight(10);
    screen.addChild(&a);
    std::vector<std::string> received;
    Listener recorder([&](Event* event) {
        InputEvent* input = static_cast<InputEvent*>(event);
        received.push_back(std::to_string(event->getEventCode()) + " " +
                           point(input->mousePosition.x, input->mousePosition.y));
    });
    a.addEventListener(&recorder, InputEvent::EVENT_MOUSEDOWN);

    Facet::CoreInput* input = core.getInput();
    input->setMousePosition(15, 25, 2000);
    input->setMouseButtonState(0, true, 2000);
    EXPECT_EQ(received, (std::vector<std::string>{"0 (5, 5)"}));
    EXPECT_EQ(log, (std::vector<std::string>{"A move (5, 5)", "A down (5, 5)"}));

    // The hit query takes its point as it is.
    EXPECT_EQ(screen.getEntityAt(15, 25), nullptr);
    EXPECT_EQ(screen.getEntityAt(5, 5), &a);
    a.removeEventListener(&recorder, InputEvent::EVENT_MOUSEDOWN);
}

TEST_F(ScreenTest, RenderUpdatesThenDrawsEachChildInZOrderUnderTheOffsetAndTheRootMatrix) {
    struct LoggingScreen : Screen {
        explicit LoggingScreen(std::vector<std::string>& log) : log(log) {}
        void Update() override { log.push_back("screen update"); }
        std::vector<std::string>& log;
    } screen(log);
    Probe a("A", log), b("B", log);
    screen.addChild(&a);
    screen.addChild(&b);
    a.dispatchEvent(new ScreenEvent(), ScreenEvent::ENTITY_MOVE_TOP);
    screen.setScreenOffset(5, 7);
    screen.getRootEntity()->setPosition(2, 3);
    renderer.clearCalls();

    screen.Render();
    EXPECT_EQ(log,
              (std::vector<std::string>{"screen update", "B update", "B render", "A update", "A render"}));
    ASSERT_GE(renderer.calls.size(), 3u);
    EXPECT_EQ(renderer.calls[0].text(), "loadIdentity()");
    EXPECT_EQ(renderer.calls[1].text(), "translate2D(5, 7)");
    // The root entity's whole matrix: 1 x 1 with its corner at (2, 3), whose half size floors to 0.
    EXPECT_EQ(renderer.calls[2].text(),
              "multModelviewMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 0, 1)");
}

TEST_F(ScreenTest, AnUpdateMayDeleteTheScreenOrAnEarlierSiblingWhileDrawing) {
    // A probe whose update runs a function once.
    using Acting = FacetTest::ActsOnUpdate<Probe>;
    {
        // The walk ends with the screen (ASan reports a read of the freed child list).
        auto* screen = new Screen();
        Acting a("A", log), b("B", log), c("C", log);
        screen->addChild(&a);
        screen->addChild(&b);
        screen->addChild(&c);
        b.act = [&] { delete screen; };
        screen->Render();
        EXPECT_EQ(log, (std::vector<std::string>{"A update", "A render", "B update"}));
    }
    {
        // The sibling after the one whose update deleted an earlier one is still updated and drawn.
        log.clear();
        Screen screen;
        auto* a = new Probe("A", log);
        Acting b("B", log);
        Probe c("C", log);
        screen.addChild(a);
        screen.addChild(&b);
        screen.addChild(&c);
        b.act = [&] { delete a; };
        screen.Render();
        EXPECT_EQ(log, (std::vector<std::string>{"A update", "A render", "B update", "B render", "C update",
                                                 "C render"}));
        EXPECT_EQ(order(screen), (std::vector<std::string>{"root", "B", "C"}));
    }
}

TEST_F(ScreenTest, DrawingHandsTheScreenFocusToAFocusableChildThatHasTheFocusFlag) {
    InspectableScreen screen;
    Probe a("A", log), b("B", log), c("C", log);
    screen.addChild(&a);
    screen.addChild(&b);
    screen.addChild(&c);
    a.focusable = b.focusable = true;
    c.hasFocus = true; // not focusable: ignored
    a.hasFocus = true;
    screen.Render();
    b.hasFocus = true;
    screen.Render();
    std::vector<std::string> focusLog;
    std::copy_if(log.begin(), log.end(), std::back_inserter(focusLog),
                 [](const std::string& line) { return line.find("focus") != std::string::npos; });
    EXPECT_EQ(focusLog, (std::vector<std::string>{"A gains focus", "A loses focus", "B gains focus"}));
    EXPECT_FALSE(a.hasFocus);
    EXPECT_EQ(screen.focusedChild, &b);
    EXPECT_EQ(CoreServices::getInstance()->focusedEntity, nullptr)
        << "drawing leaves the process focus alone";
}

TEST_F(ScreenTest, RemovingTheFocusedEntityOrAnAncestorOfItGivesUpTheFocus) {
    CoreServices* services = core.getServices();
    enum Removed { FOCUSED, PARENT, OTHER };
    for (Removed removed : {FOCUSED, PARENT, OTHER}) {
        InspectableScreen screen;
        Probe parent("P", log), focused("F", log), other("O", log);
        if (removed == PARENT) {
            parent.addChild(&focused);
            screen.addChild(&parent);
        } else {
            screen.addChild(&focused);
        }
        screen.addChild(&other);
        focused.focusable = true;
        focused.focusChild(&focused);
        screen.Render();
        log.clear();

        screen.removeChild(removed == FOCUSED ? &focused : removed == PARENT ? &parent : &other);
        const bool cleared = removed != OTHER;
        EXPECT_EQ(services->focusedEntity == nullptr, cleared) << removed;
        EXPECT_EQ(focused.hasFocus, !cleared) << removed;
        EXPECT_EQ(log, cleared ? std::vector<std::string>{"F loses focus"} : std::vector<std::string>{})
            << removed;
        if (removed == FOCUSED) {
            EXPECT_EQ(screen.focusedChild, nullptr);
        }
        services->focusedEntity = nullptr;
    }
}

TEST_F(ScreenTest, DeletedEntitiesLeaveTheScreenAndTheFocus) {
    InspectableScreen screen;
    auto* a = new Probe("A", log);
    Probe b("B", log);
    screen.addChild(a);
    screen.addChild(&b);
    a->focusable = b.focusable = true;
    a->focusChild(a);
    screen.Render();
    ASSERT_EQ(screen.focusedChild, a);

    delete a;
    EXPECT_EQ(core.getServices()->focusedEntity, nullptr);
    EXPECT_EQ(order(screen), (std::vector<std::string>{"root", "B"}));
    EXPECT_EQ(screen.focusedChild, nullptr);
    // Neither drawing (which moves the screen focus away from the old child) nor input touches it.
    b.hasFocus = true;
    screen.Render();
    offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEDOWN);
    EXPECT_EQ(screen.focusedChild, &b);
}

TEST_F(ScreenTest, EntitiesDeletedOneAfterAnotherLeaveEveryScreenThatListsThem) {
    // Deleted in a row with no read between, one of them listed by two screens and twice by one;
    // a new entity (perhaps at a freed address) then added is kept.
    Screen first, second;
    auto* a = new Probe("A", log);
    auto* b = new Probe("B", log);
    Probe c("C", log);
    first.addChild(a);
    first.addChild(b);
    first.addChild(&c);
    first.addChild(b);
    second.addChild(b);
    delete a;
    delete b;
    auto* d = new Probe("D", log);
    first.addChild(d);
    EXPECT_EQ(order(first), (std::vector<std::string>{"root", "C", "D"}));
    EXPECT_EQ(zindexes(first), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(order(second), (std::vector<std::string>{"root"}));
    delete d;
    EXPECT_EQ(order(first), (std::vector<std::string>{"root", "C"}));
}

TEST_F(ScreenTest, AScreenDeletedWhileScreensForgetAnEntityLeavesTheNextOneTold) {
    // Each screen notes when it hears of the probe's deletion; the second deletes the first then.
    struct Noting : Screen {
        Noting(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
        void entityGone(ScreenEntity* entity) override {
            if (entity == watched) log.push_back(name);
            if (act) std::exchange(act, nullptr)();
            Screen::entityGone(entity);
        }
        std::string name;
        std::vector<std::string>& log;
        const ScreenEntity* watched = nullptr;
        std::function<void()> act;
    };
    auto* first = new Noting("first", log);
    Noting second("second", log), third("third", log);
    auto* probe = new Probe("P", log);
    third.addChild(probe);
    first->watched = second.watched = third.watched = probe;
    second.act = [&] { delete first; };
    delete probe;
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(third.getNumChildren(), 1) << "the third screen forgot the probe";
}

TEST_F(ScreenTest, ListenerMayDeleteTheClickedEntityOrTheScreenDuringAPress) {
    {
        Screen screen;
        Probe a("A", log);
        auto* b = new Probe("B", log);
        screen.addChild(&a);
        screen.addChild(b);
        b->blockMouseInput = true;
        Listener deleter([&](Event*) { delete b; });
        b->addEventListener(&deleter, InputEvent::EVENT_MOUSEDOWN);
        offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEDOWN);
        EXPECT_EQ(order(screen), (std::vector<std::string>{"root", "A"}));
        EXPECT_EQ(log.front(), "B down (50, 50)");
        screen.Render();
    }
    {
        auto* screen = new Screen();
        Probe a("A", log), b("B", log);
        screen->addChild(&a);
        screen->addChild(&b);
        Listener deleter([&](Event*) { delete screen; });
        b.addEventListener(&deleter, InputEvent::EVENT_MOUSEDOWN);
        log.clear();
        offer(*screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEDOWN);
        EXPECT_EQ(log, (std::vector<std::string>{"B down (50, 50)"})) << "the walk ends with the screen";
        b.removeEventListener(&deleter, InputEvent::EVENT_MOUSEDOWN);
    }
    {
        // Taken off the screen but alive, the pressed entity still blocks the ones below it.
        Screen screen;
        Probe a("A", log), b("B", log);
        screen.addChild(&a);
        screen.addChild(&b);
        b.blockMouseInput = true;
        Listener remover([&](Event*) { screen.removeChild(&b); });
        b.addEventListener(&remover, InputEvent::EVENT_MOUSEDOWN);
        log.clear();
        offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEDOWN);
        EXPECT_EQ(log, (std::vector<std::string>{"B down (50, 50)"}));
        EXPECT_EQ(order(screen), (std::vector<std::string>{"root", "A"}));
        b.removeEventListener(&remover, InputEvent::EVENT_MOUSEDOWN);
    }
}

TEST_F(ScreenTest, DestroyedScreenDeletesWhatItOwnsAndStopsListeningToTheRest) {
    bool aDeleted = false;
    auto* kept = new Probe("K", log);
    {
        Screen screen;
        auto* a = new Probe("A", log);
        a->deleted = &aDeleted;
        screen.addChild(a);
        screen.ownsChildren = true;
    }
    EXPECT_TRUE(aDeleted);

    // Each owned child is deleted once: one listed twice, and one that a parent listed before it
    // deletes with itself (ASan reports a second delete).
    {
        Screen screen;
        auto* twice = new Probe("T", log);
        auto* parent = new Probe("P", log);
        auto* child = new Probe("C", log);
        parent->ownsChildren = true;
        parent->addChild(child);
        screen.addChild(twice);
        screen.addChild(parent);
        screen.addChild(twice);
        screen.addChild(child);
        screen.ownsChildren = true;
    }

    Screen* screen = new Screen();
    screen->addChild(kept);
    delete screen;
    for (const Facet::EventEntry& entry : kept->handlerEntries) EXPECT_NE(entry.handler, screen);
    // The z-order request reaches no screen now.
    kept->dispatchEvent(new ScreenEvent(), ScreenEvent::ENTITY_MOVE_TOP);
    delete kept;
}

namespace {

std::vector<ScreenEntity*> makeEntities(int count) {
    std::vector<ScreenEntity*> entities(static_cast<size_t>(count));
    for (ScreenEntity*& entity : entities) entity = new ScreenEntity();
    return entities;
}

// The processor time the process spends on the teardown part of one run: the time a busy machine
// gives its other work meanwhile is not counted.
template <typename Teardown> double processorSecondsOf(Teardown teardown) {
    const std::clock_t start = std::clock();
    teardown();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// New screens, owning their children or not.
std::vector<Screen*> makeScreens(int count, bool owning) {
    std::vector<Screen*> screens(static_cast<size_t>(count));
    for (Screen*& screen : screens) {
        screen = new Screen();
        screen->ownsChildren = owning;
    }
    return screens;
}

// The entities, in their order, in as many equal runs as there are screens, each run on its screen.
void spread(const std::vector<ScreenEntity*>& entities, const std::vector<Screen*>& screens) {
    for (size_t i = 0; i < entities.size(); i++) screens[i * screens.size() / entities.size()]->addEntity(entities[i]);
}

} // namespace

// Each entity on a screen is listened to by it, and leaves its screen's records when deleted: what
// tearing one down costs must not grow with the number of entities its screen holds. The same
// entities, made in the same order, are torn down from one screen and spread over eight. Linear work is
// the same both ways and touches the same memory, which the caches and a busy machine's other work
// then treat alike; only a teardown that passes over each screen's list more than once finds an eighth
// of it in the caches more often, and it takes up to twice as long on the one screen, a little more
// while other work fills the caches. A scan of the screen's records per deleted entity, eight times
// as long there, makes it nearly eight times as long. Each teardown is timed in the process's
// processor time, the best of three runs or more. The times at n and 4n entities on one screen are in
// bench/screen_teardown_bench.cpp and screen_children_bench.cpp.
TEST_F(ScreenTest, TearingDownEntitiesCostsNoMoreOnOneScreenThanOnEight) {
    constexpr int kEntities = 8000;
    struct Case {
        const char* name;
        // Builds the entities on that many screens, untimed, and returns the processor seconds of
        // their teardown.
        std::function<double(int)> run;
    };
    const std::vector<Case> cases = {
        {"screens that own them deleted",
         [](int screenCount) {
             std::vector<ScreenEntity*> entities = makeEntities(kEntities);
             std::vector<Screen*> screens = makeScreens(screenCount, true);
             spread(entities, screens);
             return processorSecondsOf([&] {
                 for (Screen* screen : screens) delete screen;
             });
         }},
        {"screens that do not own them deleted",
         [](int screenCount) {
             std::vector<ScreenEntity*> entities = makeEntities(kEntities);
             std::vector<Screen*> screens = makeScreens(screenCount, false);
             spread(entities, screens);
             const double seconds = processorSecondsOf([&] {
                 for (Screen* screen : screens) delete screen;
             });
             for (ScreenEntity* entity : entities) delete entity;
             return seconds;
         }},
        {"each deleted, first added first",
         [](int screenCount) {
             std::vector<ScreenEntity*> entities = makeEntities(kEntities);
             std::vector<Screen*> screens = makeScreens(screenCount, false);
             spread(entities, screens);
             const double seconds = processorSecondsOf([&] {
                 for (ScreenEntity* entity : entities) delete entity;
             });
             for (Screen* screen : screens) delete screen;
             return seconds;
         }},
        {"screen particle emitters deleted",
         [](int screenCount) {
             std::vector<Screen*> screens = makeScreens(screenCount, false);
             std::vector<Facet::ScreenParticleEmitter*> emitters;
             for (Screen* screen : screens) {
                 emitters.push_back(new Facet::ScreenParticleEmitter(
                     "", screen, Facet::Particle::BILLBOARD_PARTICLE, Facet::ParticleEmitter::CONTINUOUS_EMITTER,
                     2.0, static_cast<unsigned int>(kEntities / screenCount), Facet::Vector3(0, 4, 0),
                     Facet::Vector3(0, 1, 0), Facet::Vector3(2, 1, 2), Facet::Vector3(1, 0, 1)));
                 screen->addEntity(emitters.back());
             }
             const double seconds = processorSecondsOf([&] {
                 for (Facet::ScreenParticleEmitter* emitter : emitters) delete emitter;
             });
             for (Screen* screen : screens) delete screen;
             return seconds;
         }},
    };
    for (const Case& test : cases) {
        // Runs go on, up to ten, while the best times are not yet within the bound.
        double one = 1e9, eight = 1e9;
        for (int run = 0; run < 10 && (run < 3 || one >= 4 * eight); run++) {
            one = std::min(one, test.run(1));
            eight = std::min(eight, test.run(8));
        }
        EXPECT_LT(one, 4 * eight) << test.name << ": " << one << " s on one screen, " << eight << " s on eight";
    }
}

namespace {

// A filter material of plain fixed-function shaders registered under its name; each shader but the
// last renders into one output target.
class FilterMaterials {
public:
    Facet::Material* add(const char* name, int shaderCount) {
        auto* material = new Facet::Material(name);
        material->setResourceName(name);
        for (int i = 0; i < shaderCount; i++) {
            auto* shader = new Facet::FixedShader();
            Facet::ShaderBinding* binding = shader->createBinding();
            if (i < shaderCount - 1) {
                targets.push_back(std::make_unique<FacetTest::StubTexture>(64, 32, nullptr, true, false, 1));
                auto* target = new Facet::RenderTargetBinding();
                target->mode = Facet::RenderTargetBinding::MODE_OUT;
                target->texture = targets.back().get();
                target->width = 64;
                target->height = 32 + i;
                binding->addRenderTargetBinding(target);
            }
            material->addShader(shader, binding);
            material->takeShaderOwnership(shader);
        }
        CoreServices::getInstance()->getResourceManager()->addResource(material);
        return material;
    }

    std::vector<std::unique_ptr<FacetTest::StubTexture>> targets;
};

} // namespace

TEST_F(ScreenTest, FilterMaterialGivesEveryShaderABindingAndTheFirstOneTheScreenTexture) {
    FilterMaterials materials;
    Facet::Material* threePasses = materials.add("three", 3);
    Facet::Material* onePass = materials.add("one", 1);
    materials.add("empty", 0);
    InspectableScreen screen;

    screen.setScreenShader("three");
    EXPECT_TRUE(screen.hasFilterShader());
    EXPECT_EQ(screen.getScreenShaderMaterial(), threePasses);
    ASSERT_EQ(screen.filterBindings.size(), 3u);
    ASSERT_NE(screen.filterTexture, nullptr);
    EXPECT_EQ(static_cast<Facet::FixedShaderBinding*>(screen.filterBindings[0])->getDiffuseTexture(),
              screen.filterTexture);
    for (int i : {1, 2}) {
        EXPECT_EQ(static_cast<Facet::FixedShaderBinding*>(screen.filterBindings[i])->getDiffuseTexture(),
                  nullptr);
    }

    // The screen into its texture, passes 0 and 1 into their targets, the last one onto the screen.
    renderer.clearCalls();
    screen.drawFilter();
    std::vector<std::string> passes;
    for (const FacetTest::RendererCall& call : renderer.calls) {
        static const std::vector<std::string> kept = {
            "bindFrameBufferTexture", "unbindFramebuffers", "applyMaterial",
            "drawScreenQuad",         "clearShader",        "setOrthoMode"};
        if (std::find(kept.begin(), kept.end(), call.name) == kept.end()) continue;
        std::string text = call.text();
        if (call.object == screen.filterTexture) text += " screen";
        if (call.object == materials.targets[0].get()) text += " target 0";
        if (call.object == materials.targets[1].get()) text += " target 1";
        passes.push_back(text);
    }
    EXPECT_EQ(passes, (std::vector<std::string>{
                          "bindFrameBufferTexture() screen", "unbindFramebuffers()", "applyMaterial(0)",
                          "bindFrameBufferTexture() target 0", "drawScreenQuad(64, 32)",
                          "unbindFramebuffers()", "clearShader()", "setOrthoMode(0, 0)", "applyMaterial(1)",
                          "bindFrameBufferTexture() target 1", "drawScreenQuad(64, 33)",
                          "unbindFramebuffers()", "clearShader()", "setOrthoMode(0, 0)", "applyMaterial(2)",
                          "drawScreenQuad(800, 600)", "clearShader()", "setOrthoMode(0, 0)"}));

    // A second set-up replaces the bindings; the texture, made at the core's size, stays.
    Facet::Texture* texture = screen.filterTexture;
    screen.setScreenShader("one");
    EXPECT_EQ(screen.getScreenShaderMaterial(), onePass);
    ASSERT_EQ(screen.filterBindings.size(), 1u);
    EXPECT_EQ(static_cast<Facet::FixedShaderBinding*>(screen.filterBindings[0])->getDiffuseTexture(),
              texture);
    EXPECT_EQ(screen.filterTexture, texture);
    EXPECT_EQ(std::count_if(
                  renderer.calls.begin(), renderer.calls.end(),
                  [](const FacetTest::RendererCall& call) { return call.name == "createRenderTextures"; }),
              0);

    // Names without a usable material keep the filter that is on, and say so.
    for (const char* name : {"missing", "empty"}) {
        testing::internal::CaptureStderr();
        screen.setScreenShader(name);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("Screen filter material ") + name), std::string::npos) << err;
        EXPECT_TRUE(screen.hasFilterShader());
        EXPECT_EQ(screen.getScreenShaderMaterial(), onePass);
        EXPECT_EQ(screen.filterBindings.size(), 1u);
    }

    screen.clearScreenShader();
    EXPECT_FALSE(screen.hasFilterShader());
    EXPECT_EQ(screen.getScreenShaderMaterial(), nullptr);
    renderer.clearCalls();
    screen.drawFilter();
    EXPECT_TRUE(renderer.calls.empty()) << "no material, nothing drawn";
}

TEST_F(ScreenTest, FilterTextureTakesTheCoresResolution) {
    FilterMaterials materials;
    materials.add("one", 1);
    Screen screen;
    screen.setScreenShader("one");
    ASSERT_FALSE(renderer.calls.empty());
    auto made =
        std::find_if(renderer.calls.begin(), renderer.calls.end(),
                     [](const FacetTest::RendererCall& call) { return call.name == "createRenderTextures"; });
    ASSERT_NE(made, renderer.calls.end());
    EXPECT_EQ(made->text(), "createRenderTextures(640, 480, 0)");
}

TEST_F(ScreenTest, AChildThatMovesItselfToTheTopInEveryUpdateIsDrawnOncePerFrame) {
    // Taken out and added again on every update, up to a cap that ends a walk that would not end.
    struct Climber : Probe {
        using Probe::Probe;
        void Update() override {
            Probe::Update();
            if (log.size() > 40) return;
            screen->removeChild(this);
            screen->addChild(this);
        }
        Screen* screen = nullptr;
    };
    Screen screen;
    Climber a("A", log);
    Probe b("B", log);
    a.screen = &screen;
    screen.addChild(&a);
    screen.addChild(&b);
    screen.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"A update", "A render", "B update", "B render"}));
    EXPECT_EQ(order(screen), (std::vector<std::string>{"root", "B", "A"}));
}

TEST_F(ScreenTest, ZOrderRequestsDuringAWalkReachEveryChildOnceAndHoldFromTheNextWalk) {
    // A child that brings itself to the top in its update, or sends itself to the bottom on a press.
    struct Mover : Probe {
        using Probe::Probe;
        void Update() override {
            Probe::Update();
            if (onUpdate >= 0) dispatchEvent(new ScreenEvent(), onUpdate);
        }
        void onMouseDown(double x, double y) override {
            Probe::onMouseDown(x, y);
            if (onPress >= 0) dispatchEvent(new ScreenEvent(), onPress);
        }
        int onUpdate = -1;
        int onPress = -1;
    };
    Screen screen;
    Mover a("A", log), b("B", log), c("C", log);
    for (Mover* m : {&a, &b, &c}) screen.addChild(m);

    a.onUpdate = ScreenEvent::ENTITY_MOVE_TOP;
    screen.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"A update", "A render", "B update", "B render", "C update",
                                             "C render"}));
    EXPECT_EQ(order(screen), (std::vector<std::string>{"root", "B", "C", "A"}));
    EXPECT_EQ(zindexes(screen), (std::vector<int>{1, 2, 3, 4}));
    a.onUpdate = -1;
    log.clear();
    screen.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"B update", "B render", "C update", "C render", "A update",
                                             "A render"}));

    // Presses go from the top child down.
    log.clear();
    a.onPress = ScreenEvent::ENTITY_MOVE_BOTTOM;
    offer(screen, pointerEvent(50, 50), InputEvent::EVENT_MOUSEDOWN);
    EXPECT_EQ(log, (std::vector<std::string>{"A down (50, 50)", "C down (50, 50)", "B down (50, 50)"}));
    EXPECT_EQ(order(screen), (std::vector<std::string>{"A", "root", "B", "C"}));
}

TEST_F(ScreenTest, AChildThatEmptiesAndRefillsTheScreenAfterAZOrderRequestEndsTheWalkWithEachChildOnce) {
    // In its update, A asks for the top, then takes every child off the screen and adds them back.
    struct Refiller : Probe {
        using Probe::Probe;
        void Update() override {
            Probe::Update();
            if (!screen) return;
            dispatchEvent(new ScreenEvent(), ScreenEvent::ENTITY_MOVE_TOP);
            for (Probe* child : all) screen->removeChild(child);
            for (Probe* child : all) screen->addChild(child);
        }
        Screen* screen = nullptr;
        std::vector<Probe*> all;
    };
    Screen screen;
    Refiller a("A", log);
    Probe b("B", log), c("C", log);
    for (Probe* child : std::initializer_list<Probe*>{&a, &b, &c}) screen.addChild(child);
    a.screen = &screen;
    a.all = {&c, &b, &a};
    screen.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"A update", "A render", "C update", "C render", "B update",
                                             "B render"}));
    a.screen = nullptr;
    log.clear();
    screen.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"C update", "C render", "B update", "B render", "A update",
                                             "A render"}));
}
