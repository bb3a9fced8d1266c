// The sky-diving game type's drawing: the reach of the targeting reticle along the shot line
// and the pull of a hit player toward the camera.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/font.h"
#include "engine/render/hud_poly.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/draw_2d.h"
#include "game/core/velbin_input.h"
#include "game/screens/targeting_reticle.h"
#include "game/screens/velbin_overlay.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/ui_test_font.h"

#include <gtest/gtest.h>

namespace {

using GameType = VelbinSkydivingGameType;

// Checks what the game type works out or queues for drawing, without looking at pixels. Reach and
// hit pull are compared as plain results, while panels, crosshairs and texts are read back from
// the image and text lists of the global overlay after the queueing call. Those lists keep their
// entries between calls, so they are emptied before a count is taken. Where a point has to be
// projected, a guard puts the camera at the origin looking along +z and the player is placed
// relative to it. Pointer input and the roman font are global too and are put back by the tests
// that change them.
class SkydivingDrawingTest : public SkydivingTest {};

// A target is in reach when it lies within 1.25 ft of a 50 ft line running forward from the shared
// course position. Beyond either end the distance is taken to the end point, so the third case is
// out although it is only 1.1 ft off the axis: the root of 1.1 squared plus 0.6 squared is 1.253.
TEST_F(SkydivingDrawingTest, TheReticleReachesTargetsNearTheFiftyFootShotLine) {
    MovementAlongCorePathAspect& course = VelbinSkydiver::mMovementAlongCorePathAspect;
    course.mPosition = CVector(0.0f, 0.0f, 0.0f);
    course.mOrientation.identity(); // forward as the mode reads it: -z
    ASSERT_NEAR(GetForward(course.mOrientation).z, -1.0f, 1e-6f);
    const struct {
        CVector target;
        bool inReach;
        const char* what;
    } cases[] = {
        {CVector(1.2f, 0.0f, -10.0f), true, "1.2 ft beside the line"},
        {CVector(1.3f, 0.0f, -10.0f), false, "1.3 ft beside the line"},
        {CVector(0.0f, 1.1f, -50.6f), false, "past the end: measured to the end point (1.25 ft)"},
        {CVector(0.0f, 0.0f, -60.0f), false, "60 ft ahead, 10 ft from the end point"},
        {CVector(0.0f, 0.5f, 0.5f), true, "just behind the start, measured to the start"},
        {CVector(0.0f, 0.0f, 2.0f), false, "2 ft behind the start"},
    };
    for (const auto& c : cases) {
        // The call takes no game type or player: the line comes from the shared core path aspect,
        // which is why position and orientation are set there first.
        EXPECT_EQ(GameType::IsPositionInReachOfVelbinFire(c.target), c.inReach) << c.what;
    }
    GameType* type = straightCourse(2);
    type->mState = GameType::eStart;
    VelbinTargetingReticle reticle;
    EXPECT_FALSE(type->drawTargetingReticleIfPositionIsVulnerableToVelbinFire(0.1f, CVector(0, 0, -10), reticle))
        << "only in play";
}

// The pull rises evenly from the hit to its peak at 0.85 s and falls back evenly by 1.7 s. The
// peak is the 10 ft between player and view less 0.3 ft, so 0.425 s gives 0.425 / 0.85 = half of
// 9.7, and 1.275 s gives the same on the way back.
TEST_F(SkydivingDrawingTest, AHitPlayerIsPulledTowardTheCameraAndBackOverOnePointSevenSeconds) {
    setPlayers({0});
    GameType* type = straightCourse(2);
    VelbinSkydiver& player = type->mSkydivers[0];
    player.getSkydivingAspect().mPosition = CVector(0.0f, 0.0f, 0.0f);
    type->mViewPos = CVector(0.0f, 0.0f, 10.0f);
    type->mViewOrient = CEulerAngles(0.0f, 0.0f, 0.0f); // the near point lies further along +z
    const struct {
        float secondsSinceHit;
        float pull;
    } cases[] = {
        {0.85f, 9.7f},         // the distance less 0.3 ft
        {0.425f, 9.7f * 0.5f}, // half way there
        {1.275f, 9.7f * 0.5f}, // half way back
        {1.7f, 0.0f},          // at its place again
        {60.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // The pull depends on the time since the hit and not on a stored offset, so writing the
        // timer is enough to look at any moment of the move, in any order.
        player.mSecondsSinceDamaged = c.secondsSinceHit;
        const CVector offset = type->calculateHitPullOffset(player);
        EXPECT_NEAR(offset.z, c.pull, 1e-3f) << c.secondsSinceHit;
        EXPECT_NEAR(offset.x, 0.0f, 1e-5f);
        EXPECT_NEAR(offset.y, 0.0f, 1e-5f);
    }
}

TEST_F(SkydivingDrawingTest, EachPlayersPanelLiesInItsControllersCornerOfTheSafeFrame) {
    ASSERT_NE(gVelbinOverlay, nullptr);
    // Players are given controllers out of order, so that a panel placed by player index instead
    // of controller number would land in the wrong corner. Player 1, who is put out below, holds
    // controller 0.
    setPlayers({2, 0, 3, 1});
    GameType* type = straightCourse(2);
    type->mSkydivers[1].setState(VelbinSkydiver::eOut); // an out player keeps its panel
    gVelbinOverlay->mImages.n(0);
    type->queuePlayerPanels();
    float left, top, right, bottom;
    // The safe frame is asked for at run time and the panels are expected 16 units from its edges,
    // so the test holds for whatever frame is in force.
    getSafeFrameCoordinates(left, top, right, bottom);
    const struct {
        unsigned border;
        float x, y;
        int alignX, alignY;
    } corners[4] = {
        {0xFFE2C965u, right + 16.0f, bottom + 16.0f, 2, 2},
        {0xFFE96D53u, left - 16.0f, bottom + 16.0f, 1, 2},
        {0xFF8ABDF6u, left - 16.0f, top - 16.0f, 1, 1},
        {0xFF9CE266u, right + 16.0f, top - 16.0f, 2, 1},
    };
    for (int c = 0; c < 4; ++c) {
        int boxes = 0;
        for (int i = 0; i < gVelbinOverlay->mImages.mCount; ++i) {
            const CHUDPoly& quad = gVelbinOverlay->mImages[i];
            // The list holds other quads too. The box is picked out by its controller's border
            // colour together with its width of 64, and must turn up exactly once, which catches a
            // missing panel as well as a doubled one.
            if (quad.colour != corners[c].border || quad.width != 64.0f) {
                continue;
            }
            ++boxes;
            EXPECT_EQ(quad.x, corners[c].x) << "controller " << c;
            EXPECT_EQ(quad.y, corners[c].y) << "controller " << c;
            EXPECT_EQ(quad.alignX, corners[c].alignX) << "controller " << c;
            EXPECT_EQ(quad.alignY, corners[c].alignY) << "controller " << c;
        }
        EXPECT_EQ(boxes, 1) << "controller " << c;
    }
    gVelbinOverlay->mImages.n(0);
}

TEST_F(SkydivingDrawingTest, CrosshairsFadeBelowAPlayerOnScreenAndNoneBehindTheCamera) {
    CMini3DCameraGuard camera; // at the origin, looking along +z
    setPlayers({0});
    GameType* type = straightCourse(2);
    VelbinSkyRing& ring = *type->getSkyRing(0);
    VelbinSkydiver& player = type->mSkydivers[0];
    gVelbinOverlay->mImages.n(0);
    player.getSkydivingAspect().mPosition = CVector(0.0f, 0.0f, 20.0f);
    type->queueRingMarkers(player, ring);
    ASSERT_EQ(gVelbinOverlay->mImages.mCount, 3);
    // The three crosshairs halve in size from 48 to 12 while the top byte of their white, the
    // alpha, drops from 0x44 through 0x25 to 0x11.
    const float sizes[3] = {48.0f, 24.0f, 12.0f};
    const unsigned colours[3] = {0x44FFFFFFu, 0x25FFFFFFu, 0x11FFFFFFu};
    for (int i = 0; i < 3; ++i) {
        const CHUDPoly& quad = gVelbinOverlay->mImages[i];
        EXPECT_EQ(quad.width, sizes[i]);
        EXPECT_EQ(quad.colour, colours[i]);
        EXPECT_EQ(quad.alignX, 3);
    }
    // Without emptying the list here, the three quads of the first call would still be counted and
    // the check for none behind the camera would fail.
    gVelbinOverlay->mImages.n(0);
    player.getSkydivingAspect().mPosition = CVector(0.0f, 0.0f, -20.0f); // behind the camera
    type->queueRingMarkers(player, ring);
    EXPECT_EQ(gVelbinOverlay->mImages.mCount, 0);
}

TEST_F(SkydivingDrawingTest, ThePointerCursorIsGreenOverItsPlayerAndRedElsewhere) {
    mountSkyAssets();
    // The only player uses controller 1, so the pointer arrays below are indexed by 1 while
    // updatePointerFeedback is given the player index 0.
    setPlayers({1});
    GameType* type = straightCourse(2);
    VelbinSkydiver& player = type->mSkydivers[0];
    player.mModel.setModelName("CharacterVelbinSkydiverPlayer1.dfm");
    String error;
    CStrList messages;
    ASSERT_TRUE(player.mModel.cache(error, messages, true)) << static_cast<const char*>(error);
    // The size of the sphere the ray is tested against comes from the model's box, so the model is
    // loaded and posed before the pointer is tried.
    player.mModel.poseToAnimation();
    player.getSkydivingAspect().mPosition = CVector(0.0f, 0.0f, 0.0f);
    VelbinSkydiver::mMovementAlongCorePathAspect.mOrientation = GenMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
    // The whole input is copied because the loop overwrites several fields of the global object,
    // and it is written back after the last case.
    const VelbinInput saved = *gVelbinInput;
    const struct {
        CVector origin, direction;
        unsigned colour;
    } cases[] = {
        {CVector(0.0f, 0.0f, -10.0f), CVector(0.0f, 0.0f, 1.0f), 0xFF00E62Du},
        {CVector(0.0f, 0.0f, -10.0f), CVector(0.0f, 1.0f, 0.0f), 0xFFD73232u},
        {CVector(3.0f, 0.0f, -10.0f), CVector(0.0f, 0.0f, 1.0f), 0xFFD73232u}, // 3 ft beside: the
        // sphere's radius is the box's size, sqrt(1 + 4 + 0.25) = 2.29 ft
    };
    for (const auto& c : cases) {
        gVelbinInput->mRayOrigin[1] = c.origin;
        gVelbinInput->mRayDir[1] = c.direction;
        // The width is cleared before each call, so the 32 found afterwards was written by that
        // call and not left from the previous case.
        gVelbinInput->mCursorSizeX[1] = 0.0f;
        type->updatePointerFeedback(0);
        EXPECT_EQ(gVelbinInput->mCursorColour[1], c.colour) << c.origin.x << " " << c.direction.y;
        EXPECT_EQ(gVelbinInput->mCursorSizeX[1], 32.0f);
        EXPECT_EQ(gVelbinInput->mCursorSizeY[1], 32.0f);
    }
    *gVelbinInput = saved;
}

TEST_F(SkydivingDrawingTest, TheStreakShowsTheComboLevelFromTwoAndTheMultiplierShowsAfterALevelUp) {
    CMini3DCameraGuard camera; // at the origin, looking along +z
    mountSkyAssets();
    CBitFont font;
    ASSERT_TRUE(loadUiTestFont(font));
    // The global is pointed at a font local to this test, so it has to be restored before the test
    // returns or it would be left pointing at a destroyed object.
    CBitFont* const savedFont = gRomanFont;
    gRomanFont = &font;
    setPlayers({0});
    GameType* type = straightCourse(2);
    VelbinSkydiver& player = type->mSkydivers[0];
    player.getSkydivingAspect().mPosition = CVector(0.0f, 0.0f, 20.0f);
    VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow = 7;
    const struct {
        int comboLevel;
        const char* text;
    } cases[] = {{0, "7"}, {1, "7"}, {2, "7x2"}};
    for (const auto& c : cases) {
        gVelbinOverlay->mTexts.n(0);
        // The same level reads differently in the two texts: at level 2 the streak shows the level
        // itself, as in 7x2, while the multiplier further down shows one more, x3. Levels 0 and 1
        // add nothing to the streak.
        player.mScoring.mComboLevel = c.comboLevel;
        player.mStatistics.mTimeSinceShapeCollected = 0.5f;
        type->queueStreakTexts();
        ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 1) << c.comboLevel;
        EXPECT_STREQ(gVelbinOverlay->mTexts[0].text, c.text);
        // Half a second after the last shape the alpha is half of 255, cut down to 127, so the
        // text would be gone after a full second if it goes on fading evenly.
        EXPECT_EQ(gVelbinOverlay->mTexts[0].colour, (127u << 24) + 0xECAF78u) << "half faded";
    }
    player.mModel.setModelName("CharacterVelbinSkydiverPlayer1.dfm");
    String error;
    CStrList messages;
    ASSERT_TRUE(player.mModel.cache(error, messages, true)) << static_cast<const char*>(error);
    player.mModel.poseToAnimation();
    VelbinSkydiver::mMovementAlongCorePathAspect.mOrientation = GenMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
    const struct {
        float sinceLevelUp;
        int comboLevel;
        bool shown;
    } combos[] = {{1.0f, 2, true}, {2.5f, 2, false}, {1.0f, 0, false}};
    for (const auto& c : combos) {
        gVelbinOverlay->mTexts.n(0);
        player.mScoring.mComboLevel = c.comboLevel;
        player.mScoring.mSecondsSinceComboMilestone = c.sinceLevelUp;
        type->queueComboMultiplier(player);
        ASSERT_EQ(gVelbinOverlay->mTexts.mCount, c.shown ? 1 : 0) << c.sinceLevelUp << " " << c.comboLevel;
        if (c.shown) {
            EXPECT_STREQ(gVelbinOverlay->mTexts[0].text, "x3");
        }
    }
    gVelbinOverlay->mTexts.n(0);
    player.setState(VelbinSkydiver::eOut);
    type->queueStreakTexts();
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 0) << "only skydiving players";
    gRomanFont = savedFont;
}

// The expected numbers are drawn from the same seed in the order z, y, x. Changing the order would
// keep the offsets in range but hand them to other axes, so only exact values can catch it. A draw
// of 0 gives -0.03 and one of 2 to the power 30 gives 0.
TEST_F(SkydivingDrawingTest, TheQuiverGeneratorsDrawZThenYThenX) {
    gRandomNumber = 12345u;
    float expected[3];
    for (float& e : expected) {
        e = -0.03f + 0.06f * float(inlineRand()) / 2147483648.0f;
    }
    // The draws above moved the generator on, so the seed is set again to let the function start
    // from the same point.
    gRandomNumber = 12345u;
    const CVector axis = GenerateQuiveringEffectMatrixAxisOffset();
    EXPECT_FLOAT_EQ(axis.z, expected[0]);
    EXPECT_FLOAT_EQ(axis.y, expected[1]);
    EXPECT_FLOAT_EQ(axis.x, expected[2]);
    const float angle = GenerateQuiveringEffectMatrixAngleOffset();
    EXPECT_GE(angle, -0.03f);
    EXPECT_LT(angle, 0.03f);
}

} // namespace
