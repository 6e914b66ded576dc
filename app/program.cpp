/*
 * Builds and runs rooms. room_auto takes a list of drawings, overlay files and overlay folders and
 * loads each into one shared overlay tree and a screen. It keeps the room's script code (onLoad,
 * onUpdate, onClose) and per-entity click and collide handlers, which roomloader compiles from
 * drawing attributes or overlay entries. Entities are tracked by address together with a lifetime
 * token, so the ids and handlers of deleted entities are dropped before anything uses them.
 * Handlers replaced while a walk over them runs are deleted only when the outermost walk ends.
 * Around these sit file helpers that read the search path or the disk and report problems to the
 * log and the terminal, and the save file.
 */
#include "program.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include <physfs.h>

#include <tinyxml.h>

#include "FacetCore.h"
#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetLogger.h"
#include "FacetMaterialManager.h"
#include "FacetScene.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "FacetXMLDocument.h"
#include "OSBasics.h"
#include "dos.h"
#include "terminal.h"

// Set by insert and cleared when that room is destroyed; enter compares it before and after die to
// tell whether onClose code made another room current.
room_auto* room_auto::_singleton = nullptr;

namespace {

// A file's text ends at its first zero byte, as the C string readers take it.
std::string untilZero(std::string text) {
    // Example: "ab\0cd" becomes "ab"; text without a zero byte comes back whole.
    size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

// Whether the archive search path holds a folder of that name.
bool isSearchPathFolder(const std::string& path) {
    PHYSFS_Stat stat;
    // A name with a zero byte would be taken as the part before it (the empty name is the root).
    if (path.find('\0') != std::string::npos) return false;
    // False when the archive layer is not initialised or the name does not exist, so a plain file
    // or nothing at all counts as no folder.
    if (!PHYSFS_isInit() || !PHYSFS_stat(path.c_str(), &stat)) return false;
    return stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

Facet::CoreInput* coreInput() {
    // Null when no core exists; callers then skip listener registration.
    return app::cor ? app::cor->getInput() : nullptr;
}

// Sets the room's frame globals before its code runs.
void injectTicks(terminal_auto* lua, int frame) {
    lua->inject_global("global_ticks", app::ticks);
    lua->inject_global("ticks", frame);
}

} // namespace

// A fake room still registers input and becomes current, but insert loads none of its files.
room_auto::room_auto(const std::string& files, bool fake)
    : files(files), fake(fake), click_registered(false), walking(0) {}

room_auto::~room_auto() {
    // The room owns every handler in its tables and every retired one; the entities in the tables
    // are not deleted here.
    for (auto& entry : oncollide_objs) delete entry.second;
    for (auto& entry : onclick_objs) delete entry.second;
    for (storedfunc* handler : onUpdate) delete handler;
    for (storedfunc* handler : retired) delete handler;
    // A room inserted after this one keeps the singleton.
    if (_singleton == this) _singleton = nullptr;
    delete screen.get();
    delete scene.get();
}

room_auto::Walk::~Walk() {
    // Only the outermost walk frees retired handlers. With two walks open, the inner one's end
    // brings walking to 1 and returns; retired handlers are deleted when the outer one ends.
    if (--room->walking > 0) return;
    std::vector<storedfunc*> freed;
    // The list is taken out whole, so room->retired is empty before any handler is deleted.
    freed.swap(room->retired);
    for (storedfunc* handler : freed) delete handler;
}

void room_auto::retire(storedfunc* handler) {
    if (!handler) return;
    // During a walk a handler may be the one running, since handlers can replace or remove
    // handlers, so it is kept until the walk ends instead of being deleted at once.
    if (walking > 0)
        retired.push_back(handler);
    else
        delete handler;
}

void room_auto::set_handler(handler_map& table, Facet::Entity* entity, storedfunc* handler) {
    // The entity's lifetime token is recorded before it can hold a handler, so later walks can
    // tell whether it was deleted.
    if (handler) keep(entity);
    storedfunc** present = table.find(entity);
    if (present) {
        // Setting the handler that is already installed must not retire it, or the table would
        // keep a deleted handler.
        if (*present == handler) return;
        retire(*present);
        if (handler)
            *present = handler;
        else
            table.erase(entity);
    } else if (handler) {
        table[entity] = handler;
    }
}

void room_auto::keep(Facet::Entity* entity) {
    auto known = lifetimes.find(entity);
    if (known != lifetimes.end()) {
        // An expired token under a known address means the old entity was deleted and a new one
        // now has its address. The old one's ids, handlers and press state are dropped before the
        // new token is stored.
        if (!known->second.expired()) return;
        forget(entity);
    }
    lifetimes[entity] = entity->getLifetime();
}

bool room_auto::gone(Facet::Entity* entity) const {
    auto known = lifetimes.find(entity);
    // An entity that was never kept counts as gone, so lookups return only entities with a live
    // token.
    return known == lifetimes.end() || known->second.expired();
}

void room_auto::forget(Facet::Entity* entity) {
    auto name = names.find(entity);
    if (name != names.end()) {
        // A later entity may have taken the id over.
        Facet::Entity** named = objs.find(name->second);
        if (named && *named == entity) objs.erase(name->second);
        names.erase(name);
    }
    // Its handlers are retired, not deleted, while a walk is running.
    set_handler(onclick_objs, entity, nullptr);
    set_handler(oncollide_objs, entity, nullptr);
    pressed.erase(entity);
    lifetimes.erase(entity);
}

void room_auto::name_entity(Facet::Entity* entity, const std::string& id) {
    // Keeping first forgets a deleted entity that had this address. An entity may be named by
    // several ids, but names holds only the last one given.
    keep(entity);
    objs[id] = entity;
    names[entity] = id;
}

Facet::Entity* room_auto::entity_by_id(const std::string& id) {
    Facet::Entity** found = objs.find(id);
    if (!found) return nullptr;
    Facet::Entity* entity = *found;
    if (!gone(entity)) return entity;
    // The entity may hold other ids besides the one it is named by.
    objs.erase(id);
    forget(entity);
    return nullptr;
}

const std::string* room_auto::id_of(Facet::Entity* entity) {
    auto found = names.find(entity);
    if (found == names.end()) return nullptr;
    if (!gone(entity)) return &found->second;
    forget(entity);
    return nullptr;
}

// Drops the ids that name gone entities. It then forgets every entity whose token expired, and
// every entity that is named or holds a handler but has no token. An entity may be collected more
// than once; forget on an entity already forgotten finds nothing and changes nothing.
void room_auto::forget_deleted() {
    std::vector<std::string> ids;
    for (auto& entry : objs)
        if (gone(entry.second)) ids.push_back(entry.first);
    for (const std::string& id : ids) objs.erase(id);
    std::vector<Facet::Entity*> deleted;
    for (auto& entry : lifetimes)
        if (entry.second.expired()) deleted.push_back(entry.first);
    for (auto& entry : names)
        if (!lifetimes.count(entry.first)) deleted.push_back(entry.first);
    for (const handler_map* table : {&onclick_objs, &oncollide_objs})
        for (auto& entry : *table)
            if (!lifetimes.count(entry.first)) deleted.push_back(entry.first);
    for (Facet::Entity* entity : deleted) forget(entity);
}

void room_auto::insert() {
    // Listening and becoming current come before the fake check, so a fake room still answers
    // Escape; only its files are left unloaded.
    automaton::insert();
    if (Facet::CoreInput* input = coreInput())
        input->addEventListener(this, Facet::InputEvent::EVENT_KEYDOWN);
    _singleton = this;
    if (fake) return;
    Facet::Object overlay;
    // Reports of unusable items are counted per insert: the first kItemsReported are logged and
    // the rest are summed into one line after the list.
    items_reported = 0;
    items_unreported = 0;
    loading_list = true;
    std::vector<std::string> items;
    try {
        // An empty list, or running out of memory while splitting it, leaves items empty and the
        // room then loads nothing.
        items = room_list_items(files);
    } catch (const std::bad_alloc&) {
        report_content_problem("Room list of " + std::to_string(files.size()) +
                               " bytes cannot be taken apart: not enough memory; the room is empty");
    }
    // Items load in list order into one overlay. An overlay file listed before a drawing supplies
    // the entity code that roomloader reads for it, while a folder item clears the overlay before
    // loading itself.
    for (const std::string& item : items) loadFromFile(overlay, item);
    loading_list = false;
    if (items_unreported > 0)
        report_content_problem("Room list: " + std::to_string(items_unreported) +
                               " more items that cannot be used were skipped");
    // The overlay is needed only while loading; its entries are cleared before onLoad code runs.
    app::Clear(overlay);
    terminal_auto* lua = terminal_auto::singleton();
    if (!onLoad.empty() && lua) {
        injectTicks(lua, frame);
        // A chunk may make another room current or add chunks; the list is read again each time.
        for (size_t i = 0; i < onLoad.size(); i++) lua->execute(std::string(onLoad[i]));
    }
    // Cleared even when there is no terminal, so onLoad code never carries over to a later insert.
    onLoad.clear();
}

void room_auto::report_item(const std::string& text) {
    // Outside list loading every report goes through; during it, only the first kItemsReported do.
    if (!loading_list || items_reported < kItemsReported) {
        items_reported++;
        report_content_problem(text);
    } else {
        items_unreported++;
    }
}

void room_auto::loadFromFile(Facet::Object& overlay, const std::string& item) {
    // The file layer takes names as C strings: a name with a zero byte would name another file.
    if (item.find('\0') != std::string::npos) {
        report_item("Room list item " + printable_name(item) + " holds a zero byte; skipped");
    } else if (endsWith(item, ".xml")) {
        bool loaded = false;
        try {
            loaded = overlay.loadFromXML(item);
        } catch (const std::bad_alloc&) {
            report_item("Room file " + printable_name(item) + " cannot be loaded: not enough memory; skipped");
            return;
        }
        if (loaded) return;
        // The load failed: the file is opened only to tell a missing file from one that exists but
        // is no usable overlay.
        OSFILE* file = OSBasics::open(item, "rb");
        OSBasics::close(file);
        report_item("Room file " + printable_name(item) +
                    (file ? " cannot be read as an overlay file; skipped" : " is missing; skipped"));
    } else if (endsWith(item, ".svg")) {
        // A drawing needs a screen, so one is created here if no earlier item made it.
        screen_has_class("Screen");
        loadSvgFromFile(overlay, item, screen.get(), screen_class, true);
    } else if (isSearchPathFolder(item)) {
        loadFromTree(overlay, item);
        loadFromOverlay(overlay);
    } else {
        report_item("Room list item " + printable_name(item) +
                    " is no drawing, overlay file or overlay folder on the search path; skipped");
    }
}

void room_auto::loadSvgFromFile(Facet::Object& overlay, const std::string& file, Facet::Screen* target,
                                const std::string&, bool pagecolor) {
    const std::string name = printable_name(file);
    // A name with a zero byte is treated as missing.
    OSFILE* handle = file.find('\0') == std::string::npos ? OSBasics::open(file, "rb") : nullptr;
    if (!handle) {
        report_item("Room file " + name + " is missing; skipped");
        return;
    }
    std::string text;
    std::string refusal;
    bool read = OSBasics::readWholeFile(handle, text, &refusal);
    OSBasics::close(handle);
    if (!read) {
        report_item("Room file " + name + " cannot be read: " + refusal + "; skipped");
        return;
    }
    Facet::XMLDocument document;
    bool parsed = false;
    try {
        parsed = document.LoadText(std::move(text));
    } catch (const std::bad_alloc&) {
        report_item("Room file " + name + " cannot be parsed: not enough memory; skipped");
        return;
    }
    if (!parsed) {
        report_item("Room file " + name +
                    (document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY
                         ? std::string(" is empty; skipped")
                         : std::string(" cannot be parsed: ") + document.ErrorDesc() + "; skipped"));
        return;
    }
    // A parsed document without an svg element at document level is skipped, so the loader only
    // ever sees drawings.
    if (!document.FirstChild("svg")) {
        report_item("Room file " + name + " holds no svg element; skipped");
        return;
    }
    // Entities become children of target, and the loader reads per-entity code from the overlay as
    // earlier items filled it.
    roomloader loader(this, &overlay, target);
    loader.use_pagecolor = pagecolor;
    // When memory runs out, what was loaded before that point stays in the room.
    try {
        loader.loadDocumentRoot(&document, file);
    } catch (const std::bad_alloc&) {
        report_item("Room file " + name + " cannot be loaded whole: not enough memory");
    }
}

void room_auto::loadFromOverlay(Facet::Object& overlay) {
    // A missing entry gives null, so each piece of room code is optional. The strings are copied
    // out, so they outlive the overlay being cleared.
    auto text = [&overlay](const char* name) -> const std::string* {
        Facet::ObjectEntry* entry = overlay.root[name];
        return entry ? &entry->stringVal.getSTLString() : nullptr;
    };
    if (const std::string* code = text("onLoad")) onLoad.push_back(*code);
    // onUpdate code is compiled now; onLoad and onClose are kept as text and run later.
    if (const std::string* code = text("onUpdate")) add_update_function(*code);
    if (const std::string* code = text("onClose")) onClose.push_back(*code);
    if (const std::string* name = text("screen")) screen_has_class(*name);
    if (const std::string* name = text("scene")) scene_has_class(*name);
}

void room_auto::screen_has_class(std::string className) {
    // The first screen made is kept, and later items naming a class change nothing. Only the exact
    // name "Screen", once spaces, tabs, CR and LF are stripped, makes one: " Screen\n" does,
    // "screen" does not.
    if (screen.get()) return;
    strip_whitespace(className);
    if (className != "Screen") return;
    auto* made = new Facet::Screen();
    made->ownsChildren = true;
    screen.reset(made);
    screen_class = className;
}

void room_auto::scene_has_class(std::string className) {
    // Same rule as screen_has_class, for the name "Scene".
    if (scene.get()) return;
    strip_whitespace(className);
    if (className != "Scene") return;
    auto* made = new Facet::Scene();
    made->ownsChildren = true;
    scene.reset(made);
    scene_class = className;
}

void room_auto::add_update_function(const std::string& code) {
    terminal_auto* lua = terminal_auto::singleton();
    // Without a terminal, or when compile gives null, the code is dropped.
    if (!lua) return;
    if (storedfunc* handler = lua->compile(code)) onUpdate.push_back(handler);
}

void room_auto::needClickHandler() {
    // Mouse listeners are registered once per room, at its first click handler.
    if (click_registered) return;
    click_registered = true;
    if (Facet::CoreInput* input = coreInput()) {
        input->addEventListener(this, Facet::InputEvent::EVENT_MOUSEDOWN);
        input->addEventListener(this, Facet::InputEvent::EVENT_MOUSEUP);
    }
}

void room_auto::tick() {
    // A dead room runs no update code.
    if (done) return;
    automaton::tick();
    terminal_auto* lua = terminal_auto::singleton();
    if (!lua) return;
    injectTicks(lua, frame);
    // The Walk keeps handlers retired during these calls alive until the loop ends. The size is
    // read on each pass, so functions appended while the loop runs are reached in this frame.
    Walk walk(this);
    for (size_t i = 0; i < onUpdate.size(); i++) onUpdate[i]->execute();
}

void room_auto::die() {
    if (done) return;
    automaton::die();
    // While closing is set, enter only records a requested room instead of killing this one again.
    closing = true;
    if (terminal_auto* lua = terminal_auto::singleton())
        for (size_t i = 0; i < onClose.size(); i++) lua->execute(std::string(onClose[i]));
    closing = false;
    // removeAllHandlers drops every listener of the input object, not only this room's, so the
    // terminal and every editor register again.
    if (Facet::CoreInput* input = coreInput()) input->removeAllHandlers();
    if (terminal_auto* lua = terminal_auto::singleton()) lua->setup_events();
    freetype_automaton::setup_all_events();
    // Entered only now, so that it keeps the listeners it registers.
    if (entered_on_close) {
        const std::pair<std::string, bool> next = std::move(*entered_on_close);
        entered_on_close.reset();
        (new room_auto(next.first, next.second))->insert();
    }
}

void room_auto::enter(room_auto* current, const std::string& files, bool fake) {
    // A room asked for by onClose code is only recorded, and die creates it once listeners are
    // rebuilt; if several are asked for during one close, the last request replaces the earlier
    // ones.
    if (current && current->closing) {
        current->entered_on_close.emplace(files, fake);
        return;
    }
    if (current) {
        // Example: onClose code enters room B, whose insert makes it the singleton. The comparison
        // then sees a change, and no second room is made.
        room_auto* const before = _singleton;
        current->die();
        // Its onClose code entered a room, which is current now.
        if (_singleton != before) return;
    }
    (new room_auto(files, fake))->insert();
}

void room_auto::rebirth(bool newFake) {
    // Shaders and textures are reloaded first; then the same room list is entered again, and only
    // fake may differ.
    Facet::CoreServices::getInstance()->getMaterialManager()->reloadProgramsAndTextures();
    enter(this, files, newFake);
}

void room_auto::handleEvent(Facet::Event* event) {
    if (done || !event) return;
    Facet::CoreInput* input = coreInput();
    // Only events from the core's input object are handled; a dead room ignores every event.
    if (!input || event->getDispatcher() != input) return;
    Facet::InputEvent* inputEvent = Facet::CoreInput::createEvent(event);
    if (!inputEvent) return;
    switch (event->getEventCode()) {
    case Facet::InputEvent::EVENT_KEYDOWN:
        if (inputEvent->keyCode() == Facet::KEY_ESCAPE) {
            // In debug mode Escape reloads the room for real (not fake); otherwise it ends the
            // program.
            if (app::debugMode)
                rebirth(false);
            else
                app::Quit();
        }
        break;
    case Facet::InputEvent::EVENT_MOUSEDOWN:
        runClickHandlers(inputEvent->mousePosition.x, inputEvent->mousePosition.y, true);
        break;
    case Facet::InputEvent::EVENT_MOUSEUP:
        runClickHandlers(inputEvent->mousePosition.x, inputEvent->mousePosition.y, false);
        break;
    default:
        break;
    }
}

void room_auto::runClickHandlers(double x, double y, bool down) {
    // Handlers may load another room, remove or replace handlers, or delete entities while this
    // walk runs: it goes over the entities as they were when the event came, looks each one's
    // handler up again before running it, and stops once the room has died.
    struct Target {
        Facet::Entity* entity;
        std::weak_ptr<const void> lifetime;
    };
    std::vector<Target> targets;
    targets.reserve(onclick_objs.size());
    // The handlers of entities deleted since the last walk are forgotten, unrun; every entity left
    // in the table has its token.
    forget_deleted();
    for (auto& entry : onclick_objs) targets.push_back({entry.first, lifetimes[entry.first]});
    std::unordered_set<Facet::Entity*> wasPressed;
    // A press runs the handlers of hit entities and records them; a release runs only for entities
    // recorded at the last press that are hit again. Example: press over A and B, release over A
    // only, and A's handler runs twice while B's runs once.
    if (down)
        pressed.clear();
    else
        wasPressed.swap(pressed);
    terminal_auto* lua = terminal_auto::singleton();
    Walk walk(this);
    for (const Target& target : targets) {
        if (done) break;
        // Skips entities deleted by an earlier handler in this walk.
        if (target.lifetime.expired()) continue;
        // Looked up again, since an earlier handler may have removed or replaced it.
        storedfunc** handler = onclick_objs.find(target.entity);
        if (!handler) continue;
        auto* entity = dynamic_cast<Facet::ScreenEntity*>(target.entity);
        // Only screen entities can be hit; other entities in the table never run.
        if (!entity || !entity->hitTest(x, y)) continue;
        if (down)
            pressed.insert(target.entity);
        else if (!wasPressed.count(target.entity))
            continue;
        // oc_down, oc_x and oc_y hand the event to the handler's code; without a terminal the
        // handler still runs, without them.
        if (lua) {
            lua->inject_global("oc_down", down);
            lua->inject_global("oc_x", x);
            lua->inject_global("oc_y", y);
        }
        (*handler)->execute();
    }
}

bool roomloader::addChild(Facet::ScreenEntity* entity, TiXmlElement* element, int kind,
                          const svgtransform& transform) {
    // The base loader adds the entity first; then the room attaches handlers, the id and
    // visibility. The result is always true.
    svgloader::addChild(entity, element, kind, transform);
    localAddChild(entity, element, kind, transform);
    return true;
}

const char* roomloader::Attribute(TiXmlElement* element, std::string name) {
    // A facet: attribute on the element wins over the overlay. Example: for id "door" and name
    // "onClick", without facet:onClick the code comes from the overlay entry entity/door/onClick.
    if (const char* value = element->Attribute(("facet:" + name).c_str())) return value;
    if (!overlay) return nullptr;
    Facet::ObjectEntry* entities = overlay->root["entity"];
    const char* id = element->Attribute("id");
    if (!entities || !id) return nullptr;
    Facet::ObjectEntry* byId = (*entities)[id];
    Facet::ObjectEntry* code = byId ? (*byId)[name] : nullptr;
    // Null when any level of that path is missing.
    return code ? code->stringVal.c_str() : nullptr;
}

bool roomloader::addStoredFunc(handler_map& table, Facet::Entity* key, TiXmlElement* element,
                               const std::string& name) {
    const char* code = Attribute(element, name);
    terminal_auto* lua = terminal_auto::singleton();
    // False, with the table untouched, when there is no code, no terminal or the code does not
    // compile.
    if (!code || !lua) return false;
    storedfunc* handler = lua->compile(code);
    if (!handler) return false;
    // Any handler the entity already had for this table is retired.
    room->set_handler(table, key, handler);
    return true;
}

bool roomloader::loadRootXml(TiXmlElement* root, const svgtransform& base) {
    // Root attributes add to the room's code alongside overlay entries; the base loader then reads
    // the rest of the root.
    if (const char* code = root->Attribute("facet:onLoad")) room->onLoad.push_back(code);
    if (const char* code = root->Attribute("facet:onUpdate")) room->add_update_function(code);
    if (const char* code = root->Attribute("facet:onClose")) room->onClose.push_back(code);
    return svgloader::loadRootXml(root, base);
}

bool roomloader::localAddChild(Facet::ScreenEntity* entity, TiXmlElement* element, int, const svgtransform&) {
    addStoredFunc(room->oncollide_objs, entity, element, "onCollide");
    // Mouse listeners are added only for rooms with at least one click handler.
    if (addStoredFunc(room->onclick_objs, entity, element, "onClick")) room->needClickHandler();
    if (const char* id = element->Attribute("id")) room->name_entity(entity, id);
    int visible = 0;
    // Only an integer facet:isVisible changes visibility: 0 hides, any other number shows, and a
    // missing or non-integer value leaves it as it was.
    if (element->QueryIntAttribute("facet:isVisible", &visible) == TIXML_SUCCESS)
        entity->visible = visible != 0;
    return true;
}

bool is_whitespace(char byte) {
    // Only space, tab, LF and CR; other control bytes are kept.
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

void strip_whitespace(std::string& text) {
    size_t front = 0;
    while (front < text.size() && is_whitespace(text[front])) front++;
    size_t back = 0;
    while (back < text.size() && is_whitespace(text[text.size() - 1 - back])) back++;
    // Example: "  ab \n" has front 2 and back 2 and becomes "ab"; a string of only whitespace has
    // front equal to its size and becomes empty.
    if (front == 0 && back == 0) return;
    if (front >= text.size())
        text.clear();
    else
        text = text.substr(front, text.size() - front - back);
}

void getBaseName(std::string& path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) path = path.substr(slash + 1);
    size_t dot = path.rfind('.');
    if (dot != std::string::npos) path = path.substr(0, dot);
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace {

// Fills the entry from the file or folder at path, depth folders below where the tree began.
// Each level of a folder costs a look-up of the whole path by the archive layer, so the depth is
// bounded along with the stack.
void loadTreeEntry(Facet::ObjectEntry& entry, const std::string& path, int depth, bool& tooDeep) {
    std::string name = path;
    getBaseName(name);
    entry.name = name;
    if (isSearchPathFolder(path)) {
        entry.type = Facet::ObjectEntry::CONTAINER;
        // At the depth limit the folder stays an empty container, and the flag makes loadFromTree
        // report it once.
        if (depth >= kDeepestOverlayFolder) {
            tooDeep = true;
            return;
        }
        char** list = PHYSFS_enumerateFiles(path.c_str());
        // A null list gives an empty container.
        for (char** item = list; item && *item; item++) {
            auto* child = new Facet::ObjectEntry();
            // Each child is added even when it ends up untyped, so a skipped file still has a
            // named entry.
            loadTreeEntry(*child, path + "/" + *item, depth + 1, tooDeep);
            entry.addChild(child);
        }
        PHYSFS_freeList(list);
        return;
    }
    entry.type = Facet::ObjectEntry::STRING;
    std::string bytes;
    std::string refusal;
    switch (read_search_path_file(path, bytes, refusal)) {
    case content_read::read:
        break;
    case content_read::refused:
        report_content_problem("Overlay file " + printable_name(path) + " cannot be read: " + refusal +
                               "; skipped");
        entry.type = Facet::ObjectEntry::UNTYPED;
        return;
    // A missing file becomes untyped without a report.
    case content_read::missing:
        entry.type = Facet::ObjectEntry::UNTYPED;
        return;
    }
    // The bytes are appended to what the entry held.
    std::string& held = entry.stringVal.contents;
    try {
        // When the entry was empty, swapping avoids copying the bytes.
        if (held.empty())
            held.swap(bytes);
        else
            held += bytes;
    } catch (const std::bad_alloc&) {
        report_content_problem("Overlay file " + printable_name(path) + " cannot be read: not enough memory; skipped");
        entry.type = Facet::ObjectEntry::UNTYPED;
    }
}

} // namespace

std::vector<std::string> room_list_items(const std::string& files) {
    std::vector<std::string> items;
    size_t start = 0;
    // Items are split at LF, CR and comma, and empty pieces are dropped, so "a.svg,,b.xml\r\n"
    // gives a.svg and b.xml. Spaces are kept. The <= lets a last piece that runs to the end be
    // taken, and an empty list gives no items.
    while (start <= files.size()) {
        size_t end = files.find_first_of("\n\r,", start);
        if (end == std::string::npos) end = files.size();
        if (end > start) items.push_back(files.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

content_read read_search_path_file(const std::string& path, std::string& bytes, std::string& refusal) {
    bytes.clear();
    // A name with a zero byte counts as missing, since the file layer would read it as a shorter
    // name.
    if (path.find('\0') != std::string::npos) return content_read::missing;
    OSFILE* file = OSBasics::openFromSearchPath(path);
    if (!file) return content_read::missing;
    bool read = OSBasics::readWholeFile(file, bytes, &refusal);
    OSBasics::close(file);
    return read ? content_read::read : content_read::refused;
}

content_read read_disk_file(const std::string& path, size_t largest, std::string& bytes,
                            std::string& refusal) {
    bytes.clear();
    if (path.find('\0') != std::string::npos) return content_read::missing;
    OSFILE* file = OSBasics::openFromDisk(path);
    if (!file) return content_read::missing;
    auto tooBig = [&](uint64_t length) {
        refusal =
            std::to_string(length) + " bytes are more than the " + std::to_string(largest) + " it may hold";
        OSBasics::close(file);
        return content_read::refused;
    };
    // For a regular file the size is checked before reading, so an oversized file is refused
    // unread; other kinds of file are read and then measured. Example: with largest 1000, a
    // 1500-byte file gives "1500 bytes are more than the 1000 it may hold".
    struct stat info;
    if (fstat(fileno(file->file), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) > largest)
        return tooBig(static_cast<uint64_t>(info.st_size));
    bool read = OSBasics::readWholeFile(file, bytes, &refusal);
    if (read && bytes.size() > largest) {
        const uint64_t length = bytes.size();
        // Swapping with an empty string frees the memory the oversized text held.
        std::string().swap(bytes);
        return tooBig(length);
    }
    OSBasics::close(file);
    return read ? content_read::read : content_read::refused;
}

std::string read_room_list(const std::string& name, room_list_use use) {
    // For the first room an empty file is reported and the text comes back whole; for other rooms
    // it is cut at its first zero byte. A missing or unreadable file is reported in both modes and
    // gives empty text.
    const bool first = use == room_list_use::first_room;
    std::string text;
    std::string refusal;
    std::string why;
    switch (read_search_path_file(name, text, refusal)) {
    case content_read::read:
        if (first && text.empty()) why = "is empty";
        break;
    case content_read::missing:
        why = "is missing";
        break;
    case content_read::refused:
        why = "cannot be read: " + refusal;
        break;
    }
    if (!why.empty())
        report_content_problem("Room list " + printable_name(name) + " " + why +
                               (first ? "; the first room is empty" : "; the room is empty"));
    return first ? text : untilZero(std::move(text));
}

void report_content_problem(const std::string& text) {
    // Every content problem goes to the engine log and, when a terminal exists, to its log as
    // well.
    Facet::Logger::log("%s\n", text.c_str());
    if (terminal_auto* lua = terminal_auto::singleton()) lua->log_entry(text);
}

std::string printable_name(const std::string& name) {
    const size_t kLongest = 200;
    std::string shown;
    // Control bytes below 32 and byte 127 become \xNN, and the name is cut to its first 200 bytes
    // with "..." after. Example: "a\nb" is shown as a\x0Ab.
    for (size_t i = 0; i < name.size() && i < kLongest; i++) {
        unsigned char byte = static_cast<unsigned char>(name[i]);
        if (byte < 32 || byte == 127) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += name[i];
        }
    }
    if (name.size() > kLongest) shown += "...";
    return shown;
}

void loadFromTree(Facet::ObjectEntry& entry, const std::string& path) {
    // An empty path loads nothing, and the entry keeps what it held.
    if (path.empty()) return;
    bool tooDeep = false;
    try {
        loadTreeEntry(entry, path, 0, tooDeep);
    } catch (const std::bad_alloc&) {
        report_content_problem("Overlay folder " + printable_name(path) +
                               " cannot be loaded whole: not enough memory");
    }
    // Reported once for the whole tree, after loading, however many folders were cut.
    if (tooDeep)
        report_content_problem("Overlay folder " + printable_name(path) + " holds folders nested deeper than " +
                               std::to_string(kDeepestOverlayFolder) + " levels; their contents are skipped");
}

void loadFromTree(Facet::Object& object, const std::string& path) {
    // Unlike the entry overload, this one clears the object's tree first.
    app::Clear(object);
    loadFromTree(object.root, path);
}

namespace app {
void Clear(Facet::Object& object) {
    object.root.Clear();
}

// The shared save record that save_file's load and save fill and write.
save_file save;
} // namespace app

namespace {

// The file layer's object tree frees no entries of its own; this one does.
struct OwnedTree : Facet::Object {
    ~OwnedTree() override { root.Clear(); }
};

} // namespace

namespace {

const char kSaveFile[] = "save.xml";

// Moves the disk file out of the way under the first free name of "<name>.unreadable",
// "<name>.unreadable-2", ...; the name it now has, or empty (with errno set) when it could not move.
std::string moveAside(const std::string& name) {
    // Example: with save.xml.unreadable taken, save.xml is renamed to save.xml.unreadable-2. lstat
    // is used, so a dangling link also counts as taken. A failed rename ends the search at once,
    // with errno as rename left it.
    for (int attempt = 1; attempt <= 100; attempt++) {
        std::string aside = name + ".unreadable" + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        struct stat info;
        if (lstat(aside.c_str(), &info) == 0) continue;
        if (std::rename(name.c_str(), aside.c_str()) == 0) return aside;
        return std::string();
    }
    // All 100 names are taken.
    errno = EEXIST;
    return std::string();
}

} // namespace

bool save_file::save() {
    if (unreadable) {
        // The file that could not be read at start-up may still be worth something to its owner:
        // it is kept beside the new one rather than written over.
        std::string aside = moveAside(kSaveFile);
        // ENOENT means the unreadable file is already gone, so saving goes on. Any other failure
        // stops the save and keeps the flag set, so the next save tries again.
        if (aside.empty() && errno != ENOENT) {
            Facet::Logger::log("Not saving: %s could not be read and could not be moved aside (%s)\n",
                               kSaveFile, std::strerror(errno));
            return false;
        }
        if (!aside.empty())
            Facet::Logger::log("%s could not be read; it is kept as %s and a new one is written\n", kSaveFile,
                               aside.c_str());
        // Cleared once handled, so the file written below is not moved aside by the next save.
        unreadable = false;
    }
    // The tree frees its entries when the function returns.
    OwnedTree tree;
    tree.root.name = "quorbels_save";
    tree.root.addChild("priority", priority);
    // Built with an explicit length, so the string keeps any zero bytes that file holds.
    tree.root.addChild("file", Facet::String(file.data(), static_cast<unsigned int>(file.size())));
    return tree.saveToXML(kSaveFile);
}

void save_file::load() {
    OwnedTree tree;
    if (!tree.loadFromXML(kSaveFile)) {
        // Only a file of the disk is ever written over; one of the search path is left alone.
        struct stat info;
        // A failed load with no file at all leaves the flag false and both fields as they were.
        unreadable = !(PHYSFS_isInit() && PHYSFS_exists(kSaveFile)) && lstat(kSaveFile, &info) == 0 &&
                     S_ISREG(info.st_mode);
        return;
    }
    // A missing child leaves its field unchanged.
    if (Facet::ObjectEntry* child = tree.root["priority"]) priority = child->intVal;
    if (Facet::ObjectEntry* child = tree.root["file"]) file = child->stringVal.getSTLString();
}

std::string help_attempt(const std::string& path) {
    return filedump(path);
}

std::string filedump(const std::string& path) {
    std::string text;
    std::string refusal;
    // A missing file reads as empty without a report; only a refused one is reported. Either way
    // the text is cut at its first zero byte.
    if (read_search_path_file(path, text, refusal) == content_read::refused)
        report_content_problem("File " + printable_name(path) + " cannot be read: " + refusal +
                               "; read as empty");
    return untilZero(std::move(text));
}

std::string textModeLineEnds(const std::string& text) {
    std::string folded;
    folded.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        // Only a CR directly before an LF is dropped. Example: "a\r\r\n" becomes "a\r\n".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        folded += text[i];
    }
    return folded;
}

std::string filedump_external(const std::string& path) {
    // Opened from disk in text mode, relative to the working directory; a file that does not open
    // gives empty text. Any CRLF pairs left are folded here.
    return textModeLineEnds(filedrain(std::fopen(path.c_str(), "r")));
}

std::string filedrain(FILE* file) {
    // Takes the file over and closes it; null gives the empty string.
    if (!file) return std::string();
    std::string text;
    char buffer[1024];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    // Like the search-path readers, the text ends at its first zero byte.
    return untilZero(std::move(text));
}

Facet::ObjectEntry* objCheck(Facet::ObjectEntry* entry, const std::string& name) {
    // An empty name returns the entry itself, so intCheck with an empty name reads the entry's own
    // value.
    if (!entry || name.empty()) return entry;
    return (*entry)[name];
}

int intCheck(Facet::ObjectEntry* entry, const std::string& name, int fallback) {
    Facet::ObjectEntry* found = objCheck(entry, name);
    if (!found) return fallback;
    // Floats, ints and bools give intVal; any other type gives fallback, as does a missing entry.
    switch (found->type) {
    case Facet::ObjectEntry::FLOAT:
    case Facet::ObjectEntry::INT:
    case Facet::ObjectEntry::BOOL:
        return found->intVal;
    default:
        return fallback;
    }
}
