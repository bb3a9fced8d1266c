// The back end's record of one texture: its texel and palette memory and the GPU texture and
// palette objects made from them, sized by texture type and bound to a texture map on demand.
#pragma once

#include "platform/gx/gx.h"

#include <cstdint>

struct SAPITextureFormat;

class CTexture {
  public:
    void* mTexels;       // 64-byte aligned, MEM2; null when none
    void* mPalette;      // 64-byte aligned; null when the type has none
    GXTexObj* mTexObj;   // made on first load
    GXTlutObj* mTlutObj; // made on first load when there is a palette
    uint16_t mWidth, mHeight;
    int32_t mType;        // texture type number
    bool mOwnsMemory;     // releasing frees the texels and the palette
    uint16_t mMipLevels;  // levels below the top one
    int32_t mDataSize;    // texel bytes of every level, a multiple of 32; 0: a free record
    int32_t mPaletteSize; // palette bytes

    CTexture();
    // Releases what the record held and sizes it for the format; takes the memory unless
    // noMemory is set (texels registered later). Bad sizes and types are fatal stops.
    void allocate(const SAPITextureFormat* format, bool noMemory);
    // Binds the texture to a texture map, making the GPU objects on first use.
    void load(GXTexMapID map, GXTlut paletteSlot, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
    // Frees owned memory and the GPU objects, empties the record and unselects it everywhere.
    void release();
};

// Whether the back end can hold and upload a texture of this format: a type it places,
// power-of-two sides of at most 1024 and texels that take memory. A loader asks before it
// allocates, so that a damaged header is its refusal and not one of the back end's stops.
bool textureFormatFits(const SAPITextureFormat& format);
