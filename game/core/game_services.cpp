// Game-core services (see game_services.h).
#include "game/core/game_services.h"

namespace {
// Defines the shared input object, the two hero slots, which start empty, and a colour blend; the
// input and asset hooks do nothing.
VelbinInput ourVelbinInput;
}

VelbinInput* gVelbinInput = &ourVelbinInput;
CActor* gHeroList[2] = {nullptr, nullptr};

void VelbinInput::pollInput(float) {}
void VelbinInput::finalizeInit() {}
void VelbinInput::render() {}
void VelbinMainMenuAssets::releaseAssets() {}
void VelbinGlobalAssets::releaseAssets() {}
void VelbinGameTypeAssets::releaseAssets() {}
void VelbinEnvironmentAssets::releaseAssets() {}

unsigned LerpARGB(unsigned from, unsigned to, float t) {
    if (t < 0.0f) {
        // The negated comparison also catches NaN, which ends up as 1.
        t = 0.0f;
    } else if (!(t <= 1.0f)) {
        t = 1.0f;
    }
    unsigned result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float a = float((from >> shift) & 0xFF);
        float b = float((to >> shift) & 0xFF);
        // Blends each byte, alpha included; adding 0.5 rounds, so 0 to 255 at 0.5 gives 128.
        unsigned c = unsigned(a + (b - a) * t + 0.5f);
        result |= (c > 255 ? 255 : c) << shift;
    }
    return result;
}
