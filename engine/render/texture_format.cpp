// Texture type names and the size rule (see texture_format.h).
#include "engine/render/texture_format.h"

namespace {

// Gives texture type numbers a display name and a byte size. The type number is the index into the
// name table and also selects the size rule, so the table's order is fixed by the numbers stored
// in texture files. getMemorySizeInBytes adds up the texels of the levels, multiplies them for
// cube maps, and applies the bits and palette bytes from sizeRule. Nothing here keeps state, and
// type numbers outside the table get the name at index 0 and a size of zero.
const char* const kTypeNames[kTextureTypeCount] = {"(unknown format)",
                                                   "paletted (24)",
                                                   "8-bit w/ opac map",
                                                   "32-bit",
                                                   "16-bit (565)",
                                                   "16-bit (4444)",
                                                   "PS2 paletted (24)",
                                                   "PS2 32-bit",
                                                   "paletted (32)",
                                                   "PS2 paletted (32)",
                                                   "PS2 paletted (4)",
                                                   "GC compressed",
                                                   "XBOX DXT3",
                                                   "XBOX paletted (24)",
                                                   "XBOX paletted (32)",
                                                   "XBOX 32-bit",
                                                   "(unknown format)",
                                                   "GC 32-bit",
                                                   "GC paletted (24)",
                                                   "GC paletted (32)",
                                                   "Render texture",
                                                   "Render cube map",
                                                   "XBOX2 32-bit",
                                                   "Win32 DXT3",
                                                   "Cube map 32-bit",
                                                   "XBOX cube map paletted (24)",
                                                   "XBOX2 DXT3",
                                                   "XBOX2 cube map 8888",
                                                   "XBOX2 DXN",
                                                   "PSP 32-bit",
                                                   "PSP 16-bit",
                                                   "PSP 16-bit+alpha",
                                                   "PSP DXT3",
                                                   "PSP Paletted (32)",
                                                   "PSP Paletted (24)",
                                                   "PSP paletted (4)",
                                                   "(unknown format)",
                                                   "PS3 DXT3",
                                                   "PS3 cube map 8888",
                                                   "PS3 32-bit",
                                                   "XBOX2 DXT1",
                                                   "(unknown format)",
                                                   "GC paletted (4)",
                                                   "Win32 DXT1",
                                                   "PS3 DXT1",
                                                   "(unknown format)",
                                                   "(unknown format)",
                                                   "Win32 XY Normal Map",
                                                   "XBOX2 XY Normal Map",
                                                   "PS3 XY Normal Map",
                                                   "Win32 DXT5",
                                                   "XBOX2 DXT5",
                                                   "PS3 DXT5",
                                                   "Wii cube map 8888",
                                                   "XBOX2 cube map DXT1",
                                                   "8-bit luminance (grayscale)",
                                                   "GC 8-bit intensity (grayscale)",
                                                   "XBOX2 YUY2 Little Endian Linear"};

// Bits are charged for each texel of every level and face; the palette bytes are charged once per
// texture.
struct SSizeRule {
    int bits, paletteBytes;
};

// The palette size goes with the index width: 8-bit indices reach 256 entries, so 1024 bytes is 4
// per entry and 512 is 2; 4-bit indices reach 16 entries, so 64 bytes is 4 per entry and 32 is 2.
SSizeRule sizeRule(int type) {
    switch (type) {
    case 1:
    case 8:
    case 13:
    case 14:
    case 25:
    case 33:
    case 34:
        return {8, 1024};
    case 2:
        // The 16 bits cover an 8-bit index and an 8-bit opacity value, which SAPITexture keeps in
        // two separate planes.
        return {16, 1024};
    case 3:
    case 7:
    case 15:
    case 17:
    case 24:
    case 29:
    case 53:
        return {32, 0};
    case 4:
    case 5:
    case 30:
    case 31:
    case 47:
        return {16, 0};
    case 11:
    case 43:
        return {4, 0};
    case 12:
    case 23:
    case 32:
    case 50:
    case 55:
    case 56:
        return {8, 0};
    case 18:
    case 19:
        return {8, 512};
    case 35:
        return {4, 64};
    case 42:
        return {4, 32};
    default:
        // A type without a rule, such as render texture 20, reports a size of zero, not an error.
        return {0, 0};
    }
}

bool isCubeType(int type) {
    switch (type) {
    case 21:
    case 24:
    case 25:
    case 27:
    case 38:
    case 53:
    case 54:
        return true;
    default:
        return false;
    }
}

} // namespace

// For example, a 64 x 64 Win32 DXT1 texture with mipLevels 6 has 4096 + 1024 + 256 + 64 + 16 + 4 +
// 1 = 5461 texels; at 4 bits each that is 2730 bytes, the half byte being dropped.
int SAPITextureFormat::getMemorySizeInBytes() const {
    // Levels shift the first level's texel count, so a level below one texel counts nothing.
    int64_t top = int64_t(width) * height;
    int64_t texels = 0;
    // The comparison is <= because mipLevels leaves out the first level, so 0 still counts one
    // level. The second test keeps the shift below the width of a 64-bit integer, however large
    // the stored count is.
    for (int level = 0; level <= mipLevels && 2 * level < 63; ++level) {
        texels += top >> (2 * level);
    }
    // The six faces multiply the texels before the palette is added, so they share one palette:
    // type 25 at 16 x 16 without further levels takes 256 * 6 + 1024 = 2560 bytes.
    if (isCubeType(type)) {
        texels *= 6;
    }
    SSizeRule rule = sizeRule(type);
    // Multiplying before dividing keeps the 4-bit types exact down to the last byte.
    return int(rule.paletteBytes + rule.bits * texels / 8);
}

// Both bounds are tested because the enumeration is a signed 32-bit value that may come straight
// from a file.
const char* getTextureTypeName(ETextureType type) {
    return type >= 0 && type < kTextureTypeCount ? kTypeNames[type] : kTypeNames[0];
}
