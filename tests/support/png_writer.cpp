// PNG writer for tests (see png_writer.h).
#include "tests/support/png_writer.h"

#include <cstdio>
#include <png.h>

namespace {

// Writes an RGB image as a PNG through libpng. writePng checks the image and owns the file and
// structures; encode only writes, and a libpng error jumps back to its setjmp and returns false.
bool encode(FILE* f, const SPngImage& image, png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.rgb.data() + size_t(y) * image.width * 3);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool writePng(const std::string& path, const SPngImage& image) {
    // encode reads width * 3 bytes per row without checking, so the buffer must match exactly.
    // Testing before the open also keeps a bad image from emptying an existing file.
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != size_t(image.width) * image.height * 3) {
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && encode(f, image, png, info);
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that it runs even after a failure; its result counts because buffered
    // bytes may only be written then.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
