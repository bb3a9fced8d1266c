// The back-end texture table and texture stages (see texture_table.h).
#include "engine/render/backend/texture_table.h"

#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_format.h"
#include "platform/os/os_font.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Keeps texture records in one static table and hands them out by slot number. A slot is first
// allocated, then filled either by copying texels into it or by pointing it at caller memory.
// Selecting a texture only stores a pointer for its stage; the render-state set-up does the
// loading, and the last texture loaded is remembered per map. Code that changes texels or a
// palette therefore clears the matching pointers, because an unchanged address would otherwise
// look already loaded. The system font and the in-place texture bypass the table and take stage 0.
CTexture textureList[kTextureSlots];
// Zero until resetTextureStages runs, and zero reads as "served by map 0", so the reset has to
// come before any stage is used.
uint8_t textureStageMapID[kTextureStages];
uint8_t clampModeS[kTextureStages];
uint8_t clampModeT[kTextureStages];
CTexture* desiredTexture[kTextureStages];
void* texture_base = nullptr;
void* opacity_base = nullptr;
void* texturePal = nullptr;
CTexture* lastTexture[kTextureMaps];
float texMat2x4[3][2][4] = {{{1, 0, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {0, 1, 0, 0}}};
// Each row is 16 entries of 2 bytes, exactly one 32-byte cache line, so flushing one palette does
// not touch its neighbours.
alignas(32) uint16_t temporaryTLUT[16][16];
GXTlutObj tlutObj[16];
// One index for three things: the row of temporaryTLUT, the entry of tlutObj and the TLUT name the
// in-place texture refers to.
int lastTLUT = 0;
CTexture systemFontTexture;
CTexture memoryTexture;

bool materialUseVertexColor = true;

namespace {

GXTexObj systemFontTexObj;
GXTexObj memoryTexObj;

struct SStageMap {
    int stage, map;
};
// Several stages share a map: 8 and 10 use map 3, 13, 23 and 33 use map 7. Two stages on one map
// cannot both have their texture loaded at the same time.
constexpr SStageMap kStageMaps[] = {{0, 0},  {1, 6},  {3, 1},  {6, 2},  {8, 3},  {10, 3}, {12, 4},
                                    {13, 7}, {20, 5}, {21, 6}, {23, 7}, {33, 7}, {35, 1}};

// The unsigned casts turn a negative stage into a huge number, so one comparison rejects both ends
// of the range before the array is read.
bool stageHasMap(int stage) {
    return unsigned(stage) < unsigned(kTextureStages) && textureStageMapID[stage] != kNoTextureMap;
}

bool validSlot(int slot) {
    return unsigned(slot) < unsigned(kTextureSlots);
}

// Bytes of texels (no palette) a source of this format holds over all its levels, by the
// file format's own size rule: the level sizes are shifts of the top level's texel count.
int64_t sourceTexelBytes(int slotType, const SAPITextureFormat& format) {
    if (format.mipLevels < 0 || format.width <= 0 || format.height <= 0) {
        return 0;
    }
    int64_t top = int64_t(format.width) * format.height;
    int64_t texels = 0;
    // mipLevels counts the levels below the top one, hence <=. The second condition keeps the
    // shift under 63 bits. Example: 64x64 with mipLevels 2 gives 4096 + 1024 + 256 = 5376 texels,
    // which at 4 bits is 2688 bytes.
    for (int level = 0; level <= format.mipLevels && 2 * level < 63; ++level) {
        texels += top >> (2 * level);
    }
    int bits;
    switch (slotType) {
    case eTextureType32Bit:
    case eTextureTypeGC32Bit:
        bits = 32;
        break;
    case eTextureTypeGCCompressed:
    case eTextureTypeGCPaletted4:
        bits = 4;
        break;
    default: // 18, 19, 56
        bits = 8;
        break;
    }
    return bits * texels / 8;
}

// Copies into one of the slot's buffers unless it is missing or is the source itself. The whole
// buffer is zeroed first, so a source shorter than the rounded buffer leaves its tail zero.
void copyInto(void* destination, int destinationBytes, const void* source, int64_t sourceBytes) {
    // With the same pointer on both sides the zeroing below would wipe the texels before they were
    // copied.
    if (!destination || destination == source) {
        return;
    }
    DCZeroRange(destination, uint32_t(destinationBytes));
    if (source) {
        // Bounded by both sizes, so neither buffer is overrun. A source size of 0 leaves the
        // destination all zero.
        std::memcpy(destination, source, size_t(std::min<int64_t>(destinationBytes, sourceBytes)));
    }
}

// The GPU reads main memory, not the CPU cache, so texels and palette must be written back before
// they are drawn.
void flushTexture(CTexture& t) {
    if (t.mTexels && t.mType != eTextureTypeWiiCubeMap8888) {
        DCFlushRange(t.mTexels, uint32_t(t.mDataSize));
    }
    if (t.mPalette) {
        DCFlushRange(t.mPalette, uint32_t(t.mPaletteSize));
    }
}

// Makes the stage-0 texture a record over caller memory whose GPU object is the static one.
void bindOnStageZero(CTexture& record, GXTexObj* object) {
    // Starting from an empty record drops whatever the previous binding left in it. Only the
    // object's address is kept, so the object must outlive the record; callers fill it in and
    // select the record themselves.
    record = CTexture();
    record.mTexObj = object;
    record.mOwnsMemory = true;
}

} // namespace

void resetTextureStages() {
    // Everything is set to "no map" first, so a stage that kStageMaps does not list is ignored by
    // the select, disable and invalidate calls.
    std::fill(std::begin(textureStageMapID), std::end(textureStageMapID), kNoTextureMap);
    std::fill(std::begin(clampModeS), std::end(clampModeS), uint8_t(GX_CLAMP));
    std::fill(std::begin(clampModeT), std::end(clampModeT), uint8_t(GX_CLAMP));
    for (const SStageMap& m : kStageMaps) {
        textureStageMapID[m.stage] = uint8_t(m.map);
    }
    std::fill(std::begin(lastTexture), std::end(lastTexture), nullptr);
    std::fill(std::begin(desiredTexture), std::end(desiredTexture), nullptr);
}

// Matches by address. This also deselects the texture, so after an upload or a registration the
// caller has to select it again before drawing.
void forgetTexture(const CTexture* texture) {
    for (CTexture*& t : desiredTexture) {
        if (t == texture) {
            t = nullptr;
        }
    }
    for (CTexture*& t : lastTexture) {
        if (t == texture) {
            t = nullptr;
        }
    }
}

// Leaves the stage and map pointers alone; APIDLLresetTextureCache clears those itself afterwards.
void releaseAllTextures() {
    for (CTexture& t : textureList) {
        t.release();
    }
}

int APIDLLallocateTexture(const SAPITextureFormat* format, bool noMemory) {
    // The search starts at 1, so slot 0 is never handed out. A record counts as free while its
    // mDataSize is 0.
    for (int slot = 1; slot < kTextureSlots; ++slot) {
        if (textureList[slot].mDataSize == 0) {
            textureList[slot].allocate(format, noMemory);
            return slot;
        }
    }
    GTFO("You need to increase the size of texture cache.");
}

// Uses the caller's memory in place, so that memory must stay valid as long as the slot is used.
// The slot's type must already be set, since it decides where the texels begin.
int APIDLLregisterTexture(int slot, void* data) {
    if (!validSlot(slot)) {
        return 0;
    }
    CTexture& t = textureList[slot];
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if (t.mType == eTextureTypeGCPaletted24 || t.mType == eTextureTypeGCPaletted32) {
        t.mPalette = bytes;
        // The palette comes first in the block: 256 entries of 2 bytes are 512 bytes, and the 16
        // entries of the 4-bit type below are 32.
        t.mTexels = bytes + 512;
    } else if (t.mType == eTextureTypeGCPaletted4) {
        t.mPalette = bytes;
        t.mTexels = bytes + 32;
    } else {
        t.mTexels = bytes;
    }
    t.mOwnsMemory = false;
    flushTexture(t);
    forgetTexture(&t);
    return 1;
}

// Frees the GPU objects but only drops the pointers to texels and palette. mDataSize is untouched,
// so APIDLLallocateTexture still sees the slot as taken. The result is 0 on either path.
int APIDLLunregisterTexture(int slot) {
    if (!validSlot(slot)) {
        return 0;
    }
    CTexture& t = textureList[slot];
    t.mTexels = nullptr;
    t.mPalette = nullptr;
    ourFree(t.mTexObj);
    ourFree(t.mTlutObj);
    t.mTexObj = nullptr;
    t.mTlutObj = nullptr;
    return 0;
}

namespace {

// The upload's checks and copy: texelBytes of the source go to the start of the slot's zeroed
// texel memory, the palette (paletted types) into its palette.
int placeTexels(CTexture& t, const void* texels, int64_t texelBytes, const void* palette) {
    if (!texels) {
        GTFO("CTexture::upload - no texture data!");
    }
    if (!t.mTexels) {
        GTFO("CTexture::upload - no texture memory allocated!");
    }
    switch (t.mType) {
    case eTextureType32Bit:
    case eTextureTypeGCCompressed:
    case eTextureTypeGC32Bit:
    case eTextureTypeGCIntensity8:
        copyInto(t.mTexels, t.mDataSize, texels, texelBytes);
        break;
    case eTextureTypeGCPaletted24:
    case eTextureTypeGCPaletted32:
    case eTextureTypeGCPaletted4:
        copyInto(t.mTexels, t.mDataSize, texels, texelBytes);
        // Reads the slot's full palette size from the source, so the source palette must be at
        // least that long. A null palette leaves the slot's palette zeroed.
        copyInto(t.mPalette, t.mPaletteSize, palette, t.mPaletteSize);
        break;
    case eTextureTypeWiiCubeMap8888:
        // Cube maps leave here with nothing copied or flushed, and any selection of them stays.
        return 0;
    default:
        GTFO("Invalid texture type.");
    }
    // The flush has to follow the copies, or the GPU could read old texels from memory.
    flushTexture(t);
    forgetTexture(&t);
    return 0;
}

} // namespace

int APIDLLuploadTexture(int slot, const SAPITexture* source) {
    if (!validSlot(slot)) {
        return 0;
    }
    CTexture& t = textureList[slot];
    // The byte count follows the slot's type, not the type in the source's format. A null source
    // arrives as null texels and ends in the fatal stop there.
    return placeTexels(t, source ? source->pixels : nullptr, source ? sourceTexelBytes(t.mType, source->format) : 0,
                       source ? source->palette : nullptr);
}

int APIDLLselectTexture(int slot, int stage) {
    if (!stageHasMap(stage) || !validSlot(slot)) {
        return 0;
    }
    // Storing the address is enough because the table is static and its records never move.
    desiredTexture[stage] = &textureList[slot];
    return 1;
}

int APIDLLfreeTexture(int slot) {
    if (!validSlot(slot)) {
        return 0;
    }
    textureList[slot].release();
    return 1;
}

int APIDLLresetTextureCache() {
    releaseAllTextures();
    std::fill(std::begin(lastTexture), std::end(lastTexture), nullptr);
    std::fill(std::begin(desiredTexture), std::end(desiredTexture), nullptr);
    return 1;
}

void APIDLLdisableTextureStage(int stage) {
    if (!stageHasMap(stage)) {
        return;
    }
    // Unlike APIDLLinvalidateTextureStage, this leaves lastTexture alone, so the record of what
    // the map holds survives.
    desiredTexture[stage] = nullptr;
    if (stage == 33) {
        gUsePlanarReflectionUVMapping = true;
    }
}

void APIDLLinvalidateTextureStage(int stage) {
    if (!stageHasMap(stage)) {
        return;
    }
    for (CTexture*& t : lastTexture) {
        // Checks every map, not just the stage's own. This must run before the selection is
        // cleared below, because the selection is what it compares with.
        if (t == desiredTexture[stage]) {
            t = nullptr;
        }
    }
    desiredTexture[stage] = nullptr;
}

int APIDLLsetTextureTransform(const float* matrix, int index) {
    static const float kIdentity[2][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    // A negative index is accepted only without a matrix, where it means "reset all three".
    // Rejected calls also return 1, so the result does not show whether anything changed.
    if (index >= 3 || (matrix && index < 0)) {
        return 1; // there are only three matrices
    }
    if (matrix) {
        // Copies 8 floats: two rows of four, row after row.
        std::memcpy(texMat2x4[index], matrix, sizeof(texMat2x4[index]));
    } else if (index < 0) {
        for (auto& m : texMat2x4) {
            std::memcpy(m, kIdentity, sizeof(kIdentity));
        }
    } else {
        std::memcpy(texMat2x4[index], kIdentity, sizeof(kIdentity));
    }
    return 1;
}

void APIDLLselectMaterial(const CMaterialGen2* material) {
    // No material means fixed defaults, so nothing of the previously selected material carries
    // over.
    if (!material) {
        materialUseVertexColor = true;
        materialUseVertexAlpha = true;
        materialUseFoliageLighting = false;
        materialEmbossTexelOffset = 4.0f;
        materialUVChannels = 0;
        return;
    }
    // The options are copied out, so a later change to the material has no effect until it is
    // selected again.
    materialUseVertexColor = (material->flags & CMaterialGen2::kFlagVertexColor) != 0;
    materialUseVertexAlpha = (material->flags & CMaterialGen2::kFlagVertexAlpha) != 0;
    materialUseFoliageLighting = (material->flags & CMaterialGen2::kFlagFoliageLighting) != 0;
    materialEmbossTexelOffset = material->embossTexelOffset;
    materialUVChannels = material->uvChannels;
}

// The map argument is ignored: the font goes through stage 0, which resetTextureStages assigns to
// map 0.
void selectSystemFont(void* sheetImage, OSFontHeader* font, GXTexMapID) {
    bindOnStageZero(systemFontTexture, &systemFontTexObj);
    OSLockMutex(&renderMutex);
    GXInitTexObj(&systemFontTexObj, sheetImage, font->sheetWidth, font->sheetHeight, GXTexFmt(font->sheetFormat),
                 GX_CLAMP, GX_CLAMP, false);
    GXInitTexObjLOD(&systemFontTexObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, false, false, GX_ANISO_1);
    srcBlend = GX_BL_SRCALPHA;
    APIDLLsetDestBlend(0);
    CMini3D::removeTextureFromCache(nullptr);
    desiredTexture[0] = &systemFontTexture;
    // The font record is always the same object, so its address cannot show that the sheet
    // changed; clearing the entry can.
    lastTexture[0] = nullptr; // stage 0 is served by map 0
    OSUnlockMutex(&renderMutex);
}

// Always reads and converts 16 colours; entryCount is only passed on to the TLUT object.
void APIDLLsetClut(int entryCount, int, const uint32_t* colours) {
    if (!colours) {
        GTFO("Palette not supplied for setClut()");
    }
    // 16 colours of 4 bytes each.
    DCFlushRange(const_cast<uint32_t*>(colours), 64);
    // The GPU may still read the palette being rewritten: let it pass two tokens first.
    for (uint16_t token : {uint16_t(0xFEED), uint16_t(0xBEEF)}) {
        GXSetDrawSync(token);
        // The poll count is capped, so a GPU that never reports the token delays the call instead
        // of hanging it.
        for (int poll = 0; poll < 10000 && GXReadDrawSync() != token; ++poll) {
        }
    }
    if (lastTLUT >= 16) {
        lastTLUT = 0;
    }
    // lastTLUT is not advanced here, so repeated calls rewrite the same row. That is why the wait
    // above comes first.
    uint16_t* entries = temporaryTLUT[lastTLUT];
    for (int i = 0; i < 16; ++i) {
        uint32_t c = colours[i];
        // An RGB5A3 entry with its top bit set is opaque with 5 bits per channel. Alpha 0 becomes
        // the fully transparent entry 0, and any other alpha becomes fully opaque.
        if ((c >> 24) == 0) {
            entries[i] = 0x0000;
        } else {
            // Keeps the top 5 bits of each channel. Example: 0xFF8040C0 has red 16, green 8 and
            // blue 24, giving 0x8000 + 0x4000 + 0x100 + 0x18 = 0xC118.
            entries[i] = uint16_t(0x8000 | ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F));
        }
    }
    DCFlushRange(entries, 32);
    GXInitTlutObj(&tlutObj[lastTLUT], entries, GX_TL_RGB5A3, uint16_t(entryCount));
    DCFlushRange(&tlutObj[lastTLUT], 12);
    GXLoadTlut(&tlutObj[lastTLUT], uint32_t(lastTLUT));
    // A map's record names a texture, not its palette, so all are cleared to get paletted textures
    // set up again with the new colours.
    std::fill(std::begin(lastTexture), std::end(lastTexture), nullptr);
}

void APIDLLsetMemoryTextureInPlace(int, void* texels, int width, int height) {
    bindOnStageZero(memoryTexture, &memoryTexObj);
    // All of the caller's texels reach memory, however large the texture.
    DCFlushRange(texels,
                 std::max<uint32_t>(8192, GXGetTexBufferSize(uint16_t(width), uint16_t(height), GX_TF_C4, false, 0)));
    // Refers to the TLUT named by lastTLUT, so APIDLLsetClut has to load the palette first. The
    // texels are not copied and must stay in place while drawn.
    GXInitTexObjCI(&memoryTexObj, texels, uint16_t(width), uint16_t(height), GX_TF_C4, GX_CLAMP, GX_CLAMP, false,
                   uint32_t(lastTLUT));
    GXInitTexObjLOD(&memoryTexObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, false, false, GX_ANISO_1);
    DCFlushRange(&memoryTexObj, 32);
    CMini3D::removeTextureFromCache(nullptr);
    desiredTexture[0] = &memoryTexture;
    lastTexture[0] = nullptr;
}

int optimizedBlockBytes(const SAPITextureFormat& format, int* paletteBytes) {
    int64_t full = 0, half = 0;
    for (int level = 0; level <= format.mipLevels && level < 31; ++level) {
        // Each side is shifted by itself, so a side that reaches 0 ends the contribution. Example:
        // 8x2 with mipLevels 2 gives 16 + 4 + 0 = 20 texels, where sourceTexelBytes would count 16
        // + 4 + 1 = 21.
        int64_t texels = int64_t(format.width >> level) * (format.height >> level);
        full += texels;
        half += texels / 2; // each level's half rounded down by itself
    }
    int palette = 0;
    int64_t texelBytes = 0;
    switch (format.type) {
    case eTextureTypeGCPaletted24:
    case eTextureTypeGCPaletted32:
        palette = 512;
        texelBytes = full;
        break;
    case eTextureTypeGC32Bit:
        texelBytes = full * 4;
        break;
    case eTextureTypeGCIntensity8:
        texelBytes = full;
        break;
    case eTextureTypeGCCompressed:
        texelBytes = half;
        break;
    case eTextureTypeGCPaletted4:
        palette = 32;
        texelBytes = half;
        break;
    default:
        return -1;
    }
    if (paletteBytes) {
        *paletteBytes = palette;
    }
    // Example: a 64x64 GCPaletted4 texture with mipLevels 0 takes 32 + 2048 = 2080 bytes.
    return int(palette + texelBytes);
}

void loadOptimizedTextureGC(int slot, const SAPITexture* texture, CInStream& stream, int type, int skipBytes) {
    SAPITextureFormat format = texture->format;
    // The type argument overrides the one in the texture's format; the caller's copy is not
    // changed.
    format.type = type;
    int paletteBytes = 0;
    const int size = optimizedBlockBytes(format, &paletteBytes);
    if (size < 0) {
        return;
    }
    // An empty block still asks for 64 bytes, so a null result can only mean that memory ran out.
    uint8_t* block = static_cast<uint8_t*>(ourMemAlign2(64, size > 0 ? size : 64));
    if (!block) {
        GTFO("loadOptimizedTextureGC::loadOptimized - Out of memory");
    }
    // A dropped first level lies between the palette and the levels that are kept.
    const bool complete = skipBytes <= 0
                              ? stream.read(block, size) == size
                              : stream.read(block, paletteBytes) == paletteBytes && stream.seek(skipBytes, 1) == 1 &&
                                    stream.read(block + paletteBytes, size - paletteBytes) == size - paletteBytes;
    if (!complete) {
        ourFree(block);
        GTFO("Unable to read optimized texture.");
    }
    // The block is already in the GPU's layout: it is copied as it stands, and only its own
    // bytes (the level sizes here shift each dimension, not the texel count).
    if (validSlot(slot)) {
        // The slot's own type decides how the data is placed, so it must agree with the type
        // argument. With an invalid slot the block has still been read, and the stream stands
        // behind it.
        placeTexels(textureList[slot], block + paletteBytes, size - paletteBytes, block);
    }
    ourFree(block);
}
