// Back-end texture records: sizing by type with the mip rule and 32-byte rounding, memory from
// MEM2, the fatal stops, the GPU objects a load makes per type, and every type drawn on a quad
// showing its texels.
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/texture.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/texture_format.h"
#include "tests/support/gx_textured_scene.h"
#include "tools/content/texture_encoder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Gives each test one free-standing record and puts the shared stage arrays and texture table into
// a known state. Tests that work through slots use the global table instead of the record, which
// is why both the table and the record are dealt with between tests.
class TextureRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetTextureStages();
        APIDLLresetTextureCache();
    }
    void TearDown() override {
        // Gives back whatever the test left in the record, such as the buffers of the last type in
        // a loop, before the table is reset for the next test.
        record.release();
        APIDLLresetTextureCache();
    }
    CTexture record;
};

// One record goes through the whole list, so the sizes must not depend on the type handled before.
// Palettes take two bytes an entry: 512 for 256 entries, 32 for 16.
TEST_F(TextureRecordTest, SizesFollowTheTypeTheMipRuleAndRounding) {
    struct SCase {
        int type, width, height, mips;
        int dataSize, paletteSize, mipLevels;
    };
    // The data size is the bytes per texel times the area, summed over the levels, then rounded up
    // to 32. Type 17 at 1 x 1 is 4 bytes and becomes 32; type 2 at 4 x 4 is exactly 64 and stays.
    // The 24 in the cube row is 4 bytes times six faces. In the last row 16 + 4 = 20 bytes become
    // 32, yet the record still reports all 20 levels.
    const SCase cases[] = {
        {3, 64, 64, 6, 21856, 0, 6},                                   // 16384 + 4096 + ... + 4 = 21844, rounded up
        {42, 4, 4, 0, 32, 32, 0},                                      // 8 bytes of 4-bit indices
        {53, 8, 8, 5, 8 * 8 * 24, 0, 0},                               // six faces, the mip count ignored
        {19, 16, 16, 0, 256, 512, 0},       {18, 8, 8, 1, 96, 512, 1}, // 64 + 16 = 80
        {1, 8, 8, 0, 64, 512, 0},           {8, 8, 8, 0, 64, 512, 0},  {11, 8, 8, 1, 64, 0, 1}, // 32 + 8 = 40
        {56, 1024, 1024, 0, 1 << 20, 0, 0}, {2, 4, 4, 0, 64, 0, 0},    {17, 1, 1, 0, 32, 0, 0},
        {3, 2, 2, 20, 32, 0, 20}, // deep mip counts add nothing
    };
    for (const SCase& c : cases) {
        SAPITextureFormat f = textureFormatOf(c.type, c.width, c.height, c.mips);
        // Usage is compared as a difference from here, because earlier tests may have left both
        // heaps partly filled.
        int mem1Before = gOurHeap.usedBytes, mem2Before = gOurMem2Heap.usedBytes;
        int mem2BlocksBefore = gOurMem2Heap.usedBlocks;
        record.allocate(&f, false);
        EXPECT_EQ(record.mDataSize, c.dataSize) << "type " << c.type;
        EXPECT_EQ(record.mPaletteSize, c.paletteSize) << "type " << c.type;
        EXPECT_EQ(record.mMipLevels, c.mipLevels) << "type " << c.type;
        EXPECT_EQ(record.mWidth, c.width);
        EXPECT_EQ(record.mHeight, c.height);
        EXPECT_EQ(record.mType, c.type);
        EXPECT_TRUE(record.mOwnsMemory);
        ASSERT_NE(record.mTexels, nullptr);
        EXPECT_EQ(uintptr_t(record.mTexels) % 64, 0u);
        EXPECT_EQ(record.mPalette != nullptr, c.paletteSize > 0) << "type " << c.type;
        if (record.mPalette) {
            EXPECT_EQ(uintptr_t(record.mPalette) % 64, 0u);
        }
        // A lower bound and not an equality, since alignment padding may be counted on top of the
        // two buffers.
        EXPECT_GE(gOurMem2Heap.usedBytes - mem2Before, c.dataSize + c.paletteSize) << "texture memory is MEM2";
        EXPECT_EQ(gOurHeap.usedBytes, mem1Before);
        record.release();
        // Every block comes back; the heap may leave an alignment pad (under 64 bytes) with the
        // block in use before it, depending on what earlier tests left where.
        EXPECT_EQ(gOurMem2Heap.usedBlocks, mem2BlocksBefore) << "release returns the memory";
        EXPECT_GE(gOurMem2Heap.usedBytes - mem2Before, 0);
        EXPECT_LT(gOurMem2Heap.usedBytes - mem2Before, 64) << "release returns the memory";
    }
}

// With the second argument true the record is sized as usual, 32 x 32 at one byte plus a 512-byte
// palette, but both pointers stay null. Callers that supply their own texels, as the cube map case
// further down does, read the size from such a record.
TEST_F(TextureRecordTest, NoMemorySizesButTakesNothing) {
    SAPITextureFormat f = textureFormatOf(19, 32, 32);
    int mem2Before = gOurMem2Heap.usedBytes;
    record.allocate(&f, true);
    EXPECT_EQ(record.mDataSize, 1024);
    EXPECT_EQ(record.mPaletteSize, 512);
    EXPECT_EQ(record.mTexels, nullptr);
    EXPECT_EQ(record.mPalette, nullptr);
    EXPECT_EQ(gOurMem2Heap.usedBytes, mem2Before);
    // Nothing to bind: a load makes no objects.
    record.load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
    EXPECT_EQ(record.mTexObj, nullptr);
}

// The stage arrays hold bare pointers to records, so a record whose memory is replaced has to
// vanish from them. The slot sits on two stages to show that the search does not end at the first
// match.
TEST_F(TextureRecordTest, ReallocatingASelectedRecordClearsItsStageAndMap) {
    SAPITextureFormat f = textureFormatOf(3, 16, 16);
    int slot = APIDLLallocateTexture(&f, false);
    ASSERT_EQ(APIDLLselectTexture(slot, 3), 1);
    ASSERT_EQ(APIDLLselectTexture(slot, 0), 1);
    CTexture* other = &textureList[slot + 1];
    ASSERT_EQ(APIDLLselectTexture(slot + 1, 6), 1);
    // Written directly, because nothing in this test loads a texture into a map.
    lastTexture[1] = &textureList[slot];
    // Calls the record's own allocate and not the slot function, so the clearing is shown to
    // happen in the record.
    textureList[slot].allocate(&f, false);
    EXPECT_EQ(desiredTexture[3], nullptr);
    EXPECT_EQ(desiredTexture[0], nullptr);
    EXPECT_EQ(lastTexture[1], nullptr);
    EXPECT_EQ(desiredTexture[6], other) << "other stages keep their textures";
}

// These stops end the process, so each case runs in a child process. The threadsafe style starts
// the test program afresh for it instead of carrying on from a fork.
TEST(TextureRecordDeathTest, BadSizesAndTypesStop) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct SCase {
        SAPITextureFormat format;
        bool noMemory;
        const char* message;
    };
    // The messages are matched as regular expressions, hence the escaped question mark. 2048 is
    // over the 1024 limit, while 640 is under it but not a power of two. Type 24 is refused even
    // when no memory is asked for. Type 42 at 1 x 1 is half a byte, which comes out as zero.
    const SCase cases[] = {
        {textureFormatOf(3, 2048, 16), false, "CTexture::allocate - invalid texture size 2048x16!"},
        {textureFormatOf(3, 640, 16), false, "CTexture::allocate - invalid texture size 640x16!"},
        {textureFormatOf(3, 16, 0), false, "CTexture::allocate - invalid texture size 16x0!"},
        {textureFormatOf(4, 16, 16), false, "APIDLLallocateTexture : Unsupported texture format 4!"},
        {textureFormatOf(24, 16, 16), true, "APIDLLallocateTexture : Unsupported texture format 24!"},
        {textureFormatOf(42, 1, 1), false, "WHY am I allocating a zero-size texture\\?"},
    };
    for (const SCase& c : cases) {
        EXPECT_DEATH(
            {
                CTexture t;
                t.allocate(&c.format, c.noMemory);
            },
            c.message);
    }
    // The upper limit itself is accepted: 1024 x 1024 x 4 bytes is 4 MiB. It is only sized, so the
    // test does not need that much free MEM2.
    SAPITextureFormat largest = textureFormatOf(3, 1024, 1024);
    CTexture t;
    t.allocate(&largest, true);
    EXPECT_EQ(t.mDataSize, 4 << 20);
}

// Checks the texture object, and for paletted types the palette object, that load derives from the
// record's type and level count.
TEST_F(TextureRecordTest, LoadMakesTheObjectsOfEachType) {
    struct SCase {
        int type, mips;
        GXTexFmt format;
        bool paletted;
        GXTlutFmt tlutFormat;
        int entries;
        GXTexFilter minFilter;
    };
    // Without levels the minifying filter is plain linear. With levels, paletted types take the
    // nearest level and direct-colour types blend two. Type 53 asks for 4 levels but its record
    // keeps 0, so it stays linear. In unpaletted rows the palette format and entry count are
    // fillers that no check reads.
    const SCase cases[] = {
        {1, 0, GX_TF_C8, true, GX_TL_RGB565, 256, GX_LINEAR},
        {8, 1, GX_TF_C8, true, GX_TL_RGB565, 256, GX_LIN_MIP_NEAR},
        {18, 0, GX_TF_C8, true, GX_TL_RGB565, 256, GX_LINEAR},
        {19, 2, GX_TF_C8, true, GX_TL_RGB5A3, 256, GX_LIN_MIP_NEAR},
        {42, 1, GX_TF_C4, true, GX_TL_RGB5A3, 16, GX_LIN_MIP_NEAR},
        {2, 0, GX_TF_RGBA8, false, GX_TL_IA8, 0, GX_LINEAR},
        {3, 3, GX_TF_RGBA8, false, GX_TL_IA8, 0, GX_LIN_MIP_LIN},
        {17, 0, GX_TF_RGBA8, false, GX_TL_IA8, 0, GX_LINEAR},
        {11, 2, GX_TF_CMPR, false, GX_TL_IA8, 0, GX_LIN_MIP_LIN},
        {56, 1, GX_TF_I8, false, GX_TL_IA8, 0, GX_LIN_MIP_LIN},
        {53, 4, GX_TF_RGBA8, false, GX_TL_IA8, 0, GX_LINEAR},
    };
    for (const SCase& c : cases) {
        SAPITextureFormat f = textureFormatOf(c.type, 16, 16, c.mips);
        // The record is not released between types, so objects from the previous type must not
        // linger: type 2 follows paletted type 42 and has to end without a palette object.
        record.allocate(&f, false);
        record.load(GX_TEXMAP2, GX_TLUT3, GX_REPEAT, GX_CLAMP);
        ASSERT_NE(record.mTexObj, nullptr);
        EXPECT_EQ(uintptr_t(record.mTexObj) % 64, 0u);
        const GXTexObj& obj = *record.mTexObj;
        EXPECT_EQ(obj.data, record.mTexels);
        EXPECT_EQ(obj.format, c.format) << "type " << c.type;
        EXPECT_EQ(obj.isCI != 0, c.paletted) << "type " << c.type;
        EXPECT_EQ(obj.minFilter, c.minFilter) << "type " << c.type;
        EXPECT_EQ(obj.magFilter, GX_LINEAR);
        EXPECT_EQ(obj.maxLod, float(record.mMipLevels)) << "type " << c.type;
        EXPECT_EQ(obj.wrapS, GX_REPEAT);
        EXPECT_EQ(obj.wrapT, GX_CLAMP);
        EXPECT_EQ(record.mTlutObj != nullptr, c.paletted) << "type " << c.type;
        if (record.mTlutObj) {
            EXPECT_EQ(obj.tlut, GX_TLUT3);
            EXPECT_EQ(record.mTlutObj->data, record.mPalette);
            EXPECT_EQ(record.mTlutObj->format, c.tlutFormat) << "type " << c.type;
            EXPECT_EQ(record.mTlutObj->entries, c.entries) << "type " << c.type;
        }
        // A second load reuses the objects and takes the new wrap modes.
        GXTexObj* made = record.mTexObj;
        record.load(GX_TEXMAP2, GX_TLUT3, GX_CLAMP, GX_REPEAT);
        EXPECT_EQ(record.mTexObj, made);
        EXPECT_EQ(obj.wrapS, GX_CLAMP);
        EXPECT_EQ(obj.wrapT, GX_REPEAT);
    }
    // 16-bit 565 is known to the load though the sizing refuses it.
    SAPITextureFormat f = textureFormatOf(3, 16, 16);
    // Allocated as type 3, since allocate stops on type 4. The type is then changed by hand;
    // 16-bit texels need only half of the 1,024 bytes taken here.
    record.allocate(&f, false);
    record.mType = 4;
    record.load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
    EXPECT_EQ(record.mTexObj->format, GX_TF_RGB565);
}

// A record with no palette of its own must still be drawn as indexed, using the palette slot in
// lastTLUT instead of the one passed to load.
TEST_F(TextureRecordTest, FourBitTextureWithoutItsOwnPaletteUsesTheLastSetOne) {
    SAPITextureFormat f = textureFormatOf(42, 16, 16);
    record.allocate(&f, false);
    ourFree(record.mPalette);
    // The pointer must be cleared after the free: load decides by it, and release in TearDown
    // would otherwise meet memory already given back.
    record.mPalette = nullptr;
    lastTLUT = 5;
    record.load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
    // Put back before the checks, because a failing ASSERT leaves the test at once and the global
    // would keep its 5.
    lastTLUT = 0;
    ASSERT_NE(record.mTexObj, nullptr);
    EXPECT_EQ(record.mTlutObj, nullptr);
    EXPECT_EQ(record.mTexObj->format, GX_TF_C4);
    EXPECT_NE(record.mTexObj->isCI, 0);
    EXPECT_EQ(record.mTexObj->tlut, 5);
}

// ---- Pictures -----------------------------------------------------------------------------------

constexpr int kTexels = 8;
constexpr int kPixelsPerTexel = 5; // texel centres fall on pixel centres, so filtering is exact

struct SPictureCase {
    int type;
    int texFormat;  // the encoder's format
    int tlutFormat; // 0: none
};

// Builds the source picture for one type. Paletted pictures carry the palette index in the red
// byte, which the drawing test later uses to look up the expected colour.
STestImage pictureImage(const SPictureCase& c) {
    STestImage img;
    img.width = img.height = kTexels;
    img.rgba.resize(kTexels * kTexels * 4);
    for (int y = 0; y < kTexels; ++y) {
        for (int x = 0; x < kTexels; ++x) {
            uint8_t* p = &img.rgba[size_t(y * kTexels + x) * 4];
            if (c.tlutFormat) {
                // The 4-bit indices wrap within 16 entries: x = 7, y = 7 gives 28 % 16 = 12. The
                // 8-bit ones step by 3 up to 63 * 3 = 189, so all 64 texels differ.
                int index = c.texFormat == eTexC4 ? (x + 3 * y) % 16 : (x + 8 * y) * 3 % 256;
                p[0] = uint8_t(index);
                p[1] = p[2] = 0;
                p[3] = 255;
            } else if (c.texFormat == eTexCMPR) { // one colour per 4 x 4 block
                // A CMPR block mixes its colours from two stored ones, so a flat block keeps the
                // encoder's choice of colours out of the comparison. The four blocks still differ:
                // red is 0 or 200, green 60 or 210.
                p[0] = uint8_t(200 * (x / 4));
                p[1] = uint8_t(60 + 150 * (y / 4));
                p[2] = uint8_t(255 - 120 * (x / 4));
                p[3] = 255;
            } else {
                // The gradients stay within a byte for x and y up to 7: red and green reach 210,
                // and blue falls no lower than 255 - 140 - 49 = 66.
                p[0] = uint8_t(x * 30);
                p[1] = uint8_t(y * 30);
                p[2] = uint8_t(255 - x * 20 - y * 7);
                p[3] = 255;
            }
        }
    }
    return img;
}

// Packs red in the top byte and full alpha in the lowest. Entry 1 is 37, 254, 11, or 0x25FE0BFF.
// As 37 is odd, the 256 red values are all different, so a wrong index shows up as a wrong colour.
std::vector<uint32_t> picturePalette() {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 256; ++i) {
        palette.push_back((i * 37 % 256) << 24 | (255 - i) << 16 | (i * 11 % 256) << 8 | 0xFF);
    }
    return palette;
}

// Takes each type from encoder to screen: encode a picture, place it in a slot, load it, draw it,
// and compare one pixel per texel with the colour the format can hold.
TEST_F(TextureRecordTest, EachTypeOnAQuadShowsItsTexels) {
    setUpTexturedScene();
    const SPictureCase cases[] = {
        {3, eTexRGBA8, 0}, {17, eTexRGBA8, 0},        {53, eTexRGBA8, 0},        {11, eTexCMPR, 0},
        {56, eTexI8, 0},   {18, eTexC8, eTlutRGB565}, {19, eTexC8, eTlutRGB5A3}, {42, eTexC4, eTlutRGB5A3},
    };
    std::vector<uint32_t> palette = picturePalette();
    for (const SPictureCase& c : cases) {
        setUpTexturedScene();
        STestImage img = pictureImage(c);
        std::vector<uint8_t> texels = encodeTexture(c.texFormat, {img});
        std::vector<uint8_t> lut;
        if (c.tlutFormat) {
            // The palette is cut to the length the type expects, 16 or 256 entries, to match the
            // 32 or 512 bytes its record sets aside.
            lut = encodePalette(
                c.tlutFormat,
                std::vector<uint32_t>(palette.begin(), palette.begin() + (c.texFormat == eTexC4 ? 16 : 256)));
        }
        SAPITextureFormat f = textureFormatOf(c.type, kTexels, kTexels);
        // Declared outside the branch because the slot refers to these bytes until it is freed at
        // the end of the iteration.
        std::vector<uint8_t> cube;
        int slot;
        if (c.type == 53) {
            // Cube maps are not copied: the slot takes the caller's six faces in place.
            slot = APIDLLallocateTexture(&f, true);
            // The size is known although no memory was taken: 8 * 8 * 24 = 1,536 bytes. The
            // picture fills the first 256, one face, and the other five stay zero.
            cube.assign(size_t(textureList[slot].mDataSize), 0);
            std::memcpy(cube.data(), texels.data(), texels.size());
            APIDLLregisterTexture(slot, cube.data());
        } else {
            slot = APIDLLallocateTexture(&f, false);
            SAPITexture source{f, texels.data(), nullptr, lut.empty() ? nullptr : lut.data()};
            EXPECT_EQ(APIDLLuploadTexture(slot, &source), 0);
        }
        textureList[slot].load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
        drawTexturedQuad(0, 0, kTexels * kPixelsPerTexel, kTexels * kPixelsPerTexel);
        for (int y = 0; y < kTexels; ++y) {
            for (int x = 0; x < kTexels; ++x) {
                const uint8_t* src = &img.rgba[size_t(y * kTexels + x) * 4];
                uint8_t want[4];
                if (c.tlutFormat) {
                    // The expected colour goes through the format's own rounding, as RGB565 and
                    // RGB5A3 cannot hold eight bits a channel.
                    quantizePaletteColor(c.tlutFormat, palette[src[0]], want);
                } else {
                    quantizeTexel(c.texFormat, src, want);
                }
                // Offset 2 is the middle of a texel's five pixels. For x = 3 this reads pixel 17,
                // whose centre 17.5 is 3.5 texels in.
                SRGBPixel got = readEFBPixel(x * kPixelsPerTexel + 2, y * kPixelsPerTexel + 2);
                ASSERT_NEAR(got.r, want[0], 1) << "type " << c.type << " texel " << x << "," << y;
                ASSERT_NEAR(got.g, want[1], 1) << "type " << c.type << " texel " << x << "," << y;
                ASSERT_NEAR(got.b, want[2], 1) << "type " << c.type << " texel " << x << "," << y;
            }
        }
        APIDLLfreeTexture(slot);
    }
}

// Colours the two levels differently, so the pixel read back tells which one was sampled.
TEST_F(TextureRecordTest, MipmappedTextureShowsTheLevelItsSizeNeeds) {
    setUpTexturedScene();
    STestImage level0, level1;
    level0.width = level0.height = 16;
    level1.width = level1.height = 8;
    for (STestImage* level : {&level0, &level1}) {
        level->rgba.assign(size_t(level->width * level->height) * 4, 0);
        for (size_t i = 0; i < level->rgba.size(); i += 4) {
            // Offset 0 makes level 0 red and offset 1 makes level 1 green.
            level->rgba[i + (level == &level0 ? 0 : 1)] = 255;
            level->rgba[i + 3] = 255;
        }
    }
    std::vector<uint8_t> texels = encodeTexture(eTexRGBA8, {level0, level1});
    SAPITextureFormat f = textureFormatOf(3, 16, 16, 1);
    int slot = APIDLLallocateTexture(&f, false);
    // Two levels take 1,024 + 256 = 1,280 bytes, already a multiple of 32, so the record's size
    // equals the encoder's output.
    ASSERT_EQ(size_t(textureList[slot].mDataSize), texels.size());
    SAPITexture source{f, texels.data(), nullptr, nullptr};
    APIDLLuploadTexture(slot, &source);
    textureList[slot].load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
    // This type blends between levels, so the ratio must be exactly 2 to give pure green with no
    // red from level 0.
    drawTexturedQuad(0, 0, 8, 8); // 16 texels over 8 pixels: level 1
    SRGBPixel small = readEFBPixel(4, 4);
    EXPECT_LE(small.r, 2);
    EXPECT_GE(small.g, 253);
    drawTexturedQuad(16, 16, 48, 48); // magnified: level 0
    // This pixel lies clear of the first quad, so its colour can only come from the second draw.
    SRGBPixel large = readEFBPixel(30, 30);
    EXPECT_GE(large.r, 253);
    EXPECT_LE(large.g, 2);
}

} // namespace
