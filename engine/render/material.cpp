// Materials and the material cache (see material.h).
#include "engine/render/material.h"

#include "engine/files/stream/stream.h"
#include "engine/math/byte_order.h"
#include "engine/render/mini3d.h"
#include "engine/runtime/asset_dependency_list.h"
#include "engine/runtime/diagnostics/fatal.h"

#include <cstring>

float CMaterial::currentTime = 0.0f;

void CMaterialCache::init() {}
void CMaterialCache::kill() {}
void CMaterialCache::packageHandler__mat(int, const char*, CInStream&) {}
void CMaterialCache::cacheStockMaterials() {}

// ---- Reached by models (stand-in until the material system proper lands) ----------------------

namespace {

constexpr int kMaterialVersion = 25;

void readExactly(CInStream& stream, void* out, int bytes, const char* record) {
    if (bytes > 0 && stream.read(out, bytes) != bytes) {
        GTFO("%s - short read", record);
    }
}

int32_t readWord(CInStream& stream, const char* record) {
    int32_t w;
    readExactly(stream, &w, 4, record);
    SwapBytes(w);
    return w;
}

// The texture transform: version 1, flags, six controllers of six words, frame counts and keys.
void skipTextureTransform(CInStream& stream) {
    const char* record = "C2DTransform::loadBinary";
    const int32_t version = readWord(stream, record);
    if (version != 1) {
        GTFO("Invalid C2DTransform version %d", version);
    }
    uint8_t skip[4 + 6 * 24 + 8];
    readExactly(stream, skip, int(sizeof(skip)), record);
    const int32_t keys = readWord(stream, record);
    if (keys < 0 || keys > 16) {
        GTFO("%s - %d keys", record, keys);
    }
    uint8_t keyBytes[16 * 8];
    readExactly(stream, keyBytes, 8 * keys, record);
}

} // namespace

int getCurrentCMaterialVersionBinary(EPlatform) {
    return kMaterialVersion;
}

void CMaterialGen2::loadBinary(CInStream& stream) {
    const char* record = "CMaterialGen2::loadBinary";
    const int32_t version = readWord(stream, record);
    if (version != kMaterialVersion) {
        GTFO("CMaterialGen2::loadBinary - Wrong version %d", version);
    }
    skipAssetBuildDependencyList(stream);
    char names[10][64];
    readExactly(stream, names, int(sizeof(names)), record);
    // Diffuse maps are names 0, 3 and 6.
    for (int layer = 0; layer < 3; ++layer) {
        names[3 * layer][63] = 0;
        diffuseMaps[layer].setName(names[3 * layer]);
    }
    transparency = readWord(stream, record);
    readWord(stream, record); // clamp mode
    flags = readWord(stream, record);
    readWord(stream, record); // max specular power
    int32_t emboss = readWord(stream, record);
    std::memcpy(&embossTexelOffset, &emboss, 4);
    uvChannels = readWord(stream, record);
    readWord(stream, record); // ready word
    skipTextureTransform(stream);
    if (flags & kFlagVertexAlpha) {
        transparency = 8;
    }
}

bool CMaterialGen2::cache(String& error, CStrList& messages) {
    if (diffuseMaps[0].name[0] == 0) {
        return true;
    }
    return CMini3D::cacheTexture(&diffuseMaps[0], error, messages);
}

void CMaterialGen2::select() {
    if (diffuseMaps[0].name[0] != 0) {
        CMini3D::texture(&diffuseMaps[0], ETextureStage{0});
    } else {
        CMini3D::disableTextureStage(ETextureStage{0});
    }
    if (CMini3D::allowMaterialRenderStateChanges) {
        CMini3D::setLightEnable((flags & kFlagLightingOff) ? 0 : CMini3D::saveLightEnable);
        if (flags & kFlagTwoSided) {
            if (transparency > 0) {
                CMini3D::polyFlag &= ~0x80;
            }
            CMini3D::setCullMode(2);
        } else {
            CMini3D::polyFlag = CMini3D::savePolyType;
            CMini3D::setCullMode(CMini3D::saveCullMode);
        }
    }
}

void CMaterialGen2::selectTransparent() {
    if (transparency != 0) {
        select();
    } else {
        CMini3D::disableTextureStage(ETextureStage{0});
    }
}

CMaterial* CMaterialCache::loadByName(const char*, int) {
    return nullptr;
}

CMaterial* CMaterialCache::loadBinary(CInStream& stream, int geometryTypes) {
    const char* record = "CMaterialCache::loadBinary";
    const int first = stream.peek();
    if (first < 0) {
        GTFO("%s - short read", record);
    }
    if (first != 0) {
        char name[256];
        int length = 0;
        for (;;) {
            const int c = stream.getChar();
            if (c < 0) {
                GTFO("%s - short read", record);
            }
            if (length < int(sizeof(name))) {
                name[length] = char(c);
            }
            ++length;
            if (c == 0) {
                break;
            }
        }
        name[sizeof(name) - 1] = 0;
        for (; length % 4 != 0; ++length) {
            if (stream.getChar() < 0) {
                GTFO("%s - short read", record);
            }
        }
        return loadByName(name, geometryTypes);
    }
    readWord(stream, record); // the zero word
    CMaterialCacheEntry* entry = new CMaterialCacheEntry;
    entry->loadBinary(stream);
    entry->referenceCount = 1;
    return entry;
}

void CMaterialCache::removeReference(CMaterial* material) {
    if (!material) {
        return;
    }
    CMaterialCacheEntry* entry = static_cast<CMaterialCacheEntry*>(material);
    if (entry->referenceCount != -999 && --entry->referenceCount <= 0) {
        delete entry;
    }
}
