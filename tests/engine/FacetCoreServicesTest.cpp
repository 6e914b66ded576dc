/*
 * Tests the core services: a single shared instance, the order in which a frame draws scenes and
 * screens, which installed modules get updates, and the passing on of input events. The recording
 * renderer and managers append to one shared string log, so a test can compare the exact order of
 * calls. RecordingServices swaps those managers in after the base constructor has built its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tinyxml.h>

#include "FacetConfig.h"
#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetMaterialManager.h"
#include "FacetModule.h"
#include "FacetRenderer.h"
#include "FacetSceneManager.h"
#include "FacetScreenManager.h"
#include "FacetShader.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestShader.h"

using Facet::CoreServices;
using Facet::Event;
using Facet::InputEvent;
using FacetTest::TestCore;

namespace {

// Logs only the two calls whose order the frame test checks; everything else comes from the stub.
class RecordingRenderer : public FacetTest::StubRenderer {
public:
    explicit RecordingRenderer(std::vector<std::string>& log) : log(log) {}
    void setPerspectiveMode() override { log.push_back("perspective"); }
    void clearScreen() override { log.push_back("clear"); }
    std::vector<std::string>& log;
};

class RecordingScreenManager : public Facet::ScreenManager {
public:
    explicit RecordingScreenManager(std::vector<std::string>& log) : log(log) {}
    void Update() override { log.push_back("screens"); }
    std::vector<std::string>& log;
};

class RecordingSceneManager : public Facet::SceneManager {
public:
    explicit RecordingSceneManager(std::vector<std::string>& log) : log(log) {}
    void UpdateVirtual() override { log.push_back("render textures"); }
    void Update() override { log.push_back("scenes"); }
    std::vector<std::string>& log;
};

// Services whose drawing managers record what the frame asks of them.
class RecordingServices : public CoreServices {
public:
    // The base constructor has already created both managers. The old screen manager's handlers
    // are removed before it is deleted; the scene manager is deleted without that step. Then the
    // recording ones take their place.
    explicit RecordingServices(std::vector<std::string>& log) {
        removeAllHandlersForListener(screenManager);
        delete screenManager;
        delete sceneManager;
        screenManager = new RecordingScreenManager(log);
        sceneManager = new RecordingSceneManager(log);
    }
};

class InputRecorder : public Facet::EventHandler {
public:
    void handleEvent(Event* event) override {
        InputEvent* input = static_cast<InputEvent*>(event);
        received.push_back(*input);
        // The dispatcher is kept so the test can check that events arrive from the services rather
        // than from the input object.
        dispatchers.push_back(event->getDispatcher());
    }
    std::vector<InputEvent> received;
    std::vector<Facet::EventDispatcher*> dispatchers;
};

class CountingModule : public Facet::FacetModule {
public:
    // _requiresUpdate decides whether the services call Update on this module at all.
    explicit CountingModule(bool wantsUpdates) { _requiresUpdate = wantsUpdates; }
    void Update(double elapsed) override { updates.push_back(elapsed); }
    std::vector<double> updates;
};

} // namespace

TEST(FacetCoreServicesTest, OneInstanceIsCreatedOnFirstUseAndCanBeReplaced) {
    testing::internal::CaptureStderr();
    TestCore core;
    CoreServices* services = CoreServices::getInstance();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(services, core.getServices());
    EXPECT_EQ(services->getCore(), &core);
    // find equals rfind only when the message occurs once or not at all, so this checks that the
    // instance was not created a second time.
    EXPECT_EQ(log.find("Creating new core services instance...\n"),
              log.rfind("Creating new core services instance...\n"))
        << log;
    EXPECT_FALSE(services->drawScreensFirst);
    EXPECT_EQ(services->focusedChild, nullptr);

    CoreServices other;
    testing::internal::CaptureStderr();
    CoreServices::setInstance(&other);
    EXPECT_EQ(CoreServices::getInstance(), &other);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Overriding core instance...\n");
    // Restores the first instance before other goes out of scope, so the shared pointer is never
    // left at a destroyed object.
    CoreServices::setInstance(services);
    delete other.getConfig();
}

TEST(FacetCoreServicesTest, FrameDrawsScenesAndScreensInTheChosenOrder) {
    struct Case {
        bool drawScreensFirst;
        std::vector<std::string> order;
    };
    // With screens first, the frame clears and sets perspective twice: once before the screens and
    // once again before the scenes.
    const Case cases[] = {
        {false, {"perspective", "render textures", "clear", "scenes", "screens"}},
        {true, {"clear", "perspective", "render textures", "clear", "screens", "perspective", "scenes"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        // Installed before the core is made, so core.getServices() below returns these recording
        // services.
        CoreServices::setInstance(new RecordingServices(log));
        TestCore core;
        RecordingRenderer renderer(log);
        core.useRenderer(&renderer);
        core.getServices()->drawScreensFirst = c.drawScreensFirst;
        core.getServices()->Update(0);
        EXPECT_EQ(log, c.order) << "drawScreensFirst " << c.drawScreensFirst;
    }
}

TEST(FacetCoreServicesTest, ModulesAreUpdatedOnlyWhenTheyAskAndShaderModulesReachTheirUsers) {
    std::vector<std::string> log;
    TestCore core;
    RecordingRenderer renderer(log);
    core.useRenderer(&renderer);
    CoreServices* services = core.getServices();
    CountingModule quiet(false), busy(true);
    FacetTest::TestShaderModule shaderModule;
    services->installModule(&quiet);
    services->installModule(&busy);
    services->installModule(&shaderModule);
    // 17 is passed as the elapsed time; only the module that asked for updates records it.
    services->Update(17);

    EXPECT_TRUE(quiet.updates.empty());
    EXPECT_EQ(busy.updates, (std::vector<double>{17.0}));
    EXPECT_EQ(renderer.shaderModules, (std::vector<Facet::FacetShaderModule*>{&shaderModule}));
    TiXmlElement element("shader");
    element.SetAttribute("type", "test");
    // This works only because installing the shader module also registered it with the material
    // manager.
    Facet::Shader* shader = services->getMaterialManager()->createShaderFromXMLNode(&element);
    EXPECT_NE(shader, nullptr) << "the material manager knows the module";
    delete shader;
}

TEST(FacetCoreServicesTest, InputEventsArePassedOnAsCopiesCarryingTheirCodesFields) {
    TestCore core;
    CoreServices* services = core.getServices();
    Facet::CoreInput* input = core.getInput();
    InputRecorder recorder;
    // The recorder listens on the services, not on the input object, for the five codes the calls
    // below produce.
    for (int code : {0, 2, 7, 13, 20}) services->addEventListener(&recorder, code);

    input->setMousePosition(12, 34, 500);
    input->setMouseButtonState(1, true, 501);
    input->mouseWheelUp(502);
    input->setKeyState(Facet::KEY_RETURN, u'\r', true, 503);
    Facet::TouchInfo touch;
    touch.id = 4;
    touch.position = Facet::Vector2(5, 6);
    input->touchesBegan(touch, {touch, touch}, 504);

    ASSERT_EQ(recorder.received.size(), 5u);
    for (size_t i = 0; i < recorder.received.size(); i++) {
        EXPECT_EQ(recorder.dispatchers[i], services) << "event " << i;
        // The timestamps 500 to 504 show one relayed event per call, in call order.
        EXPECT_EQ(recorder.received[i].timestamp, static_cast<int>(500 + i)) << "event " << i;
    }
    EXPECT_EQ(recorder.received[0].getEventCode(), 2);
    EXPECT_EQ(recorder.received[0].getMousePosition(), Facet::Vector2(12, 34));
    EXPECT_EQ(recorder.received[1].getEventCode(), 0);
    EXPECT_EQ(recorder.received[1].getMouseButton(), 1);
    EXPECT_EQ(recorder.received[1].getMousePosition(), Facet::Vector2(12, 34));
    EXPECT_EQ(recorder.received[2].getEventCode(), 7);
    EXPECT_EQ(recorder.received[3].keyCode(), Facet::KEY_RETURN);
    EXPECT_EQ(recorder.received[3].charCode, u'\r');
    EXPECT_EQ(recorder.received[4].touches.size(), 2u);
    // The original touch had id 4, but the copy keeps only the touch list, so its single touch has
    // id 0.
    EXPECT_EQ(recorder.received[4].touch.id, 0) << "the copy of a touch event keeps only the list";

    // An event from any other dispatcher is dropped, and so is a plain Event that a script dispatches
    // on the input with an input code.
    Facet::EventDispatcher stranger;
    stranger.addEventListener(services, 2);
    stranger.dispatchEvent(new InputEvent(Facet::Vector2(1, 1), 9), 2);
    input->dispatchEvent(new Event(), InputEvent::EVENT_KEYDOWN);
    EXPECT_EQ(recorder.received.size(), 5u);
}
