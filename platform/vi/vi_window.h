// The TV on a desktop: an SDL2 window that presents each shown frame at the render mode's size,
// scaled to the aspect setting, with vsync on the real clock; pacing stays on the retrace.
// Closing it is the power button.
// SDL is loaded only when the window opens, so a headless run never loads it.
#pragma once

#include <cstdint>

// Whether shown frames go to a window: the setting "video" is "window", or "auto" (the default)
// with a display present (DISPLAY set).
bool VIHostWantsWindow();

// Presents one frame: `xfb` holds `width` x `height` RGB565 words in host order, or is null for
// black. Opens the window on the first call; without SDL or a display, says so once and stays
// headless. Also handles the window's events (closing raises the power button).
void VIHostPresent(const void* xfb, int width, int height);
bool VIHostWindowIsOpen();
// Whether the window's presents wait for the display's retrace: on the real clock, where a
// thread of the window's own presents through its GL context; never on the virtual clock, whose
// frames run as fast as they come.
bool VIHostWindowHasVsync();
// Returns once the frames presented so far are on the window (the real clock's thread has
// swapped them to the X server); at once on the virtual clock, whose presents are done on return.
void VIHostFinishPresents();
// Reads the window's picture as presented last, RGB rows of its output size; false without a
// window or when the sizes differ.
bool VIHostReadWindow(uint8_t* rgb, int width, int height);
// Every window event other than closing goes to this handler too (the live remotes read the
// keyboard, mouse and game controllers there); null forgets it. Events are handled once a
// frame, when it is presented.
union SDL_Event;
void VIHostSetEventHandler(void (*handler)(const SDL_Event& event));
// Maps a point of the window (pixels) into the frame's picture: -1 to 1 from edge to edge, y
// down; false without a window.
bool VIHostFramePoint(int x, int y, float* fx, float* fy);
// Closes the window (the next present opens it again).
void VIHostCloseWindow();
