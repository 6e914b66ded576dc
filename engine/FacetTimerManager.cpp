#include "FacetTimerManager.h"

#include <algorithm>

#include "FacetCore.h"
#include "FacetCoreServices.h"
#include "FacetLifetime.h"
#include "FacetTimer.h"

namespace Facet {

TimerManager::TimerManager() {
    LiveObjects<TimerManager>::enter(this);
}

TimerManager::~TimerManager() {
    LiveObjects<TimerManager>::leave(this);
}

void TimerManager::timerDestroyed(Timer* timer) {
    for (TimerManager* manager : LiveObjects<TimerManager>::all()) manager->removeTimer(timer);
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
