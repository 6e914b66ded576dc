// The list of live timers, updated once per frame by the core services with one reading of the
// core's tick count. Timers add themselves to the services' manager; the manager owns none of them. A
// timer that is destroyed leaves every live timer manager, a manager a script made included.
#pragma once

#include <vector>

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
    // A timer added during the pass is updated in the same pass.
    void Update();

private:
    std::vector<Timer*> timers;
};

} // namespace Facet
