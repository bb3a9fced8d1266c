// The front end's whole road under the real screen manager, driven by one written input file on
// the virtual clock: the splash, skipped by a press, gives way to the main menu; the main
// platform's single-player mode leads to the who-is-playing platform, where a turn of the cross
// pad brings a saved profile to the front and the next button joins it; the difficulty platform
// starts the game on the environment map; a click on the grass walks there and opens its level
// list; a click on a level and the play button lead to that level's loading screen, which asks
// the game to load its file.
//
// The menus read their cursors from the game's remote poll, which does not read the remotes yet:
// each frame the test hands the pointer the file set (as the engine's controls read it) to the
// menus' cursor records, as that poll will. The 3D pointer rays stay a placeholder, so the sign
// posts are not dragged: the profile is chosen by turning the platform, as the screen allows.
#include "engine/render/backend/wiirend.h"
#include "engine/runtime/console/logical_controls.h"
#include "engine/runtime/game.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/environment_selection_screen.h"
#include "game/screens/level_select_screen_overlay.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "tests/game/screens/level_select_fixture.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/input_script_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string roadWhiteTexture() {
    return makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })});
}

// The file's pointer line for a point of the 640 x 480 menu screen.
std::string roadPointerLine(float x, float y) {
    char line[64];
    std::snprintf(line, sizeof(line), "pointer %.4f %.4f", x / 320.0f - 1.0f, y / 240.0f - 1.0f);
    return line;
}

class FrontEndRoadTest : public CControlsTest {
  protected:
    FrontEndRoadTest() : mScene(640, 480) {}
    void SetUp() override {
        CControlsTest::SetUp();
        ASSERT_EQ(PIXX, 640);
        ASSERT_EQ(PIXY, 480);
        mSavedInput = *gVelbinInput;
        for (int k = 0; k < 4; ++k) {
            mSavedPorts[k] = gGame->getControlInstance(k)->mPort;
            gGame->getControlInstance(k)->mPort = k;
        }
        gGame->defaultControls();
        for (int i = 0; i < Velbin::LevelProperties.mCount; ++i) {
            mSavedTable.push_back(Velbin::LevelProperties[i]);
        }
        mSavedLevel = gGame->getCurrentLevelIndex();
        std::memcpy(mSavedLevelToLoad, gLevelToLoad, sizeof(gLevelToLoad));
        ASSERT_NE(mState.mGame, nullptr);
        mSavedPending = mState.mGame->mPendingEnvironment;
        mSavedFinished = mState.mGame->isEnvironmentFinished();
        mState.mGame->mPendingEnvironment = -1;
        mState.mGame->setEnvironmentFinished(false);
        // Grass: two levels and its handheld level; the cavern after.
        Velbin::LevelProperties.n(0);
        for (const Velbin::LevelProperty& row : {levelRow(1, 0), levelRow(2, 0), levelRow(3, 0), levelRow(4, 1)}) {
            Velbin::LevelProperties.add() = row;
        }
        Velbin::installLevelTableHooks();
        gGame->setCurrentLevelIndex(-1);
        // Two saved profiles, in slots 0 and 2; the one in slot 2 has finished the first level.
        for (int slot : {0, 2}) {
            CGame::PlayerProfile& profile = gGame->getProfile(slot);
            profile.mIcon = slot + 1;
            profile.mLastLevel = -1;
        }
        gGame->getProfile(2).mLevelDone[0] = 1;

        // The splash's straps and pictures, the plain rectangles' white, the console's forbidden
        // icon and swatch, the effects' textures the first global load must find, the main
        // menu's title and the buttons' picture, the map's art and the lists' pictures.
        for (const char* name :
             {"Splash/strapA_NOE_English", "Splash/strapB_NOE_English", "Splash/Screen1", "Splash/Screen2",
              "Splash/Screen3", "Splash/Screen4", "white", "ui/NoHome", "_swatch_gray_000", "hotspot1", "spikeyglow",
              "glowSoft2", "ui/TitleScreenTitleEnglish", "ui/Button", "ui/StageSelectGrass", "ui/StageSelectCavern",
              "ui/WiiSwapPrince"}) {
            mScene.disc.add(std::string("art/") + name + ".tex", roadWhiteTexture());
        }
        writeEnvironmentMapArt(mScene.disc);
        mSceneScope = std::make_unique<CLevelSelectSceneScope>(mScene.font);
        mRoad = std::make_unique<CGameScreenMgrScope>();
    }
    void TearDown() override {
        mRoad.reset();
        mSceneScope.reset();
        Velbin::LevelProperties.n(0);
        for (const Velbin::LevelProperty& p : mSavedTable) {
            Velbin::LevelProperties.add() = p;
        }
        gGame->setCurrentLevelIndex(mSavedLevel);
        std::memcpy(gLevelToLoad, mSavedLevelToLoad, sizeof(gLevelToLoad));
        if (VelbinGame* game = mState.mGame) {
            game->mPendingEnvironment = mSavedPending;
            game->setEnvironmentFinished(mSavedFinished);
        }
        // Captions and arrows the menus queued on the game overlay go undrawn.
        gVelbinOverlay->init();
        for (int k = 0; k < 4; ++k) {
            gGame->getControlInstance(k)->mPort = mSavedPorts[k];
        }
        *gVelbinInput = mSavedInput;
        gGame->resetScreenFade();
        CControlsTest::TearDown();
    }
    // One frame of the game: the input half, then the update.
    void frame() {
        frameInput();
        mRoad->update(kDt);
    }
    // The retrace and the controls' poll, the pointers handed to the menus' cursors, the input.
    void frameInput() {
        CControlsTest::frame();
        for (int k = 0; k < 4; ++k) {
            float x = -100.0f, y = -100.0f;
            const bool seen = gController[k].getPointerXY(x, y);
            gVelbinInput->mConnected[k] = PlatformInputRemote(k).connected;
            gVelbinInput->mCursorX[k] = seen ? x : -100.0f;
            gVelbinInput->mCursorY[k] = seen ? y : -100.0f;
        }
        mRoad->processInput(kDt);
        ++mFrame;
    }
    // The frames before the script's frame `at`: its lines are not applied yet.
    void runTo(unsigned at) {
        while (mFrame + 1 < at) {
            frame();
        }
    }
    std::vector<int> stack() const {
        std::vector<int> types;
        for (int i = 0; i < mRoad->mNumContexts; ++i) {
            types.push_back(int(mRoad->mContexts[i].mType));
        }
        return types;
    }
    VelbinMainMenuScreen* menu() const { return dynamic_cast<VelbinMainMenuScreen*>(mRoad->getCurrentScreen()); }

    static constexpr float kDt = 1.0f / 60.0f;
    CUiTestScene mScene;
    CFrontEndStateGuard mState;
    CMini3DCameraGuard mCamera;
    std::unique_ptr<CLevelSelectSceneScope> mSceneScope;
    std::unique_ptr<CGameScreenMgrScope> mRoad;
    unsigned mFrame = 0;

  private:
    VelbinInput mSavedInput;
    int mSavedPorts[4] = {};
    std::vector<Velbin::LevelProperty> mSavedTable;
    int mSavedLevel = -1;
    char mSavedLevelToLoad[sizeof(gLevelToLoad)] = {};
    int mSavedPending = -1;
    bool mSavedFinished = false;
};

// Points of the 640 x 480 screen the file points at: the bottom buttons' right one on the main
// menu and on the list, the grass on the map and the list's second level.
constexpr float kMenuNextX = 535.0f, kMenuNextY = 411.0f;
constexpr float kListPlayX = 510.0f, kListPlayY = 411.0f;
constexpr float kGrassX = 200.0f, kGrassY = 400.0f;
constexpr float kSecondLevelX = 120.0f, kSecondLevelY = 163.0f;

bool buttonCovers(const VelbinButton& button, float x, float y) {
    return !button.mHidden && x > button.mLeft && x < button.mLeft + button.mWidth && y > button.mTop &&
           y < button.mTop + button.mHeight;
}

TEST_F(FrontEndRoadTest, AnInputFileRunsTheRoadFromTheSplashToALevelsLoading) {
    // The frames of the file's steps; each leaves the screens time to settle before the next.
    constexpr unsigned kSkip = 150, kMenu = 1200, kTurns = 1350, kJoin = 1450, kHarder = 1560, kStart = 1600,
                       kGrass = 1700, kLevel = 1800, kPlay = 1850;
    CInputScriptWriter script;
    auto click = [&script](unsigned at, float x, float y) {
        script.at(at)
            .remote(0, roadPointerLine(x, y))
            .at(at + 2)
            .remote(0, "press a")
            .at(at + 4)
            .remote(0, "release a");
    };
    auto turnRight = [&script](unsigned at) {
        script.at(at).remote(0, "press right").at(at + 2).remote(0, "release right");
    };
    script.at(0).remote(0, "connect").at(kSkip).remote(0, "press a").at(kSkip + 1).remote(0, "release a");
    click(kMenu, kMenuNextX, kMenuNextY); // single player
    turnRight(kTurns);
    turnRight(kTurns + 30);
    click(kJoin, kMenuNextX, kMenuNextY); // the profile in front joins
    turnRight(kHarder);
    click(kStart, kMenuNextX, kMenuNextY); // easy: the second label
    click(kGrass, kGrassX, kGrassY);
    click(kLevel, kSecondLevelX, kSecondLevelY);
    click(kPlay, kListPlayX, kListPlayY);
    start(script);
    mRoad->gotoNewScreen(eScrSplash, 0);

    runTo(kSkip);
    EXPECT_EQ(stack(), (std::vector<int>{eScrSplash}));
    // The skipped straps, then the pictures until the main menu takes over, on its first platform.
    runTo(kMenu);
    ASSERT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu}));
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformMain);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    ASSERT_TRUE(buttonCovers(menu()->mBottomButtons[VelbinBaseScreen::eRightButton], kMenuNextX, kMenuNextY));

    // The front label sets single play and leads to who is playing, which starts on the first
    // saved profile; two turns bring the third slot's to the front.
    runTo(kTurns);
    EXPECT_EQ(gGame->getGameMode(), 0);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformWhoIsPlaying);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    EXPECT_EQ(menu()->mWhoIsPlayingPlatform.getSelectedNotch(), 0);
    EXPECT_EQ(gGame->getNumPlayers(), 0);
    runTo(kJoin);
    EXPECT_EQ(menu()->mWhoIsPlayingPlatform.getSelectedNotch(), 2);
    ASSERT_TRUE(buttonCovers(menu()->mBottomButtons[VelbinBaseScreen::eRightButton], kMenuNextX, kMenuNextY));

    // Next: that profile plays on controller 0, and the camera goes on to the difficulty.
    runTo(kHarder);
    ASSERT_EQ(gGame->getNumPlayers(), 1);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mProfile, 2);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mController, 0);
    EXPECT_EQ(gGame->getCurrentPlayerInfo(0).mIcon, 3);
    EXPECT_EQ(menu()->getCurrentPlatform(), eMenuPlatformDifficulty);
    EXPECT_EQ(menu()->mRail.mState, eRailAtPlatform);
    EXPECT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu}));

    // One turn and start: the easy difficulty, and the map over the main menu.
    runTo(kGrass);
    EXPECT_EQ(gGame->getDifficulty(), 0);
    EXPECT_EQ(gGame->getGameMode(), 0);
    ASSERT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu, eScrEnvironmentSelect}));
    auto* map = dynamic_cast<VelbinEnvironmentSelectionScreen*>(mRoad->getCurrentScreen());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mCurrentArea, 0);
    EXPECT_EQ(mRoad->getCurrentOverlay(), nullptr);

    // The click on the grass walks there and opens its list, where the joined profile's progress
    // opens the second level.
    runTo(kLevel);
    auto* list = dynamic_cast<VelbinLevelSelectScreenOverlay*>(mRoad->getCurrentOverlay());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(mRoad->getCurrentScreen(), map);
    ASSERT_EQ(mRoad->mContexts[mRoad->mNumContexts - 1].mOverlayCount, 1);
    EXPECT_EQ(mRoad->mContexts[mRoad->mNumContexts - 1].mOverlays[0].mType, eScrLevelSelectOverlay);
    EXPECT_EQ(list->mEnvironment, 0);
    ASSERT_EQ(list->mLevelMenu.mItemCount, 3);
    EXPECT_FALSE(list->mLevelMenu.mItems[1].mLocked);

    // The level clicked is chosen; play pushes its loading screen over the map, whose list waits
    // for the way back.
    runTo(kPlay);
    EXPECT_EQ(list->mChosenLevel, 1);
    ASSERT_TRUE(buttonCovers(list->mBottomButtons[VelbinBaseScreen::eRightButton], kListPlayX, kListPlayY));
    runTo(kPlay + 5); // the release over play: the button reports the click at the next input
    frameInput();
    ASSERT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu, eScrEnvironmentSelect, eScrGameLoading}));
    EXPECT_EQ(mRoad->mContexts[mRoad->mNumContexts - 1].mParam, 1u);
    EXPECT_EQ(mRoad->mContexts[mRoad->mNumContexts - 2].mOverlayCount, 1);

    // The update builds the loading screen, which loads that level's file (none is written: the
    // load is refused and the road leads back to the map).
    CReportCapture report;
    mRoad->update(kDt);
    EXPECT_STREQ(gLevelToLoad, "level2");
    EXPECT_NE(report.text().find(" !! Can't load level level2."), std::string::npos) << report.text();
    EXPECT_EQ(stack(), (std::vector<int>{eScrSplash, eScrMainMenu, eScrEnvironmentSelect}));
}

} // namespace
