// The back-end texture table: slot hand-out and exhaustion, selection onto stages, freeing and
// forgetting, registration in place, copying uploads (a short source leaves the tail zero), the
// texture matrices, material options, the font sheet, the 16-colour palette and the texture
// used in place.
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/material.h"
#include "engine/render/texture_format.h"
#include "platform/os/os_font.h"
#include "tests/support/gx_textured_scene.h"
#include "tools/content/texture_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Drives the texture table through its APIDLL entry points and checks the globals they share:
// textureList holds the slots, desiredTexture the selection of each stage and lastTexture what
// each texture map is remembered to hold. A typical test allocates a slot from a format record,
// plants pointers to it in the two arrays, makes one call and checks which pointers were cleared.
// The fixture restores the same state before and after its tests, so slot numbers start at 1
// again. Tests that stop the program or shut the back end down do so in a child process. The last
// fixture tests draw a quad and compare pixels read back from the frame buffer.
class TextureTableTest : public ::testing::Test {
  protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    // Besides emptying the slots and stages, this undoes the other globals the tests change. A
    // null material brings back the default options, and a null matrix with index -1 resets all
    // three texture matrices to identity.
    static void restore() {
        APIDLLresetTextureCache();
        resetTextureStages();
        lastTLUT = 0;
        gUsePlanarReflectionUVMapping = true;
        APIDLLselectMaterial(nullptr);
        APIDLLsetTextureTransform(nullptr, -1);
    }
};

TEST_F(TextureTableTest, StagesMapAsTheGpuSetUpLeavesThem) {
    // Pairs of stage and texture map; a stage not listed must have no map. Several stages may
    // share one map: 8 and 10 both use map 3, and 13, 23 and 33 all use map 7.
    const int mapped[][2] = {{0, 0},  {1, 6},  {3, 1},  {6, 2},  {8, 3},  {10, 3}, {12, 4},
                             {13, 7}, {20, 5}, {21, 6}, {23, 7}, {33, 7}, {35, 1}};
    setUpTexturedScene(); // the back end is up: its set-up filled the stage tables
    // Stage 5 has no map, so the pointer is written straight into the array; APIDLLselectTexture
    // would refuse it. Its clearing shows that setupGX resets the stages.
    desiredTexture[5] = &textureList[1];
    setupGX(false);
    EXPECT_EQ(desiredTexture[5], nullptr);
    int count = 0;
    for (int stage = 0; stage < kTextureStages; ++stage) {
        int want = kNoTextureMap;
        for (const auto& m : mapped) {
            // Keeps the value found so far unless this pair names the stage, so an unlisted stage
            // ends with kNoTextureMap.
            want = m[0] == stage ? m[1] : want;
        }
        EXPECT_EQ(textureStageMapID[stage], want) << "stage " << stage;
        EXPECT_EQ(clampModeS[stage], GX_CLAMP);
        EXPECT_EQ(clampModeT[stage], GX_CLAMP);
        count += want != kNoTextureMap;
    }
    // Guards the list itself: a pair naming a stage outside the loop's range would never be
    // compared, and the count would fall short of 13.
    EXPECT_EQ(count, 13);
}

TEST_F(TextureTableTest, SlotZeroIsNeverHandedOut) {
    SAPITextureFormat f = textureFormatOf(3, 8, 8);
    // Slot 0 is empty here, yet the first allocation gives 1, so it is passed over by rule and not
    // because it is in use.
    EXPECT_EQ(textureList[0].mDataSize, 0);
    EXPECT_EQ(APIDLLallocateTexture(&f, false), 1);
    EXPECT_EQ(APIDLLallocateTexture(&f, true), 2);
    // A slot is free when mDataSize is 0, whatever its texel pointer says. Slot 2 has a size but
    // no memory, so the next allocation must go on to slot 3.
    EXPECT_NE(textureList[2].mDataSize, 0) << "a slot without memory counts as in use";
    EXPECT_EQ(APIDLLallocateTexture(&f, false), 3);
    EXPECT_EQ(APIDLLfreeTexture(2), 1);
    EXPECT_EQ(APIDLLallocateTexture(&f, false), 2) << "the first empty slot is taken again";
    // The reset empties slot 0 too.
    textureList[0].allocate(&f, false);
    EXPECT_EQ(APIDLLresetTextureCache(), 1);
    for (int slot : {0, 1, 2, 3}) {
        EXPECT_EQ(textureList[slot].mDataSize, 0);
        EXPECT_EQ(textureList[slot].mTexels, nullptr);
    }
}

// The threadsafe style runs the statement in a newly started process, so the table begins empty
// and filling it leaves nothing behind for other tests.
TEST(TextureTableDeathTest, AFullTableStops) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            SAPITextureFormat f = textureFormatOf(3, 8, 8);
            for (int i = 1; i < kTextureSlots; ++i) {
                // Passing true reserves the slots without texel memory, so the table runs out of
                // slots before the heap can run out of bytes.
                if (APIDLLallocateTexture(&f, true) != i) {
                    std::_Exit(0); // not the slot expected: no stop, the test fails
                }
            }
            APIDLLallocateTexture(&f, true);
        },
        "You need to increase the size of texture cache\\.");
}

TEST_F(TextureTableTest, SelectionIsRefusedOutsideTheStagesAndSlots) {
    SAPITextureFormat f = textureFormatOf(3, 8, 8);
    int slot = APIDLLallocateTexture(&f, false);
    struct SCase {
        int slot, stage, result;
    };
    // Stages 2 and 34 lie inside the table but have no map; 36 and -1 lie outside it. Slot 767 is
    // the last one and is empty here, yet it is accepted: selection checks the range, not whether
    // the slot holds a texture.
    const SCase cases[] = {{slot, 2, 0},  {768, 0, 0},  {-1, 0, 0},    {slot, 36, 0}, {slot, -1, 0},
                           {slot, 34, 0}, {slot, 0, 1}, {slot, 35, 1}, {767, 33, 1}};
    for (const SCase& c : cases) {
        CTexture* before[kTextureStages];
        // The snapshot is taken anew for each case, because accepted selections stay in place for
        // the cases after them.
        std::memcpy(before, desiredTexture, sizeof(before));
        EXPECT_EQ(APIDLLselectTexture(c.slot, c.stage), c.result) << c.slot << " on " << c.stage;
        for (int s = 0; s < kTextureStages; ++s) {
            // A refused call must leave all stages as they were, and an accepted one may change
            // its own stage only. The slot is used as an index only when the case is accepted, so
            // 768 and -1 never reach textureList.
            CTexture* want = (c.result && s == c.stage) ? &textureList[c.slot] : before[s];
            EXPECT_EQ(desiredTexture[s], want) << c.slot << " on " << c.stage << ", stage " << s;
        }
    }
}

TEST_F(TextureTableTest, FreeingReleasesAndForgets) {
    SAPITextureFormat f = textureFormatOf(19, 8, 8);
    int slot = APIDLLallocateTexture(&f, false);
    // Loading first gives the slot its texture and palette objects, so the free below has four
    // blocks to release and not just texels and palette.
    textureList[slot].load(GX_TEXMAP1, GX_TLUT0, GX_CLAMP, GX_CLAMP);
    APIDLLselectTexture(slot, 3);
    lastTexture[1] = &textureList[slot];
    EXPECT_EQ(APIDLLfreeTexture(768), 0);
    EXPECT_EQ(APIDLLfreeTexture(-5), 0);
    // The two refused frees must not have touched the valid slot: 8 x 8 texels of one byte each
    // are still 64 bytes.
    EXPECT_EQ(textureList[slot].mDataSize, 64);
    // Read after the load, so that the objects count as used memory. The free must then give back
    // at least 64 + 512 + 32 + 12 = 620 bytes; the heap may give back more for its own
    // bookkeeping.
    int mem2Before = gOurMem2Heap.usedBytes;
    EXPECT_EQ(APIDLLfreeTexture(slot), 1);
    const CTexture& t = textureList[slot];
    EXPECT_EQ(t.mDataSize, 0);
    EXPECT_EQ(t.mTexels, nullptr);
    EXPECT_EQ(t.mPalette, nullptr);
    EXPECT_EQ(t.mTexObj, nullptr);
    EXPECT_EQ(t.mTlutObj, nullptr);
    EXPECT_EQ(desiredTexture[3], nullptr);
    EXPECT_EQ(lastTexture[1], nullptr);
    EXPECT_LE(gOurMem2Heap.usedBytes, mem2Before - 64 - 512 - 32 - 12) << "texels, palette and both objects";
}

TEST_F(TextureTableTest, RegisteringPointsTheSlotAtTheCallersBlock) {
    struct SCase {
        int type;
        int paletteOffset; // -1: the palette is not changed
        int texelOffset;
    };
    // Types with a palette expect it at the start of the block with the texels behind it: 512
    // bytes for 256 two-byte colours, or 32 bytes for 16. Types 3 and 53 have texels only, from
    // offset 0.
    const SCase cases[] = {{19, 0, 512}, {18, 0, 512}, {42, 0, 32}, {3, -1, 0}, {53, -1, 0}};
    for (const SCase& c : cases) {
        SAPITextureFormat f = textureFormatOf(c.type, 8, 8);
        // Allocated without memory, since the caller's block is to supply the texels.
        int slot = APIDLLallocateTexture(&f, true);
        void* paletteBefore = textureList[slot].mPalette;
        // 512 bytes is the largest palette among the cases, so the texels fit behind it for every
        // type. Type 19 at 8 x 8 gives 512 + 64 = 576 bytes.
        std::vector<uint8_t> block(size_t(512 + textureList[slot].mDataSize));
        APIDLLselectTexture(slot, 0);
        lastTexture[4] = &textureList[slot];
        EXPECT_EQ(APIDLLregisterTexture(slot, block.data()), 1);
        const CTexture& t = textureList[slot];
        EXPECT_EQ(t.mTexels, block.data() + c.texelOffset) << "type " << c.type;
        EXPECT_EQ(t.mPalette, c.paletteOffset < 0 ? paletteBefore : block.data() + c.paletteOffset)
            << "type " << c.type;
        // The vector still owns the block. If the slot took ownership, freeing it would release
        // memory that the vector releases again at the end of the pass.
        EXPECT_FALSE(t.mOwnsMemory);
        EXPECT_EQ(desiredTexture[0], nullptr) << "registering forgets the slot";
        EXPECT_EQ(lastTexture[4], nullptr);
        // Unregistering detaches the block and the GPU objects but keeps the slot.
        textureList[slot].load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
        // Success is 0 here, while registering returns 1 for success.
        EXPECT_EQ(APIDLLunregisterTexture(slot), 0);
        EXPECT_EQ(t.mTexels, nullptr);
        EXPECT_EQ(t.mPalette, nullptr);
        EXPECT_EQ(t.mTexObj, nullptr);
        EXPECT_EQ(t.mTlutObj, nullptr);
        // The size is what keeps the slot in use, so a block can be registered on it again without
        // a new allocation.
        EXPECT_NE(t.mDataSize, 0);
        // Freeing a slot that was on caller memory leaves that memory alone.
        APIDLLregisterTexture(slot, block.data());
        EXPECT_EQ(APIDLLfreeTexture(slot), 1);
    }
    // Slots outside the table are refused rather than written past its end.
    uint8_t block[64] = {};
    SAPITexture source{textureFormatOf(3, 4, 4), block, nullptr, nullptr};
    for (int slot : {768, -1, 100000}) {
        EXPECT_EQ(APIDLLregisterTexture(slot, block), 0);
        EXPECT_EQ(APIDLLunregisterTexture(slot), 0);
        EXPECT_EQ(APIDLLuploadTexture(slot, &source), 0);
    }
}

TEST_F(TextureTableTest, UploadCopiesTheSourcesOwnSizeAndLeavesTheTailZero) {
    struct SCase {
        int type, width, height, mips;
        int sourceTexelBytes; // by the file format's size rule
        int slotBytes;
    };
    // The slot size is the source size rounded up to 32 bytes, and mips counts the levels below
    // the first. Type 11 at 8 x 8 with one mip has 64 + 16 texels at half a byte, 40 bytes, so the
    // slot takes 64. Type 17 with four mips has 256 + 64 + 16 + 4 + 1 = 341 texels of 4 bytes,
    // 1364, rounded up to 1376.
    const SCase cases[] = {
        {42, 4, 4, 0, 8, 32},      {56, 4, 2, 0, 8, 32},  {11, 8, 8, 1, 40, 64},
        {3, 4, 4, 1, 64 + 16, 96}, {18, 8, 4, 0, 32, 32}, {17, 16, 16, 4, 1364, 1376},
    };
    for (const SCase& c : cases) {
        SAPITextureFormat f = textureFormatOf(c.type, c.width, c.height, c.mips);
        int slot = APIDLLallocateTexture(&f, false);
        CTexture& t = textureList[slot];
        ASSERT_EQ(t.mDataSize, c.slotBytes) << "type " << c.type;
        // The slot starts full of a non-zero pattern, so a zero tail can only come from the upload
        // and not from fresh memory.
        std::memset(t.mTexels, 0xAB, size_t(t.mDataSize));
        if (t.mPalette) {
            std::memset(t.mPalette, 0xAB, size_t(t.mPaletteSize));
        }
        // Exactly the source's bytes, on the heap so that reading past them is caught.
        std::vector<uint8_t> texels(size_t(c.sourceTexelBytes));
        for (size_t i = 0; i < texels.size(); ++i) {
            // The step of 7 makes neighbouring bytes differ, and the pattern repeats only after
            // 256 bytes, so a copy shifted by a few bytes fails the comparison.
            texels[i] = uint8_t(i * 7 + 1);
        }
        // For a type without a palette this vector is empty, and the source then passes a null
        // palette pointer.
        std::vector<uint8_t> palette(size_t(t.mPaletteSize));
        for (size_t i = 0; i < palette.size(); ++i) {
            palette[i] = uint8_t(i * 3 + 2);
        }
        SAPITexture source{f, texels.data(), nullptr, palette.empty() ? nullptr : palette.data()};
        APIDLLselectTexture(slot, 8);
        // The result is 0 for an upload that was carried out, so the proof lies in the bytes
        // compared below.
        EXPECT_EQ(APIDLLuploadTexture(slot, &source), 0);
        const uint8_t* got = static_cast<const uint8_t*>(t.mTexels);
        EXPECT_EQ(std::memcmp(got, texels.data(), texels.size()), 0) << "type " << c.type;
        for (int i = c.sourceTexelBytes; i < c.slotBytes; ++i) {
            ASSERT_EQ(got[i], 0) << "type " << c.type << " byte " << i;
        }
        if (t.mPalette) {
            EXPECT_EQ(std::memcmp(t.mPalette, palette.data(), palette.size()), 0) << "type " << c.type;
        }
        EXPECT_EQ(desiredTexture[8], nullptr) << "uploading forgets the slot";
        APIDLLfreeTexture(slot);
    }
}

TEST_F(TextureTableTest, UploadWithoutASourcePaletteLeavesThePaletteZero) {
    SAPITextureFormat f = textureFormatOf(19, 8, 8);
    int slot = APIDLLallocateTexture(&f, false);
    // Old palette bytes must not survive: without a source palette, all 512 have to become zero,
    // while the texels are still copied up to the last one.
    std::memset(textureList[slot].mPalette, 0xAB, 512);
    std::vector<uint8_t> texels(64, 9);
    SAPITexture source{f, texels.data(), nullptr, nullptr};
    EXPECT_EQ(APIDLLuploadTexture(slot, &source), 0);
    const uint8_t* palette = static_cast<const uint8_t*>(textureList[slot].mPalette);
    EXPECT_EQ(std::count(palette, palette + 512, 0), 512);
    EXPECT_EQ(static_cast<const uint8_t*>(textureList[slot].mTexels)[63], 9);
}

TEST_F(TextureTableTest, CubeMapUploadCopiesNothing) {
    SAPITextureFormat f = textureFormatOf(53, 4, 4);
    int slot = APIDLLallocateTexture(&f, false);
    // Slot and source get different bytes, so the first byte tells whether anything was copied.
    // The upload still returns 0, and because it leaves the slot alone, the stage selection stays
    // too.
    std::memset(textureList[slot].mTexels, 0x5A, size_t(textureList[slot].mDataSize));
    std::vector<uint8_t> texels(size_t(textureList[slot].mDataSize), 1);
    SAPITexture source{f, texels.data(), nullptr, nullptr};
    APIDLLselectTexture(slot, 0);
    EXPECT_EQ(APIDLLuploadTexture(slot, &source), 0);
    EXPECT_EQ(static_cast<uint8_t*>(textureList[slot].mTexels)[0], 0x5A);
    EXPECT_EQ(desiredTexture[0], &textureList[slot]) << "not forgotten";
}

// Runs one allocation and one upload for the death test below and ignores their results, since the
// program is expected to stop on the way. The texel array has room for 8 x 8 texels of 4 bytes,
// the largest size the cases need.
void uploadEightByEight(int type, bool noMemory, bool noSource) {
    SAPITextureFormat f = textureFormatOf(type, 8, 8);
    static uint8_t texels[8 * 8 * 4];
    static uint8_t palette[1024];
    int slot = APIDLLallocateTexture(&f, noMemory);
    SAPITexture source{f, noSource ? nullptr : texels, nullptr, palette};
    APIDLLuploadTexture(slot, &source);
}

TEST(TextureTableDeathTest, BadUploadsStop) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct SCase {
        int type;
        bool noMemory, noSource;
        const char* message;
    };
    // The missing source is tried on a slot with memory, and the missing memory with a valid
    // source, so each message can have only one cause.
    const SCase cases[] = {
        {1, false, false, "Invalid texture type\\."},
        {2, false, false, "Invalid texture type\\."},
        {3, false, true, "CTexture::upload - no texture data!"},
        {3, true, false, "CTexture::upload - no texture memory allocated!"},
    };
    // Each case stops its own child process, so the loop carries on to the next one.
    for (const SCase& c : cases) {
        EXPECT_DEATH(uploadEightByEight(c.type, c.noMemory, c.noSource), c.message);
    }
}

TEST_F(TextureTableTest, DisablingAndInvalidatingStages) {
    SAPITextureFormat f = textureFormatOf(3, 8, 8);
    int a = APIDLLallocateTexture(&f, false);
    int b = APIDLLallocateTexture(&f, false);
    // Disabling: stage 33 alone raises the reflection flag; stages without a map are ignored.
    for (int stage : {0, 33, 2, 36, -1}) {
        // Lowered on each pass, so that a flag raised by stage 33 cannot be mistaken for the work
        // of a later stage.
        gUsePlanarReflectionUVMapping = false;
        // The selection's result tells whether the stage has a map. It also guards the array
        // access below, which would be out of bounds for 36 and -1.
        bool mapped = APIDLLselectTexture(a, stage) == 1;
        APIDLLdisableTextureStage(stage);
        if (mapped) {
            EXPECT_EQ(desiredTexture[stage], nullptr);
        }
        EXPECT_EQ(gUsePlanarReflectionUVMapping, stage == 33) << "stage " << stage;
    }
    // Invalidating: maps holding the stage's texture load again; others keep theirs.
    APIDLLselectTexture(a, 3);
    APIDLLselectTexture(b, 6);
    // Stage 3 uses map 1, but map 5 is made to hold the same texture. Both must be cleared, which
    // shows that invalidating searches for the texture and does not just clear the stage's own
    // map. Map 2 holds the other texture and must keep it.
    lastTexture[1] = &textureList[a];
    lastTexture[5] = &textureList[a];
    lastTexture[2] = &textureList[b];
    APIDLLinvalidateTextureStage(3);
    EXPECT_EQ(desiredTexture[3], nullptr);
    EXPECT_EQ(lastTexture[1], nullptr);
    EXPECT_EQ(lastTexture[5], nullptr);
    EXPECT_EQ(lastTexture[2], &textureList[b]);
    EXPECT_EQ(desiredTexture[6], &textureList[b]);
    APIDLLinvalidateTextureStage(2); // no map: ignored
    APIDLLinvalidateTextureStage(99);
    EXPECT_EQ(lastTexture[2], &textureList[b]);
}

TEST_F(TextureTableTest, TextureMatrices) {
    const float identity[2][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    float m[3][8];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 8; ++j) {
            // Gives 1 to 8, 11 to 18 and 21 to 28, so all 24 values differ and a matrix written to
            // the wrong place is noticed.
            m[i][j] = float(10 * i + j + 1);
        }
        EXPECT_EQ(APIDLLsetTextureTransform(m[i], i), 1);
    }
    // One comparison covers all three matrices, which relies on texMat2x4 being three blocks of
    // eight floats in a row.
    EXPECT_EQ(std::memcmp(texMat2x4, m, sizeof(m)), 0);
    // A null matrix means identity for that index alone; the neighbours on both sides are compared
    // to show that they keep their values.
    EXPECT_EQ(APIDLLsetTextureTransform(nullptr, 1), 1);
    EXPECT_EQ(std::memcmp(texMat2x4[0], m[0], sizeof(m[0])), 0);
    EXPECT_EQ(std::memcmp(texMat2x4[1], identity, sizeof(identity)), 0);
    EXPECT_EQ(std::memcmp(texMat2x4[2], m[2], sizeof(m[2])), 0);
    EXPECT_EQ(APIDLLsetTextureTransform(m[0], 3), 1) << "past the three matrices: ignored";
    // With a null matrix, index -1 stands for all three. Matrices 0 and 2 still hold their own
    // values at this point, so the loop below sees a real change.
    EXPECT_EQ(APIDLLsetTextureTransform(nullptr, -1), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::memcmp(texMat2x4[i], identity, sizeof(identity)), 0) << i;
    }
}

TEST_F(TextureTableTest, MaterialOptions) {
    struct SCase {
        int flags;
        bool color, alpha, foliage;
    };
    // One flag bit drives each option. The last case sets all three, 0x100000 + 0x80000 + 0x10000
    // = 0x190000, and adds three low bits that must make no difference.
    const SCase cases[] = {{0, false, false, false},
                           {0x100000, true, false, false},
                           {0x80000, false, true, false},
                           {0x10000, false, false, true},
                           {0x190000 | 0x7, true, true, true}};
    for (const SCase& c : cases) {
        CMaterialGen2 material;
        material.flags = c.flags;
        material.embossTexelOffset = 2.5f;
        material.uvChannels = 0x4100;
        APIDLLselectMaterial(&material);
        EXPECT_EQ(materialUseVertexColor, c.color) << std::hex << c.flags;
        EXPECT_EQ(materialUseVertexAlpha, c.alpha) << std::hex << c.flags;
        EXPECT_EQ(materialUseFoliageLighting, c.foliage) << std::hex << c.flags;
        EXPECT_EQ(materialEmbossTexelOffset, 2.5f);
        EXPECT_EQ(materialUVChannels, 0x4100);
    }
    // The last case left foliage lighting on, an emboss offset of 2.5 and channels 0x4100, so each
    // of those defaults has to be written and cannot be a leftover.
    APIDLLselectMaterial(nullptr);
    EXPECT_TRUE(materialUseVertexColor);
    EXPECT_TRUE(materialUseVertexAlpha);
    EXPECT_FALSE(materialUseFoliageLighting);
    EXPECT_EQ(materialEmbossTexelOffset, 4.0f);
    EXPECT_EQ(materialUVChannels, 0);
}

// ---- Font sheet, palette and the texture in place -------------------------------------------

TEST_F(TextureTableTest, FontSheetIsDrawnFromStageZero) {
    setUpTexturedScene();
    STestImage sheet;
    sheet.width = sheet.height = 8;
    for (int i = 0; i < 64; ++i) {
        // Each texel has its own grey, from 0 to 252 in steps of 4, so a swapped or shifted texel
        // shows up as a wrong brightness.
        uint8_t v = uint8_t(i * 4);
        sheet.rgba.insert(sheet.rgba.end(), {v, v, v, 255});
    }
    std::vector<uint8_t> image = encodeTexture(eTexI8, {sheet});
    // The GPU reads main memory and not the processor's cache, so the encoded texels must be
    // flushed out before they are drawn.
    DCFlushRange(image.data(), uint32_t(image.size()));
    OSFontHeader font{};
    font.sheetFormat = GX_TF_I8;
    font.sheetWidth = 8;
    font.sheetHeight = 8;
    // Set to something other than the expected GX_BL_SRCALPHA, so that the check below proves the
    // call changed it.
    srcBlend = GX_BL_ONE;
    lastTexture[0] = &textureList[1];
    // The map passed is GX_TEXMAP3, but the sheet is expected on stage 0, with map 0 being the one
    // that loads again.
    selectSystemFont(image.data(), &font, GX_TEXMAP3);
    EXPECT_EQ(desiredTexture[0], &systemFontTexture);
    EXPECT_EQ(lastTexture[0], nullptr) << "map 0 loads again";
    EXPECT_EQ(srcBlend, GX_BL_SRCALPHA);
    ASSERT_TRUE(OSTryLockMutex(&renderMutex)) << "the render mutex is given back";
    OSUnlockMutex(&renderMutex);
    desiredTexture[0]->load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
    drawTexturedQuad(0, 0, 40, 40);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The 40-pixel quad shows each of the 8 texels 5 pixels wide, and the offset 2 reads
            // the middle pixel, away from filtered edges. Texel (3, 1) is read at pixel (17, 7)
            // and should be (8 + 3) * 4 = 44.
            SRGBPixel got = readEFBPixel(x * 5 + 2, y * 5 + 2);
            ASSERT_NEAR(got.r, (y * 8 + x) * 4, 1) << x << "," << y;
            ASSERT_NEAR(got.b, (y * 8 + x) * 4, 1) << x << "," << y;
        }
    }
}

TEST_F(TextureTableTest, PaletteConversion) {
    setUpTexturedScene();
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] = 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i * 5);
    }
    colours[3] = 0x00FFFFFF; // transparent: 0 whatever the colour
    colours[4] = 0xFFFFFFFF;
    colours[5] = 0x01102030; // any non-zero alpha is opaque
    // Starts at 16 so that the call has to wrap: the palette must land in entry 0 of temporaryTLUT
    // and tlutObj, and lastTLUT must end at 0.
    lastTLUT = 16;
    lastTexture[2] = &textureList[5];
    APIDLLsetClut(16, 0, colours);
    EXPECT_EQ(lastTLUT, 0);
    EXPECT_EQ(GXReadDrawSync(), 0xBEEF) << "the GPU passed both tokens";
    EXPECT_EQ(lastTexture[2], nullptr);
    EXPECT_EQ(temporaryTLUT[0][3], 0x0000);
    EXPECT_EQ(temporaryTLUT[0][4], 0xFFFF);
    // An opaque colour keeps the top five bits of each channel under the 0x8000 mark: 0x10, 0x20
    // and 0x30 shifted right by 3 give 2, 4 and 6. The low bits are cut off, not rounded, so in
    // entry 1 green 239 becomes 29 and blue 5 becomes 0.
    EXPECT_EQ(temporaryTLUT[0][5], 0x8000 | 2 << 10 | 4 << 5 | 6);
    EXPECT_EQ(temporaryTLUT[0][1], 0x8000 | 2 << 10 | 29 << 5 | 0);
    EXPECT_EQ(tlutObj[0].data, temporaryTLUT[0]);
    EXPECT_EQ(tlutObj[0].format, GX_TL_RGB5A3);
}

TEST_F(TextureTableTest, MemoryTextureDrawsThroughTheSetPalette) {
    setUpTexturedScene();
    uint32_t colours[16];
    std::vector<uint32_t> rgba;
    for (int i = 0; i < 16; ++i) {
        colours[i] = 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i * 9);
        // Moves the colour from alpha-first to alpha-last order for the expected values: entry 1
        // goes from 0xFF10EF09 to 0x10EF09FF.
        rgba.push_back(colours[i] << 8 | 0xFF);
    }
    APIDLLsetClut(16, 0, colours);
    STestImage indices;
    indices.width = indices.height = 8;
    for (int i = 0; i < 64; ++i) {
        // The palette index travels in the red channel. Steps of 5 modulo 16 reach all 16 entries
        // and keep neighbouring texels different; texel 3 uses entry 15.
        indices.rgba.insert(indices.rgba.end(), {uint8_t((i * 5) % 16), 0, 0, 255});
    }
    // This vector has to live until the quad is drawn, because the texture is used in place.
    std::vector<uint8_t> texels = encodeTexture(eTexC4, {indices});
    lastTexture[0] = &textureList[1];
    APIDLLsetMemoryTextureInPlace(0, texels.data(), 8, 8);
    EXPECT_EQ(desiredTexture[0], &memoryTexture);
    EXPECT_EQ(lastTexture[0], nullptr);
    memoryTexture.load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
    drawTexturedQuad(0, 0, 40, 40);
    for (int i = 0; i < 64; ++i) {
        uint8_t want[4];
        // The expected colour goes through the same palette format, so the precision lost there is
        // part of the expectation and the tolerance of 1 covers only the drawing.
        quantizePaletteColor(eTlutRGB5A3, rgba[size_t((i * 5) % 16)], want);
        // Column and row of the texel, five pixels each, read at the middle: texel 10 is column 2,
        // row 1, so pixel (12, 7).
        SRGBPixel got = readEFBPixel(i % 8 * 5 + 2, i / 8 * 5 + 2);
        ASSERT_NEAR(got.r, want[0], 1) << i;
        ASSERT_NEAR(got.g, want[1], 1) << i;
        ASSERT_NEAR(got.b, want[2], 1) << i;
    }
}

TEST(TextureTableDeathTest, PaletteWithoutColoursStops) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The message is matched as a regular expression, so its brackets are escaped.
    EXPECT_DEATH(APIDLLsetClut(16, 0, nullptr), "Palette not supplied for setClut\\(\\)");
}

TEST(TextureTableDeathTest, ShutDownReleasesEveryTexture) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Shutting down in a child process leaves the back end up for the other tests. The verdict
    // comes back as the exit code: 0 when the slot is empty, the stage is cleared and at least 256
    // texel bytes and 512 palette bytes were returned to the heap, otherwise 3.
    EXPECT_EXIT(
        {
            setUpTexturedScene();
            SAPITextureFormat f = textureFormatOf(19, 16, 16);
            int slot = APIDLLallocateTexture(&f, false);
            APIDLLselectTexture(slot, 0);
            int mem2 = gOurMem2Heap.usedBytes;
            APIDLLkill();
            bool released = textureList[slot].mDataSize == 0 && desiredTexture[0] == nullptr &&
                            gOurMem2Heap.usedBytes <= mem2 - 256 - 512;
            std::_Exit(released ? 0 : 3); // no exit-time leak report of the shut-down back end
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
