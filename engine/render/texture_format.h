// The seven-word texture header that texture files begin with, and the texture as the back end's
// upload reads it: the header and its data pointers.
#pragma once

#include <cstdint>

// Texture type numbers of the texture files (the ones the graphics back end handles).
enum ETextureType : int32_t {
    eTextureTypePaletted24 = 1,
    eTextureTypeOpacityMap8 = 2,
    eTextureType32Bit = 3,
    eTextureType565 = 4,
    eTextureTypePaletted32 = 8,
    eTextureTypeGCCompressed = 11,
    eTextureTypeGC32Bit = 17,
    eTextureTypeGCPaletted24 = 18,
    eTextureTypeGCPaletted32 = 19,
    eTextureTypeGCPaletted4 = 42,
    eTextureTypeWiiCubeMap8888 = 53,
    eTextureTypeGCIntensity8 = 56
};

struct SAPITextureFormat {
    int32_t type; // ETextureType
    int32_t width, height;
    int32_t transparency; // 0 opaque, 1 alpha-tested, others passed through
    int32_t mipLevels;    // levels after the first; the back end uses the low 16 bits
    float reserved5;      // kept as read
    int32_t reserved6;
};

struct SAPITexture {
    SAPITextureFormat format;
    void* pixels;  // texels or indices of every mip level, one level after the other
    void* opacity; // second texel plane
    void* palette;
};
