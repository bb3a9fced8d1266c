// PNG reader for tests (see png_reader.h).
#include "tests/support/png_reader.h"

#include <cstdio>
#include <png.h>

namespace {

// Reads an 8-bit RGB PNG into memory through libpng. readPng owns the file and the libpng
// structures while decode does the reading, so each way out of decode leads back to one clean-up.
bool decode(FILE* f, SPngImage& image, png_structp png, png_infop info) {
    // libpng reports an error by jumping back here with a nonzero value, possibly after image has
    // been partly filled.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) {
        return false;
    }
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    // Sized before the rows are read straight into it: 2 x 3 pixels need 18 bytes.
    image.rgb.assign(size_t(image.width) * image.height * 3, 0);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, image.rgb.data() + size_t(y) * image.width * 3, nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool readPng(const std::string& path, SPngImage& image) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && decode(f, image, png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}
