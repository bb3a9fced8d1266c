// The seven-word texture header that texture files begin with, and the texture as the back end's
// upload reads it: the header and its data pointers.
#pragma once

#include <cstdint>

struct SAPITextureFormat {
    int32_t type; // texture type number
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
