// Controller reading: turns the remotes and pads into the engine's controller records once per
// presented frame. Only its start, stop and per-frame entry exist so far; they do nothing
// until the controller reading is built.
#pragma once

void initControls();
void killControls();
void pollControls();
