// Live input: the keyboard, the mouse and up to four game controllers of the window (SDL2) as
// the remotes and pads the game reads, with the mapping in README.md beside this file. It runs
// only while the window is open and no input file is given (a script wins, so runs stay
// deterministic); input.cpp turns its state into samples at each retrace.
#pragma once

#include <cstdint>

// Starts live input when the window is open and no input file is named, stops it when the
// window has closed; returns whether it runs. The remote and pad libraries call it through
// PlatformInputAdvance.
bool PlatformLiveInputUpdate();
// Stops live input: its remotes and pads disconnect, its controllers close.
void PlatformLiveInputStop();
// Whether live input runs.
bool PlatformLiveInputRunning();
// After the samples of a retrace: a button pressed and released before they were taken showed as
// held to them; its release shows from now on.
void PlatformLiveInputSampled();
