// The clock behind GetTickCount and Sleep. Tests install a ManualClock so that frame timing and the
// frame-rate limiter run deterministically and without waiting.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t ticks() = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
};

// The clock GetTickCount and Sleep use from now on, for every thread; null restores the system's.
// The clock is not owned and must outlive its installation.
void setClock(Clock* clock);

// Moves only when a test advances it or something sleeps on it; records every sleep.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint32_t start) : now(start) {}
    uint32_t ticks() override { return now; }
    void sleep(uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }

    uint32_t now;
    std::vector<uint32_t> sleeps;
};

} // namespace platform
