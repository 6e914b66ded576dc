/*
 * Builds every manager, makes the screen manager a listener on the services themselves and, once
 * setCore runs, listens on the core's input object. Each input event from that object is copied
 * and re-dispatched under the same code, so the screen manager gets input through the services.
 * The single instance lives in a static pointer that getInstance fills on demand and the
 * destructor clears. Update advances the per-frame managers, then draws scenes and screens in one
 * of two orders.
 */
#include "FacetCoreServices.h"

#include "FacetConfig.h"
#include "FacetCore.h"
#include "FacetCoreInput.h"
#include "FacetFontManager.h"
#include "FacetInputEvent.h"
#include "FacetLogger.h"
#include "FacetMaterialManager.h"
#include "FacetModule.h"
#include "FacetRenderer.h"
#include "FacetResourceManager.h"
#include "FacetSceneManager.h"
#include "FacetScreenManager.h"
#include "FacetSoundManager.h"
#include "FacetTimerManager.h"
#include "FacetTweenManager.h"

namespace Facet {

namespace {

// The services listen for these on the input object; the screen manager for the same on the services.
const int kInputCodesOnInput[] = {InputEvent::EVENT_MOUSEDOWN,     InputEvent::EVENT_MOUSEMOVE,
                                  InputEvent::EVENT_MOUSEUP,       InputEvent::EVENT_MOUSEWHEEL_DOWN,
                                  InputEvent::EVENT_MOUSEWHEEL_UP, InputEvent::EVENT_KEYDOWN,
                                  InputEvent::EVENT_KEYUP,         InputEvent::EVENT_TOUCHES_BEGAN,
                                  InputEvent::EVENT_TOUCHES_ENDED, InputEvent::EVENT_TOUCHES_MOVED};
// The same codes as the list above, in a different order.
const int kInputCodesOnServices[] = {InputEvent::EVENT_MOUSEDOWN,       InputEvent::EVENT_MOUSEMOVE,
                                     InputEvent::EVENT_MOUSEUP,         InputEvent::EVENT_MOUSEWHEEL_UP,
                                     InputEvent::EVENT_MOUSEWHEEL_DOWN, InputEvent::EVENT_KEYDOWN,
                                     InputEvent::EVENT_KEYUP,           InputEvent::EVENT_TOUCHES_BEGAN,
                                     InputEvent::EVENT_TOUCHES_ENDED,   InputEvent::EVENT_TOUCHES_MOVED};

} // namespace

CoreServices* CoreServices::overrideInstance = nullptr;
CoreMutex* CoreServices::renderMutex = nullptr;

// focusedEntity is a reference bound to focusedChild here; both name one slot, so writing either
// changes both.
CoreServices::CoreServices()
    : drawScreensFirst(false), focusedChild(nullptr), focusedEntity(focusedChild), core(nullptr),
      renderer(nullptr) {
    resourceManager = new ResourceManager();
    config = new Config();
    materialManager = new MaterialManager();
    screenManager = new ScreenManager();
    // Registered before setCore, so the screen manager is already listening when handleEvent first
    // re-dispatches.
    for (int code : kInputCodesOnServices) addEventListener(screenManager, code);
    sceneManager = new SceneManager();
    timerManager = new TimerManager();
    tweenManager = new TweenManager();
    soundManager = new SoundManager();
    fontManager = new FontManager();
}

CoreServices::~CoreServices() {
    delete materialManager;
    delete screenManager;
    delete sceneManager;
    delete timerManager;
    delete tweenManager;
    delete resourceManager;
    delete soundManager;
    delete fontManager;
    // Cleared only when this object is the registered instance, so the next getInstance builds a
    // new one instead of returning a deleted object.
    if (overrideInstance == this) overrideInstance = nullptr;
}

CoreServices* CoreServices::getInstance() {
    if (overrideInstance) return overrideInstance;
    // Stored only once built: no manager's constructor may reach back here.
    overrideInstance = new CoreServices();
    overrideInstance->drawScreensFirst = false;
    Logger::log("Creating new core services instance...\n");
    return overrideInstance;
}

void CoreServices::setInstance(CoreServices* services) {
    overrideInstance = services;
    Logger::log("Overriding core instance...\n");
}

CoreMutex* CoreServices::getRenderMutex() {
    if (renderMutex) return renderMutex;
    // getInstance may build the services here; the mutex then stays null until setCore has stored
    // a core.
    Core* core = getInstance()->core;
    if (!core) {
        Logger::log("Cannot create the render mutex: no core has been set\n");
        return nullptr;
    }
    Logger::log("Creating render mutex...\n");
    renderMutex = core->createMutex();
    return renderMutex;
}

void CoreServices::setCore(Core* core) {
    this->core = core;
    for (int code : kInputCodesOnInput) core->getInput()->addEventListener(this, code);
}

void CoreServices::setRenderer(Renderer* renderer) {
    this->renderer = renderer;
}

void CoreServices::installModule(FacetModule* module) {
    modules.push_back(module);
    // Kept in a second list so that Update walks only the modules that asked for it.
    if (module->requiresUpdate()) updateModules.push_back(module);
    // Modules of any other type end here.
    if (module->getType() != FacetModule::TYPE_SHADER) return;
    FacetShaderModule* shaderModule = static_cast<FacetShaderModule*>(module);
    resourceManager->addShaderModule(shaderModule);
    materialManager->addShaderModule(shaderModule);
    // Without a renderer the shader module reaches only the resource and material managers, and
    // the log line records it.
    if (renderer) {
        renderer->addShaderModule(shaderModule);
    } else {
        Logger::log("Shader module installed before the renderer exists: the renderer will not use it\n");
    }
}

void CoreServices::Update(int elapsed) {
    for (FacetModule* module : updateModules) module->Update(static_cast<double>(elapsed));
    timerManager->Update();
    tweenManager->Update();
    materialManager->Update(elapsed);

    // Modules, timers, tweens and materials advance even without a renderer; only drawing is
    // skipped.
    if (!renderer) return;
    if (drawScreensFirst) {
        // The scenes end up over the screens, with no clear between them.
        renderer->clearScreen();
        renderer->setPerspectiveMode();
        sceneManager->UpdateVirtual();
        renderer->clearScreen();
        screenManager->Update();
        renderer->setPerspectiveMode();
        sceneManager->Update();
    } else {
        // Here UpdateVirtual runs before the frame's clear, then scenes are drawn and screens
        // last, on top of them.
        renderer->setPerspectiveMode();
        sceneManager->UpdateVirtual();
        renderer->clearScreen();
        sceneManager->Update();
        screenManager->Update();
    }
}

void CoreServices::handleEvent(Event* event) {
    // Events from any other dispatcher are ignored, so only the core's input object feeds the
    // copies.
    if (!core || event->getDispatcher() != core->getInput()) return;
    InputEvent* inputEvent = CoreInput::createEvent(event);
    // A plain Event that only carries an input code has no input fields to copy.
    if (!inputEvent) return;
    InputEvent* copy;
    switch (event->getEventCode()) {
    case InputEvent::EVENT_KEYDOWN:
    case InputEvent::EVENT_KEYUP:
        // Key events keep the key, char code and timestamp.
        copy = new InputEvent(inputEvent->key, inputEvent->charCode, inputEvent->timestamp);
        break;
    case InputEvent::EVENT_TOUCHES_BEGAN:
    case InputEvent::EVENT_TOUCHES_MOVED:
    case InputEvent::EVENT_TOUCHES_ENDED:
        // Touch copies carry the touch list and timestamp; the single touch field keeps its
        // default.
        copy = new InputEvent();
        copy->touches = inputEvent->touches;
        copy->timestamp = inputEvent->timestamp;
        break;
    default:
        // Covers mouse moves, buttons and wheel: position, button and timestamp.
        copy = new InputEvent(inputEvent->mousePosition, inputEvent->timestamp);
        copy->mouseButton = inputEvent->mouseButton;
        break;
    }
    // Sent under the original code, which the screen manager is registered for.
    dispatchEvent(copy, event->getEventCode());
}

} // namespace Facet
