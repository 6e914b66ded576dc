#include "FacetTemplateApp.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include <physfs.h>

#include "FacetCore.h"
#include "FacetCoreServices.h"
#include "FacetEventDispatcher.h"
#include "FacetLogger.h"
#include "FacetResourceManager.h"
#include "FacetSoundManager.h"
#include "FacetXMLDocument.h"
#include "program.h"
#include "terminal.h"
#include "win32/FacetView.h"
#include "win32/FacetWinCore.h"

namespace app {

int ticks = 0;
std::list<automaton*> automata;
std::vector<std::list<automaton*>::iterator> dying_auto;

Facet::FacetView* appView = nullptr;
Facet::Core* cor = nullptr;
Facet::Object userSettingsObject;
Facet::ObjectEntry* userSettings = nullptr;
Facet::Object debugSettingsObject;
Facet::ObjectEntry* debugSettings = nullptr;
bool debugMode = false;
int fullscreen_width = 0;
int fullscreen_height = 0;
int surface_width = 0;
int surface_height = 0;

// An object tree's destructor leaves its entries to the owner: the settings trees give theirs back
// when the process ends, just before the trees themselves go.
struct SettingsTreesRelease {
    ~SettingsTreesRelease() {
        userSettingsObject.root.Clear();
        debugSettingsObject.root.Clear();
    }
} settingsTreesRelease;

void Quit() {
    PostMessageW(appView->hWnd, WM_CLOSE, 0, 0);
}

} // namespace app

automaton::automaton()
    : done(false), born(app::ticks), frame(0), state(0), rollover(1), isListed(false), isQueued(false) {}

automaton::~automaton() {
    // Deleted while still listed (a script can do that): the entry is emptied rather than erased, so
    // that a pass walking the list stays valid, and is removed at the end of the next pass.
    if (isListed) {
        *anchor = nullptr;
        if (!isQueued) app::dying_auto.push_back(anchor);
    }
    for (Facet::EventDispatcher* object : owned) delete object;
}

void automaton::tick() {
    if (done) return;
    if (age() > 0) frame++;
    if (frame > rollover) {
        state++;
        rollover = 0;
    }
}

void automaton::die() {
    done = true;
    if (isListed && !isQueued) {
        isQueued = true;
        app::dying_auto.push_back(anchor);
    }
}

void automaton::insert() {
    if (isListed) return;
    anchor = app::automata.insert(app::automata.end(), this);
    isListed = true;
}

int automaton::age() const {
    return app::ticks - born;
}

void run_automata() {
    app::ticks++;
    for (auto entry = app::automata.begin(); entry != app::automata.end(); ++entry)
        if (*entry) (*entry)->tick();
    if (app::dying_auto.empty()) return;
    std::vector<std::list<automaton*>::iterator> dying;
    dying.swap(app::dying_auto);
    for (auto position : dying) {
        automaton* dead = *position;
        app::automata.erase(position);
        if (dead) {
            dead->isListed = false;
            dead->isQueued = false;
            delete dead;
        }
    }
}

namespace {

// The most bytes a settings file may hold. A settings file holds a handful of values, and each
// element of the text costs some hundred bytes once parsed into a tree: a bigger file is refused
// before it is parsed.
constexpr size_t kLargestSettingsFile = 64 * 1024;

// Reads the disk file into the tree and points settings at the tree's root. A file that is too
// big, cannot be read, does not parse or holds no element leaves settings null, with one line
// naming it; a file of nothing but white space holds no settings and says nothing. False when
// there is no such file.
bool loadSettingsFile(const char* name, Facet::Object& tree, Facet::ObjectEntry*& settings) {
    std::string bytes;
    std::string refusal;
    std::string why;
    switch (read_disk_file(name, kLargestSettingsFile, bytes, refusal)) {
    case content_read::missing:
        return false;
    case content_read::refused:
        why = "cannot be read: " + refusal;
        break;
    case content_read::read: {
        // Read as a file opened in text mode on Windows; the document is named for the parser's
        // own lines (an element nested too deep).
        Facet::XMLDocument document(name);
        if (!document.ParseText(textModeLineEnds(bytes), TIXML_ENCODING_UTF8)) {
            if (document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) return true;
            why = std::string("cannot be parsed (") + document.ErrorDesc() + ")";
        } else if (!document.RootElement()) {
            why = "holds no element";
        } else {
            tree.createFromXMLElement(document.RootElement(), &tree.root);
            settings = &tree.root;
        }
        break;
    }
    }
    if (!why.empty()) Facet::Logger::log("%s: %s; using the defaults\n", name, why.c_str());
    return true;
}

// Whether a window of that size can be made: SDL refuses a side past kLargestSurfaceSide, and a side
// below one pixel is no window.
bool windowSizePossible(int width, int height) {
    return width >= 1 && height >= 1 && width <= app::kLargestSurfaceSide &&
           height <= app::kLargestSurfaceSide;
}

} // namespace

FacetTemplateApp::FacetTemplateApp(Facet::FacetView* view) : core(nullptr) {
    using namespace app;
    appView = view;
    std::srand(static_cast<unsigned int>(std::time(nullptr)));

    loadSettingsFile("settings.xml", userSettingsObject, userSettings);
    // The file's presence alone turns debug mode on.
    debugMode = loadSettingsFile("debug.xml", debugSettingsObject, debugSettings);

    bool fullscreen = true;
    bool vSync = true;
    Facet::Core::getScreenInfo(&fullscreen_width, &fullscreen_height, nullptr);
    int fullscreenSetting = intCheck(userSettings, "fullscreen", -1);
    if (fullscreenSetting >= 0) fullscreen = fullscreenSetting != 0;
    int aaSetting = intCheck(userSettings, "aa", -1);
    if (aaSetting >= 0) vSync = aaSetting != 0;

    // The windowed height is the desktop width divided by 1.6, one less when the width divides by 8.
    surface_width = fullscreen_width;
    surface_height = fullscreen ? fullscreen_height : (5 * fullscreen_width - 1) / 8;
    const int defaultWidth = surface_width;
    const int defaultHeight = surface_height;
    int width = intCheck(userSettings, "width", 0);
    if (width != 0) surface_width = width;
    int height = intCheck(userSettings, "height", 0);
    if (height != 0) surface_height = height;
    if ((width != 0 || height != 0) && !windowSizePossible(surface_width, surface_height)) {
        Facet::Logger::log("settings.xml: a window of %dx%d cannot be made (each side must be 1 to %d "
                           "pixels); using %dx%d\n",
                           surface_width, surface_height, kLargestSurfaceSide, defaultWidth, defaultHeight);
        surface_width = defaultWidth;
        surface_height = defaultHeight;
    }

    Facet::Win32Core* windowCore =
        new Facet::Win32Core(view, surface_width, surface_height, fullscreen, vSync, 0, 0, 30, -1);
    core = windowCore;
    cor = core;
    // The program never runs on without its window: a size the system would not give ends start-up.
    RECT client{};
    if (!view || !view->hWnd || !GetClientRect(view->hWnd, &client) ||
        client.right - client.left != surface_width || client.bottom - client.top != surface_height ||
        !windowCore->hasContext()) {
        std::fprintf(stderr,
                     "Start-up error: no window of %dx%d could be made; change \"width\" and \"height\" in "
                     "settings.xml\n",
                     surface_width, surface_height);
        std::exit(EXIT_FAILURE);
    }

    // Earlier entries of the search path win: "mod" overrides every archive.
    Facet::ResourceManager* resources = Facet::CoreServices::getInstance()->getResourceManager();
    PHYSFS_mount("mod", nullptr, 1);
    resources->addArchive("mod.zip");
    resources->addArchive("Internal/default.pak");
    resources->addDirResource("default", true);
    resources->addArchive("Internal/api.pak");
    resources->addArchive("Internal/project.pak");
    resources->addArchive("Internal/media.pak");
    resources->addDirResource("media/material", false);

    // The highest level reached so far, before any script can ask for it.
    app::save.load();

    terminal_auto* terminal = new terminal_auto();
    terminal->insert();

    terminal->inject_global("surface_height", surface_height);
    terminal->inject_global("surface_width", surface_width);
    terminal->inject_global("scale", surface_height / 800.0);
    terminal->inject_global("line_height", terminal->line_height);
    terminal->inject_global("max_width", terminal->max_width);
    terminal->inject_global("max_height", terminal->max_height);
    if (debugMode) terminal->inject_global("_DEBUG", 1);

    std::string firstRoom = read_room_list("media/init.txt", room_list_use::first_room);
    room_auto* room;
    try {
        room = new room_auto(firstRoom, false);
    } catch (const std::bad_alloc&) {
        report_content_problem("Room list media/init.txt cannot be kept: not enough memory; the first room is empty");
        room = new room_auto(std::string(), false);
    }
    room->insert();
}

bool FacetTemplateApp::Update() {
    run_automata();
    const bool running = app::cor ? app::cor->Update() : false;
    // The program ends after the last frame without deleting anything; the sound device is closed.
    if (!running && app::cor) app::cor->getServices()->getSoundManager()->closeAL();
    return running;
}
