// The screen manager on the recording renderer: each enabled screen's projection and drawing every
// frame, and every input event offered to every screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ActsOnUpdate.h"
#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetMaterial.h"
#include "FacetResourceManager.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "FacetScreenManager.h"
#include "FacetShader.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::InputEvent;
using Facet::Screen;
using Facet::ScreenManager;

namespace {

// A screen that notes its drawing and the input it is offered among the renderer's calls.
class NamedScreen : public Screen {
public:
    NamedScreen(std::string name, FacetTest::StubRenderer& renderer)
        : name(std::move(name)), calls(renderer) {}
    void Update() override { calls.calls.push_back({"draw " + name, {}, nullptr}); }
    std::string name;
    FacetTest::StubRenderer& calls;
};

// A named screen that runs a function once when it is drawn.
using ActingScreen = FacetTest::ActsOnUpdate<NamedScreen>;

// A top-level entity that notes every press offered to it, and runs a function once at a press.
class PressCounter : public Facet::ScreenEntity {
public:
    explicit PressCounter(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {
        processInputEvents = true;
    }
    void onMouseDown(double, double) override {
        log.push_back(name);
        if (act) std::exchange(act, nullptr)();
    }
    void onKeyDown(Facet::FacetKEY, char16_t) override { log.push_back(name + " key"); }
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> act;
};

class ScreenManagerTest : public testing::Test {
protected:
    ScreenManagerTest() {
        renderer.Resize(800, 600);
        core.useRenderer(&renderer);
        manager = core.getServices()->getScreenManager();
    }

    // The frame's projections and screen drawings, in order.
    std::vector<std::string> frame() {
        renderer.clearCalls();
        manager->Update();
        std::vector<std::string> seen;
        for (const FacetTest::RendererCall& call : renderer.calls) {
            if (call.name.rfind("draw ", 0) == 0) {
                seen.push_back(call.name);
            } else if (call.name == "setOrthoMode" || call.name == "bindFrameBufferTexture") {
                seen.push_back(call.text());
            }
        }
        return seen;
    }

    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    ScreenManager* manager;
};

} // namespace

TEST_F(ScreenManagerTest, EachEnabledScreenIsDrawnInItsOwnProjectionInListOrder) {
    NamedScreen pixels("pixels", renderer), normalized("normalized", renderer), off("off", renderer);
    normalized.setNormalizedCoordinates(true, 2);
    off.enabled = false;
    EXPECT_EQ(manager->screens, (std::vector<Screen*>{&pixels, &normalized, &off}));
    EXPECT_EQ(frame(), (std::vector<std::string>{"setOrthoMode(800, 600)", "draw pixels",
                                                 "setOrthoMode(2.66667, 2)", "draw normalized"}));
    // The normalized width is the height times the renderer's aspect, in floating point.
    auto ortho =
        std::find_if(renderer.calls.begin(), renderer.calls.end(), [](const FacetTest::RendererCall& call) {
            return call.name == "setOrthoMode" && call.args[1] == 2;
        });
    ASSERT_NE(ortho, renderer.calls.end());
    EXPECT_EQ(ortho->args[0], 2.0 * 800 / 600);

    // Normalized coordinates off again: pixels; and a screen removed is no longer drawn.
    normalized.setNormalizedCoordinates(false, 2);
    manager->removeScreen(&pixels);
    EXPECT_EQ(frame(), (std::vector<std::string>{"setOrthoMode(800, 600)", "draw normalized"}));
    manager->addScreen(&pixels);
}

TEST_F(ScreenManagerTest, ScreenWithAFilterIsDrawnThroughItsFilterChain) {
    auto* material = new Facet::Material("glow");
    material->setResourceName("glow");
    auto* shader = new Facet::FixedShader();
    material->addShader(shader, shader->createBinding());
    material->takeShaderOwnership(shader);
    core.getServices()->getResourceManager()->addResource(material);

    NamedScreen screen("filtered", renderer);
    screen.setScreenShader("glow");
    EXPECT_EQ(frame(), (std::vector<std::string>{"setOrthoMode(800, 600)", "bindFrameBufferTexture()",
                                                 "draw filtered", "setOrthoMode(0, 0)"}));
}

TEST_F(ScreenManagerTest, EveryInputEventIsOfferedToEveryScreenInListOrder) {
    std::vector<std::string> log;
    Screen first, second;
    second.enabled = false;
    PressCounter a(log, "first"), b(log, "second");
    first.addChild(&a);
    second.addChild(&b);
    struct Case {
        int code;
        std::vector<std::string> log;
        // A plain Event with the code, as a script may dispatch: it carries no input to offer.
        bool plain = false;
    };
    const Case cases[] = {
        {InputEvent::EVENT_MOUSEDOWN, {"first", "second"}},
        {InputEvent::EVENT_KEYDOWN, {"first key", "second key"}},
        {InputEvent::EVENT_TOUCHES_MOVED, {}},
        {InputEvent::EVENT_TOUCHES_ENDED, {}},
        {InputEvent::EVENT_KEYDOWN, {}, true},
    };
    for (const Case& c : cases) {
        log.clear();
        // Through the services' dispatcher, where the manager listens; the event stays the dispatcher's.
        Facet::Event* event = c.plain ? new Facet::Event() : new InputEvent(Facet::Vector2(0, 0), 0);
        core.getServices()->dispatchEvent(event, c.code);
        EXPECT_EQ(log, c.log) << "code " << c.code << (c.plain ? ", a plain event" : "");
    }
}

TEST_F(ScreenManagerTest, AScreenDeletedDuringAWalkLeavesEveryOtherScreenReachedOnce) {
    // The second screen, drawn or offered a press, deletes one of the three.
    enum Deleted { EARLIER, ITSELF, LATER };
    const std::vector<std::string> expected[] = {
        {"first", "second", "third"}, {"first", "second", "third"}, {"first", "second"}};
    for (bool drawing : {true, false}) {
        for (Deleted deleted : {EARLIER, ITSELF, LATER}) {
            std::vector<std::string> log;
            PressCounter counters[] = {PressCounter(log, "first"), PressCounter(log, "second"),
                                       PressCounter(log, "third")};
            ActingScreen* screens[] = {new ActingScreen("first", renderer),
                                       new ActingScreen("second", renderer),
                                       new ActingScreen("third", renderer)};
            for (int i = 0; i < 3; i++) screens[i]->addChild(&counters[i]);
            std::function<void()> act = [&screens, deleted] {
                delete std::exchange(screens[deleted], nullptr);
            };
            if (drawing) {
                screens[1]->act = act;
                for (const std::string& call : frame()) {
                    if (call.rfind("draw ", 0) == 0) log.push_back(call.substr(5));
                }
            } else {
                counters[1].act = act;
                core.getServices()->dispatchEvent(new InputEvent(Facet::Vector2(0, 0), 0),
                                                  InputEvent::EVENT_MOUSEDOWN);
            }
            EXPECT_EQ(log, expected[deleted]) << (drawing ? "drawing" : "input") << ", deleted " << deleted;
            for (ActingScreen* screen : screens) delete screen;
        }
    }
}
