// Controller reading: turns the remotes and pads into the engine's controller records once per
// presented frame. Only the per-frame entry exists so far; it does nothing until the
// controller reading is built.
#pragma once

void pollControls();
