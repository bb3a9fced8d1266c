// Texture files: type names and the size rule, the ".tex" reader for every type this console
// loads (drawn through the GPU layer and checked by pixel), refusals of bad files, the
// first-level drop, the one-read upload of the types in the GPU's own layout, and the special
// texture names.
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/texture.h"
#include "engine/render/texture_format.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/report_capture.h"
#include "tools/content/texture_asset_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A colour per texel that differs from its neighbours in every channel.
uint32_t testColour(int x, int y, int seed) {
    // Red follows x, green follows y and blue their sum, each wrapped to a byte, with alpha fixed
    // at 255. With seed 0, texel (1, 0) is 37, 0, 19, or 0x250013FF. Reading a neighbour or
    // swapping the axes therefore shows up as a wrong colour.
    return uint32_t((x * 37 + seed * 11) & 255) << 24 | uint32_t((y * 53 + seed * 29) & 255) << 16 |
           uint32_t(((x + y) * 19 + seed) & 255) << 8 | 0xFF;
}

// The level count includes the first one, so 8 x 8 with 2 levels gives 8 x 8 and 4 x 4. Sides are
// shifted without a lower limit, so callers must stop before one reaches 0. Each level gets its
// own seed, which lets a test tell which level it was given.
std::vector<STestImage> mipChain(int width, int height, int levels, int seed = 0) {
    std::vector<STestImage> chain;
    for (int l = 0; l < levels; ++l) {
        chain.push_back(
            makeTestImage(width >> l, height >> l, [&](int x, int y) { return testColour(x, y, seed + l); }));
    }
    return chain;
}

// Works on slot 1 of the table directly, without handles or reference counts, so that the loader
// is tested apart from the cache.
class TextureFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        String error;
        loadDLL(error);
        APImode = 1;
        initTexture(16);
        setChannelStatus(DEBUG_CHANNEL_TEXTURE, CHANNEL_STATUS_PRINT);
    }
    // Tests here also change renderTextureCount by hand, and it decides which special names are
    // valid, so it goes back to 0 with the other globals.
    void TearDown() override {
        killTexture();
        unloadDLL();
        APIDLLresetTextureCache();
        APImode = 0;
        gForceSkipFirstMIP = false;
        renderTextureCount = 0;
        resetDebugChannels();
    }
    // Loads the bytes into slot 1 as the cache would.
    static bool load(const std::string& bytes, const char* name = "tex", bool headerOnly = false) {
        // The target is the same slot each time, so a test that loads in a loop empties it after a
        // success. After a failure the loader has emptied it already.
        CInStreamMemory stream(bytes.data(), int(bytes.size()));
        return slotList[1].loadOptimized(name, stream, headerOnly, false);
    }
    // Compares the whole entry byte by byte, so one field left behind is enough to fail. The
    // reference entry is cleared with memset because padding bytes are compared too.
    static bool slotIsEmpty(const STextureEntry& e) {
        STextureEntry zero;
        std::memset(static_cast<void*>(&zero), 0, sizeof(zero));
        return std::memcmp(static_cast<const void*>(&e), &zero, sizeof(zero)) == 0;
    }
};

TEST(TextureFormat, NamesAndSizeRule) {
    EXPECT_STREQ(getTextureTypeName(ETextureType(0)), "(unknown format)");
    EXPECT_STREQ(getTextureTypeName(ETextureType(3)), "32-bit");
    EXPECT_STREQ(getTextureTypeName(ETextureType(18)), "GC paletted (24)");
    EXPECT_STREQ(getTextureTypeName(ETextureType(42)), "GC paletted (4)");
    EXPECT_STREQ(getTextureTypeName(ETextureType(56)), "GC 8-bit intensity (grayscale)");
    EXPECT_STREQ(getTextureTypeName(ETextureType(57)), "XBOX2 YUY2 Little Endian Linear");
    // Both sides of the range are tried: 57 is the last type with a name, and -1 must not be used
    // as an index.
    for (int outside : {-1, 58, 1000}) {
        EXPECT_STREQ(getTextureTypeName(ETextureType(outside)), "(unknown format)");
    }
    // The mips field counts the levels below the first: 0 is a single level and -1 is none. For
    // type 11 at 4 x 4 with 2 more levels, 16 + 4 + 1 = 21 texels of 4 bits are 84 bits, so 10
    // bytes. For type 1 at 256 x 256 the nine levels add up to 87,381 texels of one byte, after a
    // palette of 1024.
    struct SCase {
        int type, width, height, mips, bytes;
    } cases[] = {
        {11, 4, 4, 2, 10},                // 21 texels x 4 bits, rounded down
        {20, 256, 256, 0, 0},             // render textures have no memory here
        {1, 256, 256, 8, 1024 + 87381},   // palette + one byte per texel over the chain
        {2, 8, 8, 0, 1024 + 128},         // two planes
        {24, 4, 4, 0, 6 * 16 * 4},        // six faces
        {42, 64, 64, 0, 32 + 2048},       // 16-entry palette, 4 bits
        {18, 8, 8, 0, 512 + 64},          //
        {3, 32, 64, 1, (2048 + 512) * 4}, // levels shift the first level's count
        {3, 8, 8, -1, 0},                 // no levels
        {35, 8, 8, 0, 64 + 32},           //
        {57, 8, 8, 0, 0},                 // not in the rule
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(textureFormatOf(c.type, c.width, c.height, c.mips).getMemorySizeInBytes(), c.bytes)
            << "type " << c.type << " " << c.width << "x" << c.height;
    }
}

TEST_F(TextureFileTest, EveryGpuTypeLoadsAndDrawsItsTexels) {
    setUpTexturedScene();
    // 16 x 16 texels over a 16 x 16 quad: each pixel centre is a texel centre.
    std::vector<uint32_t> palette(256);
    for (int i = 0; i < 256; ++i) {
        // The two coordinates run in opposite directions, so red and green both change from entry
        // to entry and a wrong index gives a wrong colour.
        palette[size_t(i)] = testColour(i, 255 - i, 7);
    }
    // Pairs each file type with the format the GPU layer should use and, for paletted types, the
    // palette format. A tlut of 0 means there is no palette, and the choice of expected colour
    // below depends on that.
    struct SCase {
        int type, format, tlut;
    } cases[] = {{3, eTexRGBA8, 0},         {17, eTexRGBA8, 0},        {56, eTexI8, 0},  {18, eTexC8, eTlutRGB565},
                 {19, eTexC8, eTlutRGB5A3}, {42, eTexC4, eTlutRGB5A3}, {11, eTexCMPR, 0}};
    for (const SCase& c : cases) {
        // Compressed blocks keep two colours each: the image has two per 4 x 4 block.
        STestImage img =
            c.type == 11
                ? makeTestImage(16, 16,
                                [](int x, int y) {
                                    // Red alternates with a green that depends on the block
                                    // column: x = 5 is in column 1, so green is 64 + 63 = 127.
                                    // With just two colours in a block, compression has nothing to
                                    // blend and the expected texels stay simple.
                                    return ((x + y) & 1) ? 0xF80000FFu : uint32_t((x / 4) * 64 + 63) << 16 | 0xFF;
                                })
                : mipChain(16, 16, 1, c.type)[0];
        ASSERT_TRUE(load(makeTexFile(c.type, {img}, palette))) << "type " << c.type;
        const int slot = slotList[1].backEndTexture;
        // Back-end index 0 stands for no texture, so drawing from it would prove nothing.
        ASSERT_NE(slot, 0);
        EXPECT_EQ(slotList[1].texture.pixels, nullptr) << "no software copy is kept";
        // Drawing from the back-end texture checks the texel layout and the palette as the GPU
        // layer reads them, not merely the bytes that were stored.
        textureList[slot].load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
        drawTexturedQuad(0, 0, 16, 16);
        int wrong = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const uint8_t* texel = &img.rgba[size_t(y * 16 + x) * 4];
                uint8_t want[4];
                if (c.tlut) {
                    // The writer takes a paletted texel's index from its red byte. Four-bit types
                    // keep only the low half: a red of 0x9C selects entry 12.
                    const int index = c.format == eTexC4 ? texel[0] & 15 : texel[0];
                    quantizePaletteColor(c.tlut, palette[size_t(index)], want);
                } else if (c.type == 3) {
                    // Type 3 must come through unchanged. The other types are compared after the
                    // rounding of their format.
                    std::memcpy(want, texel, 4);
                } else {
                    quantizeTexel(c.format, texel, want);
                }
                SRGBPixel got = readEFBPixel(x, y);
                // Mismatches are counted and checked once per type, so a broken format gives one
                // failure and not 256. Alpha is not compared.
                wrong += got.r != want[0] || got.g != want[1] || got.b != want[2];
            }
        }
        EXPECT_EQ(wrong, 0) << "type " << c.type;
        slotList[1].empty();
    }
}

TEST_F(TextureFileTest, PalettedTypesKeepTheirSoftwareCopies) {
    // Without a back end the copies stay in the slot: palette colours, alpha and planes.
    APImode = 0;
    // Only three colours are supplied. Entry 255 is checked below as well, and must come out
    // opaque.
    std::vector<uint32_t> palette = {0x10203040, 0x50607080, 0x90A0B0C0};
    std::vector<STestImage> chain = mipChain(8, 8, 2);
    for (int type : {1, 2, 8}) {
        ASSERT_TRUE(load(makeTexFile(type, chain, palette))) << "type " << type;
        const STextureEntry& e = slotList[1];
        const uint8_t* p = static_cast<const uint8_t*>(e.texture.palette);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[3], 0x50);
        EXPECT_EQ(p[5], 0x70);
        // The software palette holds 256 colours of three bytes, then 256 alpha bytes from offset
        // 768. Entry 1 therefore has red at 3, blue at 5 and alpha at 769. Only type 8 takes alpha
        // from the file, 0x80 for this entry; types 1 and 2 read 255.
        EXPECT_EQ(p[768 + 1], type == 8 ? 0x80 : 255) << "type " << type;
        EXPECT_EQ(p[768 + 255], type == 8 ? 0xFF : 255);
        const uint8_t* indices = static_cast<const uint8_t*>(e.texture.pixels);
        ASSERT_NE(indices, nullptr);
        // Texel 9 is x = 1, y = 1 in a row of 8, and its index is the red byte of the source
        // texel.
        EXPECT_EQ(indices[9], chain[0].rgba[9 * 4]);
        // The first level takes 8 x 8 = 64 bytes, so the second starts at offset 64 with no gap.
        EXPECT_EQ(indices[64 + 5], chain[1].rgba[5 * 4]) << "second level follows the first";
        if (type == 2) {
            const uint8_t* opacity = static_cast<const uint8_t*>(e.texture.opacity);
            ASSERT_NE(opacity, nullptr);
            // Type 2 keeps alpha per texel in a plane of its own, laid out like the indices, with
            // the second level again at 64.
            EXPECT_EQ(opacity[64 + 5], chain[1].rgba[5 * 4 + 3]);
        } else {
            EXPECT_EQ(e.texture.opacity, nullptr);
        }
        EXPECT_EQ(e.backEndTexture, 0);
        slotList[1].empty();
    }
}

TEST_F(TextureFileTest, BadFilesAreRefusedAndEmptyTheSlot) {
    const std::string good = makeTexFile(3, mipChain(8, 8, 2));
    STexAssetOptions v6, v8;
    // Versions on both sides of the accepted one are used, so a check for a minimum or a maximum
    // alone would not pass.
    v6.version = 6;
    v8.version = 8;
    // The short cases cut the file in different parts: inside the version, the header, the palette
    // and the last texel byte. The palette case keeps 900 of 1024 bytes. The header-only cases
    // carry impossible sides or level counts; with sides of 2^31 - 1, multiplying them as int
    // would overflow, so the check has to come before any size is worked out.
    struct SCase {
        const char* what;
        std::string bytes;
        bool software = false; // read without a back end (the paletted types are software copies)
    } cases[] = {
        {"version 6", makeTexFile(3, mipChain(8, 8, 1), {}, v6)},
        {"version 8", makeTexFile(3, mipChain(8, 8, 1), {}, v8)},
        {"short version", good.substr(0, 3)},
        {"short header", good.substr(0, 4 + 17 + 20)},
        {"short texels", good.substr(0, good.size() - 1)},
        {"short palette", makeTexFile(8, mipChain(8, 8, 1)).substr(0, 4 + 20 + 28 + 900), true},
        // Sides and levels no texture has, refused before anything is sized from them.
        {"sides of 2^31 - 1 (52 bytes)", texHeader(17, 0x7FFFFFFF, 0x7FFFFFFF, 0)},
        {"a side of 2^30", texHeader(17, 1 << 30, 8, 0)},
        {"no width", texHeader(3, 0, 8, 0)},
        {"a negative height", texHeader(3, 8, -8, 0)},
        {"a side above 1024", texHeader(3, 2048, 8, 0)},
        {"negative levels", texHeader(3, 8, 8, -1)},
        {"31 levels", texHeader(17, 1024, 1024, 31)},
    };
    for (const SCase& c : cases) {
        // Set for each case, because the paletted file of the short palette case would be refused
        // for its type while a back end is active.
        APImode = c.software ? 0 : 1;
        // A count left over from before the load must be cleared too; slotIsEmpty would see the 3.
        slotList[1].referenceCount = 3;
        CReportCapture report;
        EXPECT_FALSE(load(c.bytes, "wall")) << c.what;
        // Each kind of damage gives the same line, with the name of the texture in it.
        EXPECT_NE(report.text().find("TEXTURE: Optimized version of 'wall' - file is legacy or corrupt\n"),
                  std::string::npos)
            << c.what;
        EXPECT_TRUE(slotIsEmpty(slotList[1])) << c.what;
    }
    // No back-end texture is left behind by a failed load.
    for (int slot = 1; slot < kTextureSlots; ++slot) {
        // A data size of 0 marks a free back-end texture. The file with short texels has a valid
        // header, so a texture allocated from that header has to be given back when the read
        // fails.
        ASSERT_EQ(textureList[slot].mDataSize, 0) << slot;
    }
}

TEST_F(TextureFileTest, UnsupportedTypesAreReportedAndFail) {
    // Unknown types, and with a back end the types it cannot hold or upload (the software
    // types, the cube map of faces, the compressed formats of other hosts) and texels that take
    // no memory: refused by the loader instead of stopping in the back end.
    struct SCase {
        // Types 1, 2 and 8 load as software copies when APImode is 0, yet are refused with a back
        // end. Type 11 at 1 x 1 is 4 bits, which rounds down to 0 bytes, and type 42 at 1 x 1 has
        // a palette but no texel bytes. The 6 x 8 case shows that a supported type can be refused
        // for its sides, with the same warning.
        int type, width, height;
    } const cases[] = {{4, 8, 8},  {57, 8, 8}, {99, 8, 8}, {1, 8, 8},  {2, 8, 8},  {8, 8, 8},  {23, 8, 8},
                       {24, 8, 8}, {43, 8, 8}, {47, 8, 8}, {50, 8, 8}, {11, 1, 1}, {42, 1, 1}, {3, 6, 8}};
    for (const SCase& c : cases) {
        CReportCapture report;
        // Data follows the header, so the stream does not simply end there, and the expected line
        // is the warning about the type, not the one about a corrupt file.
        EXPECT_FALSE(load(texHeader(c.type, c.width, c.height, 0) + std::string(512, '\0'), "odd")) << c.type;
        EXPECT_NE(report.text().find("TEXTURE: WARNING - type " + std::to_string(c.type) +
                                     " for 'odd' not supported on this platform\n"),
                  std::string::npos)
            << c.type;
        EXPECT_TRUE(slotIsEmpty(slotList[1])) << c.type;
    }
}

TEST_F(TextureFileTest, HeaderDependenciesAndLogLines) {
    STexAssetOptions options;
    // Names of source files and non-zero reserved fields are written into the file. The loader has
    // to get past them and still read the rest of the format correctly.
    options.dependencies = {"source\\wall.tga", "source\\wall_mask.tga"};
    options.transparency = 1;
    options.reserved5 = 0x11223344;
    options.reserved6 = 0x55667788;
    CReportCapture report;
    ASSERT_TRUE(load(makeTexFile(3, mipChain(16, 8, 3), {}, options), "wall"));
    const SAPITextureFormat& f = slotList[1].texture.format;
    EXPECT_EQ(f.type, 3);
    EXPECT_EQ(f.width, 16);
    EXPECT_EQ(f.height, 8);
    EXPECT_EQ(f.transparency, 1);
    // Three levels in the file are stored as 2, because the first is not counted.
    EXPECT_EQ(f.mipLevels, 2);
    uint32_t reserved5;
    std::memcpy(&reserved5, &f.reserved5, 4);
    // The reserved value 0x11223344 is compared as the bytes 44 33 22 11 of the file. It is not
    // converted to the host's byte order, unlike the width and height, which are used as numbers.
    const uint8_t le5[4] = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(&f.reserved5, le5, 4), 0) << "kept as read";
    EXPECT_STREQ(slotList[1].name, "wall");
    EXPECT_NE(report.text().find("TEXTURE: Loading 'wall': 16x8 32-bit 2 miplevels\n"), std::string::npos);
    // Clears the first load's line, so the search below sees only what the header load prints.
    report.clear();
    slotList[1].empty();
    // With headerOnly set the log line says "header", and with no levels below the first it has no
    // level count at the end.
    ASSERT_TRUE(load(makeTexFile(56, mipChain(8, 8, 1)), "flat", true));
    EXPECT_NE(report.text().find("TEXTURE: Loading header 'flat': 8x8 GC 8-bit intensity (grayscale)\n"),
              std::string::npos);
    // Space in the back end exists before any texels are loaded.
    EXPECT_NE(slotList[1].backEndTexture, 0) << "the header load allocates";
}

TEST_F(TextureFileTest, FirstLevelDrop) {
    APImode = 0; // software copies stay for inspection
    gForceSkipFirstMIP = true;
    // The first level goes only if both sides are at least 64 and there is a level below it. So 32
    // x 64 is kept for its width, and 64 x 64 with one level because nothing would be left to
    // show.
    struct SCase {
        int width, height, levels;
        bool dropped;
    } cases[] = {{64, 64, 7, true}, {32, 64, 6, false}, {64, 64, 1, false}, {64, 128, 2, true}};
    for (const SCase& c : cases) {
        std::vector<STestImage> chain = mipChain(c.width, c.height, c.levels, 3);
        ASSERT_TRUE(load(makeTexFile(3, chain))) << c.width << "x" << c.height;
        const STextureEntry& e = slotList[1];
        // Index of the source level that should now come first. For 64 x 64 with 7 levels it is 1:
        // the format becomes 32 x 32, and its level count goes from 6 to 5.
        const int shown = c.dropped ? 1 : 0;
        EXPECT_EQ(e.mipSkipped, c.dropped ? 1 : 0);
        EXPECT_EQ(e.texture.format.width, c.width >> shown);
        EXPECT_EQ(e.texture.format.height, c.height >> shown);
        EXPECT_EQ(e.texture.format.mipLevels, c.levels - 1 - shown);
        // The first texel of the kept data is that of the level shown first.
        const uint8_t* texels = static_cast<const uint8_t*>(e.texture.pixels);
        ASSERT_NE(texels, nullptr);
        EXPECT_EQ(std::memcmp(texels, chain[size_t(shown)].rgba.data(), 4), 0);
        // A second texel guards against a lucky match on the first.
        EXPECT_EQ(std::memcmp(texels + 4 * 7, &chain[size_t(shown)].rgba[4 * 7], 4), 0);
        slotList[1].empty();
    }
    // A header-only load is never reduced.
    ASSERT_TRUE(load(makeTexFile(3, mipChain(64, 64, 3)), "h", true));
    // The drop is still forced and this 64 x 64 image with 3 levels would qualify, so the width
    // shows that headerOnly alone prevents it.
    EXPECT_EQ(slotList[1].texture.format.width, 64);
}

TEST_F(TextureFileTest, FirstLevelDropOfGpuTypesShowsTheSecondLevel) {
    setUpTexturedScene();
    gForceSkipFirstMIP = true;
    // Used by type 18 only, where the red byte of a texel is its index: the first level is all
    // index 1, red, and the second all index 2, green. Type 17 reads the same texels as plain
    // colours, so either type reveals which level was kept.
    std::vector<uint32_t> palette(256, 0x000000FF);
    palette[1] = 0xF80000FF;
    palette[2] = 0x00FC00FF;
    for (int type : {17, 18}) {
        std::vector<STestImage> chain = {makeTestImage(64, 64, [](int, int) { return 0x01FFFFFFu; }),
                                         makeTestImage(32, 32, [](int, int) { return 0x02FC00FFu; })};
        ASSERT_TRUE(load(makeTexFile(type, chain, palette))) << type;
        EXPECT_EQ(slotList[1].texture.format.width, 32);
        EXPECT_EQ(slotList[1].texture.format.mipLevels, 0);
        textureList[slotList[1].backEndTexture].load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
        // The quad is twice the size of the kept level, but the level has one colour throughout,
        // so scaling cannot change the pixel that is read.
        drawTexturedQuad(0, 0, 64, 64);
        SRGBPixel got = readEFBPixel(30, 30);
        uint8_t want[4] = {2, 0xFC, 0, 0xFF};
        if (type == 18) { // index 2 of the kept level, through the palette read first
            quantizePaletteColor(eTlutRGB565, palette[2], want);
        }
        EXPECT_EQ(got.r, want[0]) << type;
        EXPECT_EQ(got.g, want[1]) << type;
        EXPECT_EQ(got.b, want[2]) << type;
        slotList[1].empty();
    }
}

TEST_F(TextureFileTest, OptimizedBlockIsReadInOneRead) {
    // The bytes field is the whole block, with the palette part given again in the last field.
    // Type 42 at 64 x 64 has 32 bytes of palette and 4096 texels of 4 bits, 2048 bytes. Type 56 at
    // 16 x 8 with one more level has 128 + 32.
    struct SCase {
        int type, width, height, mips, bytes, palette;
    } cases[] = {{18, 256, 256, 8, 512 + 87381, 512}, {17, 128, 32, 7, 21840, 0},   {11, 4, 4, 2, 10, 0},
                 {42, 64, 64, 0, 32 + 2048, 32},      {19, 8, 8, 0, 512 + 64, 512}, {56, 16, 8, 1, 128 + 32, 0}};
    for (const SCase& c : cases) {
        SAPITextureFormat f = textureFormatOf(c.type, c.width, c.height, c.mips);
        const int slot = APIDLLallocateTexture(&f, false);
        // The 100 extra bytes let the read position show that reading stops exactly at the end of
        // the block and not at the end of the stream.
        std::vector<uint8_t> file(size_t(c.bytes + 100));
        for (size_t i = 0; i < file.size(); ++i) {
            // Neighbouring bytes differ by 7, so data stored a few bytes off its place does not
            // match.
            file[i] = uint8_t(i * 7 + 1);
        }
        CInStreamMemory stream(file.data(), int(file.size()));
        SAPITexture source{f, nullptr, nullptr, nullptr};
        loadOptimizedTextureGC(slot, &source, stream, c.type);
        EXPECT_EQ(stream.tell(), c.bytes) << "type " << c.type;
        const CTexture& t = textureList[slot];
        const int texelBytes = c.bytes - c.palette;
        // The palette comes first in the stream, so texels start after it: at byte 512 for type
        // 18, and at 0 for types without one.
        EXPECT_EQ(std::memcmp(t.mTexels, file.data() + c.palette, size_t(texelBytes)), 0) << "type " << c.type;
        const uint8_t* texels = static_cast<const uint8_t*>(t.mTexels);
        // The GPU stores whole tiles, so the allocation can be larger than the block: type 11 at 4
        // x 4 reads only 10 bytes. The remainder must keep the zeros it was allocated with, not
        // bytes from beyond the block.
        for (int i = texelBytes; i < t.mDataSize; ++i) {
            ASSERT_EQ(texels[i], 0) << "past the block stays zero, type " << c.type;
        }
        if (c.palette) {
            EXPECT_EQ(std::memcmp(t.mPalette, file.data(), size_t(c.palette)), 0);
        }
        APIDLLfreeTexture(slot);
    }
    // Other types read nothing.
    SAPITextureFormat f = textureFormatOf(3, 8, 8);
    const int slot = APIDLLallocateTexture(&f, false);
    std::string bytes(400, 'x');
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    SAPITexture source{f, nullptr, nullptr, nullptr};
    // Type 3 is not stored in the GPU's own layout, so the call leaves both the stream and the
    // zeroed texture as they were.
    loadOptimizedTextureGC(slot, &source, stream, 3);
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(static_cast<const uint8_t*>(textureList[slot].mTexels)[0], 0);
}

// Offers 1023 of the 1024 bytes that 16 x 16 texels need. As a function it can be passed to
// EXPECT_DEATH as one argument; written inside the macro, the commas in the braces would split it
// into several.
void readShortOptimizedBlock() {
    SAPITextureFormat f = textureFormatOf(17, 16, 16);
    const int slot = APIDLLallocateTexture(&f, false);
    std::string bytes(16 * 16 * 4 - 1, 'x');
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    SAPITexture source{f, nullptr, nullptr, nullptr};
    loadOptimizedTextureGC(slot, &source, stream, 17);
}

TEST_F(TextureFileTest, ShortOptimizedBlockStops) {
    // A short block stops the program at this level, whereas a short type 3 file makes the loader
    // return false.
    EXPECT_DEATH(readShortOptimizedBlock(), "Unable to read optimized texture\\.");
}

TEST_F(TextureFileTest, SpecialNames) {
    // With 6 the valid request numbers are 0 to 3, so "renderTexture3" is accepted and
    // "renderTexture4" is not.
    renderTextureCount = 6; // four requests, then the save and copy textures
    SAPITextureFormat f = textureFormatOf(3, 8, 8);
    // A real back-end texture for "directHandle" to name. The index after it is free and must be
    // refused, as must 0 and 9999.
    const int made = APIDLLallocateTexture(&f, false);
    // For a render texture the back-end value is its request number, so 0 is a valid result for
    // "RENDERTEXTURE0"; only the return value tells whether a name is special. That name also
    // shows that case is ignored.
    struct SCase {
        std::string name;
        int type, backEnd; // type 0: not special
    } cases[] = {{"renderTexture3", 20, 3},
                 {"RENDERTEXTURE0", 20, 0},
                 {"renderTexture4", 0, 0},
                 {"renderTexture-1", 0, 0},
                 {"renderCubeMap0", 0, 0},
                 {"directHandle" + std::to_string(made), 3, made},
                 {"directHandle" + std::to_string(made + 1), 0, 0},
                 {"directHandle0", 0, 0},
                 {"directHandle9999", 0, 0},
                 {"wall", 0, 0}};
    for (const SCase& c : cases) {
        STextureEntry e;
        // The entry is a local with no table behind it, so it is cleared first to match an empty
        // slot.
        std::memset(static_cast<void*>(&e), 0, sizeof(e));
        EXPECT_EQ(e.checkSpecialType(c.name.c_str()), c.type != 0) << c.name;
        if (c.type) {
            EXPECT_EQ(e.texture.format.type, c.type) << c.name;
            EXPECT_EQ(e.backEndTexture, c.backEnd) << c.name;
            EXPECT_STREQ(e.name, c.name.c_str());
        }
    }
    // One texture fewer leaves 5 - 2 = 3 requests, 0 to 2, so the name accepted above is now out
    // of range.
    renderTextureCount = 5;
    STextureEntry e;
    std::memset(static_cast<void*>(&e), 0, sizeof(e));
    EXPECT_FALSE(e.checkSpecialType("renderTexture3"));
    // A borrowed back-end texture is not freed with the slot that names it.
    ASSERT_TRUE(slotList[2].checkSpecialType(("directHandle" + std::to_string(made)).c_str()));
    // The slot only refers to a texture that was allocated elsewhere. Freeing it here would pull
    // it away from its owner, so both its size and its texels must survive.
    slotList[2].empty();
    EXPECT_NE(textureList[made].mDataSize, 0);
    EXPECT_NE(textureList[made].mTexels, nullptr);
}

TEST_F(TextureFileTest, SpecialNamesAreNotLoadedFromFiles) {
    // With 3 there is one request, so "renderTexture0" is a valid special name. The loader then
    // stops the program, even though the file itself is good.
    renderTextureCount = 3;
    EXPECT_DEATH(load(makeTexFile(3, mipChain(8, 8, 1)), "renderTexture0"),
                 "Special texture 'renderTexture0' should not be handled this way");
}

} // namespace
