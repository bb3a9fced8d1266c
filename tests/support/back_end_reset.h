// Puts the graphics back end back to "not brought up", on the virtual clock, with a GPU that
// reaches breakpoints at once, so that a test can bring it up under its own settings.
#pragma once

#include <string>

void resetBackEndUnderVirtualTime();
// Brings the graphics back end up on the virtual clock unless it is up already (tests that
// share one bring-up).
void bringUpBackEndOnce();
// For pictures through the renderer: the back end reset as above and brought up afresh by the
// renderer, without the idle check at each frame end, and the texture cache started with that
// many slots. False with the back end's message.
bool bringUpRendererForPictures(int textureSlots, std::string* error);
// What a picture test changes of the renderer, saved after its bring-up and put back at its end
// (the texture cache killed, then the ambient light, the lighting switch, the video mode, the
// idle check at each frame end and the bone cache's frame id).
struct SPictureRendererState {
    void save();
    void putBack() const;

    float ambient[3] = {};
    int lightEnable = 0;
};
// The renderer's camera at the origin looking down +z over the whole 640 x 480 window, near
// and far planes 1 and 1000.
void setPictureCamera();
