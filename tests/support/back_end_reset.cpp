// Back-end reset for tests (see back_end_reset.h).
#include "tests/support/back_end_reset.h"

#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

// Moves the graphics back end between a reset state, a state ready for pictures and the state a
// test found. Virtual time is switched on and the video interface initialised before the back end
// is touched. Picture tests pair the bring-up with a teardown, because the camera, light and idle
// check settings are static state of CMini3D, shared by the whole test program.
void resetBackEndUnderVirtualTime() {
    OSSetVirtualTime(true);
    VIInit();
    resetBackEndForTest();
    GXHostSetBreakPtDelay(0);
}

void bringUpBackEndOnce() {
    if (!backEndIsUp()) {
        OSSetVirtualTime(true);
        VIInit();
        setupScreen();
    }
}

bool bringUpRendererForPictures(int textureSlots, std::string* error) {
    resetBackEndUnderVirtualTime();
    unloadDLL();
    CMini3D::idleCheckOnToggle = 0;
    String message;
    // On failure the texture cache is not started, and the message goes through the pointer
    // unchecked, so it must not be null.
    if (!CMini3D::setAcceleration(message)) {
        *error = static_cast<const char*>(message);
        return false;
    }
    initTexture(textureSlots);
    return true;
}

void tearDownRendererAfterPictures(const float ambient[3], int lightEnable) {
    killTexture();
    CMini3D::setAmbientLight(ambient[0], ambient[1], ambient[2]);
    CMini3D::setLightEnable(lightEnable);
    CMini3D::restoreVideoMode();
    CMini3D::idleCheckOnToggle = 1;
}

void SPictureRendererState::save() {
    CMini3D::getAmbientLight(&ambient[0], &ambient[1], &ambient[2]);
    lightEnable = CMini3D::useLighting;
}

void SPictureRendererState::putBack() const {
    tearDownRendererAfterPictures(ambient, lightEnable);
    // The frame id goes back to zero, not to a saved value, as save() does not record it.
    CMini3D::boneCacheID = 0;
}

void setPictureCamera() {
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::setZoom(1.0f, eZoomAuto);
    CMini3D::setNearFarClippingPlane(1.0f, 1000.0f);
    CMini3D::setViewPosition(CVector(0.0f, 0.0f, 0.0f));
    CMini3D::setViewOrientation(kMatrixIdentity);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
}
