// Counts how many trigger periods have passed; the tower and the bosses drive periodic actions
// with it, one update a frame.
#pragma once

#include <cstdint>

class IntervalTimer {
  public:
    IntervalTimer() { zeroVars(); }
    void zeroVars();
    // The period; 0 or less means the timer never fires. The elapsed time is kept.
    void setNumSecondsPerTrigger(float seconds);
    // Adds dt and returns the triggers: elapsed / period rounded to the nearest whole number,
    // so after a trigger the next comes once half a period has gathered. A trigger restarts the
    // elapsed time at 0 and drops the remainder.
    uint32_t update(float dt);

    uint32_t mTriggers;
    float mSecondsPerTrigger;
    float mTriggersPerSecond;
    float mElapsed;
};
