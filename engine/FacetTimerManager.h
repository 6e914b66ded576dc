// The list of live timers, updated once per frame by the core services with one reading of the
// core's tick count. Timers add and remove themselves; the manager owns none of them.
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
    // A timer added during the pass is updated in the same pass.
    void Update();

private:
    std::vector<Timer*> timers;
};

} // namespace Facet
