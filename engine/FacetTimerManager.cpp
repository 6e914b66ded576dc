#include "FacetTimerManager.h"

#include <algorithm>

#include "FacetCore.h"
#include "FacetCoreServices.h"
#include "FacetTimer.h"

namespace Facet {

namespace {

// The timer managers that exist, so that a timer's destructor reaches each one that may list it.
std::vector<TimerManager*>& liveManagers() {
    // Never destroyed: a timer of static storage may outlive any other static at exit.
    static auto* managers = new std::vector<TimerManager*>();
    return *managers;
}

} // namespace

TimerManager::TimerManager() {
    liveManagers().push_back(this);
}

TimerManager::~TimerManager() {
    std::vector<TimerManager*>& live = liveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void TimerManager::timerDestroyed(Timer* timer) {
    for (TimerManager* manager : liveManagers()) manager->removeTimer(timer);
}

void TimerManager::addTimer(Timer* timer) {
    timers.push_back(timer);
}

void TimerManager::removeTimer(Timer* timer) {
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
}

void TimerManager::Update() {
    Core* core = CoreServices::getInstance()->getCore();
    if (!core) return;
    unsigned int ticks = core->getTicks();
    for (size_t i = 0; i < timers.size(); i++) timers[i]->Update(ticks);
}

} // namespace Facet
