// The tower drawn offscreen by the real back end on a written level whose shape models are flat
// squares of one colour per kind: every shape of every stack shows its kind's colour where its
// pose projects and nothing shows between them, the platform selection ring is blended over the
// scene across the square it covers at the marker, the cursors sit at the scripted pointers,
// and a player's net is drawn over the scene while its cursor is on the screen.
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_instance.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_input.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_picture_fixture.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tools/content/input_script_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

namespace {

using TowerPicturesTest = CTowerPictureFixture;

TEST_F(TowerPicturesTest, EachStackShowsItsKindsColourWhereItsPosesProject) {
    picPlay();
    // Two stacks landed on the front slots of platforms 1 and 2, one falling in column 0 above
    // platform 2: a star pair, a square and a circle pair.
    const int star = landedStack(1, 0, Velbin::eShapeStar, 2);
    const int square = landedStack(2, 0, Velbin::eShapeSquare, 1);
    const int circle = fallingStack(2, 0, Velbin::eShapeCircle, 2, 3.0f);
    for (int s : {star, square}) {
        stack(s).mStateTime = 1.0f; // settled: no squash
    }
    mTower->mState = VelbinTower::ePostGameLostIdle; // no marker ring over the stacks
    const CVector top = picShapePos(star, 1);
    const CVector bottom = picShapePos(square, 0);
    picRender((top + bottom) * 0.5f, 30.0f);

    const SPicRGB background = picBackground();
    const struct {
        int stack;
        int count;
        Velbin::EShape kind;
    } stacksDrawn[] = {
        {star, 2, Velbin::eShapeStar}, {square, 1, Velbin::eShapeSquare}, {circle, 2, Velbin::eShapeCircle}};
    for (const auto& c : stacksDrawn) {
        const SPicRGB colour = picRGB(kPicShapeColour[c.kind]);
        for (int b = 0; b < c.count; ++b) {
            const CVector at = picShapePos(c.stack, b);
            for (const CVector& offset : {CVector(0, 0, 0), CVector(0.4f, 0.4f, 0), CVector(-0.4f, -0.4f, 0)}) {
                SRGBPixel p;
                ASSERT_TRUE(picProject(at + offset, &p)) << "kind " << c.kind << " shape " << b;
                EXPECT_TRUE(picNear(p, colour)) << "kind " << c.kind << " shape " << b << ": " << picText(p);
            }
            // Beside the square of that shape: nothing drawn.
            SRGBPixel beside;
            ASSERT_TRUE(picProject(at + CVector(0.9f, 0.0f, 0.0f), &beside));
            EXPECT_TRUE(picNear(beside, background)) << "kind " << c.kind << " shape " << b << ": " << picText(beside);
        }
        // Above the stack's top shape.
        SRGBPixel above;
        ASSERT_TRUE(picProject(picShapePos(c.stack, c.count - 1) + CVector(0.0f, 0.9f, 0.0f), &above));
        EXPECT_TRUE(picNear(above, background)) << "kind " << c.kind << ": " << picText(above);
    }
    // Between the falling circles and the square under them.
    SRGBPixel gap;
    ASSERT_TRUE(picProject((picShapePos(circle, 0) + picShapePos(square, 0)) * 0.5f, &gap));
    EXPECT_TRUE(picNear(gap, background)) << picText(gap);
}

TEST_F(TowerPicturesTest, ThePlatformRingIsBlendedOverTheSquareAtTheMarker) {
    picPlay();
    const int star = landedStack(1, 0, Velbin::eShapeStar, 1);
    stack(star).mStateTime = 1.0f;
    mTower->mState = VelbinTower::eDropping;
    mTower->mSuppressSlotRings = true;
    // The marker a foot in front of the star, its up toward the camera: the ring faces it.
    const CVector marker = picShapePos(star, 0) - CVector(0.0f, 0.0f, 1.0f);
    mTower->mShapePathMarkerPos = marker;
    mTower->mShapePathMarkerUp = CVector(0.0f, 0.0f, -1.0f);
    picRender(marker, 60.0f);

    const SPicRGB background = picBackground();
    const SPicRGB red = picRGB(kPicShapeColour[Velbin::eShapeStar]);
    const SPicRGB cyan = picRGB(kPicRingColour);
    // Half of each: the ring over the star, and the ring over the empty scene.
    auto blend = [&](const SPicRGB& under) {
        return SPicRGB{(under.r + cyan.r) / 2, (under.g + cyan.g) / 2, (under.b + cyan.b) / 2};
    };
    SRGBPixel p;
    ASSERT_TRUE(picProject(picShapePos(star, 0), &p));
    EXPECT_TRUE(picNear(p, blend(red), 40)) << "over the star: " << picText(p);
    for (const CVector& inside : {CVector(8.5f, 8.5f, 0), CVector(-8.5f, -8.5f, 0), CVector(8.5f, -8.5f, 0)}) {
        ASSERT_TRUE(picProject(marker + inside, &p));
        EXPECT_TRUE(picNear(p, blend(background), 40)) << "inside the square: " << picText(p);
    }
    for (const CVector& outside : {CVector(10.5f, 0, 0), CVector(0, -10.5f, 0), CVector(-10.5f, 10.5f, 0)}) {
        ASSERT_TRUE(picProject(marker + outside, &p));
        EXPECT_TRUE(picNear(p, background)) << "outside the square: " << picText(p);
    }
    EXPECT_EQ(mList->instanceDepth, 0);
}

// The pointers read from a written input file: the first player's crosshair centred on its
// pointer, the second player's target image of the targeting HUD on its own; a third player, whose
// remote is not there, shows no crosshair where the menus' cursor calls left its pointer, the
// screen's corner.
TEST_F(TowerPicturesTest, TheCursorsSitAtTheScriptedPointers) {
    picPlay();
    CScriptedControls& controls = picControls();
    controls.bindPlayersToRemotes();
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(0, "pointer 0.5 -0.25");
    script.at(0).remote(1, "connect").remote(1, "pointer -0.5 0.5");
    controls.start(script);
    for (int f = 0; f < 3; ++f) {
        controls.frame();
        gVelbinInput->pollInput(1.0f / 60.0f);
    }
    gVelbinInput->mHideCursor[0] = 0;
    gVelbinInput->mHideCursor[1] = 1; // the second player's net stands in for its crosshair
    gVelbinInput->mHideCursor[2] = 0;
    gVelbinInput->setUICursor(2, eUICursorPoint);
    ASSERT_EQ(gVelbinInput->getX2D(2), 0.0f);
    CTowerTestScreens screens; // no menu takes the pointers
    mTower->mState = VelbinTower::ePostGameLostIdle;
    mTower->mAlternateHUDType = 2;
    const int star = landedStack(1, 0, Velbin::eShapeStar, 1);
    picRender(picShapePos(star, 0), 30.0f);
    CMini3D::beginScene();
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    mTower->renderLast();
    gVelbinInput->render();
    CMini3D::endScene();
    const float x0 = gVelbinInput->getX2D(0), y0 = gVelbinInput->getY2D(0);
    const float x1 = gVelbinInput->getX2D(1), y1 = gVelbinInput->getY2D(1);

    // Pointer (0.5, -0.25) of the 640 x 480 screen is pixel (480, 180); (-0.5, 0.5) is (160, 360).
    EXPECT_FLOAT_EQ(x0, 480.0f);
    EXPECT_FLOAT_EQ(y0, 180.0f);
    EXPECT_FLOAT_EQ(x1, 160.0f);
    EXPECT_FLOAT_EQ(y1, 360.0f);
    const SPicRGB white = picRGB(kPicCursorColour);
    const SPicRGB green = picRGB(kPicTargetColour);
    // The crosshair is 64 x 64 about its pointer.
    for (const auto& in : {std::pair<float, float>{480, 180}, {452, 152}, {508, 208}}) {
        const SRGBPixel p = picScreen(in.first, in.second);
        EXPECT_TRUE(picNear(p, white)) << in.first << " " << in.second << ": " << picText(p);
    }
    for (const auto& out : {std::pair<float, float>{440, 180}, {480, 220}, {520, 140}}) {
        const SRGBPixel p = picScreen(out.first, out.second);
        EXPECT_FALSE(picNear(p, white)) << out.first << " " << out.second << ": " << picText(p);
    }
    for (const auto& corner : {std::pair<float, float>{4, 4}, {20, 12}}) {
        const SRGBPixel p = picScreen(corner.first, corner.second);
        EXPECT_FALSE(picNear(p, white)) << "the third player's crosshair: " << picText(p);
    }
    // The target image at its own size (8 x 8) about the second pointer.
    SRGBPixel p = picScreen(160.0f, 360.0f);
    EXPECT_TRUE(picNear(p, green)) << picText(p);
    p = picScreen(160.0f, 372.0f);
    EXPECT_FALSE(picNear(p, green)) << picText(p);
}

} // namespace

// A player's net drawn by the tower after the scene: its rim parts over everything, even behind
// a stack, and nothing while the player's cursor is off the screen.
TEST_F(TowerPicturesTest, TheNetIsDrawnOverTheSceneOnlyWhileItsCursorIsOnScreen) {
    picPlay();
    const int star = landedStack(1, 0, Velbin::eShapeStar, 1);
    stack(star).mStateTime = 1.0f;
    mTower->mState = VelbinTower::ePostGameLostIdle;
    const CVector at = picShapePos(star, 0);
    CTowerTestScreens screens; // no results screen holds the net back
    auto net = std::make_unique<VelbinInputModels>();
    net->mPlayer = 0;
    net->mModelKind = VelbinInputModels::kModelNet;
    net->mOrient.identity();
    const struct {
        CModelInstance& part;
        Velbin::EShape look; // the flat square of that kind's colour
    } parts[] = {{net->mNetPart1, Velbin::eShapeTriangle}, {net->mNetPart2, Velbin::eShapeHeart}};
    for (const auto& p : parts) {
        ASSERT_TRUE(p.part.setModelName(("picshape" + std::to_string(int(p.look)) + ".smf").c_str()));
        String error;
        CStrList warnings;
        ASSERT_TRUE(p.part.cache(error, warnings, false)) << static_cast<const char*>(error);
    }
    net->mPart1Pos = at + CVector(0.0f, 0.0f, 3.0f); // behind the star
    net->mPart2Pos = at + CVector(2.0f, 0.0f, 0.0f);
    const SPicRGB red = picRGB(kPicShapeColour[Velbin::eShapeStar]);
    const SPicRGB green = picRGB(kPicShapeColour[Velbin::eShapeTriangle]);
    const SPicRGB magenta = picRGB(kPicShapeColour[Velbin::eShapeHeart]);

    // The tower draws it as the net of the first player's controller, on a level past the
    // first two.
    CGame::CurrentPlayerInfo& first = gGame->getCurrentPlayerInfo(0);
    first.mController = 0;
    first.mIcon = 1;
    first.mProfile = 0;
    gGame->resetFirstPlayerController(-1);
    struct SPicLevelBack {
        int level = gGame->getCurrentLevelIndex();
        ~SPicLevelBack() { gGame->setCurrentLevelIndex(level); }
    } levelBack;
    gGame->setCurrentLevelIndex(2);
    mTower->mInputModels[0] = net.get();
    struct SPicNetBack {
        VelbinTower* tower;
        ~SPicNetBack() { tower->mInputModels[0] = nullptr; } // before the net goes, however the test ends
    } netBack{mTower};
    for (bool onScreen : {true, false}) {
        gVelbinInput->mCursorX[0] = onScreen ? 320.0f : -128.0f;
        gVelbinInput->mCursorY[0] = 240.0f;
        picRender(at, 30.0f);
        CMini3D::beginScene();
        mTower->renderLast();
        CMini3D::endScene();
        SRGBPixel p;
        ASSERT_TRUE(picProject(at, &p));
        EXPECT_TRUE(picNear(p, onScreen ? green : red))
            << "at the star, cursor on screen " << onScreen << ": " << picText(p);
        ASSERT_TRUE(picProject(net->mPart2Pos, &p));
        EXPECT_TRUE(picNear(p, onScreen ? magenta : picBackground()))
            << "the second part, cursor on screen " << onScreen << ": " << picText(p);
    }
}
