// The interval timer (see interval_timer.h).
#include "game/ui/interval_timer.h"

// Clears the period too, so update returns 0 until setNumSecondsPerTrigger is called again.
void IntervalTimer::zeroVars() {
    mTriggers = 0;
    mSecondsPerTrigger = 0.0f;
    mTriggersPerSecond = 0.0f;
    mElapsed = 0.0f;
}

void IntervalTimer::setNumSecondsPerTrigger(float seconds) {
    mSecondsPerTrigger = seconds > 0.0f ? seconds : 0.0f;
    mTriggersPerSecond = seconds > 0.0f ? 1.0f / seconds : 0.0f;
}

uint32_t IntervalTimer::update(float dt) {
    // Time gathers even without a period, so one set later can fire at the very next update.
    mElapsed += dt;
    if (mSecondsPerTrigger == 0.0f) {
        mTriggers = 0;
    } else {
        mTriggers = uint32_t(mElapsed / mSecondsPerTrigger + 0.5f);
        if (mTriggers != 0) {
            mElapsed = 0.0f;
        }
    }
    return mTriggers;
}
