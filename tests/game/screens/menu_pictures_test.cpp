// The 3D menus drawn offscreen by the real back end over flat one-colour models and plain
// textures: the main platform and its four labels where the rail's view projects them, a sign
// post carried by the pointer drawn under it (and drawn larger than it can be hit), the profile
// pictures of signs and player boxes (none for a number past the pictures), the volume
// sliders' filled and empty steps, the profile creation grid's enlarged hover, and the join
// button and its caption as each build draws them.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_game.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/profile_creation_screen.h"
#include "game/screens/velbin_overlay.h"
#include "game/screens/velbin_slider_bar.h"
#include "tests/game/screens/menu_picture_scene.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/back_end_reset.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using Image = VelbinGlobalAsset::Image::EName;

constexpr uint32_t kPicRed = 0xFF0000FFu, kPicGreen = 0x00FF00FFu, kPicBlue = 0x0000FFFFu;
constexpr uint32_t kPicWhite = 0xFFFFFFFFu, kPicYellow = 0xFFFF00FFu, kPicMagenta = 0xFF00FFFFu;

struct SMenuPicColour {
    int r, g, b;
};
// An RGBA colour as drawn through the menu's ambient light (0.9) with lighting off.
SMenuPicColour menuPicLit(uint32_t rgba, float light = 1.0f) {
    return {int(float(rgba >> 24) * light), int(float((rgba >> 16) & 0xFF) * light),
            int(float((rgba >> 8) & 0xFF) * light)};
}
// An ARGB text colour as drawn.
SMenuPicColour menuPicArgb(uint32_t argb) {
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}
bool menuPicNear(const SRGBPixel& p, const SMenuPicColour& c, int tolerance = 36) {
    return std::abs(p.r - c.r) < tolerance && std::abs(p.g - c.g) < tolerance && std::abs(p.b - c.b) < tolerance;
}
std::string menuPicText(const SRGBPixel& p) {
    return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}
constexpr SMenuPicColour kMenuPicBlack{0, 0, 0};

class MenuPicturesTest : public CMenuControlsTest {
  protected:
    MenuPicturesTest() : CMenuControlsTest({}) {}
    void SetUp() override {
        CMenuControlsTest::SetUp();
        std::string error;
        ASSERT_TRUE(mScene.setUp(&error)) << error;
        mGame = mState.mGame;
        ASSERT_NE(mGame, nullptr);
        mMgr = std::make_unique<CRecordingMgr>();
    }
    void TearDown() override {
        mMenu.reset();
        mMgr.reset();
        gGame->resetScreenFade();
        CMenuControlsTest::TearDown();
    }
    void load() {
        std::string error;
        ASSERT_TRUE(mScene.load(&error)) << error;
    }
    // The main menu opened at the platform, its camera come to rest there, drawn once.
    void openMenu(int platform) {
        mGame->mMainMenuState = platform;
        mMgr->mMainMenuState = platform;
        mMenu = std::make_unique<VelbinMainMenuScreen>();
        mMenu->mOwner = mMgr.get();
        ASSERT_TRUE(mMenu->init(0));
        for (int i = 0; i < 200 && !(mMenu->mRail.mState == eRailAtPlatform && i > 2); ++i) {
            menuFrame();
        }
        ASSERT_EQ(mMenu->mRail.mState, eRailAtPlatform);
    }
    // One update of the menu, then its picture (whose view the next update's pointer rays use).
    void menuFrame() {
        mMenu->update(kMenuTestDt, false);
        mScene.frame([this] { mMenu->render(); });
    }
    void expectPixel(float x, float y, const SMenuPicColour& want, const char* what) {
        const SRGBPixel p = CMenuPictureScene::pixel(x, y);
        EXPECT_TRUE(menuPicNear(p, want)) << what << " at " << x << ", " << y << ": " << menuPicText(p);
    }
    void expectWorld(const CVector& at, const SMenuPicColour& want, const char* what) {
        float x, y;
        ASSERT_TRUE(CMenuPictureScene::project(at, x, y)) << what;
        expectPixel(x, y, want, what);
    }
    // Every image the who-is-playing platform draws, plain: the sign green, the empty picture
    // magenta, picture 5 blue, the trash can and the player boxes white.
    void signImages() {
        mScene.image(Image::UiSign, kPicGreen);
        mScene.image(Image::UiTrashcan, kPicWhite);
        mScene.image(Image::UiProfileSelectBox, kPicWhite);
        mScene.image(Image::UiButton, kPicWhite);
        mScene.image(Image::UiProfilePic00, kPicMagenta);
        mScene.image(Image::UiProfilePic00 + 5, kPicBlue);
        mScene.texture("ui\\TitleScreenTitleEnglish", kPicWhite, 8, 8);
    }

    CMenuPictureScene mScene;
    CFrontEndStateGuard mState;
    VelbinGame* mGame = nullptr;
    std::unique_ptr<CRecordingMgr> mMgr;
    std::unique_ptr<VelbinMainMenuScreen> mMenu;
};

TEST_F(MenuPicturesTest, TheMainPlatformAndItsLabelsShowWhereTheRailsViewProjectsThem) {
    mScene.menuModel(5, kPicRed, 2.0f); // "EnvGrassPlat4", the four-notch platforms' model
    mScene.texture("ui\\TitleScreenTitleEnglish", kPicBlue, 16, 8);
    load();
    openMenu(eMenuPlatformMain);
    const MenuPlatform& main = *mMenu->mPlatforms[eMenuPlatformMain];
    ASSERT_EQ(main.mDescSlot, 0) << "the front slot is described";

    // The model, two feet across about the platform's centre, and nothing beyond it.
    const SMenuPicColour red = menuPicLit(kPicRed, 0.9f);
    expectWorld(main.mPos, red, "the platform's centre");
    expectWorld(main.mPos + CVector(0.8f, 0.8f, 0.0f), red, "inside the model");
    expectWorld(main.mPos + CVector(0.0f, 1.4f, 0.0f), kMenuPicBlack, "above the model");
    expectWorld(main.mPos + CVector(-1.6f, 0.0f, 0.0f), kMenuPicBlack, "beside the model");

    // Each label at its slot's projection, placed by its anchor: the front one hangs below its
    // slot in the front colour, the side ones stand 23 pixels inward (15 in the 0.8 build), the
    // back one stands on it.
    const float side = isEarlyRevision() ? 15.0f : 23.0f;
    struct Case {
        int slot;
        float dx, dy; // from the slot's projection to a point inside the label
        uint32_t colour;
        const char* what;
    } cases[] = {
        {0, 0.0f, 2.0f, 0xFFFEE63Bu, "front label, below its slot"},
        {1, -side + 4.0f, 0.0f, 0xFFFF8E33u, "next label, moved left and to the right of it"},
        {2, 0.0f, -2.0f, 0xFFFF8E33u, "back label, above its slot"},
        {3, side - 4.0f, 0.0f, 0xFFFF8E33u, "last label, moved right and to the left of it"},
    };
    for (const Case& c : cases) {
        float x, y;
        ASSERT_TRUE(CMenuPictureScene::project(main.mSlots[c.slot].mPos, x, y)) << c.what;
        expectPixel(x + c.dx, y + c.dy, menuPicArgb(c.colour), c.what);
    }
    // The title picture over the platform, in its own size about (320, 118).
    expectPixel(320.0f, 118.0f, menuPicLit(kPicBlue), "title");
    expectPixel(320.0f + 10.0f, 118.0f, kMenuPicBlack, "past the title's 16 pixels");

    // Travelling away, the labels are gone at once while the platform still shows.
    mMenu->gotoPlatform(eMenuPlatformExtraOptions);
    for (int i = 0; i < 200 && mMenu->mRail.mState != eRailTravel; ++i) {
        menuFrame();
    }
    menuFrame();
    float x, y;
    ASSERT_TRUE(CMenuPictureScene::project(main.mSlots[0].mPos, x, y));
    const SRGBPixel p = CMenuPictureScene::pixel(x, y + 2.0f);
    EXPECT_FALSE(menuPicNear(p, menuPicArgb(0xFFFEE63Bu))) << "no front label while travelling: " << menuPicText(p);
}

TEST_F(MenuPicturesTest, ACarriedSignFollowsThePointerAndIsDrawnLargerThanItIsHit) {
    signImages();
    load();
    gGame->getProfile(0).mIcon = 5;
    openMenu(eMenuPlatformWhoIsPlaying);
    WhoIsPlayingPlatform& platform = mMenu->mWhoIsPlayingPlatform;
    VelbinProfileSignPost& sign = platform.mSignPosts[0];
    ASSERT_EQ(platform.getSelectedNotch(), 0);
    const CVector foot = sign.mCurPos;
    const SMenuPicColour green = menuPicLit(kPicGreen), blue = menuPicLit(kPicBlue);

    // At rest the board faces the camera, 4.2 feet across, the picture on it.
    expectWorld(foot + CVector(0.0f, 1.0f, 0.0f), green, "the board");
    expectWorld(foot + CVector(0.0f, 1.975f + 1.1f, 0.0f), blue, "the picture");
    expectWorld(foot + CVector(2.35f, 1.0f, 0.0f), kMenuPicBlack, "past the board at rest");

    // Pointed at, it is drawn 5.2 across; yet a pointer 2.35 feet out does not hit it.
    float gx, gy;
    ASSERT_TRUE(CMenuPictureScene::project(foot + CVector(0.0f, 1.0f, 0.0f), gx, gy));
    pointer(1, gx, gy);
    buttons(1, {});
    menuFrame();
    ASSERT_TRUE(sign.mHighlighted);
    expectWorld(foot + CVector(2.35f, 1.0f, 0.0f), green, "the enlarged board");
    float ox, oy;
    ASSERT_TRUE(CMenuPictureScene::project(foot + CVector(2.35f, 1.0f, 0.0f), ox, oy));
    pointer(1, ox, oy);
    menuFrame();
    EXPECT_EQ(sign.mHoverController, -1) << "outside the 4.2 feet that are hit";

    // Grabbed a foot above its foot and carried: that point of the board stays under the pointer.
    pointer(1, gx, gy);
    menuFrame();
    buttons(1, {kMenuPointerButton});
    menuFrame();
    ASSERT_EQ(platform.mPickedSign, 0);
    const struct {
        float x, y;
    } moves[] = {{gx + 60.0f, gy - 20.0f}, {gx + 140.0f, gy - 70.0f}, {gx - 90.0f, gy - 40.0f}};
    for (const auto& m : moves) {
        pointer(1, m.x, m.y);
        buttons(1, {kMenuPointerButton});
        menuFrame();
        ASSERT_TRUE(sign.mDragging);
        expectPixel(m.x, m.y, green, "the carried board under the pointer");
    }
    expectPixel(gx, gy, kMenuPicBlack, "its home left empty");

    // The signs, the progress and the trash can leave the drawing states as they found them
    // (what is drawn after them relies on it).
    mScene.frame([&] {
        CMini3D::setFogEnable(1);
        CMini3D::setPolyType(0x40);
        CMini3D::setSrcBlend(ESourceBlend(2));
        CMini3D::setDestBlend(3);
        CMini3D::blendFlag = 0;
        CMini3D::setARGB(0x80402010u);
        platform.renderWhenPlatformIsSelected();
        EXPECT_EQ(CMini3D::fogFlag, 1);
        EXPECT_EQ(CMini3D::polyFlag, 0x40);
        EXPECT_EQ(int(CMini3D::srcBlend), 2);
        EXPECT_EQ(CMini3D::destBlendFlag, 3);
        EXPECT_EQ(CMini3D::blendFlag, 0);
        EXPECT_EQ(CMini3D::constantColorARGB, 0x80402010u);
        CMini3D::setARGB(0xFFFFFFFFu);
    });
    EXPECT_TRUE(sign.mCurOrient.heading == delta2Orient(CVector(0.0f, 0.0f, -1.0f)).heading);
}

// The join button while the camera still travels to the who-is-playing platform: drawn by the
// 0.8 build, left out by the release until the camera rests.
TEST_F(MenuPicturesTest, TheJoinButtonShowsWhileTheCameraTravelsInTheEarlyBuildOnly) {
    signImages();
    load();
    gGame->setGameMode(3); // the race: the button is offered without profiles
    openMenu(eMenuPlatformWhoIsPlaying);
    ASSERT_FALSE(mMenu->mJoinButton.mHidden);
    const VelbinButton& join = mMenu->mJoinButton;
    const float x = join.mLeft + 4.0f, y = join.mTop + join.mHeight / 2.0f;
    expectPixel(x, y, menuPicLit(kPicWhite), "at rest: the button");
    mMenu->mRail.mState = eRailTravel;
    mScene.frame([this] { mMenu->render(); });
    const SRGBPixel p = CMenuPictureScene::pixel(x, y);
    EXPECT_EQ(menuPicNear(p, menuPicLit(kPicWhite)), isEarlyRevision()) << menuPicText(p);
}

// The caption over the first empty player box: queued on the overlay batch by the release (and
// left out under a confirmation box); drawn at once by the 0.8 build, which queues nothing.
TEST_F(MenuPicturesTest, TheEarlyJoinCaptionIsDrawnAtOnceNotQueued) {
    signImages();
    load();
    gGame->setGameMode(1);
    openMenu(eMenuPlatformWhoIsPlaying);
    auto captions = [] {
        int n = 0;
        for (int i = 0; i < gVelbinOverlay->mTexts.mCount; ++i) {
            n += gVelbinOverlay->mTexts[i].colour == 0xFFFB7B24u ? 1 : 0;
        }
        return n;
    };
    const struct {
        int confirmation;
        int queued[3]; // by ERevision: release, interim, early
    } cases[] = {{0, {1, 1, 0}}, {2, {0, 0, 0}}};
    for (const auto& c : cases) {
        mMgr->mConfirmationState = Velbin::EConfirmationState(c.confirmation);
        gVelbinOverlay->init();
        mScene.frame([this] { mMenu->renderCurrentPlayerPics(); });
        EXPECT_EQ(captions(), c.queued[int(gBuildRevision)]) << c.confirmation;
    }
    mMgr->mConfirmationState = Velbin::eConfirmNone;
    gVelbinOverlay->init();
}

TEST_F(MenuPicturesTest, PictureNumbersPastThePicturesShowNoPicture) {
    signImages();
    load();
    struct Case {
        int icon;
        uint32_t picture; // drawn where the picture goes
    } cases[] = {{5, kPicBlue}, {200, 0}, {31, 0}};
    for (const Case& c : cases) {
        gGame->clearCurrentPlayerInfo();
        gGame->getProfile(0).mIcon = static_cast<unsigned char>(c.icon);
        openMenu(eMenuPlatformWhoIsPlaying);
        const CVector foot = mMenu->mWhoIsPlayingPlatform.mSignPosts[0].mCurPos;
        expectWorld(foot + CVector(0.0f, 1.975f + 1.1f, 0.0f), menuPicLit(c.picture ? c.picture : kPicGreen),
                    std::to_string(c.icon).c_str());
        // The same number joined as player 1: its box, and the picture only for a real one.
        CFrontEndStateGuard::join(0, 0, 0, c.icon);
        menuFrame();
        const SMenuPicColour box = menuPicArgb(0xFFE2C965u); // controller 0's border colour
        expectPixel(84.0f, 64.0f, c.picture ? menuPicLit(c.picture) : box, std::to_string(c.icon).c_str());
        expectPixel(84.0f + 30.0f, 64.0f, box, "the box around it");
        mMenu.reset();
    }
}

TEST_F(MenuPicturesTest, ASlidersStepsAreFilledUpToItsValue) {
    mScene.globalModel(VelbinGlobalAsset::Model::ShapeSquareA, kPicRed, 0.8f);
    mScene.globalModel(VelbinGlobalAsset::Model::ShapeSquareAGrey, kPicWhite, 0.8f);
    load();
    // The 0.8 build draws a slider at 0 through the same loop: its one step filled, untinted.
    struct Case {
        int value;
        int filled[3]; // steps drawn filled from the foot, by ERevision: release, interim, early
    } cases[] = {{0, {0, 0, 1}}, {1, {2, 2, 2}}, {4, {5, 5, 5}}, {10, {11, 11, 11}}};
    const SMenuPicColour red = menuPicLit(kPicRed), grey = menuPicArgb(0xFFA19B83u);
    for (const Case& c : cases) {
        VelbinSliderBar slider;
        slider.init(c.value, 0, 10, VelbinGlobalAssets::get(VelbinGlobalAsset::Model::ShapeSquareA),
                    VelbinGlobalAssets::get(VelbinGlobalAsset::Model::ShapeSquareAGrey), nullptr, 260, 262, 265);
        slider.mPos = CVector(0.0f, -6.0f, 30.0f);
        mScene.frame([&] {
            setPictureCamera();
            slider.render();
        });
        for (int k = 0; k <= 10; ++k) {
            const std::string what = "value " + std::to_string(c.value) + ", step " + std::to_string(k);
            expectWorld(slider.stepPos(k), k < c.filled[int(gBuildRevision)] ? red : grey, what.c_str());
        }
        expectWorld(slider.stepPos(0) + CVector(0.0f, 0.5f, 0.0f), kMenuPicBlack, "between the steps");
    }
}

TEST_F(MenuPicturesTest, TheHoveredPictureIsDrawnLargerAndPictureZeroNever) {
    mScene.image(Image::UiProfilePic00, kPicRed);
    for (int i = 1; i <= 30; ++i) {
        mScene.image(Image::UiProfilePic00 + i, i == 8 ? kPicYellow : kPicBlue);
    }
    load();
    mGame->mProfileCreatingController = 2;
    VelbinProfileCreationScreen screen;
    screen.mOwner = mMgr.get();
    ASSERT_TRUE(screen.init(8 + 1));
    float left8, top8, left9, top9;
    VelbinProfileCreationScreen::cellOf(8, left8, top8);
    VelbinProfileCreationScreen::cellOf(9, left9, top9);
    ASSERT_EQ(left9, left8 + 64.0f);
    // 76.8 about the cell's centre reaches 6.4 pixels into each neighbour, over it.
    const float intoNine = left9 + 4.0f, middle = top8 + 32.0f;
    const SMenuPicColour yellow = menuPicLit(kPicYellow), blue = menuPicLit(kPicBlue);
    for (bool hovered : {false, true}) {
        pointer(2, hovered ? left8 + 32.0f : 20.0f, hovered ? middle : 20.0f);
        screen.update(kMenuTestDt, false);
        mScene.frame([&] {
            setPictureCamera();
            screen.render();
        });
        expectPixel(intoNine, middle, hovered ? yellow : blue, hovered ? "hovered: over its neighbour" : "at rest");
        expectPixel(left8 - 4.0f, middle, hovered ? yellow : blue, "and over the one before");
        expectPixel(left9 + 32.0f, middle, blue, "the neighbour's own middle");
    }
    // Picture 0 is nowhere on the grid.
    for (float y = 40.0f; y < 380.0f; y += 3.0f) {
        for (float x = 130.0f; x < 530.0f; x += 3.0f) {
            const SRGBPixel p = CMenuPictureScene::pixel(x, y);
            ASSERT_FALSE(menuPicNear(p, menuPicLit(kPicRed), 20)) << x << ", " << y;
        }
    }
}

} // namespace
