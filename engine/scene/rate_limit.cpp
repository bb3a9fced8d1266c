// Once-a-second warnings (see rate_limit.h).
#include "engine/scene/rate_limit.h"

#include "engine/ground/os/os_services.h"

// Compares the engine clock with the last accepted time: 1179647 ticks later is still refused,
// 1179648 prints and restarts the wait.
bool SOnceASecond::due(bool firstPrints) {
    const unsigned now = getTime();
    if (!started) {
        started = true;
        last = now;
        return firstPrints;
    }
    if (now < last) {
        last = now;
    }
    if (now - last >= kTicks) {
        last = now;
        return true;
    }
    return false;
}
