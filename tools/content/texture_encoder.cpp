// Texture writer for tests (see texture_encoder.h).
#include "tools/content/texture_encoder.h"

#include <cstring>

namespace {

// Packs RGBA images into texture and palette bytes, and computes the colours those formats give
// back. encodeTexture appends the levels to one buffer, using blockOf to pad their dimensions,
// then writes plain rows of texels or hands the level to encodeCmpr. Apart from CMPR, the block
// size affects only the padding: texels stay in row order and are not grouped into tiles.
// quantizeTexel and quantizePaletteColor must use the same shifts and the same alpha test as to565
// and to5A3, or the predicted colours no longer match the encoded ones.
void blockOf(int format, int& bw, int& bh, int& bits) {
    switch (format) {
    case eTexC4:
    case eTexCMPR:
        bw = 8, bh = 8, bits = 4;
        break;
    case eTexI8:
    case eTexC8:
        bw = 8, bh = 4, bits = 8;
        break;
    case eTexRGBA8:
        bw = 4, bh = 4, bits = 32;
        break;
    default:
        bw = 4, bh = 4, bits = 16;
        break;
    }
}

// Drops the low bits without rounding: red 255, green 128, blue 0 gives 31 << 11 | 32 << 5 | 0 =
// 0xFC00.
uint16_t to565(const uint8_t* p) {
    return uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
}
uint16_t to5A3(const uint8_t* p) {
    // Only alpha 255 takes the opaque form, with the top bit set and five bits a channel. Alpha
    // 254 already falls to the other form, with three alpha bits (254 >> 5 = 7) and four bits a
    // channel.
    if (p[3] == 255) {
        return uint16_t(0x8000 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
    }
    return uint16_t((p[3] >> 5) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | p[2] >> 4);
}
// Copies the value in host byte order into space that must already exist; the vector is not grown
// here.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    std::memcpy(out.data() + at, &v, 2);
}

// Writes 8 bytes per 4x4 block: two 565 endpoints, then four rows of 2-bit indices. Blocks run in
// plain row order across the padded width. Blocks wholly in the padding are not visited and keep
// the zeros from encodeTexture.
void encodeCmpr(const STestImage& img, std::vector<uint8_t>& out, size_t base, int paddedW) {
    int blocksPerRow = paddedW / 4;
    for (int by = 0; by * 4 < img.height; ++by) {
        for (int bx = 0; bx * 4 < img.width; ++bx) {
            // The start values are reversed so that the first texel inside the image sets both.
            // Extremes are compared as packed 565 numbers, so red weighs most, then green, then
            // blue.
            uint16_t lo = 0xFFFF, hi = 0;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    int px = bx * 4 + x, py = by * 4 + y;
                    if (px < img.width && py < img.height) {
                        uint16_t c = to565(&img.rgba[(size_t(py) * img.width + px) * 4]);
                        lo = c < lo ? c : lo;
                        hi = c > hi ? c : hi;
                    }
                }
            }
            if (hi == lo) {
                lo = hi == 0 ? 0 : uint16_t(hi - 1); // keep the four-colour mode: c0 > c1
                // A black block has no smaller value to use for lo, so hi becomes 1 and lo stays
                // 0. Its texels then differ from hi, take index 1 and remain exactly black.
                if (hi == 0) {
                    hi = 1;
                }
            }
            size_t at = base + (size_t(by) * blocksPerRow + bx) * 8;
            put16(out, at, hi);
            put16(out, at + 2, lo);
            for (int y = 0; y < 4; ++y) {
                uint8_t row = 0;
                for (int x = 0; x < 4; ++x) {
                    int px = bx * 4 + x, py = by * 4 + y;
                    int index = 0;
                    if (px < img.width && py < img.height) {
                        // Just two of the four block colours are used: a texel equal to hi takes
                        // index 0, and anything else takes lo. Texels beyond the image edge keep
                        // index 0.
                        index = to565(&img.rgba[(size_t(py) * img.width + px) * 4]) == hi ? 0 : 1;
                    }
                    // The leftmost texel sits in the top two bits: indices 0, 1, 1, 0 make 0x14.
                    row = uint8_t(row | index << (6 - 2 * x));
                }
                out[at + 4 + y] = row;
            }
        }
    }
}

} // namespace

std::vector<uint8_t> encodeTexture(int format, const std::vector<STestImage>& levels) {
    std::vector<uint8_t> out;
    for (const STestImage& img : levels) {
        int bw, bh, bits;
        blockOf(format, bw, bh, bits);
        // Rounds up to whole blocks: width 10 with 8-wide blocks gives (10 + 7) / 8 * 8 = 16.
        int pw = (img.width + bw - 1) / bw * bw, ph = (img.height + bh - 1) / bh * bh;
        size_t base = out.size();
        size_t rowBytes = size_t(pw) * bits / 8;
        out.resize(base + rowBytes * ph, 0);
        if (format == eTexCMPR) {
            encodeCmpr(img, out, base, pw);
            continue;
        }
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
                size_t row = base + rowBytes * y;
                switch (format) {
                case eTexI8:
                case eTexC8:
                    out[row + x] = p[0];
                    break;
                case eTexC4:
                    // The even texel takes the high half of the byte, so indices 3 and 10 make
                    // 0x3A. The OR relies on the buffer having been zeroed by the resize.
                    out[row + x / 2] |= uint8_t((p[0] & 15) << ((x & 1) ? 0 : 4));
                    break;
                case eTexRGB565:
                    put16(out, row + 2 * x, to565(p));
                    break;
                case eTexRGB5A3:
                    put16(out, row + 2 * x, to5A3(p));
                    break;
                default:
                    std::memcpy(&out[row + 4 * x], p, 4);
                    break;
                }
            }
        }
    }
    return out;
}

std::vector<uint8_t> encodePalette(int tlutFormat, const std::vector<uint32_t>& rgba) {
    std::vector<uint8_t> out(rgba.size() * 2);
    for (size_t i = 0; i < rgba.size(); ++i) {
        uint8_t p[4] = {uint8_t(rgba[i] >> 24), uint8_t(rgba[i] >> 16), uint8_t(rgba[i] >> 8), uint8_t(rgba[i])};
        put16(out, 2 * i, tlutFormat == eTlutRGB565 ? to565(p) : to5A3(p));
    }
    return out;
}

namespace {
// Scales so that the largest value reaches 255, rounding down: the 5-bit value 16 gives 16 * 255 /
// 31 = 131.
uint8_t expand(int v, int bits) {
    return uint8_t(v * 255 / ((1 << bits) - 1));
}
} // namespace

void quantizeTexel(int format, const uint8_t* in, uint8_t* out) {
    switch (format) {
    case eTexI8:
        // The intensity is copied to alpha as well, so a dark texel also reads back as
        // transparent.
        out[0] = out[1] = out[2] = out[3] = in[0];
        return;
    case eTexRGB565:
    case eTexCMPR:
        out[0] = expand(in[0] >> 3, 5);
        out[1] = expand(in[1] >> 2, 6);
        out[2] = expand(in[2] >> 3, 5);
        out[3] = 255;
        return;
    case eTexRGB5A3:
        if (in[3] == 255) {
            out[0] = expand(in[0] >> 3, 5);
            out[1] = expand(in[1] >> 3, 5);
            out[2] = expand(in[2] >> 3, 5);
            out[3] = 255;
        } else {
            out[0] = expand(in[0] >> 4, 4);
            out[1] = expand(in[1] >> 4, 4);
            out[2] = expand(in[2] >> 4, 4);
            out[3] = expand(in[3] >> 5, 3);
        }
        return;
    default:
        std::memcpy(out, in, 4);
        return;
    }
}

void quantizePaletteColor(int tlutFormat, uint32_t rgba, uint8_t* out) {
    uint8_t p[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    // A palette colour loses precision just as a texel of the matching direct format does. As in
    // encodePalette, a format other than RGB565 is treated as RGB5A3.
    quantizeTexel(tlutFormat == eTlutRGB565 ? eTexRGB565 : eTexRGB5A3, p, out);
}
