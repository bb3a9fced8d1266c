// The console's reset and power buttons and the three ways a program leaves: restart, return
// to the console menu and shutdown.
//
// On the host the buttons are host signals and calls a scripted input can make:
// - reset: SIGINT (Ctrl-C) or PlatformSetResetButton(true). The button then reads as held
//   and the reset callback runs once per press.
// - power: SIGTERM or PlatformPressPowerButton(). The power callback runs; a press made while
//   no callback is registered is held and delivered once to the next callback registered.
// The signal handlers are installed with the callbacks and are one-shot: a second SIGINT or
// SIGTERM while the first is still unanswered ends the process the host's default way, so a
// program that stopped polling can still be interrupted.
//
// OSRestart, OSReturnToMenu, OSReturnToDataManager and OSShutdownSystem end the host process with exit status 0
// after one report line that names the way out ("OSRestart: ...", "OSReturnToMenu: ...",
// "OSReturnToDataManager: ...", "OSShutdownSystem: ..."). Output is flushed; static destructors do not run, as on the
// console where nothing of the program outlives the reset. Once a fatal stop is under way
// (PlatformMarkFatalStop), each way out ends the process with status 1 instead: a program whose
// error screen is left by the power button has still failed.
#pragma once

#include <cstdint>

typedef void (*OSResetCallback)();
typedef void (*OSPowerCallback)();

// Both return the previous callback. They run at "interrupt level": from a signal handler or
// from whichever thread raises the button, so they may only set flags.
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);

// True while the reset button is held.
bool OSGetResetButtonState();

[[noreturn]] void OSRestart(uint32_t resetCode);
[[noreturn]] void OSReturnToMenu();
[[noreturn]] void OSReturnToDataManager(); // the console's save-data management screen
[[noreturn]] void OSShutdownSystem();

// Host side, for scripted input and tests: press (true) or release (false) the reset button;
// press the power button.
void PlatformSetResetButton(bool held);
void PlatformPressPowerButton();
// A fatal stop has begun (its error screen may still wait for a press): every later way out
// exits with status 1.
void PlatformMarkFatalStop();
