/*
 * Measures milliseconds between the tick readings the timer manager supplies. In trigger mode it
 * fires an event when a reading comes more than the interval after the last trigger.
 */
#include "FacetTimer.h"

#include "FacetCoreServices.h"
#include "FacetTimerManager.h"

namespace Facet {

Timer::Timer(bool triggerMode, unsigned int interval)
    : elapsed(0), paused(false), timerInterval(interval), triggerMode(triggerMode), last(0), ticks(0) {
    CoreServices::getInstance()->getTimerManager()->addTimer(this);
}

Timer::~Timer() {
    TimerManager::timerDestroyed(this);
}

void Timer::Update(unsigned int newTicks) {
    if (last == 0) {
        last = newTicks;
        return;
    }
    ticks = newTicks;
    elapsed = ticks - last;
    // The test is strictly greater: with an interval of 1, readings must be at least 2 ms apart to
    // fire. Each trigger restarts the measurement.
    if (!paused && triggerMode && elapsed > timerInterval) {
        last = ticks;
        dispatchEvent(new Event(), EVENT_TRIGGER);
    }
}

void Timer::Pause(bool paused) {
    // Restarts the measurement from the latest reading, so paused time never counts.
    last = ticks;
    elapsed = 0;
    this->paused = paused;
}

void Timer::Reset() {
    ticks = 0;
    last = 0;
    elapsed = 0;
}

bool Timer::hasElapsed() {
    if (ticks - last > timerInterval) {
        last = ticks;
        return true;
    }
    return false;
}

} // namespace Facet
