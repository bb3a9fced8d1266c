// The renderer's texture-stage and render-texture calls. Placeholders still: no stage is
// touched yet.
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"

void CMini3D::resetTextureCache() {
    if (slotList) {
        freeAllTextures();
    }
}
int CMini3D::setMultiTextureBlend(EMultiTextureBlend) {
    return 0;
}
void CMini3D::setTextureClamp(int, ETextureStage) {}
void CMini3D::setTextureTransform(float*, int) {}
void CMini3D::invalidateTextureStage(ETextureStage) {}
void CMini3D::createSpecialTextures() {}
void CMini3D::freeSpecialTextures() {}
