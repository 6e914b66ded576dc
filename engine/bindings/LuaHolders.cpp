#include "LuaHolders.h"

#include <string>
#include <type_traits>

#include "FacetConfig.h"
#include "FacetCore.h"
#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetFontManager.h"
#include "FacetLabel.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderer.h"
#include "FacetResourceManager.h"
#include "FacetSceneManager.h"
#include "FacetSceneMesh.h"
#include "FacetSceneParticleEmitter.h"
#include "FacetScreenManager.h"
#include "FacetScreenMesh.h"
#include "FacetScreenParticleEmitter.h"
#include "FacetShader.h"
#include "FacetSound.h"
#include "FacetSoundManager.h"
#include "FacetTimerManager.h"
#include "FacetTweenManager.h"
#include "FacetVertex.h"
#include "FacetVertexBuffer.h"

namespace Facet {

namespace {

// "the <what> belongs to the <owner> that holds it, which deletes it"; valid until the next call,
// which is enough for the error that copies it at once.
const char* heldSentence(const char* what, const char* ownerClass) {
    static std::string sentence;
    sentence = std::string("the ") + what + " belongs to the " + ownerClass + " that holds it, which deletes it";
    return sentence.c_str();
}

// Whether object is the engine's object got from get, as a View sees it. Only a class a View can be
// is compared: for any other the getter is never called and the comparison is no code at all.
template <class Engines, class View, class Get> bool isEngines(const View* object, Get get) {
    if constexpr (std::is_convertible_v<const Engines*, const View*>) {
        const Engines* engines = get();
        return engines && static_cast<const View*>(engines) == object;
    } else {
        return false;
    }
}

// The reason when the object is one of the engine's own: the live services, the core and its input
// object, the renderer, the services' managers and configuration store. Each is compared by its
// address as a View sees it (an upcast, no cast at run time), and only those a View can be: a manager's
// delete_ compares with its one manager, an event handler's with the four engine objects that are
// event handlers, and nothing is built or read for the others.
template <class View> const char* engineKeeps(const View* object) {
    CoreServices* services = CoreServices::getExistingInstance();
    if (!services || !object) return nullptr;
    if (isEngines<CoreServices>(object, [&] { return services; }))
        return "the services are the engine's own, which the core deletes with itself";
    if (isEngines<Core>(object, [&] { return services->getCore(); }))
        return "the core is the engine's own, which the application made and deletes";
    if (isEngines<CoreInput>(object, [&] {
            Core* core = services->getCore();
            return core ? core->getInput() : nullptr;
        }))
        return "the input object belongs to the core, which deletes it";
    if (isEngines<Renderer>(object, [&] { return services->getRenderer(); }))
        return "the renderer belongs to the core, which keeps it for the program's whole run";
    if (isEngines<Config>(object, [&] { return services->getConfig(); }))
        return "the configuration store belongs to the services, which keep it for the program's whole run";
    if (isEngines<MaterialManager>(object, [&] { return services->getMaterialManager(); }))
        return "the material manager belongs to the services, which delete it";
    if (isEngines<SceneManager>(object, [&] { return services->getSceneManager(); }))
        return "the scene manager belongs to the services, which delete it";
    if (isEngines<ScreenManager>(object, [&] { return services->getScreenManager(); }))
        return "the screen manager belongs to the services, which delete it";
    if (isEngines<TimerManager>(object, [&] { return services->getTimerManager(); }))
        return "the timer manager belongs to the services, which delete it";
    if (isEngines<TweenManager>(object, [&] { return services->getTweenManager(); }))
        return "the tween manager belongs to the services, which delete it";
    if (isEngines<SoundManager>(object, [&] { return services->getSoundManager(); }))
        return "the sound manager belongs to the services, which delete it";
    if (isEngines<ResourceManager>(object, [&] { return services->getResourceManager(); }))
        return "the resource manager belongs to the services, which delete it";
    if (isEngines<FontManager>(object, [&] { return services->getFontManager(); }))
        return "the font manager belongs to the services, which delete it";
    return nullptr;
}

} // namespace

const char* luaKeptBy(const Polygon* polygon) {
    return polygon->heldByMesh ? "the polygon belongs to the Mesh that holds it, which deletes it" : nullptr;
}

const char* luaKeptBy(const Vertex* vertex) {
    return vertex->heldByPolygon ? "the vertex belongs to the Polygon that holds it, which deletes it" : nullptr;
}

const char* luaKeptBy(const VertexBuffer* buffer) {
    return buffer->heldByMesh ? "the vertex buffer belongs to the Mesh that holds it, which deletes it" : nullptr;
}

const char* luaKeptBy(const ShaderBinding* binding) {
    return binding->heldBy ? heldSentence("shader binding", binding->heldBy) : nullptr;
}

const char* luaKeptBy(const ShaderRenderTarget* target) {
    return target->heldByMaterial ? heldSentence("render target", "Material") : nullptr;
}

const char* luaKeptBy(const RenderTargetBinding* binding) {
    return binding->heldByBinding ? heldSentence("render target binding", "ShaderBinding") : nullptr;
}

const char* luaKeptBy(const Label* label) {
    return label->heldBy ? heldSentence("label", label->heldBy) : nullptr;
}

const char* luaKeptBy(const Sound* sound) {
    return sound->heldBy ? heldSentence("sound", sound->heldBy) : nullptr;
}

const char* luaKeptBy(const Mesh* mesh) {
    if (mesh->keptByEngine)
        return "the mesh is the quad every billboard particle draws, which the engine keeps for the "
               "program's whole run";
    const char* owner = LuaHandovers::holder(mesh);
    if (!owner) return nullptr;
    static std::string sentence;
    sentence = std::string("the mesh belongs to the ") + owner +
               " that draws it, which deletes it; to share it, that " + owner + " gives it up first with " +
               owner + "_set_ownsMesh(false)";
    return sentence.c_str();
}

const char* luaKeptBy(const ParticleEmitter* emitter) {
    static std::string sentence;
    const char* placed = dynamic_cast<const ScreenParticleEmitter*>(emitter)  ? "ScreenParticleEmitter"
                         : dynamic_cast<const SceneParticleEmitter*>(emitter) ? "SceneParticleEmitter"
                                                                              : nullptr;
    if (!placed) return nullptr;
    sentence = std::string("the particle emitter is the emitter part of the ") + placed +
               " that holds it, which deletes it with itself; delete that " + placed + " instead";
    return sentence.c_str();
}

void luaNoteHandover(ScreenMesh* owner, Mesh* mesh, const char* ownerClass) {
    if (LuaHandovers::noted(owner, mesh, ownerClass) || owner->owns(mesh)) LuaHandovers::note(owner, mesh, ownerClass);
}

void luaNoteHandover(SceneMesh* owner, Mesh* mesh, const char* ownerClass) {
    if (LuaHandovers::noted(owner, mesh, ownerClass) || owner->owns(mesh)) LuaHandovers::note(owner, mesh, ownerClass);
}

const char* luaKeptBy(const Core* core) { return engineKeeps(core); }
const char* luaKeptBy(const CoreInput* input) { return engineKeeps(input); }
const char* luaKeptBy(const CoreServices* services) { return engineKeeps(services); }
const char* luaKeptBy(const Renderer* renderer) { return engineKeeps(renderer); }
const char* luaKeptBy(const Config* config) { return engineKeeps(config); }
const char* luaKeptBy(const MaterialManager* manager) { return engineKeeps(manager); }
const char* luaKeptBy(const SceneManager* manager) { return engineKeeps(manager); }
const char* luaKeptBy(const ScreenManager* manager) { return engineKeeps(manager); }
const char* luaKeptBy(const TimerManager* manager) { return engineKeeps(manager); }
const char* luaKeptBy(const TweenManager* manager) { return engineKeeps(manager); }
const char* luaKeptBy(const SoundManager* manager) { return engineKeeps(manager); }
const char* luaKeptBy(const ResourceManager* manager) { return engineKeeps(manager); }
const char* luaKeptBy(const FontManager* manager) { return engineKeeps(manager); }
const char* luaEngineKeeps(const EventHandler* handler) { return engineKeeps(handler); }

} // namespace Facet
