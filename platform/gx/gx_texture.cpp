// Texture and palette objects, the texel encodings of README.md, GL textures cached over the
// bytes they came from (stale once those bytes are flushed or copied over; after an invalidation,
// once they differ from what was decoded), and copies out of the EFB into memory.
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx_internal.h"
#include "platform/os/os_alloc.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>
#include <vector>

namespace gxhost {
namespace {

struct SFormatInfo {
    int bits;           // per texel
    int blockW, blockH; // the padding unit
};

// Gives the storage cost and padding unit that levelBytes and both texel converters use, so sizes
// and row strides agree. An unlisted format falls into the 16-bit, 4 by 4 case.
SFormatInfo formatInfo(int format) {
    switch (format) {
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR:
        return {4, 8, 8};
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8:
        return {8, 8, 4};
    case GX_TF_RGBA8:
        return {32, 4, 4};
    default: // IA8, RGB565, RGB5A3, C14X2
        return {16, 4, 4};
    }
}

// Rounds v up to a multiple of unit, for v of zero or more: 13 with unit 8 gives 20 / 8 * 8 = 16,
// and 16 stays 16.
int padTo(int v, int unit) {
    return (v + unit - 1) / unit * unit;
}

// One GL texture and the state it was decoded from. The address, size, format, level count and
// palette address form the key that entryFor matches; the saved source and palette bytes tell
// whether the GL copy still agrees with memory.
struct STexEntry {
    const uint8_t* data;
    uint32_t bytes;
    uint16_t width, height;
    uint8_t format, levels;
    const void* tlutData;
    std::vector<uint8_t> palette; // the palette bytes the texels were decoded with
    uint8_t paletteFormat;
    std::vector<uint8_t> source; // the bytes the texels were decoded from
    GLuint id;
    bool stale;       // its bytes were written (a copy or a flush over them): decoded again
    bool unchecked;   // the GPU's texture cache was invalidated: decoded again if its bytes differ
    bool uniform;     // every texel of every level the same RGBA
    uint8_t texel[4]; // that RGBA, when uniform
    STexParams params;
};

// Made by the first entryFor call, so code that walks it must accept null.
std::vector<STexEntry>* ourTextures = nullptr;

// Scales each field to 0..255 with truncation: a 5-bit 16 becomes 16 * 255 / 31 = 131, and full
// fields reach exactly 255.
void expand565(uint16_t v, uint8_t* out) {
    out[0] = uint8_t(((v >> 11) & 31) * 255 / 31);
    out[1] = uint8_t(((v >> 5) & 63) * 255 / 63);
    out[2] = uint8_t((v & 31) * 255 / 31);
    out[3] = 255;
}
void expand5A3(uint16_t v, uint8_t* out) {
    // The top bit picks the layout: set means opaque with 5 bits a channel, clear means 3 bits of
    // alpha and 4 bits a channel. For example 0x3F00 gives red 15 * 17 = 255, green and blue 0,
    // and alpha 3 * 255 / 7 = 109.
    if (v & 0x8000) {
        out[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
        out[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
        out[2] = uint8_t((v & 31) * 255 / 31);
        out[3] = 255;
    } else {
        out[0] = uint8_t(((v >> 8) & 15) * 17);
        out[1] = uint8_t(((v >> 4) & 15) * 17);
        out[2] = uint8_t((v & 15) * 17);
        out[3] = uint8_t(((v >> 12) & 7) * 255 / 7);
    }
}
void expandIA8(uint16_t v, uint8_t* out) {
    out[0] = out[1] = out[2] = uint8_t(v);
    out[3] = uint8_t(v >> 8);
}
uint16_t load16(const uint8_t* p) {
    // Copied rather than read through a cast pointer, as p may be unaligned. The value is in the
    // host's byte order, which matches what encodeTexels stores.
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void paletteColor(const GXTlutObj* tlut, int index, uint8_t* out) {
    // A missing palette or an index past its end yields transparent black, so texel data can't
    // cause a read outside the palette's declared entries.
    if (!tlut || !tlut->data || index >= tlut->entries) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    uint16_t v = load16(static_cast<const uint8_t*>(tlut->data) + 2 * index);
    if (tlut->format == GX_TL_RGB565) {
        expand565(v, out);
    } else if (tlut->format == GX_TL_RGB5A3) {
        expand5A3(v, out);
    } else {
        expandIA8(v, out);
    }
}

// Blocks are stored row by row, 8 bytes each: two RGB565 end colors, then one byte per texel row
// holding four 2-bit indices. Output rows are tightly packed at width texels.
void decodeCmpr(const uint8_t* src, int width, int height, uint8_t* rgba) {
    // The stored row is padded to 8 texels, so the stride may exceed the blocks visited: width 12
    // pads to 16, which makes 4 blocks a row although only 3 are decoded.
    int blocksPerRow = padTo(width, 8) / 4;
    for (int by = 0; by < (height + 3) / 4; ++by) {
        for (int bx = 0; bx < (width + 3) / 4; ++bx) {
            const uint8_t* b = src + (size_t(by) * blocksPerRow + bx) * 8;
            uint16_t c0 = load16(b), c1 = load16(b + 2);
            uint8_t pal[4][4];
            expand565(c0, pal[0]);
            expand565(c1, pal[1]);
            for (int c = 0; c < 3; ++c) {
                // The raw 16-bit values choose the mode, not the expanded colors. With c0 = 0xF800
                // and c1 = 0x001F the two middle colors are (170, 0, 85) and (85, 0, 170); with c0
                // no greater than c1, index 2 is the average and index 3 is transparent black.
                if (c0 > c1) {
                    pal[2][c] = uint8_t((2 * pal[0][c] + pal[1][c]) / 3);
                    pal[3][c] = uint8_t((pal[0][c] + 2 * pal[1][c]) / 3);
                } else {
                    pal[2][c] = uint8_t((pal[0][c] + pal[1][c]) / 2);
                    pal[3][c] = 0;
                }
            }
            pal[2][3] = 255;
            pal[3][3] = c0 > c1 ? 255 : 0;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    int px = bx * 4 + x, py = by * 4 + y;
                    // Blocks at the right and bottom edges can reach past the image. At width 6
                    // the second block writes only its first two columns; without the test it
                    // would spill into the next row or past the buffer.
                    if (px < width && py < height) {
                        // The leftmost texel sits in the top two bits: x = 0 shifts by 6 and x = 3
                        // by 0.
                        int index = (b[4 + y] >> (6 - 2 * x)) & 3;
                        std::memcpy(rgba + (size_t(py) * width + px) * 4, pal[index], 4);
                    }
                }
            }
        }
    }
}

// Counts the levels that are decoded and uploaded, which is also part of the cache key. A 64x32
// CMPR texture with maxLod 10 has 3 levels: 64x32, 32x16 and 16x8, since the next would be 8x4 and
// a block is 8 high.
int levelCount(const GXTexObj& obj) {
    if (!obj.mipmap) {
        return 1;
    }
    SFormatInfo info = formatInfo(obj.format);
    int levels = 1;
    int w = obj.width, h = obj.height;
    int maxLevels = int(obj.maxLod) + 1;
    // Levels smaller than a block are not used: the LOD stops above them.
    while (levels < maxLevels) {
        int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        if (nw < info.blockW || nh < info.blockH) {
            break;
        }
        w = nw;
        h = nh;
        ++levels;
    }
    return levels;
}

// Sums the padded size of each level, halving each side down to 1. A 64x32 CMPR texture of 3
// levels takes 1024 + 256 + 64 = 1344 bytes. The halving must match the one in upload, which steps
// through the same bytes.
uint32_t totalBytes(int width, int height, int format, int levels) {
    uint32_t total = 0;
    for (int l = 0; l < levels; ++l) {
        total += levelBytes(width, height, format);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return total;
}

GLint glWrap(int mode) {
    return mode == GX_REPEAT ? GL_REPEAT : mode == GX_MIRROR ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
}
// A texture with a single level gets the plain filter beneath the mipmapped one. The default case
// covers linear filtering both within and between levels.
GLint glFilter(int f, bool hasMips) {
    switch (f) {
    case GX_NEAR:
        return GL_NEAREST;
    case GX_LINEAR:
        return GL_LINEAR;
    case GX_NEAR_MIP_NEAR:
        return hasMips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    case GX_LIN_MIP_NEAR:
        return hasMips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    case GX_NEAR_MIP_LIN:
        return hasMips ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST;
    default:
        return hasMips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    }
}

// Decodes all levels of the entry into its GL texture and records the bytes and palette used, so
// that needsUpload and paletteChanged can compare later. The key fields and bytes must be set
// beforehand. It leaves the texture bound to the active unit.
void upload(STexEntry& e, const GXTlutObj* tlut) {
    // Texels that a display copy still holds on the GPU are written out first.
    finishCopies(e.data, e.bytes);
    if (!e.id) {
        glGenTextures(1, &e.id);
    }
    glBindTexture(GL_TEXTURE_2D, e.id);
    // Sized for level 0 and reused for the smaller levels.
    std::vector<uint8_t> rgba(size_t(e.width) * e.height * 4);
    const uint8_t* src = e.data;
    int w = e.width, h = e.height;
    uint8_t first[4] = {};
    e.uniform = true;
    for (int l = 0; l < e.levels; ++l) {
        decodeTexels(src, w, h, e.format, tlut, rgba.data());
        if (l == 0) {
            std::memcpy(first, rgba.data(), 4);
        }
        // Each level is compared with the first texel of level 0, so a texture whose levels are
        // flat but of different colors isn't uniform. The scan ends at the first mismatch, and
        // later levels are then not scanned.
        for (size_t t = 0; e.uniform && t < size_t(w) * h; ++t) {
            e.uniform = std::memcmp(rgba.data() + 4 * t, first, 4) == 0;
        }
        glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        ++gCounts.textureUploads;
        src += levelBytes(w, h, e.format);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // The chain may stop well before 1x1. GL's default maximum level would leave such a texture
    // incomplete under a mipmapped filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, e.levels - 1);
    std::memcpy(e.texel, first, 4);
    e.palette.clear();
    e.paletteFormat = 0;
    if (tlut && tlut->data) {
        const uint8_t* p = static_cast<const uint8_t*>(tlut->data);
        // A palette entry is 2 bytes in each of the formats. The bytes are kept because a palette
        // can be rewritten in place, at the same address.
        e.palette.assign(p, p + 2 * tlut->entries);
        e.paletteFormat = tlut->format;
    }
    e.source.assign(e.data, e.data + e.bytes);
    e.stale = false;
    e.unchecked = false;
    // The other cached parameters go back to their defaults and are compared afresh at the next
    // bind. The bias is still set on the GL texture, so forgetting it could make a bias equal to
    // the default look already applied.
    const float bias = e.params.lodBias;
    e.params = STexParams{};
    e.params.lodBias = bias; // the texture keeps the bias set on it
}

// Compares contents and not only the address, and does so at each lookup of an indexed texture,
// with no invalidation needed. The size test must come first: it keeps memcmp within the palette
// now loaded.
bool paletteChanged(const STexEntry& e, const GXTlutObj* tlut) {
    if (!tlut || !tlut->data) {
        return !e.palette.empty();
    }
    return e.palette.size() != size_t(2 * tlut->entries) || e.paletteFormat != tlut->format ||
           std::memcmp(e.palette.data(), tlut->data, e.palette.size()) != 0;
}

// Whether the entry must be decoded again. After an invalidation the bytes are compared with
// those it was decoded from: most textures are not written between a frame's invalidations (a
// render texture's copy invalidates them all), and decoding them again each time gave the same
// texels at the cost of the decode and the upload.
bool needsUpload(STexEntry& e) {
    // A known write skips the comparison. The flag stays set until upload clears it.
    if (e.stale) {
        return true;
    }
    if (e.unchecked && std::memcmp(e.source.data(), e.data, e.bytes) != 0) {
        return true;
    }
    // The bytes matched, so later lookups skip the comparison until the next invalidation.
    e.unchecked = false;
    return false;
}

// Finds or creates the cache entry and returns it with its texels up to date, which may decode and
// upload to the active texture unit. The reference holds only until the next call, because adding
// an entry can move the vector's elements.
STexEntry& entryFor(const GXTexObj& obj, const GXTlutObj* tlut) {
    if (!ourTextures) {
        ourTextures = new std::vector<STexEntry>();
    }
    int levels = levelCount(obj);
    // Part of the key, so the same indexed texels used with palettes at two addresses get two
    // entries instead of being decoded again at each switch.
    const void* tlutData = obj.isCI && tlut ? tlut->data : nullptr;
    for (STexEntry& e : *ourTextures) {
        if (e.data == obj.data && e.width == obj.width && e.height == obj.height && e.format == obj.format &&
            e.levels == levels && e.tlutData == tlutData) {
            if (needsUpload(e) || (obj.isCI && paletteChanged(e, tlut))) {
                upload(e, tlut);
            }
            return e;
        }
    }
    ourTextures->push_back(STexEntry{});
    STexEntry& e = ourTextures->back();
    e.data = static_cast<const uint8_t*>(obj.data);
    e.width = obj.width;
    e.height = obj.height;
    e.format = obj.format;
    e.levels = uint8_t(levels);
    e.bytes = totalBytes(obj.width, obj.height, obj.format, levels);
    e.tlutData = tlutData;
    upload(e, obj.isCI ? tlut : nullptr);
    return e;
}

void setParam(GLint& cached, GLenum name, GLint value) {
    // The texture that owns the cached value must be the one bound to the active unit, or the
    // cache and GL drift apart.
    if (cached != value) {
        glTexParameteri(GL_TEXTURE_2D, name, value);
        cached = value;
    }
}

} // namespace

// The format is chosen once a row: a copy landing in memory encodes every texel of it.
void encodeTexels(const uint8_t* rgba, int width, int height, int format, uint8_t* dst) {
    // Rows are written at the padded stride, but the padding itself isn't touched; copyTexture
    // zeroes it beforehand. Source alpha is never read: formats that store alpha get it fully
    // opaque.
    SFormatInfo info = formatInfo(format);
    int rowBytes = padTo(width, info.blockW) * info.bits / 8;
    // The weights add up to 256, so white stays 255 and the shift can't exceed a byte.
    auto intensity = [](const uint8_t* p) { return (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8; };
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dst + size_t(y) * rowBytes;
        const uint8_t* p = rgba + size_t(y) * width * 4;
        switch (format) {
        case GX_TF_RGBA8:
            for (int x = 0; x < width; ++x, p += 4) {
                row[4 * x] = p[0];
                row[4 * x + 1] = p[1];
                row[4 * x + 2] = p[2];
                row[4 * x + 3] = 255;
            }
            break;
        case GX_TF_RGB565:
            for (int x = 0; x < width; ++x, p += 4) {
                uint16_t v = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
                std::memcpy(row + 2 * x, &v, 2);
            }
            break;
        case GX_TF_RGB5A3:
            for (int x = 0; x < width; ++x, p += 4) {
                uint16_t v = uint16_t(0x8000 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
                std::memcpy(row + 2 * x, &v, 2);
            }
            break;
        case GX_TF_IA8:
            for (int x = 0; x < width; ++x, p += 4) {
                uint16_t v = uint16_t(0xFF00 | intensity(p));
                std::memcpy(row + 2 * x, &v, 2);
            }
            break;
        case GX_TF_I4:
            for (int x = 0; x < width; ++x, p += 4) {
                // The even texel writes the whole byte with a zero low half, and the odd one then
                // fills that half, so x must run upward. Intensities 200 and 100 give 0xC0, then
                // 0xC6.
                row[x / 2] = uint8_t((x & 1) ? (row[x / 2] & 0xF0) | (intensity(p) >> 4) : (intensity(p) >> 4) << 4);
            }
            break;
        default: // I8 and the other byte formats
            for (int x = 0; x < width; ++x, p += 4) {
                row[x] = uint8_t(intensity(p));
            }
            break;
        }
    }
}

// Both sides are padded to the format's block before the size is taken: a 5x5 RGB565 level
// occupies 8 * 8 * 16 / 8 = 128 bytes.
uint32_t levelBytes(int width, int height, int format) {
    SFormatInfo info = formatInfo(format);
    return uint32_t(padTo(width, info.blockW) * padTo(height, info.blockH) * info.bits / 8);
}

// Writes width * height tightly packed RGBA texels, skipping the source's row padding. The palette
// is used only by the C4, C8 and C14X2 cases and may be null, which gives transparent black.
void decodeTexels(const uint8_t* src, int width, int height, int format, const GXTlutObj* tlut, uint8_t* rgba) {
    if (format == GX_TF_CMPR) {
        decodeCmpr(src, width, height, rgba);
        return;
    }
    SFormatInfo info = formatInfo(format);
    int rowBytes = padTo(width, info.blockW) * info.bits / 8;
    // The format is chosen once a row: render textures are decoded again after every copy.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = src + size_t(y) * rowBytes;
        uint8_t* out = rgba + size_t(y) * width * 4;
        switch (format) {
        case GX_TF_I4:
            for (int x = 0; x < width; ++x, out += 4) {
                // The left texel of a pair is in the high half of the byte. Intensity formats also
                // use the value as alpha: a nibble of 9 becomes 153 in all four channels.
                int v = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
                out[0] = out[1] = out[2] = out[3] = uint8_t(v * 17);
            }
            break;
        case GX_TF_I8:
            for (int x = 0; x < width; ++x, out += 4) {
                out[0] = out[1] = out[2] = out[3] = row[x];
            }
            break;
        case GX_TF_IA4:
            for (int x = 0; x < width; ++x, out += 4) {
                out[0] = out[1] = out[2] = uint8_t((row[x] & 15) * 17);
                out[3] = uint8_t((row[x] >> 4) * 17);
            }
            break;
        case GX_TF_IA8:
            for (int x = 0; x < width; ++x, out += 4) {
                expandIA8(load16(row + 2 * x), out);
            }
            break;
        case GX_TF_RGB565:
            for (int x = 0; x < width; ++x, out += 4) {
                expand565(load16(row + 2 * x), out);
            }
            break;
        case GX_TF_RGB5A3:
            for (int x = 0; x < width; ++x, out += 4) {
                expand5A3(load16(row + 2 * x), out);
            }
            break;
        case GX_TF_RGBA8:
            std::memcpy(out, row, size_t(width) * 4);
            break;
        case GX_TF_C4:
            for (int x = 0; x < width; ++x, out += 4) {
                paletteColor(tlut, (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15, out);
            }
            break;
        case GX_TF_C8:
            for (int x = 0; x < width; ++x, out += 4) {
                paletteColor(tlut, row[x], out);
            }
            break;
        case GX_TF_C14X2:
            for (int x = 0; x < width; ++x, out += 4) {
                // Only the low 14 bits are an index; the top two are ignored.
                paletteColor(tlut, load16(row + 2 * x) & 0x3FFF, out);
            }
            break;
        default:
            std::memset(out, 0, size_t(width) * 4);
            break;
        }
    }
}

// Makes GL match the loaded maps for the stages in use. A texture kept from an EFB copy is
// preferred; otherwise the texels come from memory through entryFor. A map that isn't loaded or
// has no data leaves its unit as it was.
void bindTextures() {
    const SShaderKey& k = gState.key;
    // A count below one is treated as one stage, so stage 0 is examined regardless.
    int stages = k.numTevStages < 1 ? 1 : k.numTevStages;
    for (int i = 0; i < stages && i < 16; ++i) {
        int map = k.tev[i].map;
        if (map >= 8 || !gState.mapLoaded[map]) {
            continue;
        }
        const GXTexObj& obj = gState.maps[map];
        if (!obj.data) {
            continue;
        }
        // Must come before entryFor, since an upload binds its texture to whichever unit is
        // active.
        glActiveTexture(GL_TEXTURE0 + map);
        const int levels = levelCount(obj);
        STexParams* params = nullptr;
        GLuint id = keptCopyTexture(obj, levels, &params);
        if (!id) {
            const GXTlutObj* tlut = obj.isCI ? &gState.tluts[obj.tlut % GX_MAX_TLUT] : nullptr;
            STexEntry& e = entryFor(obj, tlut);
            id = e.id;
            params = &e.params;
        }
        // Needed even after entryFor, which binds only when it uploads. The parameter calls below
        // act on this binding.
        glBindTexture(GL_TEXTURE_2D, id);
        STexParams& p = *params;
        setParam(p.wrapS, GL_TEXTURE_WRAP_S, glWrap(obj.wrapS));
        setParam(p.wrapT, GL_TEXTURE_WRAP_T, glWrap(obj.wrapT));
        setParam(p.minFilter, GL_TEXTURE_MIN_FILTER, glFilter(obj.minFilter, levels > 1));
        // GL accepts only these two for magnification, so every mode other than GX_NEAR becomes
        // linear.
        setParam(p.magFilter, GL_TEXTURE_MAG_FILTER, obj.magFilter == GX_NEAR ? GL_NEAREST : GL_LINEAR);
        if (p.lodBias != obj.lodBias) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, obj.lodBias);
            p.lodBias = obj.lodBias;
        }
    }
}

// Returns true and fills rgba when the map's texture has one color throughout. On false, rgba is
// left untouched. The lookup can decode and upload the texture, so this is more than a query.
bool uniformTexel(int map, uint8_t* rgba) {
    if (map < 0 || map >= 8 || !gState.mapLoaded[map] || !gState.maps[map].data) {
        return false; // the unit holds whatever was bound to it last
    }
    const GXTexObj& obj = gState.maps[map];
    STexParams* params = nullptr;
    const uint8_t* texel = nullptr;
    // A kept copy stands in for the bytes in memory, so its answer is final: with no known texel
    // the result is false, and memory isn't consulted.
    if (keptCopyTexture(obj, levelCount(obj), &params, &texel)) {
        if (texel) {
            std::memcpy(rgba, texel, 4);
        }
        return texel != nullptr;
    }
    const GXTlutObj* tlut = obj.isCI ? &gState.tluts[obj.tlut % GX_MAX_TLUT] : nullptr;
    // A decode binds the texture to the active unit: the map's own, as when it is bound.
    glActiveTexture(GL_TEXTURE0 + map);
    const STexEntry& e = entryFor(obj, tlut);
    if (e.uniform) {
        std::memcpy(rgba, e.texel, 4);
    }
    return e.uniform;
}

// True when every texture read by the active stages is known to be one color, though the colors
// may differ between maps. Stages without a map are passed over, so it is also true when no stage
// reads a texture.
bool stagesReadUniformTextures() {
    const SShaderKey& k = gState.key;
    int stages = k.numTevStages < 1 ? 1 : k.numTevStages;
    for (int i = 0; i < stages && i < 16; ++i) {
        int map = k.tev[i].map;
        if (map >= 8) {
            continue;
        }
        const GXTexObj& obj = gState.maps[map];
        if (!gState.mapLoaded[map] || !obj.data) {
            return false; // the unit holds whatever was bound to it last
        }
        STexParams* params = nullptr;
        const uint8_t* texel = nullptr;
        if (keptCopyTexture(obj, levelCount(obj), &params, &texel)) {
            if (!texel) {
                return false;
            }
            continue;
        }
        const GXTlutObj* tlut = obj.isCI ? &gState.tluts[obj.tlut % GX_MAX_TLUT] : nullptr;
        if (!entryFor(obj, tlut).uniform) {
            return false;
        }
    }
    return true;
}

bool stagesReadPalettes() {
    const SShaderKey& k = gState.key;
    int stages = k.numTevStages < 1 ? 1 : k.numTevStages;
    for (int i = 0; i < stages && i < 16; ++i) {
        int map = k.tev[i].map;
        if (map < 8 && gState.mapLoaded[map] && gState.maps[map].isCI) {
            return true;
        }
    }
    return false;
}

// Flags the entries whose bytes overlap the written range; the decoding waits until entryFor next
// returns them.
void markStale(const void* addr, uint32_t size) {
    if (!ourTextures) {
        return;
    }
    uintptr_t lo = uintptr_t(addr), hi = lo + size;
    for (STexEntry& e : *ourTextures) {
        uintptr_t elo = uintptr_t(e.data), ehi = elo + e.bytes;
        // Both ranges exclude their end, so a write that stops exactly where a texture begins
        // leaves it alone.
        if (elo < hi && lo < ehi) {
            e.stale = true;
            noteTexturesChanged();
        }
    }
}

void markAllUnchecked() {
    if (ourTextures) {
        for (STexEntry& e : *ourTextures) {
            // Only a flag is set here, so an invalidation costs no comparison for textures that
            // aren't used afterwards. An entry already stale stays stale.
            e.unchecked = true;
        }
    }
    noteTexturesChanged();
}

// To be called after the processor has written the range: both the copies kept on the GPU and the
// textures decoded from those bytes are then out of date.
void processorWrote(const void* addr, uint32_t size) {
    forgetTextureCopies(addr, size, false);
    markStale(addr, size);
}

void copyTexture(void* dest, bool clear) {
    const SState& s = gState;
    const uint16_t* src = s.texSrc;
    int x = src[0], y = src[1], w = src[2], h = src[3];
    if (!dest || w <= 0 || h <= 0) {
        return;
    }
    // The GPU path also receives the clear flag, so on success nothing is left to do here.
    if (copyTextureOnGPU(static_cast<uint8_t*>(dest), clear)) {
        return;
    }
    OSHostAllocScope host;
    // Read as RGBA, the EFB's own layout (alpha 255): the copy the reader makes fastest.
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
    if (ensureContext()) {
        // Draws still queued must reach the EFB before the read, or the copy would miss them.
        flushDraw();
        submitDraws();
        bindEfb();
        landFills();
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        ++gCounts.readBacks;
    }
    uint8_t* out = static_cast<uint8_t*>(dest);
    int dw = w, dh = h;
    if (s.texCopyMip) {
        // A box filter halves the source.
        dw = w / 2;
        dh = h / 2;
        std::vector<uint8_t> half(size_t(dw) * dh * 4);
        for (int r = 0; r < dh; ++r) {
            const uint8_t* top = rgba.data() + size_t(2 * r) * w * 4;
            const uint8_t* bottom = top + size_t(w) * 4;
            uint8_t* to = half.data() + size_t(r) * dw * 4;
            for (int c = 0; c < dw; ++c) {
                // Alpha stays zero, which is harmless because encodeTexels doesn't read it.
                for (int k = 0; k < 3; ++k) {
                    // Four neighboring texels are averaged with truncation: 10, 20, 30 and 41 add
                    // up to 101 and give 25.
                    int sum = top[8 * c + k] + top[8 * c + 4 + k] + bottom[8 * c + k] + bottom[8 * c + 4 + k];
                    to[4 * c + k] = uint8_t(sum / 4);
                }
            }
        }
        rgba.swap(half);
    }
    // The destination's size sets the texture's layout: the image lies at its top left,
    // cut at its edges, the rest black.
    const int tw = s.texDst[0] ? s.texDst[0] : dw, th = s.texDst[1] ? s.texDst[1] : dh;
    if (tw != dw || th != dh) {
        std::vector<uint8_t> placed(size_t(tw) * th * 4, 0);
        const int cols = dw < tw ? dw : tw, rows = dh < th ? dh : th;
        for (int r = 0; r < rows; ++r) {
            std::memcpy(placed.data() + size_t(r) * tw * 4, rgba.data() + size_t(r) * dw * 4, size_t(cols) * 4);
        }
        rgba.swap(placed);
    }
    const uint32_t written = levelBytes(tw, th, s.texCopyFmt);
    // Copies into this memory taken earlier land first; those it covers whole are gone.
    forgetTextureCopies(dest, written, true);
    finishCopies(dest, written);
    // Covers the padding texels as well, which encodeTexels doesn't write. It has to follow
    // finishCopies, so that an earlier copy can't land on top of the new image.
    std::memset(out, 0, written);
    encodeTexels(rgba.data(), tw, th, s.texCopyFmt, out);
    // Textures already decoded from this memory still show the old image, so their next use must
    // decode again.
    markStale(dest, written);
    // Comes after the read, so the copy holds what was drawn and not the cleared contents.
    if (clear && gHasContext) {
        clearEfbRect(x, y, w, h);
    }
}

void forgetTextures() {
    if (ourTextures) {
        OSHostAllocScope host;
        submitDraws(); // before the textures they read go
        for (STexEntry& e : *ourTextures) {
            glDeleteTextures(1, &e.id);
        }
        // Ids and entries go together; the next entryFor call creates textures again from memory.
        ourTextures->clear();
    }
}

} // namespace gxhost

using namespace gxhost;

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, bool mipmap, uint8_t maxLod) {
    if (!mipmap) {
        return levelBytes(width, height, int(format));
    }
    // Here maxLod is the number of levels to add up, with 0 counted as 1.
    return totalBytes(width, height, int(format), maxLod < 1 ? 1 : maxLod);
}

void GXInitTexObj(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, bool mipmap) {
    // Also resets the palette fields, minLod and lodBias, so reusing an object can't carry over
    // settings from its earlier texture.
    std::memset(obj, 0, sizeof(*obj));
    obj->data = data;
    obj->width = width;
    obj->height = height;
    obj->format = uint8_t(format);
    obj->wrapS = uint8_t(wrapS);
    obj->wrapT = uint8_t(wrapT);
    obj->mipmap = mipmap;
    obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    obj->magFilter = GX_LINEAR;
    obj->maxLod = mipmap ? 10.0f : 0.0f;
}
void GXInitTexObjCI(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                    GXTexWrapMode wrapT, bool mipmap, uint32_t tlut) {
    // Must run first, because it clears the whole object, including the two fields set below.
    GXInitTexObj(obj, data, width, height, format, wrapS, wrapT, mipmap);
    obj->isCI = 1;
    obj->tlut = uint8_t(tlut);
}
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, bool, bool, GXAnisotropy) {
    // The two flags and the anisotropy are accepted but have no effect.
    obj->minFilter = uint8_t(minFilter);
    obj->magFilter = uint8_t(magFilter);
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
}
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
    obj->wrapS = uint8_t(wrapS);
    obj->wrapT = uint8_t(wrapT);
}
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlut) {
    obj->tlut = uint8_t(tlut);
}
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
    if (unsigned(map) < 8) {
        // Geometry gathered so far belongs to the previous texture and has to go out before the
        // map changes.
        flushDraw();
        // The object is copied, so later edits to it take effect only when it is loaded again. The
        // texel bytes aren't copied; the data pointer is followed when the texture is used.
        gState.maps[map] = *obj;
        gState.mapLoaded[map] = 1;
    }
}
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t entries) {
    obj->data = lut;
    obj->format = uint8_t(format);
    obj->entries = entries;
    obj->pad = 0;
}
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlut) {
    flushDraw();
    // The slot number wraps at GX_MAX_TLUT, as it does where bindTextures looks palettes up, so
    // both reach the same slot. The colors stay in the caller's memory and must remain readable
    // while the slot is in use.
    gState.tluts[tlut % GX_MAX_TLUT] = *obj;
}
void GXInvalidateTexAll() {
    markAllUnchecked();
}
