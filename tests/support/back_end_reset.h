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
// After such pictures: the texture cache emptied, the ambient light and the lighting switch as
// the test found them, the video mode restored and the idle check back on.
void tearDownRendererAfterPictures(const float ambient[3], int lightEnable);

// The same for tests that keep what they changed in one record: saved after the bring-up, put
// back at the end (with the bone cache's frame id, which skinned drawing advances).
struct SPictureRendererState {
    void save();
    void putBack() const;

    float ambient[3] = {};
    int lightEnable = 0;
};
// The renderer's camera at the origin looking down +z over the whole 640 x 480 window, near
// and far planes 1 and 1000.
void setPictureCamera();
