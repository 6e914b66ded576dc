// The one process-wide services object: it creates and owns the engine's managers (resources,
// materials, screens, scenes, timers, tweens, sound, fonts) and the configuration store, holds the
// renderer and the core, keeps the installed modules, passes the core's input events on to the
// screens, and runs the engine's part of every frame. Every part of the engine reaches the managers
// through getInstance.
#pragma once

#include <vector>

#include "FacetEventDispatcher.h"

namespace Facet {

class Config;
class Core;
class CoreMutex;
class FacetModule;
class FontManager;
class MaterialManager;
class Renderer;
class ResourceManager;
class SceneManager;
class ScreenEntity;
class ScreenManager;
class SoundManager;
class TimerManager;
class TweenManager;

class CoreServices : public EventDispatcher {
public:
    // Creates every manager, the resource manager first, since it starts the archive search path.
    CoreServices();
    // Deletes the managers (not the configuration store, the modules, the renderer or the core).
    virtual ~CoreServices();

    // The process-wide services, created on first use.
    static CoreServices* getInstance();
    // The process-wide services when they exist, else null; never creates them. For code that runs
    // during teardown, such as a screen entity's destructor clearing the focus slot.
    static CoreServices* getExistingInstance() { return overrideInstance; }
    // Replaces the process-wide services; null makes the next getInstance build a fresh one.
    static void setInstance(CoreServices* services);
    // A mutex scripts may use to guard rendering, made by the core on first request; null before a
    // core exists.
    static CoreMutex* getRenderMutex();

    // Stores the core and listens on its input object for mouse, wheel, key and touch events.
    void setCore(Core* core);
    // The platform core, which made the services and deletes them with itself.
    Core* getCore() { return core; }
    void setRenderer(Renderer* renderer);
    // The platform core's renderer, made with the core; it lives as long as the program.
    Renderer* getRenderer() { return renderer; }

    // A shader module is also handed to the resource manager, the material manager and the renderer.
    void installModule(FacetModule* module);

    // One frame: modules, timers, tweens, materials, then the scenes and screens in drawScreensFirst's
    // order. Drawing needs the renderer.
    void Update(int elapsed);

    // Re-dispatches a copy of an input event of the core's input object to the services' listeners.
    void handleEvent(Event* event) override;

    Config* getConfig() { return config; }
    MaterialManager* getMaterialManager() { return materialManager; }
    ScreenManager* getScreenManager() { return screenManager; }
    SceneManager* getSceneManager() { return sceneManager; }
    TimerManager* getTimerManager() { return timerManager; }
    TweenManager* getTweenManager() { return tweenManager; }
    ResourceManager* getResourceManager() { return resourceManager; }
    SoundManager* getSoundManager() { return soundManager; }
    FontManager* getFontManager() { return fontManager; }

    // Off: scenes first, screens on top. On: screens first, scenes over them.
    bool drawScreensFirst;
    // The screen entity that has keyboard focus; kept by the screen entities' focus code.
    ScreenEntity* focusedChild;
    // The same slot under the name the screen entities use.
    ScreenEntity*& focusedEntity;

protected:
    static CoreServices* overrideInstance;
    static CoreMutex* renderMutex;

    std::vector<FacetModule*> modules;
    std::vector<FacetModule*> updateModules;
    Core* core;
    Config* config;
    MaterialManager* materialManager;
    ScreenManager* screenManager;
    SceneManager* sceneManager;
    TimerManager* timerManager;
    TweenManager* tweenManager;
    ResourceManager* resourceManager;
    SoundManager* soundManager;
    FontManager* fontManager;
    Renderer* renderer;
};

} // namespace Facet
