// Rooms: the levels of the game. A room is an automaton made from a room list (drawings, XML overlay
// files and overlay folders); inserting it loads them onto its screen and runs its onLoad code, every
// frame runs its onUpdate handlers, mouse presses and releases over its entities run their onClick
// handlers, and its death runs its onClose code. The room loader is the SVG loader that attaches the
// room's code and entity ids while a drawing loads. Also the file, text and tree helpers rooms use.
#pragma once

#include <cstdio>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FacetLifetime.h"
#include "FacetObject.h"
#include "FacetTemplateApp.h"
#include "svgloader.h"

namespace Facet {
class Entity;
class Event;
class Scene;
class Screen;
} // namespace Facet

class storedfunc;

// A map that iterates in the order its keys were first inserted, so that what runs in table order
// (click handlers, objects by id) runs the same way every time. Assigning to a present key keeps its
// place.
template <typename Key, typename Value> class insertion_map {
public:
    using entry = std::pair<Key, Value>;
    using iterator = typename std::list<entry>::iterator;
    using const_iterator = typename std::list<entry>::const_iterator;

    iterator begin() { return items.begin(); }
    iterator end() { return items.end(); }
    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }
    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    size_t count(const Key& key) const { return index.count(key); }

    // The value of the key, or null.
    Value* find(const Key& key) {
        auto found = index.find(key);
        return found == index.end() ? nullptr : &found->second->second;
    }
    Value& operator[](const Key& key) {
        auto found = index.find(key);
        if (found != index.end()) return found->second->second;
        items.emplace_back(key, Value());
        index[key] = std::prev(items.end());
        return items.back().second;
    }
    bool erase(const Key& key) {
        auto found = index.find(key);
        if (found == index.end()) return false;
        items.erase(found->second);
        index.erase(found);
        return true;
    }
    void clear() {
        items.clear();
        index.clear();
    }

private:
    std::list<entry> items;
    std::unordered_map<Key, iterator> index;
};

using handler_map = insertion_map<Facet::Entity*, storedfunc*>;

class room_auto : public automaton {
public:
    room_auto(const std::string& files, bool fake);
    // Frees every handler, then deletes the screen and the scene, with their entities, when they
    // still live.
    ~room_auto() override;

    void handleEvent(Facet::Event* event) override;
    void tick() override;
    // Leaving the room empties the core input's listeners, which ends every delivery in progress on
    // it: a room made during an input event (ESC, a click, a console line) leaves that event to the
    // room before it, and answers every later one. The room is dead before its onClose code runs, so
    // that the code runs once; a room that the code enters is made current once this room has left
    // the input (see enter).
    void die() override;
    void insert() override;

    static room_auto* singleton() { return _singleton; }
    // Makes a new room of the room list current (fake: it loads nothing), in place of current, which
    // dies first when given. A room entered while current's onClose code runs takes the place of the
    // one being entered, and of several such, the last: the room a script entered last is the room
    // it is in.
    static void enter(room_auto* current, const std::string& files, bool fake);

    // Reloads textures and shader programs, kills this room and makes the same room list current anew.
    void rebirth(bool fake);
    void add_update_function(const std::string& code);
    // Starts listening for mouse presses and releases, once.
    void needClickHandler();
    // Loads one item of the room list by its kind; an item that cannot be used is reported (see
    // report_item) and skipped.
    void loadFromFile(Facet::Object& overlay, const std::string& item);
    // Loads a drawing onto the screen; a drawing that is missing, cannot be read, is empty or
    // cannot be parsed is reported and skipped.
    void loadSvgFromFile(Facet::Object& overlay, const std::string& file, Facet::Screen* screen,
                         const std::string& screenClass, bool pagecolor);
    void loadFromOverlay(Facet::Object& overlay);
    void screen_has_class(std::string className);
    void scene_has_class(std::string className);

    // Stores the handler for the entity in one of the room's handler tables, replacing (and freeing)
    // the one it had; a null handler removes the entry. A handler replaced or removed while handlers
    // run is freed once they have all returned.
    void set_handler(handler_map& table, Facet::Entity* entity, storedfunc* handler);

    // The entities in the room's tables belong to their screen, and a script or handler may delete
    // any of them at any time. The room keeps each one's lifetime token beside the tables and forgets
    // a deleted entity (its ids, its handlers, its press) once a lookup or a walk finds it deleted;
    // entities enter the tables only through set_handler and name_entity, which take the token.
    //
    // Maps the id to the entity (an id given again passes to the later entity) and the entity to the id.
    void name_entity(Facet::Entity* entity, const std::string& id);
    // The entity with that id, or null when there is none or it was deleted.
    Facet::Entity* entity_by_id(const std::string& id);
    // The entity's id, or null when it has none; a deleted entity that had its address lends it none.
    const std::string* id_of(Facet::Entity* entity);
    // Forgets every deleted entity, so that the tables list only living ones.
    void forget_deleted();

    // The room owns its screen and scene, but a script may delete either at any time: the room
    // follows them, so that each reads null once deleted.
    Facet::Watched<Facet::Screen> screen;
    Facet::Watched<Facet::Scene> scene;
    std::string files;
    bool fake;
    bool click_registered;
    Facet::Watched<Facet::Entity> a;
    Facet::Watched<Facet::Entity> b;
    insertion_map<std::string, Facet::Entity*> objs;
    std::unordered_map<Facet::Entity*, std::string> names;
    handler_map oncollide_objs;
    handler_map onclick_objs;
    std::vector<std::string> onLoad;
    std::vector<std::string> onClose;
    std::string screen_class;
    std::string scene_class;
    std::vector<storedfunc*> onUpdate;
    std::unordered_set<Facet::Entity*> pressed;

private:
    // Reports an unusable room file (report_content_problem). While insert loads the room list,
    // after kItemsReported lines the rest are only counted, and insert reports their number at the
    // end, so that a list of many bad names cannot flood the log.
    void report_item(const std::string& text);
    static constexpr int kItemsReported = 20;
    bool loading_list = false;
    // While the onClose code runs: the room list and fake flag of the last room it entered.
    bool closing = false;
    std::optional<std::pair<std::string, bool>> entered_on_close;
    int items_reported = 0;
    int items_unreported = 0;

    // Runs the click handlers of the entities under the pointer (press) or under it and pressed
    // (release), over the table as it was when the event came.
    void runClickHandlers(double x, double y, bool down);
    // Counts walks over the handlers in progress; handlers retired meanwhile are freed when the last
    // one ends.
    class Walk {
    public:
        explicit Walk(room_auto* room) : room(room) { room->walking++; }
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        room_auto* room;
    };
    void retire(storedfunc* handler);

    int walking;
    std::vector<storedfunc*> retired;

    // The lifetime token of every entity in objs, names, the handler tables and pressed.
    std::unordered_map<Facet::Entity*, std::weak_ptr<const void>> lifetimes;
    // Takes the entity's token before it enters a table; an entity deleted earlier at the same address
    // is forgotten first, so that the new one inherits none of its ids or handlers.
    void keep(Facet::Entity* entity);
    // Whether the entity in a table is deleted (or was never kept, and so is not the room's).
    bool gone(Facet::Entity* entity) const;
    // Takes the entity out of every table, retiring its handlers.
    void forget(Facet::Entity* entity);

    static room_auto* _singleton;
};

// The SVG loader of rooms: attaches "facet:" attribute code or the overlay's per-entity code, ids and
// visibility to every entity, and the root element's room code to the room.
class roomloader : public svgloader {
public:
    roomloader(room_auto* room, Facet::Object* overlay, Facet::Screen* screen)
        : svgloader(screen), room(room), overlay(overlay) {}

    bool addChild(Facet::ScreenEntity* entity, TiXmlElement* element, int kind,
                  const svgtransform& transform) override;
    bool loadRootXml(TiXmlElement* root, const svgtransform& base) override;
    virtual bool localAddChild(Facet::ScreenEntity* entity, TiXmlElement* element, int kind,
                               const svgtransform& transform);
    virtual bool addStoredFunc(handler_map& table, Facet::Entity* key, TiXmlElement* element,
                               const std::string& name);

    // The room reads its drawings itself, to tell a missing, empty and unparsable file apart, and
    // hands the parsed document over.
    using svgloader::loadDocumentRoot;

    // The attribute "facet:" + name, else the overlay's entity.<id>.<name> string, else null.
    const char* Attribute(TiXmlElement* element, std::string name);

    room_auto* room;
    Facet::Object* overlay;
};

// The save record: the highest level reached and that level's room list, kept in "save.xml" in the
// working directory.
class save_file {
public:
    // Writes "save.xml" at once, replacing the old file only once the new one is whole; false (after
    // one log line saying why) when it was not written, and then the old file is as it was. A disk
    // file that load could not read is first moved aside, to "save.xml.unreadable" (or
    // "save.xml.unreadable-2", ...), with a log line.
    bool save();
    // Takes "priority" and "file" from "save.xml" when present; a missing child leaves its field.
    void load();

    int priority = 0;
    std::string file;
    // Set by load when "save.xml" is a file of the disk that could not be read.
    bool unreadable = false;
};

// The items of a room list in order: the text between line feeds, carriage returns and commas,
// empty items skipped, nothing trimmed.
std::vector<std::string> room_list_items(const std::string& files);
// How a whole-file read of game content went.
enum class content_read { read, missing, refused };
// The whole file of the archive search path only (never the disk), through the file layer's
// bounded reader, which also checks an archive entry against its archive's directory. missing when
// it is no file there (or the name holds a zero byte); refused, with the reason in refusal, when it
// is there but cannot be read whole. bytes holds the file only when read.
content_read read_search_path_file(const std::string& path, std::string& bytes, std::string& refusal);
// The whole file of the disk, relative to the working directory (the search path is never
// consulted), through the file layer's bounded reader: as read_search_path_file, and refused also
// when it holds more than largest bytes, which is judged before it is read when the disk tells its
// length. A folder is no file.
content_read read_disk_file(const std::string& path, size_t largest, std::string& bytes,
                            std::string& refusal);
// Whose room list read_room_list reads: the first room's, or one a script enters by name.
enum class room_list_use { first_room, entered };
// A room list of the archive search path only, read through read_search_path_file. Empty, with one
// line naming it (report_content_problem), when it is missing ("Room list <name> is missing; ...")
// or cannot be read ("... cannot be read: <why>; ..."), each ending in "the first room is empty" or
// "the room is empty"; the first room's list is also reported when it is empty. An entered list's
// text ends at its first zero byte, as filedump gives it.
std::string read_room_list(const std::string& name, room_list_use use);
// Writes one line about game content that cannot be used to standard error and, once the console
// exists, to "debug_log.txt".
void report_content_problem(const std::string& text);
// A file name as a log line shows it: bytes below 32 and 127 as \xNN, cut after 200 bytes.
std::string printable_name(const std::string& name);

// One candidate help file's text: what filedump gives for the path.
std::string help_attempt(const std::string& path);
// The whole file from the archive search path only, through read_search_path_file, up to its first
// zero byte; empty when missing, and empty with one line naming it when it cannot be read whole.
std::string filedump(const std::string& path);
// The whole file from the disk relative to the working directory, read as text (CR LF becomes LF).
std::string filedump_external(const std::string& path);
// The text as a file opened in text mode reads on Windows: CR LF becomes LF.
std::string textModeLineEnds(const std::string& text);
// Reads an open file to its end, up to its first zero byte, and closes it; null gives empty text.
std::string filedrain(FILE* file);
// The entry itself for a null entry or an empty name, else its first child of that name or null.
Facet::ObjectEntry* objCheck(Facet::ObjectEntry* entry, const std::string& name);
// The intVal of what objCheck finds when it holds a float, integer or boolean; fallback otherwise.
int intCheck(Facet::ObjectEntry* entry, const std::string& name, int fallback);

// Helpers on files, text and object trees.
bool is_whitespace(char byte);
void strip_whitespace(std::string& text);
// The path's last component without its extension, in place.
void getBaseName(std::string& path);
bool endsWith(const std::string& s, const std::string& suffix);
// Fills the entry from a file (a string entry holding its bytes) or folder (a container of its
// items) of the archive search path, named by the base name. A file that cannot be read whole (too
// big, damaged) becomes an untyped entry with a line naming it; folders nested deeper than
// kDeepestOverlayFolder below the path stay empty, with one line naming the path.
void loadFromTree(Facet::ObjectEntry& entry, const std::string& path);
constexpr int kDeepestOverlayFolder = 64;
void loadFromTree(Facet::Object& object, const std::string& path);

namespace app {
// Deletes every entry below the object's root.
void Clear(Facet::Object& object);
// The save record of the running program.
extern save_file save;
} // namespace app
