// The application object and the automata. The constructor runs the whole start-up (settings, core,
// search path, Lua host and console, first room); Update runs one frame: the automata pass, then the
// core's frame. Every per-frame behaviour of the game shell is an automaton in one global list.
#pragma once

#include <list>
#include <vector>

#include "FacetEventHandler.h"
#include "FacetObject.h"

namespace Facet {
class Core;
class EventDispatcher;
class FacetView;
} // namespace Facet

// The application's unit of per-frame behaviour. Listed by insert, ticked once per frame in list order,
// and deleted at the end of the first automata pass after its die.
class automaton : public Facet::EventHandler {
public:
    automaton();
    // Deletes every non-null entry of owned, first to last. Leaves the automata list alone.
    virtual ~automaton();

    // Counts frames while older than 0 and advances state once frame exceeds rollover; nothing once done.
    virtual void tick();
    // Sets done and queues the automaton for deletion at the end of the next automata pass.
    virtual void die();
    // Appends the automaton to the automata list.
    virtual void insert();

    // Frames since construction: ticks - born.
    int age() const;
    // Whether insert has listed the automaton (and it has not been taken out since).
    bool listed() const { return isListed; }

    bool done;
    int born;
    int frame;
    int state;
    int rollover;
    std::list<automaton*>::iterator anchor;
    // Deleted, through their virtual destructors, with the automaton.
    std::list<Facet::EventDispatcher*> owned;

private:
    bool isListed;
    bool isQueued;
    friend void run_automata();
};

// The application's globals. Their short names live in this namespace; Lua sees the names it is given.
namespace app {

// The frame counter: 0 at start, incremented at the start of every automata pass.
extern int ticks;
// The inserted automata, in insertion order.
extern std::list<automaton*> automata;
// Entries queued by die since the last pass, in call order.
extern std::vector<std::list<automaton*>::iterator> dying_auto;

extern Facet::FacetView* appView;
extern Facet::Core* cor;
extern Facet::Object userSettingsObject;
extern Facet::ObjectEntry* userSettings;
extern Facet::Object debugSettingsObject;
extern Facet::ObjectEntry* debugSettings;
extern bool debugMode;
extern int fullscreen_width;
extern int fullscreen_height;
extern int surface_width;
extern int surface_height;
// The longest side of a window the platform gives (SDL's limit); settings asking for more, or for
// less than one pixel, fall back to the default size.
constexpr int kLargestSurfaceSide = 16384;

// Posts a close message to the view's window; the program ends when the loop has dispatched it.
void Quit();

} // namespace app

// The automata pass: increments ticks, ticks every listed automaton (entries added during the pass
// included), then removes and deletes the automata that died since the previous pass.
void run_automata();

class FacetTemplateApp {
public:
    // The start-up. Exits the process with a message on standard error when the game folder lacks
    // what the console needs (the font "mono") or a start-up Lua module fails.
    explicit FacetTemplateApp(Facet::FacetView* view);
    ~FacetTemplateApp() {}

    // One frame; false once the core has stopped.
    bool Update();

    Facet::Core* core;
};
