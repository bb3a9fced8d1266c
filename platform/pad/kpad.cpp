// The remotes' sample library on the host (see kpad.h).
#include "platform/pad/kpad.h"

#include "platform/pad/input.h"
#include "platform/pad/wpad.h"

namespace {

// Settings of one remote, kept across reads and resets. KPADRead consults none of them: the play
// radii, sensitivities, button mode and aiming flag are only stored and handed back, while the
// pointer switch takes effect through the input source.
struct SChannel {
    uint8_t buttonProcMode = KPAD_BUTTON_PROC_MODE_LOOSE;
    float accPlay = 0.0f, accSensitivity = 1.0f;
    float posPlay = 0.0f, posSensitivity = 1.0f;
    bool dpd = false;
    // Counts calls, not changes: enabling twice in a row adds two.
    int dpdSwitches = 0;
    bool aiming = false;
};

SChannel ourChannels[WPAD_MAX_CONTROLLERS];
int ourKpadResets = 0;

bool kpadValid(int32_t channel) {
    return channel >= 0 && channel < WPAD_MAX_CONTROLLERS;
}

// Single path for both pointer switches, so the flag here and the input source's switch stay
// equal. Samples already queued keep the pointer state they were produced with.
void setDPD(int32_t channel, bool on) {
    if (!kpadValid(channel)) {
        return;
    }
    ourChannels[channel].dpd = on;
    ++ourChannels[channel].dpdSwitches;
    PlatformInputSetPointerEnabled(channel, on);
}

} // namespace

void KPADInitEx(KPADUnifiedWpadStatus*, uint32_t) {
    PlatformInputStart();
}

// A bad channel or a zero count returns before the script is advanced, so such a call consumes
// nothing.
int32_t KPADRead(int32_t channel, KPADStatus* samples, uint32_t count) {
    if (!kpadValid(channel) || count == 0) {
        return 0;
    }
    PlatformInputAdvance();
    constexpr int kMax = 64;
    KPADStatus oldestFirst[kMax];
    // The count is compared unsigned before it is narrowed, so a huge value becomes 64 and not a
    // negative int.
    int n = PlatformInputTakeSamples(channel, oldestFirst, count < uint32_t(kMax) ? int(count) : kMax);
    for (int i = 0; i < n; ++i) {
        // With n = 3, samples[0] gets oldestFirst[2] and samples[2] gets oldestFirst[0]; entries
        // from n on are left untouched.
        samples[i] = oldestFirst[n - 1 - i]; // newest first
    }
    return n;
}

void KPADSetButtonProcMode(int32_t channel, uint8_t mode) {
    if (kpadValid(channel)) {
        ourChannels[channel].buttonProcMode = mode;
    }
}

uint8_t KPADGetButtonProcMode(int32_t channel) {
    // A bad channel reads as 0, the same value as KPAD_BUTTON_PROC_MODE_LOOSE.
    return kpadValid(channel) ? ourChannels[channel].buttonProcMode : 0;
}

void KPADSetAccParam(int32_t channel, float playRadius, float sensitivity) {
    if (kpadValid(channel)) {
        ourChannels[channel].accPlay = playRadius;
        ourChannels[channel].accSensitivity = sensitivity;
    }
}

void KPADGetAccParam(int32_t channel, float* playRadius, float* sensitivity) {
    // On a bad channel neither output is written, so the caller's values stay.
    if (kpadValid(channel)) {
        *playRadius = ourChannels[channel].accPlay;
        *sensitivity = ourChannels[channel].accSensitivity;
    }
}

void KPADSetPosParam(int32_t channel, float playRadius, float sensitivity) {
    if (kpadValid(channel)) {
        ourChannels[channel].posPlay = playRadius;
        ourChannels[channel].posSensitivity = sensitivity;
    }
}

void KPADGetPosParam(int32_t channel, float* playRadius, float* sensitivity) {
    if (kpadValid(channel)) {
        *playRadius = ourChannels[channel].posPlay;
        *sensitivity = ourChannels[channel].posSensitivity;
    }
}

void KPADEnableDPD(int32_t channel) {
    setDPD(channel, true);
}

void KPADDisableDPD(int32_t channel) {
    setDPD(channel, false);
}

void KPADEnableAimingMode(int32_t channel) {
    if (kpadValid(channel)) {
        ourChannels[channel].aiming = true;
    }
}

void KPADDisableAimingMode(int32_t channel) {
    if (kpadValid(channel)) {
        ourChannels[channel].aiming = false;
    }
}

// Channel settings, pointer switches and their counts survive a reset.
void KPADReset() {
    PlatformInputAdvance(); // what happened up to now is consumed, not replayed later
    PlatformInputDropSamples();
    ++ourKpadResets;
}

bool PlatformKPADIsDPDEnabled(int32_t channel) {
    return kpadValid(channel) && ourChannels[channel].dpd;
}

int PlatformKPADDPDSwitchCount(int32_t channel) {
    return kpadValid(channel) ? ourChannels[channel].dpdSwitches : 0;
}

bool PlatformKPADIsAimingMode(int32_t channel) {
    return kpadValid(channel) && ourChannels[channel].aiming;
}

int PlatformKPADResetCount() {
    return ourKpadResets;
}
