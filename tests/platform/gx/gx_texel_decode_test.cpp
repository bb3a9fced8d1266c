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
    // Two blocks side by side, their first rows indices 0, 1, 2, 3. Left: c0 <= c1, three
    // colours and transparent black; right: c0 > c1, four opaque colours.
    std::vector<uint8_t> src(levelBytes(8, 4, GX_TF_CMPR), 0);
    put16(&src[0], 0x001F); // blue
    put16(&src[2], 0xF800); // red
    put16(&src[8], 0xF800);
    put16(&src[10], 0x001F);
    src[4] = src[12] = 0x1B; // 00 01 10 11
    std::vector<uint8_t> rgba(8 * 4 * 4, 0xAA);
    decodeTexels(src.data(), 8, 4, GX_TF_CMPR, nullptr, rgba.data());
    const std::vector<uint8_t> threeColour[4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}};
    const std::vector<uint8_t> fourColour[4] = {
        {255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(texel(rgba, 8, i, 0), threeColour[i]) << "three-colour index " << i;
        EXPECT_EQ(texel(rgba, 8, 4 + i, 0), fourColour[i]) << "four-colour index " << i;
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
