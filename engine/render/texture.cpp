// The texture-cache slot table and the ".tex" loader (see texture.h).
#include "engine/render/texture.h"

#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/texture.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/texture_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

// Turns a ".tex" stream into a texture the back end can draw with. loadOptimized reads the header,
// allocates the back-end texture and then either reads texels into software blocks for upload to
// hand over, or passes the stream to the back end's own loader for types already in GPU layout.
// Names such as "renderTexture3" take another route: checkSpecialType makes the entry borrow an
// existing number, which ownsBackEndTexture later keeps from being freed. Freeing, allocating and
// uploading all zero the shared currentSlot table first. When one of loadOptimized's own reads
// fails, the entry is emptied back to zeros.
SSpecialTextureRequests gSpecialTextures;
TextureFailHook gTextureFailHook = nullptr;
STextureEntry* slotList = nullptr;
int slotCountTotal = 0;
int slotCountUsed = 0;
int currentSlot[kTextureStageCount];

namespace {

constexpr int kTexVersion = 7;
// The largest side a texture file may have and the levels below the top such sides allow.
constexpr int kMaxTextureSide = 1024;
constexpr int kMaxMipLevels = 10;
ProfileTag profileTag_APIDLLuploadTexture("APIDLLuploadTexture");

// Built from single bytes, so the result is the same on a host of either byte order. The shifts
// are done unsigned because a top byte of 0x80 or more would otherwise shift into the sign bit.
int32_t littleEndianWord(const uint8_t* b) {
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// Texture words arrive little-endian; the record keeps them in host order.
int32_t fromFile(int32_t word) {
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    return littleEndianWord(b);
}

void* allocateSoftware(int bytes) {
    // A request for zero bytes still asks for one, so a null result can only mean that memory ran
    // out.
    void* block = ourMalloc(bytes > 0 ? bytes : 1);
    if (!block) {
        GTFO("STextureEntry::loadOptimized - Out of memory");
    }
    return block;
}

// Σ over levels of (w>>l)·(h>>l), each dimension shifted by itself.
int64_t levelTexels(int width, int height, int mipLevels) {
    int64_t total = 0;
    // mipLevels counts the levels below the top one, hence the inclusive bound: 64x32 with 2 gives
    // 2048 + 512 + 128 = 2688. A side shifted down to 0 makes its level add nothing. The limit of
    // 31 keeps the shift defined.
    for (int level = 0; level <= mipLevels && level < 31; ++level) {
        total += int64_t(width >> level) * (height >> level);
    }
    return total;
}

int64_t blockBytes(int width, int height, int mipLevels, int blockSize) {
    int64_t total = 0;
    // Sizes are counted in 4x4 blocks with at least one per side, so small levels still cost a
    // block. For 16x8 with 2 lower levels and 8-byte blocks: 64 + 16 + 8 = 88 bytes.
    for (int level = 0; level <= mipLevels && level < 31; ++level) {
        total += int64_t(std::max(1, (width >> level) / 4)) * std::max(1, (height >> level) / 4) * blockSize;
    }
    return total;
}

bool readExactly(CInStream& stream, void* destination, int64_t bytes) {
    // The range is tested before the size is narrowed to int, so an oversized value fails instead
    // of wrapping. A short read counts as failure.
    return bytes >= 0 && bytes <= 0x7FFFFFFF && stream.read(destination, int(bytes)) == int(bytes);
}

bool skip(CInStream& stream, int64_t bytes) {
    return bytes == 0 || stream.seek(int(bytes), 1) == 1;
}

bool nameStartsWith(const char* name, const char* prefix, int* number) {
    // Letter case is ignored and the rest of the name is read as a number: "renderTexture12" gives
    // 12, while a bare "renderTexture" gives 0. The number is written only on a match.
    size_t n = std::strlen(prefix);
    if (strncasecmp(name, prefix, n) != 0) {
        return false;
    }
    *number = std::atoi(name + n);
    return true;
}

} // namespace

void textureStruct::setName(const char* text) {
    if (std::strlen(text) >= sizeof(name)) {
        GTFO("Texture name '%s' is too long", text);
    }
    std::strcpy(name, text);
    // The remembered slot belonged to the old name, so it must not outlive it.
    slot = 0;
}

void clearCurrentSlots() {
    std::fill(std::begin(currentSlot), std::end(currentSlot), 0);
}

// A borrowed number belongs to someone else, and freeing it would destroy a texture still in use.
// Direct handles share their type with ordinary 32-bit textures, so they are told apart by zero
// size and name together.
bool STextureEntry::ownsBackEndTexture() const {
    // Special names set width and height to 0; a direct handle is a 32-bit texture of size 0.
    const int type = texture.format.type;
    if (type == eTextureTypeRenderTexture || type == eTextureTypeRenderCubeMap) {
        return false;
    }
    return !(type == eTextureType32Bit && texture.format.width == 0 && texture.format.height == 0 &&
             strncasecmp(name, "directHandle", 12) == 0);
}

void STextureEntry::freeSoftware() {
    for (void** block : {&texture.pixels, &texture.opacity, &texture.palette}) {
        if (*block) {
            ourFree(*block);
            *block = nullptr;
        }
    }
}

void STextureEntry::empty() {
    // The order matters: ownership is judged from the type, size and name, and the software blocks
    // are found through their pointers, so both steps must finish before the entry is zeroed.
    clearCurrentSlots();
    if (ownsBackEndTexture() && backEndTexture != 0 && pAPIDLLfreeTexture) {
        pAPIDLLfreeTexture(backEndTexture);
    }
    backEndTexture = 0;
    freeSoftware();
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void STextureEntry::allocateHardware() {
    const int type = texture.format.type;
    if (type == eTextureTypeRenderTexture || type == eTextureTypeRenderCubeMap) {
        return;
    }
    clearCurrentSlots();
    if (backEndTexture != 0 && ownsBackEndTexture() && pAPIDLLfreeTexture) {
        pAPIDLLfreeTexture(backEndTexture);
    }
    backEndTexture = 0;
    if (APImode && pAPIDLLallocateTexture) {
        if (cacheControl != 0 && cacheControl != 1) {
            GTFO("Unhandle cacheControl");
        }
        backEndTexture = pAPIDLLallocateTexture(&texture.format, cacheControl == 1);
        if (backEndTexture == 0) {
            GTFO("Can't allocate a texture on the video card.  Please lower your graphics settings.");
        }
    }
}

void STextureEntry::upload() {
    ProfileScope profile(profileTag_APIDLLuploadTexture);
    clearCurrentSlots();
    // Without a back end nothing happens and the software copies stay. An entry with no hardware
    // texture yet gets one here.
    if (APImode && texture.pixels) {
        if (backEndTexture == 0) {
            allocateHardware();
        }
        if (pAPIDLLuploadTexture) {
            pAPIDLLuploadTexture(backEndTexture, &texture);
            // With cacheControl 1 the software copies are kept after the upload; otherwise they
            // are released once the back end has been given the texels.
            if (cacheControl != 1) {
                freeSoftware();
            }
        }
    }
}

bool STextureEntry::checkSpecialType(const char* textureName) {
    texture.format.type = 0;
    int n = 0;
    if (nameStartsWith(textureName, "renderTexture", &n)) {
        // A number out of range leaves the type 0, so the function returns false and the name
        // counts as an ordinary texture: with 4 requests, "renderTexture3" is special and
        // "renderTexture4" is not.
        if (n >= 0 && n < renderTextureRequestCount()) {
            texture.format.type = eTextureTypeRenderTexture;
            backEndTexture = n;
        }
    } else if (nameStartsWith(textureName, "renderCubeMap", &n)) {
        if (n >= 0 && n < renderCubeMapCount()) {
            texture.format.type = eTextureTypeRenderCubeMap;
            backEndTexture = n;
        }
    } else if (nameStartsWith(textureName, "directHandle", &n)) {
        // Only a texture the back end has made may be borrowed.
        if (n > 0 && n < kTextureSlots && textureList[n].mDataSize != 0) {
            texture.format.type = eTextureType32Bit;
            backEndTexture = n;
        }
    }
    if (texture.format.type == 0) {
        return false;
    }
    // ownsBackEndTexture relies on this zero size to recognise a direct handle.
    texture.format.width = 0;
    texture.format.height = 0;
    std::snprintf(name, sizeof(name), "%s", textureName);
    return true;
}

bool STextureEntry::loadOptimized(const char* textureName, CInStream& stream, bool headerOnly, bool) {
    {
        // Tested on a throwaway entry because checkSpecialType writes the type, number, size and
        // name into the entry it is called on.
        STextureEntry probe{};
        if (probe.checkSpecialType(textureName)) {
            GTFO("STextureEntry::loadOptimized - Special texture '%s' should not be handled this way", textureName);
        }
    }
    auto fail = [&]() {
        empty();
        debugText(DEBUG_CHANNEL_TEXTURE, "TEXTURE: Optimized version of '%s' - file is legacy or corrupt\n",
                  textureName);
        return false;
    };
    uint8_t version[4];
    if (stream.read(version, 4) != 4 || littleEndianWord(version) != kTexVersion) {
        return fail();
    }
    skipAssetBuildDependencyList(stream);
    SAPITextureFormat& f = texture.format;
    if (stream.read(&f, 28) != 28) {
        return fail();
    }
    f.type = fromFile(f.type);
    f.width = fromFile(f.width);
    f.height = fromFile(f.height);
    f.transparency = fromFile(f.transparency);
    f.mipLevels = fromFile(f.mipLevels);

    // The top level is dropped only if a smaller one exists and both sides exceed 32. A 256x128
    // texture with 4 lower levels becomes 128x64 with 3. From here on w and h describe the kept
    // top level, so the dropped one has 4 * w * h texels.
    const bool drop = gForceSkipFirstMIP && !headerOnly && f.mipLevels >= 1 && f.type != eTextureTypeCubeMap32Bit &&
                      f.width > 32 && f.height > 32;
    if (drop) {
        mipSkipped = 1;
        f.mipLevels -= 1;
        f.width /= 2;
        f.height /= 2;
    }
    const int w = f.width, h = f.height, mips = f.mipLevels;
    const char* typeName = getTextureTypeName(ETextureType(f.type));
    if (mips >= 1) {
        debugText(DEBUG_CHANNEL_TEXTURE, "%s '%s': %dx%d %s %d miplevels\n",
                  headerOnly ? "TEXTURE: Loading header" : "TEXTURE: Loading", textureName, w, h, typeName, mips);
    } else {
        debugText(DEBUG_CHANNEL_TEXTURE, "%s '%s': %dx%d %s\n",
                  headerOnly ? "TEXTURE: Loading header" : "TEXTURE: Loading", textureName, w, h, typeName);
    }
    std::snprintf(name, sizeof(name), "%s", textureName);

    // Every size below is computed from the header: sides and levels no texture has are refused
    // before anything is sized from them.
    if (w < 1 || h < 1 || w > kMaxTextureSide || h > kMaxTextureSide || mips < 0 || mips > kMaxMipLevels) {
        return fail();
    }
    const int type = f.type;
    // With a back end the texture must be one it can hold and upload; without one the software
    // copies of every type this loader reads are kept.
    const bool supported = APImode && pAPIDLLallocateTexture
                               ? textureFormatFits(f)
                               : type == 1 || type == 2 || type == 3 || type == 8 || type == 24 || type == 53 ||
                                     type == 23 || type == 43 || type == 47 || type == 50 ||
                                     optimizedBlockBytes(f) >= 0;
    if (!supported) {
        debugText(DEBUG_CHANNEL_TEXTURE, "TEXTURE: WARNING - type %d for '%s' not supported on this platform\n", type,
                  textureName);
        empty();
        return false;
    }
    // Runs for a header-only load too: the back-end texture then exists at its full size but has
    // no texels, and the stream is left at the start of the data.
    allocateHardware();
    if (headerOnly) {
        return true;
    }
    const int64_t plane = levelTexels(w, h, mips);
    switch (type) {
    case eTextureTypePaletted24:
    case eTextureTypeOpacityMap8:
    case eTextureTypePaletted32: {
        // Holds 256 entries: three bytes for each, then one further byte for each. Only Paletted32
        // stores that last part in the file; the other types get 255.
        uint8_t* palette = static_cast<uint8_t*>(allocateSoftware(1024));
        texture.palette = palette;
        if (!readExactly(stream, palette, 768)) {
            return fail();
        }
        if (type == eTextureTypePaletted32) {
            if (!readExactly(stream, palette + 768, 256)) {
                return fail();
            }
        } else {
            std::memset(palette + 768, 255, 256);
        }
        // One byte per texel, so for a kept top level of 128x64 this steps over 32768 bytes, the
        // 256x128 level. It comes after the palette because the file stores the palette first.
        if (drop && !skip(stream, 4 * int64_t(w) * h)) {
            return fail();
        }
        texture.pixels = allocateSoftware(int(plane));
        if (!readExactly(stream, texture.pixels, plane)) {
            return fail();
        }
        if (type == eTextureTypeOpacityMap8) {
            // The opacity plane has its own full set of levels, so its top level has to be skipped
            // separately.
            if (drop && !skip(stream, 4 * int64_t(w) * h)) {
                return fail();
            }
            texture.opacity = allocateSoftware(int(plane));
            if (!readExactly(stream, texture.opacity, plane)) {
                return fail();
            }
        }
        upload();
        break;
    }
    case eTextureType32Bit:
    case eTextureTypeCubeMap32Bit:
    case eTextureTypeWiiCubeMap8888:
    case eTextureTypeWin32XYNormalMap: {
        const bool words = type != eTextureTypeWin32XYNormalMap;
        const int size = f.getMemorySizeInBytes();
        // Four dropped texels for each kept one, at 4 bytes each for the word types and 2 for the
        // normal map, which gives 16 and 8. The same texel sizes are the units reversed below.
        if (drop && !skip(stream, (words ? 16 : 8) * int64_t(w) * h)) {
            return fail();
        }
        texture.pixels = allocateSoftware(size);
        if (!readExactly(stream, texture.pixels, size)) {
            return fail();
        }
        // Texel words are little-endian in the file and the GPU reads them in its own order.
        uint8_t* bytes = static_cast<uint8_t*>(texture.pixels);
        const int unit = words ? 4 : 2;
        for (int i = 0; i + unit <= size; i += unit) {
            std::reverse(bytes + i, bytes + i + unit);
        }
        upload();
        break;
    }
    case eTextureTypeWin32DXT1:
    case eTextureTypeWin32DXT3:
    case eTextureTypeWin32DXT5: {
        const int blockSize = type == eTextureTypeWin32DXT1 ? 8 : 16;
        const int64_t size = blockBytes(w, h, mips, blockSize);
        texture.pixels = allocateSoftware(int(size));
        // The dropped level in 4x4 blocks: for a kept 128x64 with 8-byte blocks that is 32 * 64 *
        // 8 = 16384 bytes. This must happen before the read, or the large level would be taken for
        // the kept one.
        if (drop && !skip(stream, int64_t(std::max(1, 2 * h / 4)) * std::max(1, 2 * w / 4) * blockSize)) {
            return fail();
        }
        if (!readExactly(stream, texture.pixels, size)) {
            return fail();
        }
        upload();
        break;
    }
    default: {
        // The six types already in the GPU's layout: one read straight into the back end. With
        // the first level dropped, its bytes are skipped (the palette still comes first).
        int paletteBytes = 0;
        const int reduced = optimizedBlockBytes(f, &paletteBytes);
        if (reduced < 0) {
            break;
        }
        int64_t levelZero = 0;
        // The size of the full top level alone still includes the palette, which is not to be
        // skipped, so its bytes are taken off again.
        if (drop) {
            SAPITextureFormat top = f;
            top.width = 2 * w;
            top.height = 2 * h;
            top.mipLevels = 0;
            levelZero = optimizedBlockBytes(top) - paletteBytes;
        }
        if (!APImode || backEndTexture == 0) {
            // No back end to hold the block: step over it so that a package stream stays aligned.
            if (!skip(stream, levelZero + reduced)) {
                return fail();
            }
            break;
        }
        // Texels go from the stream to the back end without passing through texture.pixels, so
        // upload is not called on this path. The loader gets the size of the dropped level because
        // the palette has to be read before the skip.
        loadOptimizedTextureGC(backEndTexture, &texture, stream, type, int(levelZero));
        break;
    }
    }
    return true;
}
