// The texel decoder's corners the encoder of the tests never writes: compressed blocks in their
// three-colour mode, whose fourth colour is transparent black, and palette indices at or past
// the palette's size, which read as transparent black.
#include "platform/gx/gx.h"
#include "platform/gx/gx_internal.h"
#include "tools/content/texture_encoder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using gxhost::decodeTexels;
using gxhost::levelBytes;

void put16(uint8_t* at, uint16_t v) {
    std::memcpy(at, &v, 2); // the decoder's order, as the encoder writes it
}

std::vector<uint8_t> texel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST(GXTexelDecode, CompressedBlocksInBothModes) {
    // Three blocks of an 8x8 texture, their first rows indices 0, 1, 2, 3. c0 <= c1 is the
    // three-colour mode with transparent black, equal colours included; c0 > c1 gives four
    // opaque colours.
    struct SBlock {
        const char* mode;
        int bx, by;
        uint16_t c0, c1;
        std::vector<uint8_t> colours[4];
    } const blocks[] = {
        {"three-colour",
         0,
         0,
         0x001F, // blue
         0xF800, // red
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"four-colour",
         1,
         0,
         0xF800,
         0x001F,
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"equal colours, three-colour",
         0,
         1,
         0x07E0, // green
         0x07E0,
         {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}}},
    };
    std::vector<uint8_t> src(levelBytes(8, 8, GX_TF_CMPR), 0);
    for (const SBlock& b : blocks) {
        uint8_t* at = &src[size_t(b.by * 2 + b.bx) * 8]; // blocks in rows of two
        put16(at, b.c0);
        put16(at + 2, b.c1);
        at[4] = 0x1B; // 00 01 10 11
    }
    std::vector<uint8_t> rgba(8 * 8 * 4, 0xAA);
    decodeTexels(src.data(), 8, 8, GX_TF_CMPR, nullptr, rgba.data());
    for (const SBlock& b : blocks) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(texel(rgba, 8, b.bx * 4 + i, b.by * 4), b.colours[i]) << b.mode << " index " << i;
        }
    }
}

TEST(GXTexelDecode, PaletteIndicesAtOrPastThePaletteSizeAreTransparentBlack) {
    // A 4-bit texture over a palette of four entries: index 3 is the last, 4 and 15 lie past it.
    STestImage img;
    img.width = img.height = 8;
    img.rgba.assign(8 * 8 * 4, 0);
    const int indices[4] = {0, 3, 4, 15};
    for (int x = 0; x < 4; ++x) {
        img.rgba[size_t(x) * 4] = uint8_t(indices[x]);
    }
    std::vector<uint8_t> texels = encodeTexture(eTexC4, {img});
    std::vector<uint8_t> lut = encodePalette(eTlutRGB565, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF});
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, lut.data(), GX_TL_RGB565, 4);
    std::vector<uint8_t> rgba(8 * 8 * 4, 0xAA);
    decodeTexels(texels.data(), 8, 8, GX_TF_C4, &tlut, rgba.data());
    EXPECT_EQ(texel(rgba, 8, 0, 0), (std::vector<uint8_t>{255, 0, 0, 255})) << "index 0";
    EXPECT_EQ(texel(rgba, 8, 1, 0), (std::vector<uint8_t>{255, 255, 255, 255})) << "index 3, the last";
    EXPECT_EQ(texel(rgba, 8, 2, 0), (std::vector<uint8_t>{0, 0, 0, 0})) << "index 4, the palette's size";
    EXPECT_EQ(texel(rgba, 8, 3, 0), (std::vector<uint8_t>{0, 0, 0, 0})) << "index 15";
}

} // namespace
