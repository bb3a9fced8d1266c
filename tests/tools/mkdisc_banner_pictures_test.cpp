// The disc tool's save banner pictures: banner.tga.png and icon.tga.png become the picture files
// whose texel block the save memory copies into the banner, RGB5A3 texels in 4 x 4 tiles,
// big-endian; a picture of the wrong size or place fails with one line and leaves no disc.
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/save_file_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <png.h>
#include <string>

namespace {

namespace fs = std::filesystem;

uint32_t bannerWord(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

unsigned bannerTexelAt(const std::string& file, int width, int x, int y) {
    const int tile = (y / 4) * (width / 4) + x / 4;
    const size_t at = 50 + size_t(tile * 16 + (y % 4) * 4 + x % 4) * 2;
    return unsigned(uint8_t(file[at])) << 8 | unsigned(uint8_t(file[at + 1]));
}

TEST(MkdiscBannerPicturesTest, PicturesBecomeTheTexelBlockTheSaveMemoryCopies) {
    // Opaque red on the left, half-clear blue-green in the middle, clear on the right; a grey icon.
    const STestImage banner = makeTestImage(192, 64, [](int x, int y) {
        return x < 64 ? 0xFF0000FFu : x < 128 ? 0x33669980u : uint32_t(y) << 16;
    });
    const STestImage icon = makeTestImage(48, 48, [](int x, int) { return x == 47 ? 0x808080FFu : 0x101010FFu; });
    const fs::path scratch = makeScratchDirectory("mkdisc_banner_");
    writeSourceFile(scratch / "src" / "banner.tga.png", sourcesPng(banner, PNG_FORMAT_RGBA));
    writeSourceFile(scratch / "src" / "icon.tga.png", sourcesPng(icon, PNG_FORMAT_GRAY));
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::map<std::string, std::string> disc = discTreeOf(scratch / "disc");
    ASSERT_EQ(disc.size(), 2u);
    const struct {
        const char* name;
        int width, height;
    } files[] = {{"banner.tga", 192, 64}, {"icon.tga", 48, 48}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(disc.count(f.name), 1u);
        const std::string& file = disc.at(f.name);
        // The word at 34 points past the 38-byte head to the one block: its tag and whole size.
        const size_t texels = size_t(f.width * f.height * 2);
        ASSERT_EQ(file.size(), 38 + 12 + texels);
        EXPECT_EQ(bannerWord(file, 34), 38u);
        EXPECT_EQ(file.substr(38, 8), "nw4r_txd");
        EXPECT_EQ(bannerWord(file, 46), 12 + texels);
    }
    const std::string& b = disc.at("banner.tga");
    // Opaque: 1, five bits a channel. 0xFF0000 -> 0x8000 | 31 << 10.
    EXPECT_EQ(bannerTexelAt(b, 192, 0, 0), 0xFC00u);
    EXPECT_EQ(bannerTexelAt(b, 192, 63, 63), 0xFC00u);
    // Translucent: 0, three bits of alpha, four a channel. 0x336699 at 0x80 -> 4, 3, 6, 9.
    EXPECT_EQ(bannerTexelAt(b, 192, 64, 0), 0x4369u);
    EXPECT_EQ(bannerTexelAt(b, 192, 127, 5), 0x4369u);
    // Clear, whatever the colour: green's top four bits of the row number.
    EXPECT_EQ(bannerTexelAt(b, 192, 130, 48), 0x0030u);
    // The tiles run row by row: texel (5, 0) is the second tile's second, at 50 + 17 * 2.
    EXPECT_EQ(uint8_t(b[50 + 34]), 0xFC);
    const std::string& i = disc.at("icon.tga");
    // A grey picture as opaque grey: 0x80 -> 16, 0x10 -> 2.
    EXPECT_EQ(bannerTexelAt(i, 48, 47, 20), 0x8000u | 16u << 10 | 16u << 5 | 16u);
    EXPECT_EQ(bannerTexelAt(i, 48, 0, 47), 0x8000u | 2u << 10 | 2u << 5 | 2u);
    fs::remove_all(scratch);
}

TEST(MkdiscBannerPicturesTest, AFaultyBannerPictureFailsWithOneLineAndLeavesNoDisc) {
    const std::string icon = sourcesPng(makeTestImage(48, 48, [](int, int) { return 0xFFu; }), PNG_FORMAT_RGBA);
    const std::string banner = sourcesPng(makeTestImage(192, 64, [](int, int) { return 0xFFu; }), PNG_FORMAT_RGBA);
    const std::string place = "expected banner.tga.png or icon.tga.png at the top of the sources, where the save "
                              "memory reads the banner's pictures";
    const std::vector<SMkdiscFault> faults = {
        {"banner.tga.png", icon, "banner.tga.png: expected the banner's 192 x 64, not 48 x 48"},
        {"icon.tga.png", banner, "icon.tga.png: expected the icon's 48 x 48, not 192 x 64"},
        {"icon.tga.png", sourcesPng(makeTestImage(48, 44, [](int, int) { return 0xFFu; }), PNG_FORMAT_RGBA),
         "icon.tga.png: expected the icon's 48 x 48, not 48 x 44"},
        {"banner.tga.png", "not a picture", "banner.tga.png: expected a PNG picture (Not a PNG file)"},
        {"banner.tga.png", banner.substr(0, banner.size() - 16),
         "banner.tga.png: expected a PNG picture that decodes whole (read beyond end of data)"},
        {"art/banner.tga.png", banner, "art/banner.tga.png: " + place},
        {"logo.tga.png", icon, "logo.tga.png: " + place},
    };
    expectEachFaultFails(faults, {});
}

} // namespace
