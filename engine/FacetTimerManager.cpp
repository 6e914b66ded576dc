/*
 * Keeps the registered timers in a list and feeds them one tick reading per Update. LiveObjects
 * lets a timer's destructor reach every manager that is still alive.
 */
#include "FacetTimerManager.h"

#include "FacetCore.h"
#include "FacetCoreServices.h"
#include "FacetLifetime.h"
#include "FacetTimer.h"

namespace Facet {

TimerManager::TimerManager() {
    LiveObjects<TimerManager>::enter(this);
}

TimerManager::~TimerManager() {
    lifeMarks.objectDeleted();
    LiveObjects<TimerManager>::leave(this);
}

void TimerManager::timerDestroyed(Timer* timer) {
    for (TimerManager* manager : LiveObjects<TimerManager>::all()) manager->removeTimer(timer);
}

void TimerManager::addTimer(Timer* timer) {
    timers.push_back(timer);
}

void TimerManager::removeTimer(Timer* timer) {
    timerWalks.eraseAll(timers, timer);
}

void TimerManager::Update() {
    Core* core = CoreServices::getInstance()->getCore();
    if (!core) return;
    unsigned int ticks = core->getTicks();
    LifeMark self(this);
    for (ListWalk walk(timerWalks, 0); walk.position < timers.size();) {
        timers[walk.position++]->Update(ticks);
        // If a listener deleted this manager, self reports it as not alive, and the loop must not
        // touch its members again.
        if (!self.alive) return;
    }
}

} // namespace Facet
