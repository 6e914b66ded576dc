// The list of live timers, updated once per frame by the core services with one reading of the
// core's tick count. Timers add themselves to the services' manager; the manager owns none of them. A
// timer that is destroyed leaves every live timer manager, a manager a script made included.
#pragma once

#include <vector>

#include "FacetLifetime.h"

namespace Facet {

class Timer;

class TimerManager {
public:
    TimerManager();
    virtual ~TimerManager();

    void addTimer(Timer* timer);
    // Removes every entry of the timer.
    void removeTimer(Timer* timer);
    // Called by a timer's destructor: every live timer manager removes every entry of the timer.
    static void timerDestroyed(Timer* timer);
    // Updates every timer in list order. A timer's listeners may add, remove or delete timers: the walk
    // goes on with the timer after the one updated, as the list then stands, so a timer added during
    // the pass is updated in the same pass and none still listed is skipped. A listener may delete the
    // manager: the pass ends there.
    void Update();

private:
    // Taken out of only through timerWalks.
    std::vector<Timer*> timers;
    // The walks over timers in progress.
    ListWalks timerWalks;
    // The updates in progress; ended first thing in the destructor.
    friend class LifeMark;
    LifeMarks lifeMarks;
};

} // namespace Facet
