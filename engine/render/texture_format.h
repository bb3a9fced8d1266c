// The seven-word texture header that texture files begin with, the texture as the back end's
// upload reads it (the header and its data pointers), the type numbers with their names and
// the size rule.
#pragma once

#include <cstdint>

// Texture type numbers of the texture files. The table of names covers 0 to 57; the ones
// named here are those this console loads or treats specially.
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
    eTextureTypeRenderTexture = 20,
    eTextureTypeRenderCubeMap = 21,
    eTextureTypeWin32DXT3 = 23,
    eTextureTypeCubeMap32Bit = 24,
    eTextureTypeGCPaletted4 = 42,
    eTextureTypeWin32DXT1 = 43,
    eTextureTypeWin32XYNormalMap = 47,
    eTextureTypeWin32DXT5 = 50,
    eTextureTypeWiiCubeMap8888 = 53,
    eTextureTypeGCIntensity8 = 56
};
constexpr int kTextureTypeCount = 58;

struct SAPITextureFormat {
    int32_t type; // ETextureType
    int32_t width, height;
    int32_t transparency; // 0 opaque, 1 alpha-tested, others passed through
    int32_t mipLevels;    // levels after the first; the back end uses the low 16 bits
    float reserved5;      // kept as read
    int32_t reserved6;

    // Bytes of a texture of this format over all its levels, palette included.
    int getMemorySizeInBytes() const;
};

struct SAPITexture {
    SAPITextureFormat format;
    void* pixels;  // texels or indices of every mip level, one level after the other
    void* opacity; // second texel plane
    void* palette;
};

// "(unknown format)" for numbers outside the table.
const char* getTextureTypeName(ETextureType type);
