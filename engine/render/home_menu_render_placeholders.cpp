// The least of the renderer that the home-button handling calls before the renderer itself
// provides it: the state words are kept, drawing and the texture cache do nothing (no texture
// is ever resident here).
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"

float winX1 = 0.0f, winY1 = 0.0f, winX2 = 0.0f, winY2 = 0.0f;
unsigned int CMini3D::constantColorARGB = 0xFFFFFFFFu;
int CMini3D::alphaRef = 0;
int CMini3D::polyFlag = 0;

namespace {
int ourQuickClear = 0;
}

void CMini3D::getWindow(float* x1, float* y1, float* x2, float* y2) {
    *x1 = winX1;
    *y1 = winY1;
    *x2 = winX2;
    *y2 = winY2;
}

void CMini3D::setARGB(unsigned int argb) {
    constantColorARGB = argb;
}

void CMini3D::setAlphaRef(int ref) {
    alphaRef = ref;
}

void CMini3D::setupFlags() {}
void CMini3D::setFog(int, int, int, float, float, float) {}
void CMini3D::drawSprite(const int*, const int*, int) {}
void CMini3D::cacheTextureUngracefully(textureStruct*) {}

bool CMini3D::isTextureInCache(textureStruct*) {
    return false;
}

void CMini3D::removeTextureFromCache(textureStruct*) {}

void setQuickClear(int on) {
    ourQuickClear = on;
}

bool getQuickClear() {
    return ourQuickClear == 1;
}

bool wiiReInit(bool) {
    return true;
}
