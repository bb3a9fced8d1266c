// Placeholders of the renderer's texture-stage and render-texture calls: the texture cache is
// not reset and no stage is touched yet.
#include "engine/render/mini3d.h"

void CMini3D::resetTextureCache() {}
// The texture cache keeps no slots or stage records yet: there is nothing to empty.
void CMini3D::removeTextureFromCache(textureStruct*) {}
void CMini3D::cacheTextureUngracefully(textureStruct*) {}
bool CMini3D::isTextureInCache(textureStruct*) {
    return false;
}
int CMini3D::setMultiTextureBlend(EMultiTextureBlend) {
    return 0;
}
void CMini3D::setTextureClamp(int, ETextureStage) {}
void CMini3D::setTextureTransform(float*, int) {}
void CMini3D::invalidateTextureStage(ETextureStage) {}
// No stage is selected yet, so there is neither a white texture to put on one nor material state
// to reset.
void CMini3D::selectWhiteTexture(ETextureStage) {}
void CMini3D::setDefaultMaterialStates() {}
void CMini3D::createSpecialTextures() {}
void CMini3D::freeSpecialTextures() {}
void CMini3D::texture(textureStruct*, ETextureStage) {}
