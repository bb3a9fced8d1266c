// Placeholders of the renderer's view, window and instance-frame calls: the camera state is
// not rebuilt and nothing reaches the back end yet.
#include "engine/render/mini3d.h"

void CMini3D::setWindow(float, float, float, float) {}
void CMini3D::setZoom(float, EZoomMethod) {}
void CMini3D::setViewOrientation(const CMatrix&) {}
void CMini3D::setOrigin(const CVector&) {}
