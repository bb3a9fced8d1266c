// The GameCube-controller library on the host (see pad.h).
#include "platform/pad/pad.h"

#include "platform/pad/input.h"

#include <cstring>

namespace {

// The last command per channel, kept for PlatformPADMotor. Static storage starts it at 0, which is
// PAD_MOTOR_STOP.
uint32_t ourMotor[PAD_MAX_CONTROLLERS];
int ourResets[PAD_MAX_CONTROLLERS];
int ourRecalibrations[PAD_MAX_CONTROLLERS];

bool valid(int32_t channel) {
    return channel >= 0 && channel < PAD_MAX_CONTROLLERS;
}

// Channel 0 is the top bit and higher channels move down: channel 2 gives 0x80000000 >> 2 =
// 0x20000000, PAD_CHAN2_BIT.
uint32_t channelBit(int channel) {
    return PAD_CHAN0_BIT >> channel;
}

} // namespace

bool PADInit() {
    PlatformInputStart();
    return true;
}

uint32_t PADRead(PADStatus status[PAD_MAX_CONTROLLERS]) {
    PlatformInputAdvance();
    uint32_t connected = 0;
    for (int ch = 0; ch < PAD_MAX_CONTROLLERS; ++ch) {
        const SPlatformPadState& pad = PlatformInputPad(ch);
        PADStatus& s = status[ch];
        // Cleared before the connection check, so an absent pad reads as idle. The trigger and
        // analog bytes are not filled below and stay 0, even while PAD_TRIGGER_L is set in the
        // buttons.
        std::memset(&s, 0, sizeof(s));
        if (!pad.connected) {
            s.err = PAD_ERR_NO_CONTROLLER;
            continue;
        }
        s.button = pad.buttons;
        s.stickX = pad.stick[0];
        s.stickY = pad.stick[1];
        s.substickX = pad.cstick[0];
        s.substickY = pad.cstick[1];
        s.err = PAD_ERR_NONE;
        connected |= channelBit(ch);
    }
    return connected;
}

// Unlike PADRecalibrate, a reset also stops the motor of each channel named. Mask bits below the
// top four match no channel and are ignored.
bool PADReset(uint32_t mask) {
    for (int ch = 0; ch < PAD_MAX_CONTROLLERS; ++ch) {
        if (mask & channelBit(ch)) {
            ++ourResets[ch];
            ourMotor[ch] = PAD_MOTOR_STOP;
        }
    }
    return true;
}

bool PADRecalibrate(uint32_t mask) {
    for (int ch = 0; ch < PAD_MAX_CONTROLLERS; ++ch) {
        if (mask & channelBit(ch)) {
            ++ourRecalibrations[ch];
        }
    }
    return true;
}

// Stores the command as given, so PAD_MOTOR_STOP_HARD reads back as 2; a channel outside 0 to 3 is
// ignored.
void PADControlMotor(int32_t channel, uint32_t command) {
    if (valid(channel)) {
        ourMotor[channel] = command;
    }
}

uint32_t PlatformPADMotor(int32_t channel) {
    return valid(channel) ? ourMotor[channel] : uint32_t(PAD_MOTOR_STOP);
}

int PlatformPADResetCount(int32_t channel) {
    return valid(channel) ? ourResets[channel] : 0;
}

int PlatformPADRecalibrateCount(int32_t channel) {
    return valid(channel) ? ourRecalibrations[channel] : 0;
}
