// Renderer entry points (see mini3d.h).
#include "engine/render/mini3d.h"

#include "engine/runtime/console_services.h"
#include "platform/vi/vi.h"

int PIXX = 640;
int PIXY = 480;
void* frameBuffer = nullptr;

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
    VISetNextFrameBuffer(frameBuffer);
    VISetBlack(false);
    VIFlush();
    VIWaitForRetrace();
    // The back end's frame end polls the buttons once per presented frame.
    checkTheDamnResetButton2();
    idleCheck();
}

void CMini3D::finishDMA() {}
void CMini3D::setWindow(float, float, float, float) {}
void CMini3D::cache2DTextures() {}
void CMini3D::freeSpecialTextures() {}
void CMini3D::createSpecialTextures() {}

void setupScreen() {
    APIDLLinit(0);
}
void APIDLLinit(int) {}
