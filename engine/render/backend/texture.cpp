// Back-end texture records (see texture.h).
#include "engine/render/backend/texture.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/texture_format.h"

namespace {

// Sizes, allocates and binds texture records. Allocation derives byte counts from the type, sides
// and mip levels but leaves the texels to be filled by others. The first load builds the GX
// objects from those fields, and later loads reuse them, refreshing only the wrap modes and
// palette slot. Allocation begins with a release, so a reused record carries no stale objects, and
// textureFormatFits lets a caller test a format without reaching a fatal stop.
constexpr int kMaxTextureSize = 1024;

bool isPowerOfTwo(int v) {
    // Subtracting 1 and masking clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64.
    // The v > 0 test shuts out zero and negative sides.
    return v > 0 && (v & (v - 1)) == 0;
}

// Bytes of the top level of a type the back end holds (and its palette bytes), or -1.
int topLevelBytes(int type, int texels, int32_t* paletteSize) {
    *paletteSize = 0;
    switch (type) {
    case eTextureTypePaletted24:
    case eTextureTypePaletted32:
    case eTextureTypeGCPaletted24:
    case eTextureTypeGCPaletted32:
        *paletteSize = 512;
        // One index byte per texel; the 512 palette bytes are 256 entries of two bytes.
        return texels;
    case eTextureTypeGCPaletted4:
        *paletteSize = 32;
        // Two texels share a byte, so a 1x1 texture comes to 0 bytes, which callers must treat as
        // unusable.
        return texels / 2;
    case eTextureTypeOpacityMap8:
    case eTextureType32Bit:
    case eTextureTypeGC32Bit:
        return texels * 4;
    case eTextureTypeGCCompressed:
        return texels / 2;
    case eTextureTypeGCIntensity8:
        return texels;
    case eTextureTypeWiiCubeMap8888: // six faces of 32-bit texels
        return texels * 24;
    default:
        return -1;
    }
}

// Types whose texels an upload places (the cube map is placed by its own path).
bool uploadable(int type) {
    // Narrower than topLevelBytes: the two non-GC paletted types and the opacity map have a size
    // there but are not accepted here.
    switch (type) {
    case eTextureType32Bit:
    case eTextureTypeGCCompressed:
    case eTextureTypeGC32Bit:
    case eTextureTypeGCIntensity8:
    case eTextureTypeGCPaletted24:
    case eTextureTypeGCPaletted32:
    case eTextureTypeGCPaletted4:
    case eTextureTypeWiiCubeMap8888:
        return true;
    default:
        return false;
    }
}

struct SGXFormat {
    GXTexFmt texels;
    GXTlutFmt palette;
    // Also tells load which mipmap filter to use.
    uint16_t entries; // 0: no palette
};

SGXFormat gxFormatOf(int type) {
    switch (type) {
    case eTextureTypePaletted24:
    case eTextureTypePaletted32:
    case eTextureTypeGCPaletted24:
        return {GX_TF_C8, GX_TL_RGB565, 256};
    case eTextureTypeGCPaletted32:
        return {GX_TF_C8, GX_TL_RGB5A3, 256};
    case eTextureTypeGCPaletted4:
        return {GX_TF_C4, GX_TL_RGB5A3, 16};
    case eTextureTypeGCCompressed:
        return {GX_TF_CMPR, GX_TL_IA8, 0};
    case eTextureTypeGCIntensity8:
        return {GX_TF_I8, GX_TL_IA8, 0};
    // topLevelBytes gives this type no size, so allocate stops on it; only a record filled in
    // another way gets here.
    case eTextureType565:
        return {GX_TF_RGB565, GX_TL_IA8, 0};
    default: // 2, 3, 17, 53 and anything else
        return {GX_TF_RGBA8, GX_TL_IA8, 0};
    }
}

} // namespace

CTexture::CTexture()
    : mTexels(nullptr), mPalette(nullptr), mTexObj(nullptr), mTlutObj(nullptr), mWidth(0), mHeight(0), mType(0),
      mOwnsMemory(false), mMipLevels(0), mDataSize(0), mPaletteSize(0) {}

void CTexture::release() {
    // The memory and objects must go before the record is reset, since the reset loses their
    // pointers. Parts that were never made are passed to ourFree as null.
    if (mOwnsMemory) {
        ourFree(mTexels);
        ourFree(mPalette);
    }
    ourFree(mTexObj);
    ourFree(mTlutObj);
    *this = CTexture();
    forgetTexture(this);
}

void CTexture::allocate(const SAPITextureFormat* format, bool noMemory) {
    int width = format->width, height = format->height;
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width > kMaxTextureSize || height > kMaxTextureSize) {
        GTFO("CTexture::allocate - invalid texture size %dx%d!", width, height);
    }
    release();
    mWidth = uint16_t(width);
    mHeight = uint16_t(height);
    mType = format->type;
    mMipLevels = uint16_t(format->mipLevels);
    // Set even with noMemory, so texels registered later are freed on release unless this flag is
    // cleared.
    mOwnsMemory = true;
    const int top = topLevelBytes(mType, width * height, &mPaletteSize);
    if (top < 0) {
        GTFO("APIDLLallocateTexture : Unsupported texture format %d!", mType);
    }
    if (mType == eTextureTypeWiiCubeMap8888) {
        mMipLevels = 0; // never mipmapped
    }
    int64_t bytes = top;
    // Each level has a quarter of the texels of the one above: 64x64 at 32 bits with two extra
    // levels is 16384 + 4096 + 1024 = 21504 bytes. The second test keeps the shift below the width
    // of an int.
    for (int level = 1; level <= mMipLevels && 2 * level < 31; ++level) {
        bytes += top >> (2 * level);
    }
    // Rounds up to a multiple of 32, so 40 becomes 64.
    mDataSize = int32_t((bytes + 31) & ~int64_t(31));
    // The sizes are already set, but mTexels stays null, and load binds nothing until it is filled
    // in.
    if (noMemory) {
        return;
    }
    if (mDataSize == 0) {
        GTFO("WHY am I allocating a zero-size texture?");
    }
    mTexels = ourMemAlign2(64, mDataSize);
    if (!mTexels) {
        GTFO("Out of texture heap space");
    }
    if (mPaletteSize >= 1) {
        mPalette = ourMemAlign2(64, mPaletteSize);
        if (!mPalette) {
            GTFO("Out of texture heap space");
        }
    }
}

bool textureFormatFits(const SAPITextureFormat& format) {
    const int width = format.width, height = format.height;
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width > kMaxTextureSize || height > kMaxTextureSize ||
        format.mipLevels < 0 || !uploadable(format.type)) {
        return false;
    }
    int32_t palette = 0;
    // Above 0 refuses both the -1 of an unknown type and the 0 bytes of a 1x1 four-bit texture.
    return topLevelBytes(format.type, width * height, &palette) > 0;
}

void CTexture::load(GXTexMapID map, GXTlut paletteSlot, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
    // Built once: later changes to the texels pointer, size or type do not reach GX until release
    // drops the object.
    if (!mTexObj && mTexels) {
        bool mipmapped = mMipLevels != 0;
        SGXFormat gx = gxFormatOf(mType);
        mTexObj = static_cast<GXTexObj*>(ourMemAlign2(64, 32));
        if (!mTexObj) {
            GTFO("Could not allocate gxTex!");
        }
        if (mPalette) {
            mTlutObj = static_cast<GXTlutObj*>(ourMemAlign2(64, 12));
            if (!mTlutObj) {
                GTFO("Could not Allocate gxTlut!");
            }
            GXInitTlutObj(mTlutObj, mPalette, gx.palette, gx.entries);
            GXInitTexObjCI(mTexObj, mTexels, mWidth, mHeight, gx.texels, wrapS, wrapT, mipmapped, paletteSlot);
        } else if (mType == eTextureTypeGCPaletted4) {
            // No palette of its own: the one the back end set last.
            GXInitTexObjCI(mTexObj, mTexels, mWidth, mHeight, GX_TF_C4, wrapS, wrapT, mipmapped, uint32_t(lastTLUT));
        } else {
            GXInitTexObj(mTexObj, mTexels, mWidth, mHeight, gx.texels, wrapS, wrapT, mipmapped);
        }
        if (mipmapped) {
            // Three extra levels allow LOD 0 to 3, four images in all.
            float maxLod = float(mMipLevels);
            // GX cannot blend between mip levels of indexed textures, so those take the nearest
            // level, without anisotropy.
            if (gx.entries) {
                GXInitTexObjLOD(mTexObj, GX_LIN_MIP_NEAR, GX_LINEAR, 0.0f, maxLod, 0.0f, false, false, GX_ANISO_1);
            } else {
                GXInitTexObjLOD(mTexObj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, maxLod, 0.0f, false, true, GX_ANISO_4);
            }
        }
    }
    // The slot may differ from the last bind, so the cached object is pointed at the new one and
    // the palette loaded there first. A four-bit texture without its own palette skips this and
    // keeps the slot from its first load.
    if (mTlutObj) {
        GXInitTexObjTlut(mTexObj, paletteSlot);
        GXLoadTlut(mTlutObj, paletteSlot);
    }
    // Without an object nothing is loaded, and the map keeps its previous texture.
    if (mTexObj) {
        GXInitTexObjWrapMode(mTexObj, wrapS, wrapT);
        GXLoadTexObj(mTexObj, map);
    }
}
