// The remote controllers' low-level library on the host (see wpad.h).
#include "platform/pad/wpad.h"

#include "platform/os/os.h"
#include "platform/pad/input.h"

namespace {

WPADAlloc ourAlloc = nullptr;
WPADFree ourFree = nullptr;
// Kept apart from ourFree because WPADRegisterAllocator may replace the pair while a block is
// held; the block must go back through the free registered when it was taken.
WPADFree ourFreeOfBlock = nullptr; // the free that belongs to the block held
void* ourWork = nullptr;
uint32_t ourWpadMotor[WPAD_MAX_CONTROLLERS];

bool wpadValid(int32_t channel) {
    return channel >= 0 && channel < WPAD_MAX_CONTROLLERS;
}

} // namespace

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free) {
    ourAlloc = alloc;
    ourFree = free;
}

void WPADInit() {
    PlatformInputStart();
    // A block from an earlier init goes back before a new one is taken, or its pointer would be
    // overwritten and lost. This also stops the motors.
    WPADShutdown();
    if (ourAlloc) {
        ourWork = ourAlloc(kWPADWorkSize);
        ourFreeOfBlock = ourFree;
        if (!ourWork) {
            OSReport("WPAD: the allocator gave no memory\n");
        }
    }
}

void WPADShutdown() {
    if (ourWork && ourFreeOfBlock) {
        ourFreeOfBlock(ourWork);
    }
    // Forgetting the block makes a second shutdown harmless: it finds nothing to free.
    ourWork = nullptr;
    ourFreeOfBlock = nullptr;
    for (uint32_t& motor : ourWpadMotor) {
        motor = WPAD_MOTOR_STOP;
    }
}

int32_t WPADProbe(int32_t channel, uint32_t* type) {
    if (!wpadValid(channel)) {
        return WPAD_ERR_INVALID;
    }
    PlatformInputAdvance();
    const SPlatformRemoteState& remote = PlatformInputRemote(channel);
    if (!remote.connected) {
        return WPAD_ERR_NO_CONTROLLER;
    }
    // The type is optional: a caller that only wants to know whether a remote is there passes
    // null.
    if (type) {
        *type = remote.extension;
    }
    return WPAD_ERR_NONE;
}

void WPADControlMotor(int32_t channel, uint32_t command) {
    if (wpadValid(channel)) {
        // Everything except WPAD_MOTOR_RUMBLE counts as stop: a command of 2 is stored as 0.
        ourWpadMotor[channel] = command == WPAD_MOTOR_RUMBLE ? uint32_t(WPAD_MOTOR_RUMBLE) : uint32_t(WPAD_MOTOR_STOP);
    }
}

void WPADDisconnect(int32_t channel) {
    if (wpadValid(channel)) {
        ourWpadMotor[channel] = WPAD_MOTOR_STOP;
        PlatformInputDisconnectRemote(channel);
    }
}

uint32_t PlatformWPADMotor(int32_t channel) {
    return wpadValid(channel) ? ourWpadMotor[channel] : uint32_t(WPAD_MOTOR_STOP);
}

void* PlatformWPADWorkMemory() {
    return ourWork;
}
