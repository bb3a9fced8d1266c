// Placeholders of the renderer's 2D calls: no colour is set and no 2D texture is cached yet.
#include "engine/render/mini3d.h"

void CMini3D::setARGB(uint32_t) {}
void CMini3D::drawSprite(const int*, const int*, int) {}
