// The movie writer (see movie_writer.h).
#include "tools/content/movie_writer.h"

#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace {

// Shifts the bytes out lowest first, so the file is little-endian on any host.
void putMovieWord(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s.push_back(char(uint8_t(v >> (8 * i))));
    }
}

} // namespace

// Expects tightly packed rows of 3 bytes a pixel, width * height * 3 bytes in all.
std::string encodeJpeg(int width, int height, const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Starting from a null buffer, libjpeg allocates the output and enlarges it as needed; it
    // belongs to this function, which frees it below.
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so that must be set first. The quality comes
    // afterwards because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. At width 4, row 2 starts
    // at byte 24.
    while (info.next_scanline < info.image_height) {
        // libjpeg reads the rows without writing them, whatever its prototype says.
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(rgb.data() + size_t(info.next_scanline) * size_t(width) * 3)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // outSize is final only after jpeg_finish_compress. The bytes are copied before the free, as
    // jpeg_destroy_compress does not release this buffer.
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

std::string encodeSolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    return encodeJpeg(width, height, rgb);
}

// Encodes every picture before writing anything, because the header holds the largest frame size
// and the frame table holds offsets that depend on all earlier sizes.
std::string writeMovie(const SMovieDesc& desc) {
    std::vector<std::string> pictures;
    uint32_t maxFrame = 0;
    for (const SMovieFrameDesc& f : desc.frames) {
        pictures.push_back(f.rgb.empty() ? encodeSolidJpeg(desc.width, desc.height, f.r, f.g, f.b)
                                         : encodeJpeg(desc.width, desc.height, f.rgb));
        uint32_t size = uint32_t(pictures.back().size() + f.sound.size() * 2);
        maxFrame = size > maxFrame ? size : maxFrame;
    }
    uint32_t count = uint32_t(desc.frames.size());
    std::string s = "VTHP";
    putMovieWord(s, 1);
    putMovieWord(s, uint32_t(desc.width));
    putMovieWord(s, uint32_t(desc.height));
    putMovieWord(s, count);
    uint32_t rateBits;
    std::memcpy(&rateBits, &desc.frameRate, 4);
    putMovieWord(s, rateBits);
    putMovieWord(s, desc.sound ? 2 : 0);
    putMovieWord(s, desc.sound ? 32000 : 0);
    putMovieWord(s, desc.sound ? 16 : 0);
    // The header's own length, the 4-byte tag and eleven words, and so the position of the frame
    // table.
    putMovieWord(s, 48);
    putMovieWord(s, maxFrame);
    putMovieWord(s, 0);
    // Frame data starts after the table of 16-byte entries: with 3 frames, at 48 + 48 = 96.
    uint32_t offset = 48 + 16 * count;
    for (uint32_t i = 0; i < count; ++i) {
        putMovieWord(s, offset);
        putMovieWord(s, uint32_t(pictures[i].size()));
        // Counts pairs of values, while the offset advances by bytes: 640 values are written as
        // 320 and take 1280 bytes.
        putMovieWord(s, uint32_t(desc.frames[i].sound.size() / 2));
        putMovieWord(s, 0);
        offset += uint32_t(pictures[i].size() + desc.frames[i].sound.size() * 2);
    }
    // Must write picture then sound, in table order and without padding, or the offsets computed
    // above no longer point at their frames.
    for (uint32_t i = 0; i < count; ++i) {
        s += pictures[i];
        for (int16_t v : desc.frames[i].sound) {
            s.push_back(char(uint8_t(uint16_t(v))));
            s.push_back(char(uint8_t(uint16_t(v) >> 8)));
        }
    }
    return s;
}
