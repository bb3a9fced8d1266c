// The renderer's primitive lists: statistics, draw flags, the frame sent once per change, the
// scaled copy of pre-transformed vertices, the line, the bone palette, the side clippers and
// the stops of the path without a back end.
#include "engine/ground/math/xform.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/render/vertex_types.h"
#include "tests/engine/render/recording_back_end.h"
#include "tests/support/temp_disc.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// CMini3D keeps its state in static members, so whatever one test sets is still there for the
// next. Setup gives each test zeroed statistics, a transform already sent and an empty call log;
// teardown puts back the members these tests change.
class Mini3DListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installRecordingBackEnd();
        CMini3D::stats.reset();
        CMini3D::loadMatrix(); // start with the frame sent
        // Cleared last, so that nothing loadMatrix recorded stands at the head of a test's log.
        backEndCalls.clear();
    }
    void TearDown() override {
        // The table is emptied first, so the setValidStates call at the end resets the members
        // without going through the recorders.
        unloadDLL();
        CMini3D::scale2D = 1.0f;
        CMini3D::blendFlag = CMini3D::fogFlag = 0;
        CMini3D::polyFlag = 0xc0;
        CMini3D::basePolyFlag = 0x205;
        // Back to the bottom of the view stack, even if a test stopped between instance and
        // instanceRestore.
        CMini3D::iptr = 0;
        CMini3D::vptr = &CMini3D::viewStack[0];
        CMini3D::setValidStates();
    }
};

// A quad cut along its 0-2 diagonal: triangle 0 is (0,1,2), triangle 1 is (0,2,3). A list of one
// triangle uses the first three entries only.
const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};

// Each expected string holds the vertex count, a second number (the triangle count for triangle
// lists, the last argument for lines) and the composed flag word.
TEST_F(Mini3DListsTest, ListsCountComposeFlagsAndHandOnTheCallersArrays) {
    SVertex v[6] = {};
    SD3DLVertex l[6] = {};
    SD3DTLVertex tl[6] = {};
    CMini3D::polyFlag = 0x40;
    CMini3D::basePolyFlag = 0x204;
    struct SCase {
        int blend, fog;
        const char* expectedV;
    };
    // The word starts as 0x40 | 0x204 = 0x244. Blending ors in 0x122, giving 0x366, and fog ors in
    // 0x08, giving 0x24c.
    const SCase cases[] = {
        {0, 0, "polyListV(6,2,0x244)"},
        {1, 0, "polyListV(6,2,0x366)"},
        {0, 1, "polyListV(6,2,0x24c)"},
    };
    for (const SCase& c : cases) {
        backEndCalls.clear();
        CMini3D::blendFlag = c.blend;
        CMini3D::fogFlag = c.fog;
        CMini3D::polyList(v, 6, kIndices, 2);
        EXPECT_EQ(backEndCalls, std::vector<std::string>{c.expectedV});
        // This compares addresses, not contents: the list must hand on the array itself.
        EXPECT_EQ(lastVertices, v);
    }
    // Back to the plain word 0x244, with the three lists of the loop taken out of the counts, so
    // the totals below cover only the calls that follow.
    CMini3D::blendFlag = CMini3D::fogFlag = 0;
    CMini3D::stats.reset();
    backEndCalls.clear();
    CMini3D::polyList(l, 6, kIndices, 2);
    EXPECT_EQ(lastVertices, l);
    CMini3D::polyList(tl, 6, kIndices, 2);
    EXPECT_EQ(lastVertices, tl) << "scale 1 hands on the caller's array";
    // The cast only picks the overload; the log line shows which slot it reached.
    CMini3D::polyList(reinterpret_cast<const SVertexBasis*>(v), 6, kIndices, 2);
    CMini3D::quadList(nullptr, v, 6);
    CMini3D::lineList(l, 5, false);
    CMini3D::lineList(l, 1, true); // too short: not even counted
    EXPECT_EQ(backEndCalls,
              (std::vector<std::string>{"polyListD3DL(6,2,0x244)", "polyListD3DTL(6,2,0x244)",
                                        "polyListBasis(6,2,0x244)", "quadList(6,0,0x244)", "lineListD3DL(5,0,0x244)"}));
    // Triangles 2 + 2 + 2, quads 6/4 = 1, lines 5/2 = 2.
    EXPECT_EQ(CMini3D::stats.polyCount, 9);
    // 6 + 6 + 6 for the triangle lists, 6 for the quads and 5 for the lines make 29. The quad list
    // counts all six vertices here, although only four of them make up its one quad.
    EXPECT_EQ(CMini3D::stats.vertexCount, 29);
    EXPECT_EQ(CMini3D::stats.listCount, 5);

    // Each of the two the issue names, alone.
    CMini3D::stats.reset();
    // 6/4 rounds down to 1: the two vertices left over make no quad.
    CMini3D::quadList(nullptr, v, 6);
    EXPECT_EQ(CMini3D::stats.polyCount, 1);
    CMini3D::stats.reset();
    // Still 5/2 = 2 with the last argument true: the count is half the vertices for both values of
    // it.
    CMini3D::lineList(l, 5, true);
    EXPECT_EQ(CMini3D::stats.polyCount, 2);
}

// The skinned overload builds its own word: 0x68 is 0x40 | 0x08 | 0x20. None of the base bits
// 0x205 are in it, and of the 0x122 that blending adds elsewhere only 0x20 is.
TEST_F(Mini3DListsTest, SkinnedListsKeepTheirOwnFlagsAndCountNothing) {
    CMini3D::polyFlag = 0x40;
    CMini3D::blendFlag = 1;
    CMini3D::fogFlag = 1;
    // A marker value that no composition here yields, so a list that went through the shared flag
    // word would overwrite it.
    gPolyFlag = 0x1234;
    // The cast selects the bone overload. The null pointer is passed straight on, so this path
    // must not read the vertices itself.
    CMini3D::polyList(static_cast<const SBoneVertex*>(nullptr), 12, kIndices, 4);
    EXPECT_EQ(backEndCalls, std::vector<std::string>{"polyListBone(12,4,0x68)"});
    EXPECT_EQ(gPolyFlag, 0x1234);
    EXPECT_EQ(CMini3D::stats.polyCount, 0);
    EXPECT_EQ(CMini3D::stats.vertexCount, 0);
    EXPECT_EQ(CMini3D::stats.listCount, 0);
}

TEST_F(Mini3DListsTest, TheFrameIsSentOncePerChange) {
    SVertex v[3] = {};
    // No setTransform comes before these two, because setup has already sent the frame. The word
    // 0x2c5 is the default 0xc0 | 0x205.
    CMini3D::polyList(v, 3, kIndices, 1);
    CMini3D::polyList(v, 3, kIndices, 1);
    EXPECT_EQ(backEndCalls, (std::vector<std::string>{"polyListV(3,1,0x2c5)", "polyListV(3,1,0x2c5)"}));
    backEndCalls.clear();
    // Changing the instance only marks the frame as changed; the next list sends it, and the list
    // after that finds it already sent.
    CMini3D::instance(kMatrixIdentity, CVector(0.0f, 0.0f, 5.0f));
    CMini3D::polyList(v, 3, kIndices, 1);
    CMini3D::polyList(v, 3, kIndices, 1);
    // Restoring counts as a change too, so the quad list sends the transform once more, this time
    // from the bottom entry of the stack.
    CMini3D::instanceRestore();
    CMini3D::quadList(nullptr, v, 4);
    EXPECT_EQ(backEndCalls, (std::vector<std::string>{"setTransform", "polyListV(3,1,0x2c5)", "polyListV(3,1,0x2c5)",
                                                      "setTransform", "quadList(4,0,0x2c5)"}));
    EXPECT_EQ(lastTransform, &CMini3D::viewStack[0]);
}

TEST_F(Mini3DListsTest, PreTransformedVerticesAreScaledInACopy) {
    SD3DTLVertex tl[3] = {{10, 20, 0.5f, 2, 0xff00ff00, 0, 0.25f, 0.75f},
                          {100.5f, 7, 0.5f, 2, 0, 0, 0, 0},
                          {-3, 480, 0.5f, 2, 0, 0, 0, 0}};
    // Any scale other than 1 needs changed coordinates, and the caller's array may not be written,
    // hence the copy.
    CMini3D::scale2D = 2.0f;
    CMini3D::polyList(tl, 3, kIndices, 1);
    ASSERT_EQ(lastTLVertices.size(), 3u);
    EXPECT_NE(lastVertices, tl);
    // Twice the input, without clamping: -3 becomes -6 and 480 becomes 960, even where that lies
    // off the screen. All the values are exact in a float, so plain equality will do.
    const float expected[3][2] = {{20, 40}, {201, 14}, {-6, 960}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lastTLVertices[size_t(i)].sx, expected[i][0]);
        EXPECT_EQ(lastTLVertices[size_t(i)].sy, expected[i][1]);
        EXPECT_EQ(lastTLVertices[size_t(i)].sz, 0.5f) << "only x and y are scaled";
    }
    EXPECT_EQ(lastTLVertices[0].color, 0xff00ff00u);
    EXPECT_EQ(tl[1].sx, 100.5f) << "the caller's array is unchanged";
    EXPECT_EQ(tl[2].sy, 480.0f);
}

TEST_F(Mini3DListsTest, LineDrawsInWhiteAndPutsTheColourBack) {
    // The line selects the white texture, which the texture cache must hold.
    CTempDisc disc;
    cacheTwoDTextures(disc);
    // Replaces the slot with a stub that succeeds and records nothing, so the log below holds only
    // the colour and list calls.
    pAPIDLLselectTexture = [](int, int) { return 1; };
    // Room for the two vertices of one line. It is static because CMini3D keeps only a pointer to
    // it.
    static SD3DLVertex scratch[2];
    CMini3D::tempVertexBuffer = scratch;
    // Alpha 0x80, red 0x33, green 0x66, blue 0x99. Setting it also reaches the back end, which is
    // why the log is cleared afterwards.
    CMini3D::setARGB(0x80336699u);
    EXPECT_EQ(gOpacity, 0x80);
    backEndCalls.clear();
    CMini3D::line(CVector(0.0f, 0.0f, 5.0f), CVector(1.0f, 1.0f, 5.0f));
    EXPECT_EQ(CMini3D::constantColorARGB, 0x80336699u);
    EXPECT_EQ(gOpacity, 0x80);
    EXPECT_FLOAT_EQ(CMini3D::constantColorR, 0x33 / 255.0f);
    ASSERT_EQ(backEndCalls.size(), 3u);
    // The constant colour goes to white before the list and back after it. In the other order the
    // white would tint the caller's next draw.
    EXPECT_EQ(backEndCalls[0], "setConstantColor(1,1,1,1)");
    EXPECT_EQ(backEndCalls[1], "lineListD3DL(2,1,0x2c5)");
    // rfind with position 0 tests for a prefix. Only the alpha, 128/255, is compared, so the text
    // of the other three components does not matter.
    EXPECT_EQ(backEndCalls[2].rfind("setConstantColor(" + fmt(128 / 255.0f), 0), 0u);
    const auto* sent = static_cast<const SD3DLVertex*>(lastVertices);
    EXPECT_EQ(sent[0].color, 0x80336699u) << "the vertices carry the caller's colour";
    EXPECT_EQ(sent[1].x, 1.0f);
    EXPECT_EQ(sent[1].u, 0.5f);
    EXPECT_EQ(lastVertices, scratch) << "built in the scratch buffer";
    // The fixture does not reset this pointer, so the test takes its own buffer out again.
    CMini3D::tempVertexBuffer = nullptr;
    killTexture();
    APIDLLresetTextureCache();
}

// A bone palette record: the count, then the indices.
std::vector<int32_t> palette(std::vector<int32_t> indices) {
    // The size is read before the insertion makes the vector longer: {2, 0} becomes {2, 2, 0}, a
    // count of two followed by bones 2 and 0.
    indices.insert(indices.begin(), int32_t(indices.size()));
    return indices;
}

TEST_F(Mini3DListsTest, BonePaletteHoldsPivotedColumnMatrices) {
    CXForm bones[3];
    for (int b = 0; b < 3; ++b) {
        for (float& x : bones[b].X) {
            x = 0.0f;
        }
        // Each bone starts as the identity with its own number as x translation, so a mix-up
        // between bones shows in the result. Elements 12 to 14 hold the translation.
        bones[b].X[0] = bones[b].X[5] = bones[b].X[10] = bones[b].X[15] = 1.0f;
        bones[b].X[12] = float(b);
    }
    // Bone 2 turns 90 degrees about z: x goes to y.
    bones[2].X[0] = 0, bones[2].X[1] = 1, bones[2].X[4] = -1, bones[2].X[5] = 0;
    bones[2].X[12] = 10, bones[2].X[13] = 20, bones[2].X[14] = 30;
    CVector pivots[3] = {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}};
    // Bone 2 first, then bone 0: entries of the bone list follow the palette's order, not the bone
    // numbers.
    std::vector<int32_t> p = palette({2, 0});
    ASSERT_TRUE(CMini3D::setBoneMatrixPalette(bones, 3, reinterpret_cast<const SBonePalette*>(p.data()), pivots));
    EXPECT_EQ(CMini3D::theBoneCount, 2);
    // A vertex v becomes (v - p)·R + T: (2, 2, 3) -> (1, 0, 0)·R + T = (10, 21, 30).
    const float(&m)[3][4] = CMini3D::theBoneList[0];
    float v[3] = {2, 2, 3}, out[3];
    for (int r = 0; r < 3; ++r) {
        // The pivot is folded into column 3 as T - p·R = (10,20,30) - (-2,1,3) = (12,19,27). The
        // first row is then (0,-1,0,12), and the vertex (2,2,3) gives -2 + 12 = 10.
        out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3];
    }
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    EXPECT_FLOAT_EQ(out[1], 21.0f);
    EXPECT_FLOAT_EQ(out[2], 30.0f);
    // Entry 1 must be bone 0, whose x translation is 0; bone 1 would give 1 here.
    EXPECT_EQ(CMini3D::theBoneList[1][0][3], 0.0f);
    EXPECT_TRUE(CMini3D::setBoneMatrixPalette(bones, 3, nullptr, pivots)) << "no palette: the list stays";
    EXPECT_EQ(CMini3D::theBoneCount, 2);
}

TEST_F(Mini3DListsTest, BonePaletteThatDoesNotFitFailsTheDraw) {
    // 200 bones, so that in the case of 151 entries every index is valid and only the length of
    // the palette can be refused.
    std::vector<CXForm> bones(200);
    for (CXForm& b : bones) {
        for (float& x : b.X) {
            x = 7.0f;
        }
    }
    std::vector<CVector> pivots(200, CVector(0.0f, 0.0f, 0.0f));
    std::vector<int32_t> fits(150), tooMany(151);
    // fits receives 0 to 149 and tooMany 0 to 150. The condition keeps index 150 away from fits,
    // which has no such element.
    for (int i = 0; i < 151; ++i) {
        (i < 150 ? fits[size_t(i)] : tooMany[size_t(i)]) = i;
        tooMany[size_t(i)] = i;
    }
    std::vector<int32_t> good = palette(fits);
    ASSERT_TRUE(CMini3D::setBoneMatrixPalette(bones.data(), 200, reinterpret_cast<const SBonePalette*>(good.data()),
                                              pivots.data()));
    EXPECT_EQ(CMini3D::theBoneCount, 150);
    struct SCase {
        std::vector<int32_t> record;
        int boneCount;
    };
    // With five bones the valid indices are 0 to 4. Two records begin with a valid index, so a
    // failure part way through must also leave the count at zero. The last record has no indices
    // at all, so its count must be refused before any is read.
    const SCase cases[] = {
        {palette(tooMany), 200}, // more entries than the list has
        {palette({0, 5, 3}), 5}, // an index at the bone count
        {palette({0, -1}), 5},   // a negative index
        {{-2}, 5},               // a negative count
    };
    for (const SCase& c : cases) {
        // Set again before each case, so the zero found afterwards comes from the failing call
        // itself.
        CMini3D::theBoneCount = 150;
        EXPECT_FALSE(CMini3D::setBoneMatrixPalette(
            bones.data(), c.boneCount, reinterpret_cast<const SBonePalette*>(c.record.data()), pivots.data()))
            << c.record.size();
        EXPECT_EQ(CMini3D::theBoneCount, 0) << "no entry of an earlier palette stays valid";
    }
}

TEST(Mini3DClipTest, SideClippersMeetThePlaneAndCarryTheOtherWords) {
    STLVertex a{}, b{}, out{};
    a.x = 0, a.y = 0, a.z = 10, a.u = 0, a.r = 1, a.fog = 0, a.extra[1] = 2;
    b.x = 30, b.y = -30, b.z = 10, b.u = 1, b.r = 0, b.fog = 1, b.extra[1] = 4;
    // The distance x - z is -10 at a and 20 at b, so t = 10/30. Every other word is interpolated
    // with the same t: r goes from 1 towards 0 and is 2/3 there, and extra[1] is 2 + 2/3.
    CMini3D::rightClip(&a, &b, &out); // x = z at t = 1/3
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    EXPECT_FLOAT_EQ(out.z, 10.0f);
    EXPECT_FLOAT_EQ(out.y, -10.0f);
    EXPECT_FLOAT_EQ(out.u, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(out.r, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(out.extra[1], 2.0f + 2.0f / 3.0f);
    CMini3D::botClip(&a, &b, &out); // y = -z at t = 1/3
    EXPECT_FLOAT_EQ(out.y, -10.0f);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    // Mirrored, so that b now lies outside the left and top planes and t is again 1/3.
    b.x = -30, b.y = 30;
    CMini3D::leftClip(&a, &b, &out);
    EXPECT_FLOAT_EQ(out.x, -10.0f);
    EXPECT_FLOAT_EQ(out.y, 10.0f);
    CMini3D::topClip(&a, &b, &out);
    EXPECT_FLOAT_EQ(out.y, 10.0f);
    EXPECT_FLOAT_EQ(out.fog, 1.0f / 3.0f);
    STLVertex copy{};
    // Comparing the bytes covers the whole vertex: a word the assignment left out would show
    // wherever out is not zero.
    copy = out;
    EXPECT_EQ(std::memcmp(&copy, &out, sizeof(STLVertex)), 0);
}

TEST(Mini3DListsDeathTest, WithoutTheBackEndTriangleListsStop) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    static SVertex v[11] = {};
    static SD3DTLVertex tl[3] = {};
    // Eleven vertices are stopped by the count check, while three pass it and stop at the missing
    // software path below. The table is emptied inside the statement, so this happens in the child
    // only.
    EXPECT_EXIT(
        {
            unloadDLL();
            CMini3D::polyList(v, 11, kIndices, 1);
        },
        ::testing::ExitedWithCode(1), "CMini3D::polyList - Too many verticies : 11");
    EXPECT_EXIT(
        {
            unloadDLL();
            CMini3D::polyList(v, 3, kIndices, 1);
        },
        ::testing::ExitedWithCode(1), "CMini3D::polyList - No software rendering available");
    EXPECT_EXIT(
        {
            unloadDLL();
            CMini3D::polyList(tl, 3, kIndices, 1);
        },
        ::testing::ExitedWithCode(1), "CMini3D::polyList - No software rendering available");
}

TEST_F(Mini3DListsTest, LinesWithoutTheBackEndAreClippedAndDrawNothing) {
    unloadDLL();
    // The first point lies outside the left plane (x = -50 at z = 10), the second is in view and
    // the third is behind the viewer. The connected list therefore meets both the side and the
    // near case.
    SD3DLVertex l[3] = {{-50, 0, 10, 0, 0, 0, 0, 0}, {0, 0, 10, 0, 0, 0, 0, 0}, {0, 0, -5, 0, 0, 0, 0, 0}};
    CMini3D::lineList(l, 3, true);
    EXPECT_TRUE(backEndCalls.empty());
    // Counted before clipping, as 3/2 = 1, although nothing reaches the back end.
    EXPECT_EQ(CMini3D::stats.polyCount, 1);
}

} // namespace

namespace {

TEST_F(Mini3DListsTest, StateGuardsPutTheStateBack) {
    CMini3D::setPolyType(0xc0);
    CMini3D::setFogEnable(1);
    CMini3D::setDestBlend(0);
    CMini3D::setCullMode(1);
    {
        // Each guard takes the current value when it is built and puts it back at the closing
        // brace, so all four must be built before the setters below run.
        CSaveCullMode cull;
        CSavePolyType poly;
        CSaveDestBlend dest;
        CSaveFogEnable fog;
        CMini3D::setPolyType(0x40);
        CMini3D::setFogEnable(0);
        CMini3D::setDestBlend(1);
        CMini3D::setCullMode(2);
        // Inside the scope the new values hold; the guards restore and do not block.
        EXPECT_EQ(CMini3D::polyFlag, 0x40);
        EXPECT_EQ(CMini3D::fogFlag, 0);
    }
    EXPECT_EQ(CMini3D::polyFlag, 0xc0);
    EXPECT_EQ(CMini3D::fogFlag, 1);
    EXPECT_EQ(CMini3D::destBlendFlag, 0);
    EXPECT_EQ(CMini3D::cullMode, 1);
}

} // namespace
