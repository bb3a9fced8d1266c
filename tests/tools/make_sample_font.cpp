// Writes the sample disc's Roman font: data/ui/FontRoman.fnt and its page art/ui/FontRoman.tex
// under the disc folder given (default data/sample_disc), drawn from the ROM font's glyphs.
// Run: cmake --build build --target make_sample_font && build/tests/make_sample_font
#include "tests/support/font_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    std::filesystem::path disc = argc > 1 ? argv[1] : VELBIN_SOURCE_DIR "/data/sample_disc";
    for (const auto& file : sampleRomanFontFiles()) {
        std::filesystem::path path = disc / file.first;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(file.second.data(), std::streamsize(file.second.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}
