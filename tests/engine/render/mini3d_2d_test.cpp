// CMini3D's 2D drawing: the drawing colour in both forms, the 2D depths down to the near plane,
// the calls and vertices of filled and outlined rectangles, and the sprite pass-through.
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "tests/engine/render/recording_back_end.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises CMini3D's static 2D drawing state through a back end that records calls as text. SetUp
// installs the recorder and empties its list, each test drives CMini3D, and the checks compare the
// recorded strings, the static fields and the vertices left in a scratch buffer. Since that state
// is static and outlives a test, TearDown unloads the back end and puts back the depth and the
// flags.
class Mini3D2DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installRecordingBackEnd();
        CMini3D::loadMatrix();
        // Cleared last, so that nothing recorded during the set-up counts towards a test's own
        // calls.
        backEndCalls.clear();
    }
    void TearDown() override {
        unloadDLL();
        CMini3D::z2d = 3.0f;
        CMini3D::polyFlag = 0xc0;
        CMini3D::basePolyFlag = 0x205;
        CMini3D::setValidStates();
    }
};

TEST_F(Mini3D2DTest, TheColourInBothForms) {
    CMini3D::setARGB(0x80ff0000u);
    EXPECT_FLOAT_EQ(CMini3D::constantColorA, 128.0f / 255.0f);
    EXPECT_EQ(CMini3D::constantColorR, 1.0f);
    EXPECT_EQ(CMini3D::constantColorG, 0.0f);
    EXPECT_EQ(CMini3D::constantColorB, 0.0f);
    EXPECT_EQ(gOpacity, 128);
    EXPECT_EQ(CMini3D::constantColorARGB, 0x80ff0000u);

    backEndCalls.clear();
    CMini3D::setARGB(1.0f, 0.5f, 0.25f, 0.0f);
    // Channels are truncated, not rounded: 0.5 * 255 = 127.5 gives 0x7f and 0.25 * 255 = 63.75
    // gives 0x3f. The argument order is alpha, red, green, blue.
    EXPECT_EQ(CMini3D::constantColorARGB, 0xff7f3f00u);
    EXPECT_EQ(gOpacity, 255);
    EXPECT_EQ(CMini3D::constantColorG, 0.25f);
    ASSERT_EQ(backEndCalls.size(), 1u);
    EXPECT_EQ(backEndCalls[0], "setConstantColor(1,0.5,0.25,0)");

    // Without the back end only the state changes.
    APImode = 0;
    backEndCalls.clear();
    CMini3D::setARGB(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(backEndCalls.empty());
    EXPECT_EQ(CMini3D::constantColorARGB, 0x000000ffu);
    EXPECT_EQ(gOpacity, 0);
}

TEST_F(Mini3D2DTest, DepthsComeNearerUntilTheNearPlane) {
    CMini3D::nearClip = 1.0f;
    CMini3D::z2d = 3.0f;
    EXPECT_FLOAT_EQ(CMini3D::getNext2DZ(), 2.99f);
    EXPECT_FLOAT_EQ(CMini3D::getNext2DZ(), 2.98f);
    // Starts at 3 because two depths are already taken. With steps of 0.01, 200 of them cover the
    // whole way from 3.0 to 1.0, and float rounding decides which side of the plane the last one
    // lands on.
    for (int i = 3; i <= 200; ++i) {
        CMini3D::getNext2DZ();
    }
    EXPECT_GT(CMini3D::z2d, 1.0f) << "200 depths stay in front of the near plane";
    // The 201st step would pass the near plane, so the depth is held at exactly nearClip, and
    // further calls repeat it.
    EXPECT_EQ(CMini3D::getNext2DZ(), 1.0f);
    EXPECT_EQ(CMini3D::getNext2DZ(), 1.0f);
}

TEST_F(Mini3D2DTest, RectanglesDrawInWhiteAndPutBackWhatTheyBorrowed) {
    CTempDisc disc;
    cacheTwoDTextures(disc);
    pAPIDLLselectTexture = [](int, int) { return 1; };
    static SD3DTLVertex scratch[4];
    // The rectangle's vertices are written here, which lets the test read them after the draw.
    // Each quad overwrites the one before.
    CMini3D::tempVertexBuffer = scratch;
    CMini3D::setARGB(0x80336699u);
    CMini3D::polyFlag = 0xc0;
    CMini3D::basePolyFlag = 0x205;
    CMini3D::z2d = 3.0f;
    CMini3D::nearClip = 1.0f;
    backEndCalls.clear();

    CMini3D::boxFill(10, 20, 10, 20);
    EXPECT_EQ(CMini3D::polyFlag, 0xc0);
    EXPECT_EQ(CMini3D::basePolyFlag, 0x205);
    EXPECT_EQ(CMini3D::constantColorARGB, 0x80336699u);
    EXPECT_EQ(gOpacity, 0x80);
    std::vector<std::string> draws;
    for (const std::string& c : backEndCalls) {
        // rfind with position 0 matches only at the start of the string, so this is a prefix test.
        if (c.rfind("quadList", 0) == 0 || c.rfind("setConstantColor", 0) == 0) {
            draws.push_back(c);
        }
    }
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0], "setConstantColor(1,1,1,1)");
    EXPECT_EQ(draws[1], "quadList(4,0,0x204)") << "no depth test or write";
    EXPECT_EQ(draws[2].rfind("setConstantColor(" + fmt(128 / 255.0f), 0), 0u);
    // The far edges are inclusive: a box from (10, 20) to (10, 20) covers one pixel and its
    // corners reach 11 and 21.
    const float corners[4][2] = {{10, 20}, {11, 20}, {11, 21}, {10, 21}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scratch[i].sx, corners[i][0]) << i;
        EXPECT_EQ(scratch[i].sy, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(scratch[i].sz, 2.99f);
        EXPECT_FLOAT_EQ(scratch[i].rhw, 1.0f / 2.99f);
        EXPECT_EQ(scratch[i].color, 0x80336699u) << "the vertices carry the caller's colour";
        EXPECT_EQ(scratch[i].u, 0.5f);
    }

    // The outline is four rectangles, each with a depth of its own.
    backEndCalls.clear();
    CMini3D::boxOutline(0, 0, 9, 5);
    int quads = 0;
    for (const std::string& c : backEndCalls) {
        quads += c.rfind("quadList", 0) == 0;
    }
    EXPECT_EQ(quads, 4);
    EXPECT_EQ(scratch[0].sx, 8.0f) << "the last is the right side, x2 - 1 to x2";
    EXPECT_EQ(scratch[1].sx, 10.0f);
    EXPECT_EQ(scratch[2].sy, 6.0f);
    // The fill took 2.99, so the four sides take 2.98, 2.97, 2.96 and 2.95, and the buffer holds
    // the last.
    EXPECT_FLOAT_EQ(scratch[0].sz, 2.95f);
    CMini3D::tempVertexBuffer = nullptr;
    killTexture();
}

// Keeps the pointers themselves, so comparing them shows that the caller's arrays are handed on
// without a copy. They are valid only while those arrays live.
struct SSpriteCall {
    const int* source;
    const int* screen;
    int flags;
};
// Lives outside the test because a lambda stored in a plain function pointer cannot capture a
// local.
std::vector<SSpriteCall> spriteCalls;

TEST_F(Mini3D2DTest, SpritesPassStraightToTheBackEnd) {
    pAPIDLLdrawSprite = [](const int source[4], const int screen[4], int flags) {
        spriteCalls.push_back({source, screen, flags});
    };
    spriteCalls.clear();
    APImode = 0; // the sprite slot is called whenever it is filled
    CMini3D::polyFlag = 0x40;
    CMini3D::basePolyFlag = 0x200;
    CMini3D::blendFlag = 1;
    const int source[4] = {1, 2, 3, 4}, screen[4] = {5, 6, 7, 8};
    CMini3D::drawSprite(source, screen, 9);
    CMini3D::blendFlag = 0;
    ASSERT_EQ(spriteCalls.size(), 1u);
    EXPECT_EQ(spriteCalls[0].source, source);
    EXPECT_EQ(spriteCalls[0].screen, screen);
    EXPECT_EQ(spriteCalls[0].flags, 9);
    // polyFlag 0x40 and basePolyFlag 0x200 give 0x240; the other bits, 0x122, are added while
    // blendFlag is 1.
    EXPECT_EQ(gPolyFlag, 0x362) << "the draw flags are composed first";
    // With the slot empty, drawSprite must return without calling through the null pointer.
    pAPIDLLdrawSprite = nullptr;
    CMini3D::drawSprite(source, screen, 0);
    EXPECT_EQ(spriteCalls.size(), 1u);
}

} // namespace
