// The audio library's master volume, the one part of the mixer the console layer touches
// directly: the home-button menu lowers it while it runs. 0x8000 is unity gain.
#pragma once

#include <cstdint>

constexpr uint16_t kAXUnityVolume = 0x8000;

uint16_t AXGetMasterVolume();
void AXSetMasterVolume(uint16_t volume);
