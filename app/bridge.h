// The script bridge: the game shell's interface for scripts, which the "Project" library hands to Lua
// member by member. It keeps nothing itself; every member acts on the current room, the console, the
// save record or the engine at the moment of the call. Also the conversion between Lua tables and
// object trees that the bridge's table persistence is built on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FacetLifetime.h"
#include "FacetMatrix4.h"
#include "FacetObject.h"
#include "FacetQuaternion.h"
#include "FacetSceneEntity.h"
#include "FacetString.h"
#include "FacetVector3.h"

struct lua_State;

namespace Facet {
class Color;
class CoreServices;
class Entity;
class InputEvent;
class Polygon;
class Scene;
class SceneMesh;
class Screen;
class ScreenEntity;
class ScreenLabel;
class ScreenMesh;
class Sound;
} // namespace Facet

class type_automaton;

// Lists that carry values between Lua and the game shell. get outside the list gives the empty value;
// elements are only ever appended.
template <typename T> class value_array {
public:
    T get(int index) const { return index >= 0 && index < size() ? items[index] : T(); }
    int size() const { return static_cast<int>(items.size()); }
    void push_back(const T& value) { items.push_back(value); }

private:
    std::vector<T> items;
};

class NumberArray : public value_array<double> {};
class StringArray : public value_array<Facet::String> {};
class VectorArray : public value_array<Facet::Vector3> {};
class EntityArray : public value_array<Facet::Entity*> {};

// 16-bit samples of the values: each clamped to -1..1 (NaN as 0), times 32767 truncated toward zero.
std::vector<int16_t> samplesFromValues(const NumberArray& values);

// A scene entity that draws another entity in its own place, with its own transform on top. The echoed
// entity is lent for the length of each draw and then given back to its parent; the echo never owns it.
// Once the echoed entity is deleted (a script may delete it at any time) the echo draws nothing.
class SceneEcho : public Facet::SceneEntity {
public:
    explicit SceneEcho(Facet::Entity* entity);
    ~SceneEcho() override;

    void transformAndRender() override;
    // Null once the echoed entity is deleted.
    Facet::Entity* getEntity() const { return entity.get(); }

private:
    Facet::Watched<Facet::Entity> entity;
};

// Pushes exactly one Lua value for the entry (nil for a null or untyped entry); arrays become sequences
// and containers tables keyed by their children's names, or by the numbers and booleans their keys
// hold (ObjectEntry::keyType).
void push_objectentry(lua_State* L, Facet::ObjectEntry* entry);
// Converts the value on top of the stack into the entry, appending after the children it has, and pops
// the value. Numbers become floats. A table whose keys are exactly 1..n becomes an array in index
// order; any other table a container whose children keep their keys: string keys as names, number
// and boolean keys as keys of that kind. The caller makes sure the value is one that can be converted
// (refuseUnsavable).
void pop_objectEntry(lua_State* L, Facet::ObjectEntry* entry);
// Raises a Lua error, naming the member and the key path, when the value at the index is a table that
// a saved tree cannot hold: one that contains itself, directly or through other tables (converting it
// would never end), one nested deeper than the XML reader reads (the outermost table is level 1), or
// one with a key that is a table, function, userdata or coroutine.
void refuseUnsavable(lua_State* L, int index, const char* member);
// The address in the table's field (null when absent or not an address).
const void* pointerFieldFromObject(lua_State* L, int index, const char* field);
// The table's "__ptr".
const void* ptrFromObject(lua_State* L, int index);
// The object address in the table at the index; raises a Lua error naming the member when it is null.
void* requirePtr(lua_State* L, int index, const char* member);
// Calls the function below its arguments in protected mode. On error the message stays in place of the
// results and reportError hands it on.
void pcall(lua_State* L, int nargs, int nresults);
// Calls the global "__customError" with the error message on top of the stack (which stays there),
// unprotected: without that global, the error is raised again.
void reportError(lua_State* L);

class project_bridge {
public:
    // The current room. Before the first room exists these find nothing and change nothing.
    Facet::Screen* room_screen();
    Facet::Scene* room_scene();
    Facet::Entity* room_a();
    Facet::Entity* room_b();
    // The entity registered under the id, or null.
    Facet::Entity* room_id(const Facet::String& id);
    // The entity's id, or empty text.
    Facet::String room_name(Facet::SceneEntity* entity);
    void register_room_name(Facet::SceneEntity* entity, const Facet::String& id);
    // New lists that the script owns.
    StringArray* room_objs();
    StringArray* room_onclick_objs();
    StringArray* room_oncollide_objs();
    // (Lua) bridge, object table, function: stores the function as the entity's handler, replacing the
    // one it had. An object table without an address is refused with a Lua error. Leave no value.
    int register_room_onClick(lua_State* L);
    int register_room_onCollision(lua_State* L);
    // Forgets the entity's id and handlers and, when asked, takes it off the room's screen.
    void room_remove_screen(Facet::ScreenEntity* entity, bool removeFromScreen = true);
    void room_remove_standalone_screen_all(Facet::Screen* screen);
    void room_remove_scene(Facet::SceneEntity* entity);
    // Kills the current room and makes a new one from the room list current, inside this call.
    void load_room(const Facet::String& files);
    void load_room_txt(const Facet::String& path);
    void rebirth();
    void fake();
    // A new screen holding the drawing, with ids, handlers and root code going to the current room.
    Facet::Screen* standalone_screen(const Facet::String& svg, const Facet::String& overlay = "",
                                     bool flag = false);

    // The console.
    int term_width();
    int term_height();
    bool term_busy();
    void term_reset();
    void clear();
    void term_setColor(int index, Facet::Color* color);
    void term_setLine(int index, const Facet::String& text);
    void term_setEntry(const Facet::String& text);
    void term_setHidden(bool hidden);
    void term_setOverride(bool on);

    // Settings, files, help and save.
    Facet::String editor_dir();
    Facet::String pwd();
    Facet::String filedump(const Facet::String& path);
    Facet::String filedump_external(const Facet::String& path);
    Facet::String saved_level();
    // Raises the save record to a higher level and writes it at once; false when the level was not
    // higher or the record could not be written (which is logged), and then the record in memory
    // stays as it was.
    bool set_saved_level(int level);
    Facet::CoreServices* coreServices();
    type_automaton* col40();

    // Entities, labels, scenes and input.
    bool getVisible(Facet::Entity* entity);
    void setVisible(Facet::Entity* entity, bool visible);
    void setColorObj(Facet::Entity* entity, Facet::Color* color);
    Facet::Vector3 bBox(Facet::Entity* entity);
    Facet::String custEntityType(Facet::Entity* entity);
    double labelWidth(Facet::ScreenLabel* label);
    double labelHeight(Facet::ScreenLabel* label);
    void setSceneClearColor(Facet::Scene* scene, int r, int g, int b, int a);
    // The key's character in UTF-8; a lone UTF-16 surrogate gives U+FFFD; empty for no character.
    Facet::String charCode(Facet::InputEvent* event);

    void Quit();
    void playback_index() {}
    void playback_from(int) {}

    // Geometry, sound and math.
    Facet::SceneMesh* uprightBox(double width, double height, double depth, bool unitTexture = true);
    Facet::SceneMesh* normalPlane(double width, double height);
    // The polygon belongs to the new mesh.
    Facet::ScreenMesh* meshFor(Facet::Polygon* polygon);
    // 16-bit samples of the values, each clamped to -1..1 first, in a Sound like Facetcore.Sound's: it
    // plays in the context current when it is made (a SoundManager's the script made, while one is).
    Facet::Sound* soundFromValues(NumberArray* values, int channels = 1, int freq = 44100, int bps = 16);
    Facet::Quaternion Squad(double t, const Facet::Quaternion& q0, const Facet::Quaternion& q1,
                            const Facet::Quaternion& q2, const Facet::Quaternion& q3, bool shortestPath);
    Facet::Quaternion Slerp(double t, const Facet::Quaternion& q0, const Facet::Quaternion& q1,
                            bool shortestPath = false);
    Facet::Quaternion qmult(Facet::Quaternion a, Facet::Quaternion b);
    Facet::Matrix4 mmult(Facet::Matrix4 a, Facet::Matrix4 b);

    // Table persistence. Argument 1 is the bridge, the member's own arguments follow; each returns the
    // number of values it leaves for Lua.
    int userSettings(lua_State* L);
    int debugSettings(lua_State* L);
    int loadTableFromXml(lua_State* L);
    int loadTableFromFile(lua_State* L);
    int saveTableIntoXml(lua_State* L);
    int saveTableIntoFile(lua_State* L);
    int loadTableFromObject(lua_State* L);
    int saveTableIntoObject(lua_State* L);
    int getChildAtScreenPosition(lua_State* L);
    int luaTestAddOne(lua_State* L);

    // The help text of a topic such as "Entity.setPosition(x, y)", or "No help found.".
    Facet::String help(const Facet::String& topic);
};
