#include "FacetTemplateApp.h"

#include "FacetCore.h"
#include "FacetEventDispatcher.h"
#include "win32/FacetView.h"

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

void Quit() {
    PostMessageW(appView->hWnd, WM_CLOSE, 0, 0);
}

} // namespace app

automaton::automaton()
    : done(false), born(app::ticks), frame(0), state(0), rollover(1), isListed(false), isQueued(false) {}

automaton::~automaton() {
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
    for (auto entry = app::automata.begin(); entry != app::automata.end(); ++entry) (*entry)->tick();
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

FacetTemplateApp::FacetTemplateApp(Facet::FacetView* view) : core(nullptr) {
    app::appView = view;
}

bool FacetTemplateApp::Update() {
    run_automata();
    return app::cor ? app::cor->Update() : false;
}
