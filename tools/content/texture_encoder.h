// Writes texels, mip chains and palettes in the GPU layer's texture encodings, from RGBA
// images, and says what each texel reads back as once the format has reduced its precision.
#pragma once

#include <cstdint>
#include <vector>

struct STestImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows top first, four bytes a texel
};

// Texture format numbers as the GPU layer names them (GX_TF_*), repeated here so that the
// writer stays independent of the code it feeds.
enum ETestTexFormat {
    eTexI8 = 0x1,
    eTexRGB565 = 0x4,
    eTexRGB5A3 = 0x5,
    eTexRGBA8 = 0x6,
    eTexC4 = 0x8,
    eTexC8 = 0x9,
    eTexCMPR = 0xE
};
enum ETestTlutFormat { eTlutRGB565 = 1, eTlutRGB5A3 = 2 };

// Every level in turn, each padded to the format's block. Palette formats take indices from
// the red byte of each texel. CMPR blocks use the two extreme colours of each 4x4 block.
std::vector<uint8_t> encodeTexture(int format, const std::vector<STestImage>& levels);
// 16-bit palette entries in host order.
std::vector<uint8_t> encodePalette(int tlutFormat, const std::vector<uint32_t>& rgba); // 0xRRGGBBAA
// The texel as the format keeps it, back in RGBA.
void quantizeTexel(int format, const uint8_t* in, uint8_t* out);
void quantizePaletteColor(int tlutFormat, uint32_t rgba, uint8_t* out);
