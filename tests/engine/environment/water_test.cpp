// The level water: its animation file and faults, the patch index lists and the far mesh built
// from it, the animated heights under a point, and the frame stepping over the file's frame
// count.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_disc.h"
#include "tests/support/water_writer.h"
#include "tools/content/material_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The stream reads from the pointer and length of the string passed in, so the bytes must outlive
// the call. Callers pass the result of writeWaterAnimation directly, and such a temporary lives
// until the full expression ends. The explicit length keeps zero bytes in the data from ending it
// early.
bool load(const std::string& bytes, String& error) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    return gWater.loadBinary(in, error);
}

// The level set's water flag on and its box's floor known, gWater killed and both put back
// afterwards.
class WaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // gPortalSet and gWater are globals shared with other tests, so whatever a test changes
        // beyond this flag and the floor it must put back itself.
        mSavedFlag = gPortalSet->mWaterEnabled;
        mSavedFloor = gPortalSet->mBoundingBox.min.y;
        gPortalSet->mWaterEnabled = 1;
        // A floor unlike any water height used here, so a result of -75 can only mean that the
        // query fell back to the floor.
        gPortalSet->mBoundingBox.min.y = -75.0f;
    }
    void TearDown() override {
        // TearDown also runs after a fatal assertion, so a test that stops halfway with the
        // surface switched off or an animation loaded does not pass that on to the next one.
        gWater.kill();
        gWater.setHeight(0.0f, 0.0f);
        gWater.mEnabled = true;
        gPortalSet->mWaterEnabled = mSavedFlag;
        gPortalSet->mBoundingBox.min.y = mSavedFloor;
    }
    // Loads an animation of that many frames and grid size with the generated waves.
    void loadWaves(int frames, int size, float multiplier) {
        String error;
        // A fatal failure here leaves only this helper; the calling test runs on with no animation
        // loaded.
        ASSERT_TRUE(load(writeWaterAnimation(frames, size, multiplier), error)) << static_cast<const char*>(error);
    }
    static float height(float x, float z) {
        const CVector p(x, 0.0f, z);
        return gWater.getDynamicHeight(&p);
    }
    // The surface at grid vertex (cx, cz) of the current frame, from the writer's own bytes.
    static float vertexHeight(int cx, int cz, int frame, int size, float multiplier) {
        // The mask wraps a vertex number into the grid, also a negative one, but only for a size
        // that is a power of two: with size 16, -1 becomes 15, 16 becomes 0 and -33 becomes 15.
        const int mask = size - 1;
        return gWater.getHeight() + multiplier * float(generatedWaveHeight(frame, cx & mask, cz & mask, size));
    }

    int32_t mSavedFlag = 0;
    float mSavedFloor = 0.0f;
};

// ---- The file ---------------------------------------------------------------------------------

TEST_F(WaterTest, TheFrameStepsOnceAProcessAndWrapsAtTheFrameCount) {
    loadWaves(3, 128, 0.1f);
    EXPECT_EQ(gWater.getNumFrames(), 3);
    EXPECT_EQ(gWater.getSize(), 128);
    EXPECT_EQ(gWater.getCurrentFrame(), 0);
    // Three frames, starting from 0: the third step would reach 3 and wraps to 0, and the fourth
    // shows that the count goes on from there.
    const int expected[] = {1, 2, 0, 1};
    for (int frame : expected) {
        gWater.process(5.0f); // the time step does not count
        EXPECT_EQ(gWater.getCurrentFrame(), frame);
    }
    // Killing resets the counters as well as the data, so a later load cannot start at a frame its
    // file does not have.
    gWater.kill();
    EXPECT_EQ(gWater.getNumFrames(), 0);
    EXPECT_EQ(gWater.getCurrentFrame(), 0);
    EXPECT_EQ(CWater::precomp, nullptr);
}

TEST_F(WaterTest, BadFilesAreRefusedWithTheirFaultAndLeaveNoAnimation) {
    // Each description changes just the fields that carry its fault, so that the message it draws
    // can be tied to that fault.
    SWaterAnimationDesc badMagic;
    std::memcpy(badMagic.magic, "WDF1", 4);
    SWaterAnimationDesc shortFrames;
    // The header promises three frames while the data holds two, so reading must fail on the last
    // one.
    shortFrames.frames = 3;
    shortFrames.truncateFrames = 2;
    SWaterAnimationDesc huge; // 2^31 frames of 128 x 128 cannot be asked for
    // The sample count is about 2^45. Multiplied in 32 bits it would wrap to -16384, so the fault
    // has to be found without trusting such a product.
    huge.frames = 0x7FFFFFFF;
    huge.size = 128;
    huge.truncateFrames = 0;
    SWaterAnimationDesc negative = huge; // nor can a grid below 1, whatever its frames times it make
    // INT32_MIN has a single bit set and would pass a bare power-of-two bit test, and its square
    // wraps to 0 in 32 bits. The sign has to be refused by itself.
    negative.size = INT32_MIN;
    SWaterAnimationDesc unheld; // 2^24 frames of 8 x 8, a gigabyte, in a file holding one
    unheld.frames = 1 << 24;
    unheld.size = 8;
    unheld.truncateFrames = 1;
    SWaterAnimationDesc steep; // heights that would reach past the world, or are no number
    // Just past the limit: 256 and -256 are accepted at the end of this test.
    steep.multiplier = 257.0f;
    SWaterAnimationDesc noNumber;
    // Every ordered comparison with NaN is false, so a check that only asks whether the value is
    // too large would let it through.
    noNumber.multiplier = NAN;
    // Messages are compared whole, including the newline that only the bad magic's ends with. The
    // sizes also pin the order of checks: 129 is no power of two, yet it gets the message for
    // grids over 128, while 48 gets the general one.
    struct SCase {
        std::string bytes;
        const char* message;
    } cases[] = {
        {writeWaterAnimation(badMagic), "CWater::loadBinary - Invalid WDF file.  WDF1 != WDF2\n"},
        {writeWaterAnimation(2, 4, 0.1f).substr(0, 20), "CWater::loadBinary - Unexpected end of WDF file"},
        {writeWaterAnimation(shortFrames), "CWater::loadBinary - Unexpected end of WDF file"},
        {writeWaterAnimation(1, 256, 0.1f), "Precomputed water cannot be converted from size(256) to Gen2 size(128)"},
        {writeWaterAnimation(1, 129, 0.1f), "Precomputed water cannot be converted from size(129) to Gen2 size(128)"},
        {writeWaterAnimation(0, 4, 0.1f), "CWater::loadBinary - Invalid WDF file.  0 frames of size 4"},
        {writeWaterAnimation(-2, 4, 0.1f), "CWater::loadBinary - Invalid WDF file.  -2 frames of size 4"},
        {writeWaterAnimation(2, 48, 0.1f), "CWater::loadBinary - Invalid WDF file.  2 frames of size 48"},
        {writeWaterAnimation(2, 0, 0.1f), "CWater::loadBinary - Invalid WDF file.  2 frames of size 0"},
        {writeWaterAnimation(2, -4, 0.1f), "CWater::loadBinary - Invalid WDF file.  2 frames of size -4"},
        {writeWaterAnimation(huge), "CWater::loadBinary - Invalid WDF file.  2147483647 frames of size 128"},
        {writeWaterAnimation(negative),
         "CWater::loadBinary - Invalid WDF file.  2147483647 frames of size -2147483648"},
        {writeWaterAnimation(unheld), "CWater::loadBinary - Unexpected end of WDF file"},
        {writeWaterAnimation(steep), "CWater::loadBinary - Invalid WDF file.  Height multiplier 257"},
        {writeWaterAnimation(noNumber), "CWater::loadBinary - Invalid WDF file.  Height multiplier nan"},
    };
    for (const SCase& c : cases) {
        loadWaves(2, 8, 0.1f); // a good animation first: a refused file leaves none behind
        String error;
        EXPECT_FALSE(load(c.bytes, error)) << c.message;
        EXPECT_STREQ(error, c.message);
        EXPECT_EQ(gWater.getNumFrames(), 0) << c.message;
        EXPECT_EQ(CWater::precomp, nullptr) << c.message;
    }
    // The largest grid and a single-cell one load, and so do the steepest waves either way.
    for (int size : {128, 1}) {
        // With a size of 1 every vertex wraps to the same single sample, the smallest grid that
        // still makes sense.
        String error;
        EXPECT_TRUE(load(writeWaterAnimation(1, size, 0.1f), error)) << size;
        EXPECT_EQ(gWater.getSize(), size);
    }
    for (float multiplier : {256.0f, -256.0f}) {
        String error;
        EXPECT_TRUE(load(writeWaterAnimation(2, 4, multiplier), error)) << multiplier;
        EXPECT_EQ(CWater::pcMult, multiplier);
    }
}

TEST_F(WaterTest, AMissingFileNamesItself) {
    String error;
    EXPECT_FALSE(gWater.loadBinary("no_such_set", error));
    // The name is passed without an extension; the loader appends .wdf, and the message shows the
    // full file name it tried.
    EXPECT_STREQ(error, "Can't open no_such_set.wdf.");
}

TEST_F(WaterTest, CachingTakesTheSetsWaterMaterialAndTheRefractionMaskOnlyWhenTheSetAsks) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    for (const auto& f : stockMaterialFiles()) {
        disc.add(f.first, f.second);
    }
    disc.add("materials/sea.mtb", makeMtbFile(SMaterialAsset()));
    disc.add("materials/water_refract_mask.mtb", makeMtbFile(SMaterialAsset()));
    disc.mount();
    CMaterialCache::init();
    // The fixture does not save these two settings, so they are kept here and put back at the end.
    // The whole name buffer is copied, not just the text up to its terminator.
    const int32_t savedSetting = gPortalSet->mWaterTextureSetting;
    char savedName[sizeof(gPortalSet->mWaterTextureName)];
    std::memcpy(savedName, gPortalSet->mWaterTextureName, sizeof(savedName));
    String error;
    CStrList warnings;
    // With the setting at 0, caching succeeds without taking a water material, whatever name the
    // set holds.
    gPortalSet->mWaterTextureSetting = 0;
    EXPECT_TRUE(gWater.cache(error, warnings));
    EXPECT_EQ(gWater.mWaterMaterial, nullptr);
    gPortalSet->mWaterTextureSetting = 1;
    std::strcpy(gPortalSet->mWaterTextureName, "sea");
    EXPECT_TRUE(gWater.cache(error, warnings)) << static_cast<const char*>(error);
    ASSERT_NE(gWater.mWaterMaterial, nullptr);
    ASSERT_NE(gWater.mRefractMaskMaterial, nullptr);
    EXPECT_STREQ(gWater.mRefractMaskMaterial->name, "water_refract_mask");
    // Counted while gWater holds both materials, as the mark that the count must fall below once
    // they are released.
    const int held = CMaterialCache::getUsedCount();
    // A failed cache must not leave the earlier sea material in place: the pointer is null
    // afterwards, and the error names the missing material.
    std::strcpy(gPortalSet->mWaterTextureName, "no_such_sea");
    EXPECT_FALSE(gWater.cache(error, warnings));
    EXPECT_NE(std::string(static_cast<const char*>(error)).find("no_such_sea"), std::string::npos)
        << static_cast<const char*>(error);
    EXPECT_EQ(gWater.mWaterMaterial, nullptr);
    gWater.kill();
    EXPECT_EQ(gWater.mRefractMaskMaterial, nullptr);
    // The count is compared only after unused entries are swept out, so it falls only if kill
    // really gave up its hold on them.
    CMaterialCache::removeUnused(false);
    EXPECT_LT(CMaterialCache::getUsedCount(), held) << "the materials were let go";
    gPortalSet->mWaterTextureSetting = savedSetting;
    std::memcpy(gPortalSet->mWaterTextureName, savedName, sizeof(savedName));
    // The cache goes last, after gWater has let go of its materials. TearDown kills gWater once
    // more, and by then both of its material pointers are null.
    CMaterialCache::kill();
}

// ---- Geometry ---------------------------------------------------------------------------------

// Twice the signed area of a triangle of patch vertices (row = z, column = x).
int doubleArea(const uint16_t* t, int columns) {
    // An index counts along the rows, so with 3 columns index 5 is row 1, column 2. The triangle
    // 0, 1, 3 gives |1 * 1 - 0 * 0| = 1, half of a unit cell's doubled area of 2. Doubling keeps
    // the sums in whole numbers, and the absolute value means winding is not checked.
    const int r0 = t[0] / columns, k0 = t[0] % columns;
    const int r1 = t[1] / columns, k1 = t[1] % columns;
    const int r2 = t[2] / columns, k2 = t[2] % columns;
    return std::abs((k1 - k0) * (r2 - r0) - (k2 - k0) * (r1 - r0));
}

TEST_F(WaterTest, PatchListsFitTheirBuffersCoverThePatchAndSkipTheMidpointsOfStitchedEdges) {
    loadWaves(1, 8, 0.1f);
    for (int level = 0; level < CWater::kLevels; ++level) {
        // A full patch has 2 * 4^level triangles of three 16-bit indices, which is 12 * 4^level
        // bytes; the other 100 are spare. Level 4 needs 3072 and has 3172.
        EXPECT_EQ(CWater::patchIndexBytes(level), 12 * (1 << (2 * level)) + 100);
        // A patch of n cells a side has n + 1 vertices a side, so neighbouring patches share the
        // positions along their common edge.
        const int n = 1 << level;
        const int columns = n + 1;
        for (int flags = 0; flags < CWater::kFlagSets; ++flags) {
            if (level == 0 && flags != 0) {
                continue; // built, but no patch is coarser than level 0
            }
            const SWaterPatch& p = CWater::pat[level][flags];
            // Fatal, because the loop below reads that many indices and would run past the buffer
            // if the count were too large.
            ASSERT_LE(6 * p.mNumTris, CWater::patchIndexBytes(level)) << level << " " << flags;
            int area = 0;
            for (int t = 0; t < p.mNumTris; ++t) {
                const uint16_t* tri = p.mIndices + 3 * t;
                for (int c = 0; c < 3; ++c) {
                    ASSERT_LT(tri[c], columns * columns);
                    const int r = tri[c] / columns, k = tri[c] % columns;
                    // A stitched side meets its neighbour's vertices only: its odd ones are unused.
                    const bool odd = (flags & kWaterEdgeFirstColumn && k == 0 && r % 2) ||
                                     (flags & kWaterEdgeLastColumn && k == n && r % 2) ||
                                     (flags & kWaterEdgeFirstRow && r == 0 && k % 2) ||
                                     (flags & kWaterEdgeLastRow && r == n && k % 2);
                    EXPECT_FALSE(odd) << "level " << level << " flags " << flags << " vertex " << r << "," << k;
                }
                const int a = doubleArea(tri, columns);
                EXPECT_GT(a, 0) << "no degenerate triangle";
                area += a;
            }
            // In doubled units n by n cells measure 2 * n * n, 32 at level 2. Stitching drops edge
            // vertices but must not change the area: a lost triangle leaves the sum short, a
            // repeated one exceeds it.
            EXPECT_EQ(area, 2 * n * n) << "level " << level << " flags " << flags << ": the patch is covered once";
        }
    }
    EXPECT_EQ(CWater::pat[4][0].mNumTris, 512);
    EXPECT_EQ(CWater::pat[0][0].mNumTris, 2);
}

TEST_F(WaterTest, TheDistanceTableAndTheFarMeshAroundTheBlock) {
    loadWaves(1, 8, 0.1f);
    // These are squared distances: 7680, 1920, 480, 120 and 30 feet, each a quarter of the one
    // before. Level 4 is the finest.
    const float lod[5] = {58982400.0f, 3686400.0f, 230400.0f, 14400.0f, 900.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(CWater::lodLevel[i], lod[i]) << i;
    }
    ASSERT_NE(gWater.mStillVerts, nullptr);
    // 21 by 21 vertices make 20 by 20 cells, or 800 triangles; the four cells around the centre
    // vertex are left out, which takes away 8 and leaves 792.
    EXPECT_EQ(gWater.mNumStillVerts, 441);
    EXPECT_EQ(gWater.mNumStillTris, 792);
    for (int k = 0; k < 21; ++k) {
        // The spacing is 640 feet except between columns 10 and 11, which lie at 40 and 640. The
        // hole is thus 1240 feet wide, exactly 31 patches of 40 feet.
        const float expected = k <= 10 ? -6360.0f + 640.0f * float(k) : 640.0f * float(k - 10);
        EXPECT_FLOAT_EQ(gWater.mStillVerts[k].x, expected) << k;
        EXPECT_FLOAT_EQ(gWater.mStillVerts[21 * k].z, expected) << k;
        EXPECT_EQ(gWater.mStillVerts[k].y, 0.0f);
        EXPECT_EQ(gWater.mStillVerts[k].ny, 1.0f);
    }
    EXPECT_FLOAT_EQ(gWater.mStillVerts[9].x, -600.0f);
    EXPECT_FLOAT_EQ(gWater.mStillVerts[10].x, 40.0f);
    EXPECT_FLOAT_EQ(gWater.mStillVerts[20].x, 6400.0f);
    // No triangle touches the centre vertex: the hole from -600 to 640 is the patch block's.
    std::set<int> used;
    for (int i = 0; i < 3 * gWater.mNumStillTris; ++i) {
        used.insert(gWater.mStillIndices[i]);
    }
    EXPECT_EQ(used.count(10 * 21 + 10), 0u);
    // All 441 vertices but the centre one are used, so the hole is no larger than the cells that
    // touch it.
    EXPECT_EQ(used.size(), 440u);
}

TEST_F(WaterTest, PatchesAboutTheCameraAreCulledGradedAndStitchedTowardCoarserNeighbours) {
    loadWaves(1, 8, 0.1f);
    // This puts the camera 38 feet above the surface. Its squared height of 1444 lies between the
    // table's 900 and 14400, which decides the level of the patch beneath it.
    gWater.setHeight(2.0f, 0.0f);
    CMini3DCameraGuard guard;
    const CVector camera(-37.0f, 40.0f, 1210.0f); // a negative x: the cell and patch round down
    CMatrix down;
    down.genMatrix(CEulerAngles(0.6f, 0.3f, 0.0f)); // looking ahead and down at the water
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::setZoom(1.0f, eZoomAuto);
    CMini3D::setNearFarClippingPlane(1.0f, 5000.0f);
    CMini3D::setViewPosition(camera);
    CMini3D::setViewOrientation(down);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    SPatchInfo infos[31 * 31];
    gWater.selectPatches(infos, camera);
    // A cell is 2.5 feet: -37 / 2.5 is -14.8, which rounds down to -15 where truncation would give
    // -14. Along z, 1210 / 2.5 is 484.
    EXPECT_EQ(gWater.mCameraCellX, -15);
    EXPECT_EQ(gWater.mCameraCellZ, 484);
    // A patch is 16 cells or 40 feet, so the camera stands in patch (-1, 30). The block starts 15
    // patches before it, which puts the camera's patch in the middle of the 31 by 31.
    EXPECT_EQ(gWater.mPatchOriginX, -1 - 15);
    EXPECT_EQ(gWater.mPatchOriginZ, 30 - 15);
    int visible = 0, levels[5] = {0, 0, 0, 0, 0};
    for (int r = 0; r < 31; ++r) {
        for (int k = 0; k < 31; ++k) {
            const SPatchInfo& p = infos[r * 31 + k];
            if (!p.mVisible) {
                // A culled patch still carries the finest level, so it never counts as coarser
                // than a visible neighbour.
                EXPECT_EQ(p.mLod, 4);
                continue;
            }
            ++visible;
            ++levels[p.mLod];
            // The flags name exactly the sides whose visible neighbour is coarser.
            struct SSide {
                int dr, dk, flag;
            } sides[4] = {{-1, 0, kWaterEdgeFirstRow},
                          {1, 0, kWaterEdgeLastRow},
                          {0, -1, kWaterEdgeFirstColumn},
                          {0, 1, kWaterEdgeLastColumn}};
            for (const SSide& s : sides) {
                const int nr = r + s.dr, nk = k + s.dk;
                // At the rim of the block and beside a culled patch there is no drawn neighbour to
                // meet, so the flag is left unchecked there.
                if (nr < 0 || nr > 30 || nk < 0 || nk > 30 || !infos[nr * 31 + nk].mVisible) {
                    continue;
                }
                const bool coarser = infos[nr * 31 + nk].mLod < p.mLod;
                // Checked both ways: where levels 3 and 2 meet, the level 3 patch must carry the
                // flag for that side and the level 2 patch must not.
                EXPECT_EQ((p.mFlags & s.flag) != 0, coarser) << r << "," << k << " side " << s.flag;
            }
        }
    }
    EXPECT_GT(visible, 50);
    EXPECT_LT(visible, 31 * 31) << "the patches behind the camera are culled";
    EXPECT_GT(levels[4] + levels[3], 0);
    EXPECT_GT(levels[2], 0) << "the far ones are coarser";
    // The camera's own patch, 38 ft above the water: level 3, since the finest is within 30 ft.
    EXPECT_EQ(infos[15 * 31 + 15].mLod, 3);
}

// ---- Heights ----------------------------------------------------------------------------------

TEST_F(WaterTest, HeightsMeetTheSamplesOnVerticesAndTheirMeansHalfwayAndWrap) {
    const int N = 16;
    const float mult = 0.05f;
    loadWaves(4, N, mult);
    gWater.setHeight(12.0f, 99.0f);
    // Two steps move off frame 0, so a lookup that ignored the current frame would read the wrong
    // samples and show up.
    gWater.process(0.0f);
    gWater.process(0.0f); // frame 2
    ASSERT_EQ(gWater.getCurrentFrame(), 2);
    struct SVertexCase {
        int cx, cz;
    } vertices[] = {{0, 0}, {3, 5}, {15, 15}, {-1, -1}, {-7, 9}, {16, 0}, {40, -33}};
    for (const SVertexCase& v : vertices) {
        // Vertices are 2.5 feet apart. Those outside the 16 by 16 grid wrap: (-1, -1) reads sample
        // (15, 15) and (40, -33) reads (8, 15).
        EXPECT_NEAR(height(2.5f * float(v.cx), 2.5f * float(v.cz)), vertexHeight(v.cx, v.cz, 2, N, mult), 1e-4f)
            << v.cx << "," << v.cz;
    }
    // Halfway along an edge: the mean of its ends.
    EXPECT_NEAR(height(2.5f * 3.5f, 2.5f * 5.0f),
                0.5f * (vertexHeight(3, 5, 2, N, mult) + vertexHeight(4, 5, 2, N, mult)), 1e-4f);
    // The same along z, at a negative column: -4 wraps to 12, and row 6.5 lies between rows 6 and
    // 7.
    EXPECT_NEAR(height(-2.5f * 4.0f, 2.5f * 6.5f),
                0.5f * (vertexHeight(-4, 6, 2, N, mult) + vertexHeight(-4, 7, 2, N, mult)), 1e-4f);
    // Anywhere, also at negative coordinates, the height repeats every 2.5 N feet.
    const float period = 2.5f * float(N);
    // The period is 40 feet. The third point lies in the cell just below zero on both axes, where
    // rounding toward zero would pick the wrong cell. Shifting by whole periods costs some float
    // precision, hence the wider tolerance.
    const float points[][2] = {{1.3f, 7.9f}, {-3.7f, 22.1f}, {-0.2f, -0.9f}, {38.0f, -12.6f}};
    for (const auto& p : points) {
        const float h = height(p[0], p[1]);
        EXPECT_NEAR(height(p[0] + period, p[1]), h, 1e-3f);
        EXPECT_NEAR(height(p[0] - 3.0f * period, p[1] + period), h, 1e-3f);
        EXPECT_NEAR(height(p[0], p[1] - 2.0f * period), h, 1e-3f);
    }
    float out = 0.0f;
    EXPECT_TRUE(gWater.getHeight(CVector(2.5f * 3.0f, 40.0f, 2.5f * 5.0f), &out));
    EXPECT_NEAR(out, vertexHeight(3, 5, 2, N, mult), 1e-4f);
    // The output pointer may be null when only the answer whether there is water matters.
    EXPECT_TRUE(gWater.getHeight(CVector(1.0f, 2.0f, 3.0f), nullptr));
}

TEST_F(WaterTest, WithoutTheLevelsWaterThereIsNoHeightAndTheFloorStandsIn) {
    loadWaves(2, 8, 0.5f);
    gWater.setHeight(30.0f, 0.0f);
    // Either switch alone is enough: getWaterEnable on the set answers for the surface's own flag
    // too.
    for (int off = 0; off < 2; ++off) {
        if (off == 0) {
            gPortalSet->mWaterEnabled = 0; // the set has none
        } else {
            gPortalSet->mWaterEnabled = 1;
            gWater.mEnabled = false; // the surface's own switch
        }
        EXPECT_FALSE(gPortalSet->getWaterEnable());
        // A value no query here would return, so an unwanted write to the output shows.
        float out = 123.0f;
        EXPECT_FALSE(gWater.getHeight(CVector(3.0f, 0.0f, 4.0f), &out));
        EXPECT_EQ(out, 123.0f) << "left untouched";
        // This query has no way to report failure, so it answers with the floor of the set's box.
        EXPECT_EQ(height(3.0f, 4.0f), -75.0f);
    }
    // On, but nothing loaded: the floor too.
    gWater.mEnabled = true;
    // The switches still say there is water, but with no animation there are no samples to read,
    // so the lookup has to check for that separately.
    gWater.kill();
    EXPECT_TRUE(gPortalSet->getWaterEnable());
    EXPECT_EQ(height(3.0f, 4.0f), -75.0f);
}

TEST(WaterFastSqrt, HalvesTheExponentWithinAFewPercent) {
    for (float x : {0.25f, 1.0f, 2.0f, 3.0f, 10.0f, 1000.0f, 1.77689f}) {
        EXPECT_NEAR(waterFastSqrt(x), std::sqrt(x), 0.07f * std::sqrt(x)) << x;
    }
    EXPECT_EQ(waterFastSqrt(1.0f), 1.0f);
    EXPECT_EQ(waterFastSqrt(4.0f), 2.0f);
}

} // namespace
