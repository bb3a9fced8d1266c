// Audio interface placeholder (see ai.h).
#include "platform/ax/ai.h"

namespace {
AIDCallback ourDMACallback = nullptr;
}

AIDCallback AIRegisterDMACallback(AIDCallback callback) {
    AIDCallback previous = ourDMACallback;
    ourDMACallback = callback;
    return previous;
}

void AIInitDMA(void*, uint32_t) {}
