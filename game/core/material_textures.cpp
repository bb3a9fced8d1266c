// The game's release of a material's textures when the material cache deletes the material: a
// texture the material was the last user of leaves the texture cache at once, any other only
// loses the material's reference.
#include "game/core/material_textures.h"

#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"

void ReleaseTextureProperly(textureStruct* handle) {
    if (!handle || handle->slot < 1) {
        return;
    }
    const STextureEntry* entry = findTextureSlot(handle);
    if (!entry) {
        return;
    }
    if (entry->referenceCount < 2) {
        CMini3D::removeTextureFromCache(handle);
    } else {
        CMini3D::releaseTexture(handle);
    }
}

bool ReleaseMaterialTexturesProperly(CMaterial& material) {
    for (int slot = 0; slot < kMaterialTextureSlots; ++slot) {
        ReleaseTextureProperly(material.slotTexture(slot));
    }
    return true;
}
