// Texture files for tests (see texture_asset_writer.h).
#include "tools/content/texture_asset_writer.h"

#include "tools/content/asset_dependency_writer.h"

#include <stdexcept>

namespace {

// Builds whole texture files as byte strings. makeTexFile joins the words from texHeader to the
// payload from texTexelData, and the type number picks the helpers that make the payload: byte
// planes behind a palette, 32-bit words, or output of encodeTexture and encodePalette. No level
// sizes are stored beside the texels, so levels whose encoded size differs from the expected one
// are cut or filled with zeros. The helpers share no state; data passes through arguments and
// returned strings.
std::string bytesOf(const std::vector<uint8_t>& v, size_t size) {
    std::string out(v.begin(), v.end());
    out.resize(size, '\0');
    return out;
}

// Entries past the palette's end become opaque black, so a short or empty palette still fills a
// table of fixed size.
uint32_t paletteEntry(const std::vector<uint32_t>& palette, size_t i) {
    return i < palette.size() ? palette[i] : 0x000000FFu;
}

std::string rgbPalette(const std::vector<uint32_t>& palette, bool withAlpha) {
    std::string out;
    for (size_t i = 0; i < 256; ++i) {
        uint32_t c = paletteEntry(palette, i);
        out += char(c >> 24);
        out += char(c >> 16);
        out += char(c >> 8);
    }
    // The alphas follow as a separate run of 256 bytes after all the colour triples: 768 bytes
    // without them, 1024 with them.
    if (withAlpha) {
        for (size_t i = 0; i < 256; ++i) {
            out += char(paletteEntry(palette, i));
        }
    }
    return out;
}

std::string gpuPalette(int tlutFormat, const std::vector<uint32_t>& palette, size_t entries) {
    std::vector<uint32_t> colours(entries);
    for (size_t i = 0; i < entries; ++i) {
        colours[i] = paletteEntry(palette, i);
    }
    std::vector<uint8_t> encoded = encodePalette(tlutFormat, colours);
    return std::string(encoded.begin(), encoded.end());
}

// One byte per texel taken from channel `channel` of each level.
std::string plane(const std::vector<STestImage>& levels, int channel) {
    std::string out;
    for (const STestImage& img : levels) {
        for (size_t i = 0; i < size_t(img.width) * img.height; ++i) {
            out += char(img.rgba[i * 4 + channel]);
        }
    }
    return out;
}

// Each level in the GPU layout, cut or padded to the bytes the loader reads for it.
std::string gpuLevels(int format, const std::vector<STestImage>& levels, int bitsPerTexel) {
    std::string out;
    for (const STestImage& img : levels) {
        // The encoder pads to whole blocks, but this size counts the image's own texels. A 4x4
        // CMPR level is encoded as 32 bytes (padded to 8x8) and keeps the first 4 * 4 * 4 / 8 = 8.
        out += bytesOf(encodeTexture(format, {img}), size_t(img.width) * img.height * bitsPerTexel / 8);
    }
    return out;
}

// 32-bit texels as little-endian words 0xRRGGBBAA, sized by the format's size rule (the level
// sizes shift the first level's texel count).
std::string wordTexels(const std::vector<STestImage>& levels, int faces) {
    std::string one;
    const size_t top = size_t(levels[0].width) * levels[0].height;
    for (size_t l = 0; l < levels.size(); ++l) {
        const STestImage& img = levels[l];
        std::string level;
        for (size_t i = 0; i < size_t(img.width) * img.height; ++i) {
            const uint8_t* p = &img.rgba[i * 4];
            // Alpha goes first because the word 0xRRGGBBAA has its lowest byte first in
            // little-endian order.
            level += char(p[3]);
            level += char(p[2]);
            level += char(p[1]);
            level += char(p[0]);
        }
        // Each level gets a quarter of the texels of the one before, whatever its real dimensions.
        // With a 4x1 first level, a 2x1 second level holds 2 texels but is cut to 4 >> 2 = 1, or 4
        // bytes.
        level.resize((top >> (2 * l)) * 4, '\0');
        one += level;
    }
    std::string out;
    for (int f = 0; f < faces; ++f) {
        out += one;
    }
    return out;
}

} // namespace

std::string texTexelData(int type, const std::vector<STestImage>& levels, const std::vector<uint32_t>& palette) {
    switch (type) {
    case 1:
        return rgbPalette(palette, false) + plane(levels, 0);
    case 8:
        return rgbPalette(palette, true) + plane(levels, 0);
    // The index planes of all levels come first, then the alpha planes of all levels; the two are
    // not interleaved by level.
    case 2:
        return rgbPalette(palette, false) + plane(levels, 0) + plane(levels, 3);
    case 3:
        return wordTexels(levels, 1);
    case 24:
    // Both types store six faces, each a copy of the same full mip chain.
    case 53:
        return wordTexels(levels, 6);
    case 11:
        return gpuLevels(eTexCMPR, levels, 4);
    case 17:
        return gpuLevels(eTexRGBA8, levels, 32);
    case 18:
        return gpuPalette(eTlutRGB565, palette, 256) + gpuLevels(eTexC8, levels, 8);
    case 19:
        return gpuPalette(eTlutRGB5A3, palette, 256) + gpuLevels(eTexC8, levels, 8);
    case 42:
        return gpuPalette(eTlutRGB5A3, palette, 16) + gpuLevels(eTexC4, levels, 4);
    case 56:
        return gpuLevels(eTexI8, levels, 8);
    default:
        throw std::invalid_argument("texture type the writer does not make");
    }
}

std::string texHeader(int type, int width, int height, int mipLevels, const STexAssetOptions& options) {
    std::string out;
    appendLittleEndianWord(out, options.version);
    appendDependencyList(out, options.dependencies);
    // These five words and the two reserved ones below make up the seven-word header; their order
    // is the file's order.
    for (int32_t word : {type, width, height, options.transparency, mipLevels}) {
        appendLittleEndianWord(out, unsigned(word));
    }
    appendLittleEndianWord(out, options.reserved5);
    appendLittleEndianWord(out, options.reserved6);
    return out;
}

std::string makeTexFile(int type, const std::vector<STestImage>& levels, const std::vector<uint32_t>& palette,
                        const STexAssetOptions& options) {
    // at(0) throws std::out_of_range when there are no levels. Three levels are stored as a mip
    // count of 2, since the first is not counted.
    return texHeader(type, levels.at(0).width, levels.at(0).height, int(levels.size()) - 1, options) +
           texTexelData(type, levels, palette);
}
