// Placeholders of the renderer's view, window and instance-frame calls: the camera state is
// not rebuilt and nothing reaches the back end yet.
#include "engine/render/mini3d.h"

// Only the corners are kept until the view is rebuilt from them.
void CMini3D::setWindow(float x1, float y1, float x2, float y2) {
    winX1 = x1;
    winY1 = y1;
    winX2 = x2;
    winY2 = y2;
}

void CMini3D::getWindow(float* x1, float* y1, float* x2, float* y2) {
    *x1 = winX1;
    *y1 = winY1;
    *x2 = winX2;
    *y2 = winY2;
}
void CMini3D::setZoom(float, EZoomMethod) {}
void CMini3D::setViewOrientation(const CMatrix&) {}
void CMini3D::setOrigin(const CVector&) {}
