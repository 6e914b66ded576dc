// What keeps an object that a script must not delete now, or hand to an owner that deletes it: every
// generated delete_ function asks before it deletes, and so does every function that takes an object
// over (an argument marked `owned`) before it takes it. A class that something keeps has an overload of
// luaKeptBy here that gives the reason as a sentence (naming what keeps the object), or null while
// nothing does; every other class takes the const void* overload, which costs nothing, and is asked of
// the handover notes (LuaHandovers.h) only while there are any.
#pragma once

#include <type_traits>

#include <lua.hpp>

#include "FacetEvent.h"
#include "LuaHandovers.h"

namespace Facet {

// An event of any class while it is being delivered: its owner deletes it once the delivery is over,
// and the delivery still hands it to the listeners after this one.
inline const char* luaKeptBy(const Event* event) {
    if (!event->beingDelivered()) return nullptr;
    return "the event is being delivered: the dispatcher deletes it after the delivery, or, given to "
           "dispatchEventNoDelete, the script may delete it once that returns";
}

inline const char* luaKeptBy(const void*) { return nullptr; }

// ---- Objects their holder owns, and the engine's own objects ----
// An owner that never gives an object back marks it when it takes it (Mesh::addPolygon sets
// Polygon::heldByMesh), for objects a script handed over and objects the engine made alike: asking
// costs the deletion one read, and the getters that hand the object out nothing. A screen or scene mesh
// owns its mesh only while ownsMesh is set, which a script writes directly: the mesh is asked of the
// notes.
// The engine's own objects are asked of the live services (never made here), so that a manager a
// script made itself stays the script's.
class Config;
class Core;
class CoreInput;
class CoreServices;
class EventHandler;
class FontManager;
class Label;
class MaterialManager;
class Mesh;
class ParticleEmitter;
class Polygon;
class Renderer;
class RenderTargetBinding;
class ResourceManager;
class SceneManager;
class SceneMesh;
class SceneParticleEmitter;
class ScreenManager;
class ScreenMesh;
class ScreenParticleEmitter;
class ShaderBinding;
class ShaderRenderTarget;
class Sound;
class SoundManager;
class TimerManager;
class TweenManager;
class Vertex;
class VertexBuffer;

const char* luaKeptBy(const Polygon* polygon);
const char* luaKeptBy(const Vertex* vertex);
const char* luaKeptBy(const VertexBuffer* buffer);
const char* luaKeptBy(const ShaderBinding* binding);
const char* luaKeptBy(const ShaderRenderTarget* target);
const char* luaKeptBy(const RenderTargetBinding* binding);
const char* luaKeptBy(const Label* label);
const char* luaKeptBy(const Sound* sound);
const char* luaKeptBy(const Mesh* mesh);
const char* luaKeptBy(const Core* core);
const char* luaKeptBy(const CoreInput* input);
const char* luaKeptBy(const CoreServices* services);
const char* luaKeptBy(const Renderer* renderer);
const char* luaKeptBy(const Config* config);
const char* luaKeptBy(const MaterialManager* manager);
const char* luaKeptBy(const SceneManager* manager);
const char* luaKeptBy(const ScreenManager* manager);
const char* luaKeptBy(const TimerManager* manager);
const char* luaKeptBy(const TweenManager* manager);
const char* luaKeptBy(const SoundManager* manager);
const char* luaKeptBy(const ResourceManager* manager);
const char* luaKeptBy(const FontManager* manager);
// The engine's own objects that are event handlers (the services, the core, its input object, the
// screen manager), told by their address as an EventHandler sees them: the reason, or null.
const char* luaEngineKeeps(const EventHandler* handler);
// A placed (screen or scene) emitter's emitter part, which getEmitter hands out: it is the placed
// emitter itself, which only deletes whole. A placed emitter deleted by its own delete_ takes its own
// overload, which keeps nothing: the script made it.
const char* luaKeptBy(const ParticleEmitter* emitter);
inline const char* luaKeptBy(const ScreenParticleEmitter*) { return nullptr; }
inline const char* luaKeptBy(const SceneParticleEmitter*) { return nullptr; }

// A screen or scene mesh that takes a mesh over or back (ownsMesh set again: a takeover, refused first
// while another owner owns the mesh), or hands out the mesh it owns, notes it.
void luaNoteHandover(ScreenMesh* owner, Mesh* mesh, const char* ownerClass);
void luaNoteHandover(SceneMesh* owner, Mesh* mesh, const char* ownerClass);
// ---- end of the objects their holder owns ----

// Whether the class has a luaKeptBy overload of its own; below every overload, which it must see. A
// result marked `owned` in a declaration table is checked with it at compile time.
template <class T, class = void> struct LuaHasKeeper : std::false_type {};
template <class T>
struct LuaHasKeeper<T, std::void_t<decltype(static_cast<const char* (*)(const T*)>(&luaKeptBy))>>
    : std::true_type {};

// Raises the Lua error of the function key, with the reason, when something keeps the object: its
// class's luaKeptBy, or for a class without one the owner a script handed it to.
template <class T> inline void luaRefuseKept(lua_State* L, const char* key, const T* object) {
    if (const char* why = luaKeptBy(object)) luaL_error(L, "%s: %s", key, why);
    if constexpr (!LuaHasKeeper<T>::value) {
        if (const char* owner = LuaHandovers::holder(object))
            luaL_error(L, "%s: the object belongs to the %s it was handed to, which deletes it", key, owner);
    }
}

// The delete_ of a base class, of an object of the derived class Derived (which has a keeper of its
// own): refused whatever Derived's own delete_ refuses. A dynamic cast tells the object's class, so
// only the delete_ of a base that has such a derived class asks (bindgen writes the asks).
template <class Derived, class Base> inline void luaRefuseKeptAs(lua_State* L, const char* key, const Base* object) {
    if (const auto* derived = dynamic_cast<const Derived*>(object)) luaRefuseKept(L, key, derived);
}

// The delete_ of a base class, of one of the engine's own objects of a derived class: refused as that
// class's own delete_ refuses it. The engine's own objects are a handful of known addresses, compared
// as the base sees them, so a script's own dispatcher or handler costs one call and no cast.
template <class Base> inline void luaRefuseEngineOwn(lua_State* L, const char* key, const Base* object) {
    if (const char* why = luaEngineKeeps(object)) luaL_error(L, "%s: %s", key, why);
}

// After owner took object over, or handed out the object it owns: a class with a luaKeptBy of its own
// is marked by its owner or has an overload of this function; any other is noted.
template <class T, class Owner> inline void luaNoteHandover(Owner* owner, T* object, const char* ownerClass) {
    if constexpr (!LuaHasKeeper<T>::value) LuaHandovers::note<T>(owner, object, ownerClass);
}

} // namespace Facet
