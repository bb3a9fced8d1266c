// Reset and power buttons over host signals, and the ways out of the program (see os_reset.h).
#include "platform/os/os_reset.h"

#include "platform/os/os.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Written from signal handlers: lock-free atomics only.
std::atomic<OSResetCallback> ourResetCallback{nullptr};
std::atomic<OSPowerCallback> ourPowerCallback{nullptr};
std::atomic<bool> ourResetHeld{false};
// A power press that found no callback, kept for the first one registered: the console holds
// its button state, so a press made while the program is still starting up is not lost.
std::atomic<bool> ourPowerHeld{false};
std::atomic<bool> ourResetSignalInstalled{false};
std::atomic<bool> ourPowerSignalInstalled{false};

void raiseReset() {
    bool wasHeld = ourResetHeld.exchange(true);
    if (!wasHeld) {
        if (OSResetCallback callback = ourResetCallback.load()) {
            callback();
        }
    }
}

void raisePower() {
    if (OSPowerCallback callback = ourPowerCallback.load()) {
        callback();
    } else {
        ourPowerHeld.store(true);
    }
}

void onResetSignal(int) {
    raiseReset();
}
void onPowerSignal(int) {
    raisePower();
}

void installOnce(std::atomic<bool>& installed, int signalNumber, void (*handler)(int)) {
    if (installed.exchange(true)) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // One-shot: a second signal takes the default action and ends a program that stopped polling.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

std::atomic<bool> ourFatalStop{false};

[[noreturn]] void leave(const char* line) {
    OSReport("%s\n", line);
    std::fflush(nullptr);
    std::_Exit(ourFatalStop.load() ? 1 : 0);
}

} // namespace

OSResetCallback OSSetResetCallback(OSResetCallback callback) {
    installOnce(ourResetSignalInstalled, SIGINT, onResetSignal);
    return ourResetCallback.exchange(callback);
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) {
    installOnce(ourPowerSignalInstalled, SIGTERM, onPowerSignal);
    OSPowerCallback previous = ourPowerCallback.exchange(callback);
    if (callback && ourPowerHeld.exchange(false)) {
        callback();
    }
    return previous;
}

bool OSGetResetButtonState() {
    return ourResetHeld.load();
}

void PlatformSetResetButton(bool held) {
    if (held) {
        raiseReset();
    } else {
        ourResetHeld.store(false);
    }
}

void PlatformPressPowerButton() {
    raisePower();
}

void PlatformMarkFatalStop() {
    ourFatalStop.store(true);
}

void OSRestart(uint32_t resetCode) {
    char line[64];
    std::snprintf(line, sizeof(line), "OSRestart: restart with reset code %u", unsigned(resetCode));
    leave(line);
}

void OSReturnToMenu() {
    leave("OSReturnToMenu: returning to the console menu");
}

void OSReturnToDataManager() {
    leave("OSReturnToDataManager: going to the console's data management");
}

void OSShutdownSystem() {
    leave("OSShutdownSystem: power off");
}
