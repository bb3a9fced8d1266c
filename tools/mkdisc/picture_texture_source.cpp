// A ".tex" texture from a PNG picture (art/ui/Button.tex.png makes art/ui/Button.tex), written
// as one 32-bit level. Any PNG libpng reads is taken (grey, palette, 16-bit channels are brought
// to 8-bit RGBA); the sides must be powers of two from 4 (whole 4 x 4 tiles) to 1024. The
// header's transparency kind is derived from the alpha: 0 when every texel is opaque, 1
// (alpha-tested) when every texel is either opaque or clear, else 0, leaving blending to the
// material.
#include "tools/content/texture_asset_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/source_error.h"

#include <png.h>

namespace {

bool isTextureSide(unsigned side) {
    return side >= 4 && side <= 1024 && (side & (side - 1)) == 0;
}

int transparencyOf(const STestImage& image) {
    bool clear = false;
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        if (image.rgba[i] == 0) {
            clear = true;
        } else if (image.rgba[i] != 255) {
            return 0;
        }
    }
    return clear ? 1 : 0;
}

} // namespace

STestImage readPictureSource(const std::string& source, const std::string& bytes,
                             bool (*sidesFit)(unsigned width, unsigned height), const char* sidesExpected) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        const std::string why = png.message;
        png_image_free(&png);
        throw CSourceError(source, "", "a PNG picture (" + why + ")");
    }
    if (!sidesFit(png.width, png.height)) {
        const std::string sides = std::to_string(png.width) + " x " + std::to_string(png.height);
        png_image_free(&png);
        throw CSourceError(source, "", std::string(sidesExpected) + ", not " + sides);
    }
    png.format = PNG_FORMAT_RGBA;
    STestImage image;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        const std::string why = png.message;
        png_image_free(&png);
        throw CSourceError(source, "", "a PNG picture that decodes whole (" + why + ")");
    }
    return image;
}

std::vector<SDiscFile> convertPictureTexture(const std::string& source, const std::string& discPath,
                                             const std::string& bytes) {
    const STestImage image = readPictureSource(
        source, bytes, [](unsigned width, unsigned height) { return isTextureSide(width) && isTextureSide(height); },
        "sides that are powers of two from 4 to 1024");
    STexAssetOptions options;
    options.transparency = transparencyOf(image);
    return {{discPath, makeTexFile(3, {image}, {}, options)}};
}
