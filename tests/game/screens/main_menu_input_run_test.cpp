// The main menu under the real screen manager, driven by one written input file on the virtual
// clock and drawn offscreen every frame (the pointer rays come from the view the last picture
// set): a click on the party label leads to the who-is-playing platform, where the first remote
// carries a saved profile's sign onto the first picture box and joins; the second remote clicks
// the join button, picks a picture on the profile creation screen and accepts it, and comes
// back to the menu as a guest; the next button leads to the difficulty platform and its start
// button to the environment map. The screen stack is checked at each step, and the two joined
// players' pictures in their boxes. A second file turns to the extra options, goes down to the
// settings, changes both volumes with the cross pad and comes back up with the back button.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/profile_creation_screen.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "tests/game/screens/level_select_fixture.h"
#include "tests/game/screens/menu_picture_scene.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/scratch_save_memory.h"
#include "tools/content/input_script_writer.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Image = VelbinGlobalAsset::Image::EName;

// The file's pointer line for a point of the 640 x 480 screen.
std::string menuRunPointer(float x, float y) {
    char line[64];
    std::snprintf(line, sizeof(line), "pointer %.4f %.4f", x / 320.0f - 1.0f, y / 240.0f - 1.0f);
    return line;
}

// The remote's pointer to (x, y), then a press and a release of its A button there.
void menuRunClick(CInputScriptWriter& script, int remote, unsigned at, float x, float y) {
    script.at(at)
        .remote(remote, menuRunPointer(x, y))
        .at(at + 4)
        .remote(remote, "press a")
        .at(at + 6)
        .remote(remote, "release a");
}

// Where a world point lands seen from a menu camera resting at a platform (the rail placed
// there at once, as a screen being built places it).
bool menuRunProjection(float railDistance, const CVector& platformPos, const CVector& point, float& x, float& y) {
    MenuCameraRail rail = menuTestRail();
    rail.placeAtPlatform(railDistance, CVector(0.0f, 0.55f, 1.85f));
    rail.update(1.0f / 60.0f, CVector(0.0f, 0.55f, 1.85f), platformPos, platformPos);
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    rail.setRenderViewPosAndSettings();
    return CMenuPictureScene::project(point, x, y);
}

class MainMenuInputRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mScene.setUp(&error)) << error;
        // The renderer's retrace drives the clock the controls run on.
        mControls.setUp(false);
        mControls.bindPlayersToRemotes();
        mSavedInput = *gVelbinInput;
        ASSERT_NE(mState.mGame, nullptr);
        for (Image i :
             {Image::UiSign, Image::UiTrashcan, Image::UiProfileSelectBox, Image::UiButton, Image::UiButtonPressed}) {
            mScene.image(i, 0xFFFFFFFFu);
        }
        // Every picture plain grey but the saved profile's (5, blue) and the guest's (12, yellow).
        for (int i = 0; i <= 30; ++i) {
            mScene.image(Image::UiProfilePic00 + i, i == 5 ? 0x0000FFFFu : i == 12 ? 0xFFFF00FFu : 0x808080FFu);
        }
        mScene.texture("ui\\TitleScreenTitleEnglish", 0xFFFFFFFFu, 8, 8);
        ASSERT_TRUE(mScene.load(&error)) << error;
        gGame->getProfile(0).mIcon = 5;
        mRoad = std::make_unique<CGameScreenMgrScope>();
    }
    void TearDown() override {
        mRoad.reset();
        gVelbinOverlay->init();
        *gVelbinInput = mSavedInput;
        gGame->resetScreenFade();
        mControls.tearDown();
    }
    // One frame as the game runs it: the controls and the remotes' poll, the manager's input and
    // update, and the current screen's picture.
    void frame() {
        frameInput();
        frameUpdate();
    }
    void frameInput() {
        CScriptedControls::frame();
        gVelbinInput->pollInput(kDt);
        mRoad->processInput(kDt);
    }
    void frameUpdate() {
        mRoad->update(kDt);
        if (VelbinBaseScreen* screen = mRoad->getCurrentScreen()) {
            mScene.frame([screen] { screen->render(); });
        }
        ++mFrame;
    }
    void runTo(unsigned at) {
        while (mFrame + 1 < at) {
            frame();
        }
    }
    std::vector<int> stack() const { return ScreenStackTypes(*mRoad); }
    VelbinMainMenuScreen* menu() const { return dynamic_cast<VelbinMainMenuScreen*>(mRoad->getCurrentScreen()); }

    static constexpr float kDt = 1.0f / 60.0f;
    // The 0.8 build saves on leaving the settings: into a save memory of the test's own.
    CScratchSaveMemory mSaveMemory;
    CMenuPictureScene mScene;
    CScriptedControls mControls;
    CFrontEndStateGuard mState;
    std::unique_ptr<CGameScreenMgrScope> mRoad;
    unsigned mFrame = 0;

  private:
    VelbinInput mSavedInput;
};

bool menuRunCovers(const VelbinButton& button, float x, float y) {
    return !button.mHidden && x > button.mLeft && x < button.mLeft + button.mWidth && y > button.mTop &&
           y < button.mTop + button.mHeight;
}

TEST_F(MainMenuInputRunTest, AnInputFileJoinsASavedProfileAndAGuestAndStartsAPartyGame) {
    // Points of the screen: the party label's slot on the main platform, a foot up the first
    // sign's board at rest, the first picture box, the join button, the guest's picture, the
    // confirmation box's right button and the bottom band's right button.
    float partyX, partyY, signX, signY;
    {
        MenuCameraRail rail = menuTestRail();
        MenuPlatform main;
        main.init(CVector(0.0f, -5.0f, 0.0f), 4, &rail, 0.0f, kZeroVector);
        ASSERT_TRUE(menuRunProjection(0.0f, main.mPos, main.mSlots[1].mPos, partyX, partyY));
        const CVector signFoot(0.0f, -30.0f, -3.725f * 1.5f);
        ASSERT_TRUE(
            menuRunProjection(25.0f, CVector(0.0f, -30.0f, 0.0f), signFoot + CVector(0.0f, 2.0f, 0.0f), signX, signY));
    }
    constexpr float kBoxX = 84.0f, kBoxY = 64.0f, kJoinX = 320.0f, kJoinY = 411.0f;
    constexpr float kNextX = 535.0f, kNextY = 411.0f, kAcceptX = 435.0f, kAcceptY = 340.0f;
    float pictureX, pictureY;
    VelbinProfileCreationScreen::cellOf(12, pictureX, pictureY);
    pictureX += 32.0f;
    pictureY += 32.0f;

    constexpr unsigned kParty = 10, kCarry = 60, kJoin = 100, kPick = 120, kAccept = 140, kNext = 160, kStart = 270;
    CInputScriptWriter script;
    auto click = [&script](int remote, unsigned at, float x, float y) { menuRunClick(script, remote, at, x, y); };
    script.at(0).remote(0, "connect").remote(1, "connect");
    click(0, kParty, partyX, partyY);
    // The sign carried in steps to the first box and let go there.
    script.at(kCarry).remote(0, menuRunPointer(signX, signY)).at(kCarry + 4).remote(0, "press a");
    for (int step = 1; step <= 4; ++step) {
        const float t = float(step) / 4.0f;
        script.at(kCarry + 6 + 4 * unsigned(step))
            .remote(0, menuRunPointer(signX + (kBoxX - signX) * t, signY + (kBoxY - signY) * t));
    }
    script.at(kCarry + 30).remote(0, "release a").at(kCarry + 34).remote(0, menuRunPointer(320.0f, 300.0f));
    click(1, kJoin, kJoinX, kJoinY);
    click(1, kPick, pictureX, pictureY);
    click(1, kAccept, kAcceptX, kAcceptY);
    click(0, kNext, kNextX, kNextY);
    click(0, kStart, kNextX, kNextY);
    mControls.start(script);
    mRoad->gotoNewScreen(eScrMainMenu, 0);

    runTo(kParty);
    ASSERT_EQ(stack(), (std::vector<int>{eScrMainMenu}));
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformMain);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);

    // The party label chosen with the pointer: party play, on to who is playing.
    runTo(kCarry);
    EXPECT_EQ(gGame->getGameMode(), 2);
    ASSERT_EQ(menu()->getCurrentPlatform(), eMenuPlatformWhoIsPlaying);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    EXPECT_EQ(menu()->mWhoIsPlayingPlatform.getSelectedNotch(), 0);

    // Picked up, carried (the sign under the pointer), dropped on the first box: joined.
    runTo(kCarry + 6 + 8);
    EXPECT_EQ(menu()->mWhoIsPlayingPlatform.mPickedSign, 0);
    EXPECT_TRUE(menu()->mWhoIsPlayingPlatform.mSignPosts[0].mDragging);
    runTo(kJoin);
    ASSERT_EQ(gGame->getNumPlayers(), 1);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mProfile, 0);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mController, 0);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mIcon, 5);
    EXPECT_FALSE(menu()->mWhoIsPlayingPlatform.mSignPosts[0].mShown);
    ASSERT_TRUE(menuRunCovers(menu()->mJoinButton, kJoinX, kJoinY));

    // The join button: profile creation for a guest in the second entry, chosen by remote 1.
    runTo(kPick);
    ASSERT_EQ(stack(), (std::vector<int>{eScrMainMenu, eScrProfileCreation}));
    EXPECT_EQ(mRoad->mContexts[1].mParam, 8u + 1u);
    EXPECT_EQ(mState.mGame->mProfileCreatingController, 1);
    ASSERT_NE(dynamic_cast<VelbinProfileCreationScreen*>(mRoad->getCurrentScreen()), nullptr);
    runTo(kAccept);
    EXPECT_EQ(mRoad->mConfirmationState, 1) << "the picture asks to be confirmed";
    EXPECT_EQ(gGame->getNumPlayers(), 1);

    // Accepted: the guest joins without a profile, nothing is saved for it, and the menu comes
    // back at the who-is-playing platform with both players.
    runTo(kNext);
    ASSERT_EQ(stack(), (std::vector<int>{eScrMainMenu}));
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformWhoIsPlaying);
    ASSERT_EQ(gGame->getNumPlayers(), 2);
    const CGame::CurrentPlayerInfo& guest = gGame->getCurrentPlayerInfo(1);
    EXPECT_EQ(guest.mIcon, 12);
    EXPECT_EQ(guest.mController, 1);
    EXPECT_EQ(guest.mProfile, -1);
    for (int i = 1; i < CGame::kProfileCount; ++i) {
        EXPECT_EQ(gGame->getProfile(i).mIcon, 0) << i;
    }
    // The two pictures in their boxes.
    const struct {
        float x;
        int r, g, b;
    } boxes[] = {{kBoxX, 0, 0, 255}, {kBoxX + 157.0f, 255, 255, 0}};
    for (const auto& b : boxes) {
        const SRGBPixel p = CMenuPictureScene::pixel(b.x, kBoxY);
        EXPECT_TRUE(std::abs(p.r - b.r) < 30 && std::abs(p.g - b.g) < 30 && std::abs(p.b - b.b) < 30)
            << b.x << ": " << p.r << " " << p.g << " " << p.b;
    }
    ASSERT_TRUE(menuRunCovers(menu()->mBottomButtons[VelbinBaseScreen::eRightButton], kNextX, kNextY));

    // Next: the difficulty platform; its start button takes the front label (normal) and opens
    // the map over the menu (the button reports its click to the manager's input half; the map
    // is not built here).
    runTo(kStart);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformDifficulty);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    ASSERT_TRUE(menuRunCovers(menu()->mBottomButtons[VelbinBaseScreen::eRightButton], kNextX, kNextY));
    for (int i = 0; i < 12; ++i) {
        frameInput();
        if (stack().size() != 1) {
            break;
        }
        frameUpdate();
    }
    EXPECT_EQ(stack(), (std::vector<int>{eScrMainMenu, eScrEnvironmentSelect}));
    EXPECT_EQ(gGame->getDifficulty(), 1);
    EXPECT_EQ(gGame->getGameMode(), 2);
}

TEST_F(MainMenuInputRunTest, AnInputFileGoesToTheSettingsChangesTheVolumesAndComesBack) {
    constexpr float kNextX = 535.0f, kNextY = 411.0f, kBackX = 105.0f, kBackY = 411.0f;
    constexpr unsigned kExtras = 20, kOptions = 130, kVolumes = 200, kBack = 240, kMain = 320, kEnd = 400;
    CInputScriptWriter script;
    auto press = [&script](unsigned at, const char* button) {
        script.at(at).remote(0, std::string("press ") + button).at(at + 2).remote(0, std::string("release ") + button);
    };
    auto click = [&script](unsigned at, float x, float y) { menuRunClick(script, 0, at, x, y); };
    script.at(0).remote(0, "connect");
    press(10, "left"); // the extra options' slot to the front
    click(kExtras, kNextX, kNextY);
    click(kOptions, kNextX, kNextY); // its front slot: the options
    press(kVolumes, "up");           // music, in front first
    press(kVolumes + 6, "up");
    press(kVolumes + 14, "right"); // past the unused slot to the effects
    press(kVolumes + 22, "down");
    click(kBack, kBackX, kBackY);
    click(kMain, kBackX, kBackY);
    mControls.start(script);
    gGame->getSaveSettings().mSettingA = 5;
    gGame->getSaveSettings().mSettingB = 5;
    mRoad->gotoNewScreen(eScrMainMenu, 0);

    runTo(kExtras);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->mMainPlatform.getSelectedNotch(), 3);
    runTo(kOptions);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformExtraOptions);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    runTo(kVolumes);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformSettings);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform) << "the settings platform drives its own camera";
    EXPECT_FLOAT_EQ(menu()->mRail.mDistance, 75.0f);
    EXPECT_EQ(menu()->mSettingsPlatform.getSelectedNotch(), 1);

    runTo(kBack);
    EXPECT_EQ(menu()->mSettingsPlatform.getSelectedNotch(), 0);
    EXPECT_EQ(gGame->getSaveSettings().mSettingB, 7);
    EXPECT_EQ(gGame->getSaveSettings().mSettingA, 4);
    EXPECT_FLOAT_EQ(gSound->mChannels[2].mUserVolume, 0.7f);
    for (int channel : {0, 1, 3}) {
        EXPECT_FLOAT_EQ(gSound->mChannels[channel].mUserVolume, 0.4f) << channel;
    }
    ASSERT_TRUE(menuRunCovers(menu()->mBottomButtons[VelbinBaseScreen::eLeftButton], kBackX, kBackY));
    EXPECT_EQ(menu()->mBottomButtons[VelbinBaseScreen::eRightButton].mHidden, !isEarlyRevision())
        << "no next on the settings (the 0.8 build has a second button there)";

    runTo(kMain);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformExtraOptions);
    runTo(kEnd);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformMain);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    EXPECT_EQ(stack(), (std::vector<int>{eScrMainMenu}));
    EXPECT_EQ(gGame->getSaveSettings().mSettingB, 7) << "the volumes stay with the game";
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName) != "", isEarlyRevision()) << "saved on leaving the settings";
}

} // namespace
