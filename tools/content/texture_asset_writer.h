// Writes ".tex" texture files (also the data of "1tex" package chunks) from RGBA images, in the
// layout the texture loader reads: version word, dependency list, seven-word header, texel
// data. The types stored in the GPU's own layout are made with the GPU layer's encoder.
#pragma once

#include "tools/content/texture_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

struct STexAssetOptions {
    uint32_t version = 7;
    std::vector<std::string> dependencies; // each written with a 16-byte record of zeros
    int32_t transparency = 0;
    uint32_t reserved5 = 0, reserved6 = 0; // written as they stand
};

// levels[0] is the first level; the header's mip-level count is levels.size() - 1. Paletted
// types take each texel's index from its red byte and their colours from `palette`
// (0xRRGGBBAA; missing entries are black). The opacity plane of type 2 is each texel's alpha.
// The data of every level has the size the loader reads for that level.
std::string makeTexFile(int type, const std::vector<STestImage>& levels, const std::vector<uint32_t>& palette = {},
                        const STexAssetOptions& options = {});
// Only the texel data of a type, as makeTexFile writes it after the header.
std::string texTexelData(int type, const std::vector<STestImage>& levels, const std::vector<uint32_t>& palette = {});
// A header alone: version, dependency list and the seven words (no texel data).
std::string texHeader(int type, int width, int height, int mipLevels, const STexAssetOptions& options = {});

// An image of one colour per texel from a function of (x, y): 0xRRGGBBAA.
template <typename F> STestImage makeTestImage(int width, int height, F colourAt) {
    STestImage img;
    img.width = width;
    img.height = height;
    img.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = colourAt(x, y);
            uint8_t* p = &img.rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(c >> 24);
            p[1] = uint8_t(c >> 16);
            p[2] = uint8_t(c >> 8);
            p[3] = uint8_t(c);
        }
    }
    return img;
}
