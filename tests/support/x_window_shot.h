// What the X server shows of the one mapped window on the display of DISPLAY (the private Xvfb
// of a window test): a screenshot taken as xwd takes it, through Xlib, loaded as SDL loads it.
// Xlib's macros stay in its own source, out of the tests' unity batches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SXWindowShot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows top first
    std::string why;          // what failed, when the shot is refused
};

// False without a display or a viewable window.
bool shootXWindow(SXWindowShot& shot);
