// Renderer entry points (see mini3d.h).
#include "engine/render/mini3d.h"

#include "engine/render/backend/wiirend.h"
#include "engine/runtime/console_services.h"
#include "platform/vi/vi.h"

void CMini3D::init() {}
void CMini3D::kill() {}
bool CMini3D::setAcceleration(String&) {
    return true;
}
void CMini3D::setShaderGPRAllocation(int) {}
void CMini3D::restoreVideoMode() {}
bool CMini3D::isOkToRender() {
    return true;
}
void CMini3D::beginScene() {}
void CMini3D::endScene() {}
void CMini3D::clear(int) {}

void CMini3D::toggle() {
    if (backEndIsUp()) {
        APIDLLtoggle(); // queue, display copy, retrace wait and the polled buttons
    } else {
        VIWaitForRetrace();
        checkTheDamnResetButton2();
    }
    idleCheck();
}

void CMini3D::finishDMA() {}
void CMini3D::setWindow(float x, float y, float w, float h) {
    winX1 = x;
    winY1 = y;
    winX2 = x + w;
    winY2 = y + h;
}
void CMini3D::cache2DTextures() {}
void CMini3D::freeSpecialTextures() {}
void CMini3D::createSpecialTextures() {}
