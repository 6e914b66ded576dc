// A millisecond timer over the core's tick count. In trigger mode it dispatches an event (code 0)
// each time more than its interval has passed; otherwise it only tracks the time, which hasElapsed
// can poll. Every timer registers with the core services' timer manager, which updates it each frame.
#pragma once

#include "FacetEventDispatcher.h"

namespace Facet {

class Timer : public EventDispatcher {
public:
    static constexpr int EVENT_TRIGGER = 0;

    Timer(bool triggerMode, unsigned int interval);
    virtual ~Timer();

    // The first update after construction or Reset only starts the timer.
    void Update(unsigned int ticks);
    void Pause(bool paused);
    bool isPaused() { return paused; }
    // The next update starts the timer again.
    void Reset();
    unsigned int getTicks() { return ticks; }
    // Seconds between the last trigger and the latest tick count seen.
    double getElapsedf() { return elapsed / 1000.0; }
    // True, restarting the measurement, when more than the interval has passed since the last trigger.
    bool hasElapsed();
    void setTimerInterval(unsigned int msecs) { timerInterval = msecs; }

protected:
    unsigned int elapsed;
    bool paused;
    unsigned int timerInterval;
    bool triggerMode;
    // 0 while the timer has not started.
    unsigned int last;
    unsigned int ticks;
};

} // namespace Facet
