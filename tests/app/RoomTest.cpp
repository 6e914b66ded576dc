// Rooms in one process on the recording renderer: the room list and its items, room code from drawings
// and overlay folders, per-entity code from attributes and overlays, ids and visibility, the order of
// click handlers, presses and releases, handlers that change the room's tables or load another room
// while the room walks them, the events of a frame after a change of room, and the guide's lines that
// give shapes their input again.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "FacetCoreInput.h"
#include "FacetInputEvent.h"
#include "FacetLabel.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetScreenEntity.h"
#include "FacetScreenLabel.h"
#include "SvgTestSupport.h"
#include "bridge.h"
#include "program.h"
#include "terminal.h"

namespace {

std::vector<std::string> records;

// record(text): notes what Lua code ran.
int record(lua_State* L) {
    records.push_back(luaL_checkstring(L, 1));
    return 0;
}

// drop_click(id): removes the click handler of the current room's entity with that id.
int drop_click(lua_State* L) {
    room_auto* room = room_auto::singleton();
    Facet::Entity** entity = room->objs.find(luaL_checkstring(L, 1));
    if (entity) room->set_handler(room->onclick_objs, *entity, nullptr);
    return 0;
}

// set_click(id, code): gives the entity with that id a new click handler.
int set_click(lua_State* L) {
    room_auto* room = room_auto::singleton();
    Facet::Entity** entity = room->objs.find(luaL_checkstring(L, 1));
    storedfunc* handler = terminal_auto::singleton()->compile(luaL_checkstring(L, 2));
    if (entity && handler) room->set_handler(room->onclick_objs, *entity, handler);
    return 0;
}

// load_room(files): kills the current room and makes a new one current, through the bridge as a
// script's room change does.
int load_room(lua_State* L) {
    project_bridge().load_room(luaL_checkstring(L, 1));
    return 0;
}

class RoomTest : public apptest::DrawingTest {
protected:
    RoomTest() {
        records.clear();
        app::cor = &core;
        for (const char* module : {"class", "Facet", "defaults", "project_util"})
            folder.writeFile(std::string(module) + ".lua", "");
        lua = new terminal_auto();
        lua->init_interpreter();
        lua_register(lua->lua(), "record", record);
        lua_register(lua->lua(), "drop_click", drop_click);
        lua_register(lua->lua(), "set_click", set_click);
        lua_register(lua->lua(), "load_room", load_room);
    }
    ~RoomTest() override {
        for (automaton* a : app::automata) a->die();
        run_automata();
        lua_close(lua->lua());
        lua->lua_state = nullptr;
        delete lua;
        app::cor = nullptr;
        app::debugMode = false;
    }

    // The test folder on the archive search path, where rooms look for overlay folders.
    void mountFolder() { core.getServices()->getResourceManager()->addArchive(folder.path()); }
    void unmountFolder() { core.getServices()->getResourceManager()->removeArchive(folder.path()); }

    room_auto* makeRoom(const std::string& files) {
        auto* room = new room_auto(files, false);
        room->insert();
        return room;
    }

    void press(double x, double y) { send(x, y, Facet::InputEvent::EVENT_MOUSEDOWN); }
    void release(double x, double y) { send(x, y, Facet::InputEvent::EVENT_MOUSEUP); }
    void click(double x, double y) {
        press(x, y);
        release(x, y);
    }
    void send(double x, double y, int code) {
        core.getInput()->dispatchEvent(new Facet::InputEvent(Facet::Vector2(x, y), 0), code);
    }
    void escape() {
        core.getInput()->dispatchEvent(new Facet::InputEvent(Facet::KEY_ESCAPE, 0, 0),
                                       Facet::InputEvent::EVENT_KEYDOWN);
    }
    // Sends an event made where the one sent before it by this call was, as the events of one frame
    // often are: each is deleted before the next is made.
    template <class... Made> void sendAtOneAddress(int code, Made... made) {
        auto* event = new (eventSlot) Facet::InputEvent(made...);
        core.getInput()->dispatchEventNoDelete(event, code);
        event->~InputEvent();
    }

    // A 10 by 10 box at (x, y) with an id and attributes.
    static std::string box(const std::string& id, int x, int y, const std::string& attributes = "") {
        return "<rect id=\"" + id + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
               "\" width=\"10\" height=\"10\" " + attributes + "/>";
    }

    terminal_auto* lua = nullptr;
    alignas(Facet::InputEvent) unsigned char eventSlot[sizeof(Facet::InputEvent)];
};

TEST_F(RoomTest, RoomListItemsLoadInOrderAndRoomCodeRunsAfterThem) {
    folder.writeFile("a.svg", drawing("", "facet:onLoad=\"record('a ' .. ticks)\""));
    folder.writeFile("c.svg", drawing("", "facet:onLoad=\"record('c')\""));
    folder.writeFile("dir/onLoad.lua", "record('dir')");
    folder.writeFile("dir/onUpdate.lua", "record('update ' .. ticks)");
    folder.writeFile("dir/onClose.lua", "record('close')");
    folder.writeFile(" a.svg", drawing("", "facet:onLoad=\"record('blank')\""));
    mountFolder();
    room_auto* room = makeRoom("a.svg\r\n a.svg,,dir,c.svg,notes.txt,missing.svg,");
    unmountFolder();
    EXPECT_EQ(records, (std::vector<std::string>{"a 0", "blank", "dir", "c"}));
    EXPECT_EQ(room_auto::singleton(), room);
    ASSERT_NE(room->screen.get(), nullptr);
    EXPECT_EQ(room->screen_class, "Screen");
    records.clear();
    run_automata();
    run_automata();
    room->die();
    EXPECT_EQ(records, (std::vector<std::string>{"update 1", "update 2", "close"}));
}

TEST_F(RoomTest, ScreenClassFromAnOverlayFolderAndEmptyLists) {
    folder.writeFile("plain/screen.txt", "Screen\n");
    folder.writeFile("physics/screen.txt", "PhysicsScreen");
    mountFolder();
    room_auto* empty = makeRoom("");
    room_auto* plain = makeRoom("plain");
    room_auto* physics = makeRoom("physics");
    room_auto* later = makeRoom("physics,missing.svg");
    unmountFolder();
    EXPECT_EQ(empty->screen.get(), nullptr);
    EXPECT_NE(plain->screen.get(), nullptr);
    EXPECT_EQ(plain->screen_class, "Screen");
    EXPECT_EQ(physics->screen.get(), nullptr);
    EXPECT_NE(later->screen.get(), nullptr);
}

// A script may delete the room's screen or scene (through the bridge's pointers); the room then reads
// null for it and, when it is deleted on a change of room, deletes only what still lives.
TEST_F(RoomTest, ScreenOrSceneDeletedByAScriptIsForgottenByTheRoom) {
    folder.writeFile("d.svg", drawing(box("b", 0, 0)));
    folder.writeFile("withscene/scene.txt", "Scene");
    mountFolder();
    project_bridge bridge;
    for (const std::string deleted : {"screen", "scene", "both"}) {
        room_auto* room = makeRoom("d.svg,withscene");
        ASSERT_NE(bridge.room_screen(), nullptr) << deleted;
        ASSERT_NE(bridge.room_scene(), nullptr) << deleted;
        if (deleted != "scene") delete bridge.room_screen();
        if (deleted != "screen") delete bridge.room_scene();
        EXPECT_EQ(bridge.room_screen() == nullptr, deleted != "scene") << deleted;
        EXPECT_EQ(bridge.room_scene() == nullptr, deleted != "screen") << deleted;
        room->die();
        makeRoom("d.svg");
        run_automata();
        EXPECT_NE(bridge.room_screen(), nullptr) << deleted;
    }
    unmountFolder();
}

// A text too long for a label to lay out is skipped with one line naming it, before any of it is laid
// out; the rest of the drawing loads.
TEST_F(RoomTest, OverlongTextInADrawingIsSkippedWithOneLine) {
    registerMono();
    // One byte over the bound, in two pieces: the text of nested elements counts together.
    folder.writeFile("d.svg", drawing("<text id=\"long\" x=\"1\" y=\"20\">" + std::string(8192, 'a') +
                                      "<tspan>" + std::string(8193, 'b') + "</tspan></text>" +
                                      "<text id=\"short\" x=\"1\" y=\"40\">hi</text>"));
    testing::internal::CaptureStderr();
    room_auto* room = makeRoom("d.svg");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "SVG: d.svg: text longer than 16384 bytes in <text id=long>; element skipped\n");
    EXPECT_EQ(room->objs.count("long"), 0u);
    EXPECT_EQ(room->objs.count("short"), 1u);
}

TEST_F(RoomTest, EntityCodeFromAttributesBeforeOverlaysAndIdsInDocumentOrder) {
    folder.writeFile("over.xml", "<room><entity><b onClick=\"record('b from xml')\"/>"
                                 "<a onClick=\"record('a from xml')\"/></entity></room>");
    folder.writeFile(
        "d.svg",
        drawing(box("b", 0, 0) + box("a", 20, 0, "facet:onClick=\"record('a attr')\"") +
                "<rect x=\"40\" y=\"0\" width=\"10\" height=\"10\" facet:onClick=\"record('no id')\"/>" +
                box("dup", 60, 0, "facet:isVisible=\"0\"") + box("dup", 80, 0, "facet:isVisible=\"7\"") +
                box("bad", 0, 20, "facet:onClick=\"record(\"")));
    room_auto* room = makeRoom("over.xml,d.svg");
    ASSERT_EQ(room->onclick_objs.size(), 3u);
    std::vector<std::string> ids;
    for (auto& entry : room->objs) ids.push_back(entry.first);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "dup", "bad"}));
    Facet::Entity* second = *room->objs.find("dup");
    EXPECT_TRUE(second->visible);
    int hidden = 0;
    for (auto& entry : room->names)
        if (entry.second == "dup" && !entry.first->visible) hidden++;
    EXPECT_EQ(hidden, 1);
    click(5, 5);
    click(25, 5);
    click(45, 5);
    click(5, 25);
    EXPECT_EQ(records,
              (std::vector<std::string>{"b from xml", "b from xml", "a attr", "a attr", "no id", "no id"}));
}

TEST_F(RoomTest, OverlayFolderReplacesAnEarlierXmlOverlay) {
    folder.writeFile("over.xml", "<room><entity><a onClick=\"record('xml')\"/></entity></room>");
    folder.writeFile("dir/entity/a/onClick.lua", "record('folder')");
    folder.writeFile("first.svg", drawing(box("a", 0, 0)));
    folder.writeFile("second.svg", drawing(box("a", 20, 0)));
    mountFolder();
    makeRoom("over.xml,first.svg,dir,second.svg");
    unmountFolder();
    press(5, 5);
    press(25, 5);
    EXPECT_EQ(records, (std::vector<std::string>{"xml", "folder"}));
}

TEST_F(RoomTest, PressesAndReleasesReachTheEntitiesUnderThePointerInTableOrder) {
    folder.writeFile(
        "d.svg", drawing(box("top", 0, 0, "facet:onClick=\"record('top ' .. tostring(oc_down))\"") +
                         box("under", 5, 5, "facet:onClick=\"record('under ' .. tostring(oc_down))\"") +
                         box("other", 50, 50, "facet:onClick=\"record('other ' .. oc_x .. ',' .. oc_y)\"")));
    room_auto* room = makeRoom("d.svg");
    EXPECT_TRUE(room->click_registered);
    click(7, 7);
    EXPECT_EQ(records, (std::vector<std::string>{"top true", "under true", "top false", "under false"}));
    records.clear();
    // Pressed on one entity, released on another: only the press counts.
    press(2, 2);
    release(55, 55);
    // A release without a press runs nothing.
    release(55, 55);
    press(52, 53);
    release(52, 53);
    EXPECT_EQ(records, (std::vector<std::string>{"top true", "other 52,53", "other 52,53"}));
}

TEST_F(RoomTest, ClickCodeThatDoesNotCompileLeavesTheRoomDeafToClicks) {
    folder.writeFile("d.svg", drawing(box("bad", 0, 0, "facet:onClick=\"record(\"")));
    room_auto* room = makeRoom("d.svg");
    EXPECT_TRUE(room->onclick_objs.empty());
    EXPECT_FALSE(room->click_registered);
}

// Mend: handlers that remove or replace handlers while the room walks them: the walk goes over the
// table as it was when the event came and frees no handler before it has ended (ASan checks the frees).
TEST_F(RoomTest, HandlersChangingTheTableDuringTheWalk) {
    folder.writeFile(
        "d.svg",
        drawing(box("a", 0, 0,
                    "facet:onClick=\"record('a') drop_click('a') drop_click('b') error('after the drop')\"") +
                box("b", 0, 0, "facet:onClick=\"record('b')\"") +
                box("c", 0, 0,
                    "facet:onClick=\"record('c') set_click('c', [[record('new c')]]) "
                    "set_click('d', [[record('d')]])\"") +
                box("d", 50, 50)));
    room_auto* room = makeRoom("d.svg");
    // a removes itself and b, then fails: reporting the failure still reads a's handler.
    press(5, 5);
    EXPECT_EQ(records, (std::vector<std::string>{"a", "c"}));
    EXPECT_NE(folder.readFile("debug_log.txt").find("LUA ERROR: "), std::string::npos);
    records.clear();
    release(5, 5);
    press(55, 55);
    EXPECT_EQ(records, (std::vector<std::string>{"new c", "d"}));
    EXPECT_EQ(room->onclick_objs.size(), 2u);
}

// Mend: a click handler that loads another room ends the old room's walk; the new room does not answer
// the click that made it, and the old room is deleted at the end of the next pass.
TEST_F(RoomTest, ClickHandlerLoadingARoom) {
    folder.writeFile("next.svg", drawing(box("n", 0, 0, "facet:onClick=\"record('next clicked')\""),
                                         "facet:onLoad=\"record('next loaded')\""));
    folder.writeFile("d.svg",
                     drawing(box("go", 0, 0, "facet:onClick=\"record('go') load_room('next.svg')\"") +
                                 box("after", 0, 0, "facet:onClick=\"record('after')\""),
                             "facet:onClose=\"record('first closed')\""));
    room_auto* first = makeRoom("d.svg");
    press(5, 5);
    EXPECT_EQ(records, (std::vector<std::string>{"go", "first closed", "next loaded"}));
    EXPECT_NE(room_auto::singleton(), first);
    EXPECT_TRUE(first->done);
    records.clear();
    release(5, 5);
    run_automata();
    EXPECT_TRUE(records.empty());
    click(5, 5);
    EXPECT_EQ(records, (std::vector<std::string>{"next clicked", "next clicked"}));
}

TEST_F(RoomTest, EscapeInDebugModeReloadsTheRoomOnce) {
    app::debugMode = true;
    folder.writeFile("d.svg",
                     drawing("", "facet:onLoad=\"record('load')\" facet:onClose=\"record('close')\""));
    room_auto* first = makeRoom("d.svg");
    escape();
    EXPECT_EQ(records, (std::vector<std::string>{"load", "close", "load"}));
    EXPECT_TRUE(first->done);
    room_auto* second = room_auto::singleton();
    ASSERT_NE(second, first);
    run_automata();
    escape();
    EXPECT_EQ(records, (std::vector<std::string>{"load", "close", "load", "close", "load"}));
}

// A room whose onClose code enters another room while a door's code leaves it for a third: the code
// runs once, and the room it entered, asked for last, is the one that runs and hears its keys; the
// room the door entered is never made.
TEST_F(RoomTest, ARoomEnteredByOnCloseCodeReplacesTheRoomBeingEntered) {
    app::debugMode = true;
    folder.writeFile("a.svg", drawing("", "facet:onClose=\"record('a closed') "
                                          "if not left then left = true load_room('c.svg') end\""));
    for (const char* name : {"b", "c"}) {
        const std::string room = name;
        folder.writeFile(room + ".svg",
                         drawing("", "facet:onLoad=\"record('" + room + " loaded')\" facet:onUpdate=\"record('" +
                                         room + " update')\" facet:onClose=\"record('" + room + " closed')\""));
    }
    room_auto* first = makeRoom("a.svg");
    ASSERT_TRUE(lua->execute("load_room('b.svg')"));
    EXPECT_EQ(records, (std::vector<std::string>{"a closed", "c loaded"}));
    EXPECT_TRUE(first->done);
    int running = 0;
    for (automaton* a : app::automata) running += a && !a->done;
    EXPECT_EQ(running, 1);
    records.clear();
    run_automata();
    escape();
    EXPECT_EQ(records, (std::vector<std::string>{"c update", "c closed", "c loaded"}));
}

// The rooms whose onClose code ran, in order (see note_close).
std::vector<room_auto*> closed_rooms;

// note_close(): notes the room whose onClose code calls it. A room that the code enters is made only
// once the code has run, so that room is still the current one.
int note_close(lua_State*) {
    closed_rooms.push_back(room_auto::singleton());
    return 0;
}

// A chain of rooms, each made inside the code of the one before: the start room's onLoad enters room
// b until the start room has loaded `rooms` times, b's onLoad enters the start room again, and b's
// onClose enters b, up to 50 times. The chain nests deeper than Lua lets calls nest, so code deep in
// it fails; some cases also raise an error halfway. Afterwards one room runs, the one entered last:
// it has its onUpdate and its click handler, hears a click and ESC, and no room closed twice.
TEST_F(RoomTest, AChainOfRoomsEnteredFromOnLoadAndOnCloseEndsWithTheLastRoomRunning) {
    struct Case {
        const char* name;
        int rooms;
        // Where an error is raised: nowhere, in the start room's onLoad before it enters b, in b's
        // onLoad after it entered the start room, or in b's onClose after it entered b.
        const char* fails;
    };
    const Case cases[] = {
        {"150 start rooms", 150, "nowhere"},
        {"200 start rooms", 200, "nowhere"},
        {"1000 start rooms", 1000, "nowhere"},
        {"the 60th start room's onLoad fails before entering", 1000, "start"},
        {"b's onLoad fails after entering, from the 60th start room on", 1000, "b"},
        {"b's onClose fails after entering", 1000, "close"},
    };
    app::debugMode = true;
    lua_register(lua->lua(), "note_close", note_close);
    // The rooms' code calls these, so that each chunk is one call, as short as the handlers.
    ASSERT_TRUE(lua->execute(R"(
        function enter(files) entered = files load_room(files) end
        function start_loaded()
            count = count + 1
            if fails == 'start' and count == 60 then error('halfway') end
            if count < rooms then enter('b.svg') end
        end
        function b_loaded()
            enter('start.svg')
            if fails == 'b' and count >= 60 then error('halfway') end
        end
        function b_closed()
            note_close()
            if reentries >= 50 then return end
            reentries = reentries + 1
            enter('b.svg')
            if fails == 'close' then error('halfway') end
        end
    )"));
    for (const char* name : {"start", "b"}) {
        const std::string room = name;
        folder.writeFile(room + ".svg",
                         drawing(box("door", 0, 0, "facet:onClick=\"record('" + room + " clicked')\""),
                                 "facet:onLoad=\"" + room + "_loaded()\" facet:onUpdate=\"record('" + room +
                                     " update')\"" + (room == "b" ? " facet:onClose=\"b_closed()\"" : "")));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(lua->execute("count, reentries, entered = 0, 0, 'start.svg' rooms = " +
                                 std::to_string(c.rooms) + " fails = '" + c.fails + "'"));
        closed_rooms.clear();
        makeRoom("start.svg");
        std::vector<room_auto*> running;
        room_auto* made_last = nullptr;
        for (automaton* a : app::automata) {
            auto* room = dynamic_cast<room_auto*>(a);
            if (!room) continue;
            made_last = room;
            if (!room->done) running.push_back(room);
        }
        room_auto* current = room_auto::singleton();
        ASSERT_EQ(running, std::vector<room_auto*>{current});
        EXPECT_EQ(current, made_last);
        lua_getglobal(lua->lua(), "entered");
        EXPECT_EQ(current->files, lua_tostring(lua->lua(), -1) ? lua_tostring(lua->lua(), -1) : "");
        lua_pop(lua->lua(), 1);
        for (size_t i = 0; i < closed_rooms.size(); i++) {
            EXPECT_TRUE(closed_rooms[i]->done) << i;
            for (size_t j = 0; j < i; j++) ASSERT_NE(closed_rooms[i], closed_rooms[j]) << j << " and " << i;
        }

        const std::string name = current->files == "b.svg" ? "b" : "start";
        records.clear();
        run_automata();
        run_automata();
        click(5, 5);
        EXPECT_EQ(records, (std::vector<std::string>{name + " update", name + " update", name + " clicked",
                                                     name + " clicked"}));
        escape();
        EXPECT_TRUE(current->done);
        EXPECT_NE(room_auto::singleton(), current);

        for (automaton* a : app::automata) a->die();
        run_automata();
    }
}

// A room made by an event answers the next events of the same frame, also ones made at the address of
// the event that made it: two presses of ESC reload twice, and a second click reaches the new room.
TEST_F(RoomTest, ARoomAnswersTheNextEventsOfTheFrameThatMadeIt) {
    app::debugMode = true;
    folder.writeFile("d.svg",
                     drawing("", "facet:onLoad=\"record('load')\" facet:onClose=\"record('close')\""));
    makeRoom("d.svg");
    for (int press = 0; press < 2; press++)
        sendAtOneAddress(Facet::InputEvent::EVENT_KEYDOWN, Facet::KEY_ESCAPE, u'\0', 0);
    EXPECT_EQ(records, (std::vector<std::string>{"load", "close", "load", "close", "load"}));

    folder.writeFile("next.svg",
                     drawing(box("n", 0, 0, "facet:onClick=\"record('next ' .. tostring(oc_down))\"")));
    folder.writeFile("go.svg",
                     drawing(box("go", 0, 0, "facet:onClick=\"record('go') load_room('next.svg')\"")));
    room_auto::singleton()->die();
    makeRoom("go.svg");
    records.clear();
    for (int click = 0; click < 2; click++) {
        sendAtOneAddress(Facet::InputEvent::EVENT_MOUSEDOWN, Facet::Vector2(5, 5), 0);
        sendAtOneAddress(Facet::InputEvent::EVENT_MOUSEUP, Facet::Vector2(5, 5), 0);
    }
    EXPECT_EQ(records, (std::vector<std::string>{"go", "next true", "next false"}));
}

// The guide's lines that register the core services again (its section 4), taken from the guide: after
// a change of room a shape gets no press until they run, and then each press once, as in the first
// room, where they run while the services are still registered.
TEST_F(RoomTest, TheGuidesLinesGiveShapesTheirInputAgainAfterAChangeOfRoom) {
    std::ifstream guide(BRINDLEWICK_TEST_LUA_DIR "/../../../docs/guide.md");
    std::string line, lines;
    bool marked = false;
    while (!marked && std::getline(guide, line)) marked = line == "<!-- services again -->";
    ASSERT_TRUE(marked && std::getline(guide, line) && line == "```lua")
        << "no lines after <!-- services again -->";
    while (std::getline(guide, line) && line != "```") lines += line + "\n";

    class Presses : public Facet::EventHandler {
    public:
        void handleEvent(Facet::Event*) override { heard++; }
        int heard = 0;
    };
    // The presses that the room's shape b hears of one press on it.
    auto pressesOn = [this](room_auto* room) {
        auto* shape = static_cast<Facet::ScreenEntity*>(*room->objs.find("b"));
        shape->processInputEvents = true;
        Presses presses;
        shape->addEventListener(&presses, Facet::InputEvent::EVENT_MOUSEDOWN);
        press(5, 5);
        return presses.heard;
    };
    folder.writeFile("d.svg", drawing(box("b", 0, 0)));
    room_auto* first = makeRoom("d.svg");
    EXPECT_EQ(pressesOn(first), 1);
    ASSERT_TRUE(lua->execute(lines)) << lines;
    EXPECT_EQ(pressesOn(first), 1);
    first->die();
    room_auto* second = makeRoom("d.svg");
    EXPECT_EQ(pressesOn(second), 0);
    ASSERT_TRUE(lua->execute(lines)) << lines;
    EXPECT_EQ(pressesOn(second), 1);
}

// Shapes deleted by a script while the room keeps them in its tables: by click handlers during the
// walk (a coin that picks itself up, a shape that removes another) or with the room's whole screen.
// The room forgets them: their handlers no longer run, room_id gives nil and the room's lists leave
// them out. Under ASan, nothing touches a deleted shape.
class RoomDeletedShapesTest : public RoomTest {
protected:
    RoomDeletedShapesTest() {
        lua_pushlightuserdata(lua->lua(), &bridge);
        lua_setglobal(lua->lua(), "B");
    }

    // Runs the code in the room's interpreter, with B the bridge, id(name) the room's entity by id
    // and list(ids) a list of the bridge's as sorted text; its error message, or empty.
    std::string run(const std::string& code) {
        lua_State* L = lua->lua();
        std::string chunk = "function id(name) return Project.project_bridge_room_id(B, name) end "
                            "function list(ids) local t = {} for i = 0, Project.StringArray_size(ids) - 1 do "
                            "t[#t + 1] = Project.StringArray_get(ids, i) end "
                            "Project.delete_StringArray(ids) table.sort(t) return table.concat(t, ' ') end " +
                            code;
        if (luaL_dostring(L, chunk.c_str()) == 0) return "";
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        return message;
    }
    // The text of the Lua expression.
    std::string evaluate(const std::string& expression) {
        EXPECT_EQ(run("result = tostring(" + expression + ")"), "") << expression;
        lua_getglobal(lua->lua(), "result");
        std::string text = lua_tostring(lua->lua(), -1) ? lua_tostring(lua->lua(), -1) : "";
        lua_pop(lua->lua(), 1);
        return text;
    }

    project_bridge bridge;
};

TEST_F(RoomDeletedShapesTest, ShapesDeletedByHandlersOrWithTheScreenAreForgotten) {
    struct Case {
        const char* name;
        // The click handlers of a, b and c, registered through the bridge as a script does.
        const char* handlers;
        std::vector<std::string> ran;
        // The room's lists (objs | click | collide) and the ids room_id still finds ('-' for nil).
        const char* lists;
        const char* living;
    };
    const Case cases[] = {
        {"c picks itself up, a removes b",
         "on('a', function() record('a') if b then Facetcore.delete_ScreenShape(b) b = nil end end) "
         "on('b', function() record('b') end) "
         "on('c', function() record('c') if oc_down then Facetcore.delete_ScreenShape(c) end end)",
         {"a", "c", "a", "a", "a"},
         "a d | a | a d",
         "a--d"},
        {"a deletes the room's screen",
         "on('a', function() record('a') Facetcore.delete_Screen(Project.project_bridge_room_screen(B)) end) "
         "on('b', function() record('b') end) "
         "on('c', function() record('c') end)",
         {"a"},
         " |  | ",
         "----"},
    };
    folder.writeFile("d.svg", drawing(box("a", 0, 0, "facet:onCollide=\"record('hit')\"") +
                                      box("b", 0, 0, "facet:onCollide=\"record('hit')\"") +
                                      box("c", 0, 0, "facet:onCollide=\"record('hit')\"") +
                                      box("d", 50, 50, "facet:onCollide=\"record('hit')\"")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRoom("d.svg");
        records.clear();
        ASSERT_EQ(
            run(std::string("a, b, c = id('a'), id('b'), id('c') "
                            "function on(name, f) "
                            "Project.project_bridge_register_room_onClick(B, {__ptr = id(name)}, f) end ") +
                c.handlers),
            "");
        click(5, 5);
        click(5, 5);
        EXPECT_EQ(records, c.ran);
        EXPECT_EQ(evaluate("list(Project.project_bridge_room_objs(B)) .. ' | ' .. "
                           "list(Project.project_bridge_room_onclick_objs(B)) .. ' | ' .. "
                           "list(Project.project_bridge_room_oncollide_objs(B))"),
                  c.lists);
        EXPECT_EQ(evaluate("(id('a') and 'a' or '-') .. (id('b') and 'b' or '-') .. "
                           "(id('c') and 'c' or '-') .. (id('d') and 'd' or '-')"),
                  c.living);
        room_auto::singleton()->die();
        run_automata();
    }
}

// The text labels of one drawing share one bound of 16777216 pixels. Each text here fits on its own,
// but one that would take the drawing's labels past the bound is skipped, and one line names the
// drawing and counts them; a small text after it still loads.
TEST_F(RoomTest, TextLabelsOfOneDrawingShareOneBound) {
    registerMono();
    // Five glyphs at 1000 pixels make a label of about 5.2 million pixels: three fit, a fourth does not.
    auto text = [](const char* id, int y, int size) {
        return "<text id=\"" + std::string(id) + "\" x=\"0\" y=\"" + std::to_string(y) +
               "\" style=\"font-size:" + std::to_string(size) + "px\">WWWWW</text>";
    };
    folder.writeFile("d.svg", drawing(text("a", 10, 1000) + text("b", 20, 1000) + text("c", 30, 1000) +
                                      text("d", 40, 1000) + text("e", 50, 10) + text("f", 60, 1000)));
    testing::internal::CaptureStderr();
    room_auto* room = makeRoom("d.svg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SVG: d.svg: 2 text labels, the first in <text id=d>, would take the drawing's labels past the "
              "16777216 pixels they may have together; elements skipped\n");
    std::vector<std::string> made;
    int64_t pixels = 0;
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) {
        Facet::Entity** entity = room->objs.find(id);
        if (!entity) continue;
        made.push_back(id);
        const Facet::Label* label = static_cast<Facet::ScreenLabel*>(*entity)->getLabel();
        pixels += int64_t{label->getWidth()} * label->getHeight();
    }
    EXPECT_EQ(made, (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_LE(pixels, Facet::Label::kLargestImageArea);
    EXPECT_GT(pixels, Facet::Label::kLargestImageArea * 3 / 4);
}

} // namespace
