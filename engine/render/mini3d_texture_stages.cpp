// Placeholders of the renderer's texture-stage and render-texture calls: the texture cache is
// not reset and no stage is touched yet.
#include "engine/render/mini3d.h"

void CMini3D::resetTextureCache() {}
