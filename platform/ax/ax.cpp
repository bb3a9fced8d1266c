// The audio library's master volume (see ax.h).
#include "platform/ax/ax.h"

namespace {
uint16_t ourMasterVolume = kAXUnityVolume;
}

uint16_t AXGetMasterVolume() {
    return ourMasterVolume;
}

void AXSetMasterVolume(uint16_t volume) {
    ourMasterVolume = volume;
}
