// The screen base and the game screen base: the pause control with its overlay hand-over, the
// unpausing rule, the level transitions, the bottom buttons and the controller check.
#include "engine/console/logical_controls.h"
#include "engine/files/stream/stream_file.h"
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/game_screen_base.h"
#include "platform/os/os.h"
#include "platform/pad/input.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/frame_time.h"
#include "tests/support/report_capture.h"
#include "tools/content/input_script_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// A level table row as the game keeps it.
Velbin::LevelProperty row(int nameId, int environment, Velbin::EGameType type = Velbin::eGameTypeTower) {
    // The empty braces give the fields not set here their defaults, so two rows differ just by the
    // arguments.
    Velbin::LevelProperty p = {};
    // The name follows the id, so row(10, 0) gets "level10". snprintf cuts a name that is too long
    // instead of writing past the array.
    std::snprintf(p.mFileName, sizeof(p.mFileName), "level%d", nameId);
    p.mNameStringID = nameId;
    p.mGameType = type;
    p.mEnvType = Velbin::EEnvironmentType(environment);
    return p;
}

// The fixture drives a game screen that no manager built: mGameScreen is a plain member whose
// owner is the manager in mMgr, so each transition it asks for shows up as a context there. SetUp
// copies the global game, input and level table state that the tests change, and TearDown writes
// the copies back.
class GameScreenBaseTest : public CControlsTest {
  protected:
    void SetUp() override {
        CControlsTest::SetUp();
        // Control instance k is tied to port k, so a test can take remote 1 and controller 1 as
        // the same thing. The old port is read first, as the next line overwrites it.
        for (int k = 0; k < 4; ++k) {
            mSavedPorts[k] = gGame->getControlInstance(k)->mPort;
            gGame->getControlInstance(k)->mPort = k;
            mSavedPlayers[k] = gGame->getCurrentPlayerInfo(k);
        }
        gGame->defaultControls();
        // The whole input object is copied by value, so TearDown undoes whatever polling changed
        // with one assignment.
        mSavedInput = *gVelbinInput;
        mSavedMode = gGame->getGameMode();
        mSavedLevel = gGame->getCurrentLevelIndex();
        // The rows are copied one by one because setTable() replaces the contents of the global
        // table itself.
        for (int i = 0; i < Velbin::LevelProperties.mCount; ++i) {
            mSavedTable.push_back(Velbin::LevelProperties[i]);
        }
        Velbin::installLevelTableHooks();
        mMgr = std::make_unique<CRecordingMgr>();
        mGameScreen.mOwner = mMgr.get();
        mGameScreen.mGame = gGame;
    }
    void TearDown() override {
        mMgr.reset();
        *gVelbinInput = mSavedInput;
        Velbin::LevelProperties.n(0);
        for (const Velbin::LevelProperty& p : mSavedTable) {
            Velbin::LevelProperties.add() = p;
        }
        gGame->setGameMode(mSavedMode);
        gGame->setCurrentLevelIndex(mSavedLevel);
        for (int k = 0; k < 4; ++k) {
            gGame->getControlInstance(k)->mPort = mSavedPorts[k];
            gGame->getCurrentPlayerInfo(k) = mSavedPlayers[k];
        }
        // The cast gives null for another kind of game, and the step is then skipped. Both flags
        // go to false and not to a saved value; the ending test leaves the story flag set.
        if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
            game->setStoryFinished(false);
            game->setEnvironmentFinished(false);
        }
        // The base class goes last, the reverse of SetUp, so the controls it set up are still
        // there while the ports and players are put back.
        CControlsTest::TearDown();
    }
    // A row's position in the list is its level index: the second row given here is the level that
    // setCurrentLevelIndex(1) selects.
    void setTable(std::initializer_list<Velbin::LevelProperty> rows) {
        Velbin::LevelProperties.n(0);
        for (const Velbin::LevelProperty& p : rows) {
            Velbin::LevelProperties.add() = p;
        }
    }
    // There must be at least one context, since with none the index would be -1. Tests call this
    // anew after each transition, because the top may by then be another entry.
    const VelbinScreenMgr::VelbinScreenContext& topContext() const { return mMgr->mContexts[mMgr->mNumContexts - 1]; }

    std::unique_ptr<CRecordingMgr> mMgr;
    VelbinGameScreenBase mGameScreen;
    int mSavedPorts[4];
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    int mSavedMode = 0;
    int mSavedLevel = -1;
    std::vector<Velbin::LevelProperty> mSavedTable;
    VelbinInput mSavedInput;
};

// Remote 2 is scripted before remote 1 in the same step, so a pauser of 1 cannot come from the
// order of the script.
TEST_F(GameScreenBaseTest, TwoPausesInOneFrameMakeTheLowerControllerThePauser) {
    CInputScriptWriter script;
    script.at(0).remote(1, "connect").remote(2, "connect");
    script.at(3).remote(2, "press plus").remote(1, "press plus");
    start(script);
    // The overlay is counted in the top context, so a screen has to be on the stack before the
    // pause is processed.
    mMgr->gotoNewScreen(eScrTowerGame, 0);
    frames(3);
    gVelbinInput->pollInput(kDt);
    mGameScreen.processInput(kDt, true);
    EXPECT_TRUE(mGameScreen.mPaused);
    EXPECT_EQ(mGameScreen.mPausingController, 1);
    ASSERT_EQ(topContext().mOverlayCount, 1) << "one pause overlay";
    EXPECT_EQ(topContext().mOverlays[0].mType, eScrPause);
    // The overlay's param carries the pausing controller, the same number as mPausingController.
    EXPECT_EQ(topContext().mOverlays[0].mParam, 1u);

    // Only the pauser or -1 lifts the pause; the 0.8 build has no -1 for any controller.
    mGameScreen.unpause(2);
    // Controller 2 also pressed plus in that frame, yet it lost to controller 1 and so may not
    // lift the pause.
    EXPECT_TRUE(mGameScreen.mPaused);
    mGameScreen.unpause(1);
    EXPECT_FALSE(mGameScreen.mPaused);
    mGameScreen.mPaused = true;
    mGameScreen.unpause(-1);
    // In the release build -1 clears the flag; in the early build the screen stays paused. The
    // comparison with isEarlyRevision() covers both in one line.
    EXPECT_EQ(mGameScreen.mPaused, isEarlyRevision());

    // A blocked pause, or one already held, opens nothing.
    mGameScreen.mPauseBlocked = true;
    frames(1);
    gVelbinInput->pollInput(kDt);
    mGameScreen.processInput(kDt, true);
    // The one overlay is still that of the first pause, since unpause() was called on the game
    // screen and nothing took the overlay off. A second pause would make the count 2.
    EXPECT_EQ(topContext().mOverlayCount, 1);
}

TEST_F(GameScreenBaseTest, ThePauseOverlayHandsOverAfterTheDimAndLeavesWhenUnpaused) {
    mMgr->gotoNewScreen(eScrTowerGame, 0);
    mMgr->gotoNewOverlay(eScrPause, 0);
    // The game screen under the overlay is the test's own object.
    mMgr->mCurScreen = &mGameScreen;
    // The pause screen is also built by hand. Its entry in the manager is the overlay pushed
    // above, and that entry is what the counts below follow.
    VelbinPauseScreen pause;
    pause.mOwner = mMgr.get();
    ASSERT_TRUE(pause.init(0));
    EXPECT_EQ(pause.mPauseMenu.mItemCount, 3);
    EXPECT_EQ(pause.mMenu, nullptr) << "the pause menu is never shown";
    mGameScreen.mPaused = true;
    mGameScreen.mDimTime = 0.1f;
    pause.update(0.1f, false);
    EXPECT_FALSE(pause.mHandedOver) << "waits for the full dim";
    mGameScreen.mDimTime = VelbinGameScreenBase::kDimTime;
    pause.update(0.1f, false);
    EXPECT_TRUE(pause.mHandedOver);
    // A running fade with a length of 2 seconds gives the checks below something to tell apart:
    // ended at once, or left alone.
    gGame->fadeFromTo(0xFF000000u, 0xFF000000u, 2.0f); // some fade under way
    // The wait is counted over several updates: 0.3 s is short of 0.35 s, and the next 0.1 s
    // brings it to 0.4 s and opens the platform pause on top.
    pause.update(0.3f, false);
    EXPECT_EQ(topContext().mOverlayCount, 1) << "0.35 s more first";
    pause.update(0.1f, false);
    ASSERT_EQ(topContext().mOverlayCount, 2);
    EXPECT_EQ(topContext().mOverlays[1].mType, eScrPlatformPause);
    // The hand-over ends the fade at once, but in the 0.8 build.
    const bool early = isEarlyRevision();
    EXPECT_EQ(gGame->getFadeDuration(), early ? 2.0f : 0.0f);
    EXPECT_EQ(gGame->getFadeTarget(), early ? 0xFF000000u : 0x00FFFFFFu);
    // In the early build the 2 second fade is still set at this point, so the test ends it itself
    // before going on.
    gGame->fadeFromTo(0x00FFFFFFu, 0x00FFFFFFu, 0.0f);

    // Built again after the platform pause closed, it finds the game running and removes itself;
    // in the 0.8 build the platform pause screen removes both.
    mMgr->gotoPrevOverlay(eScrPlatformPause);
    // unpause() accepts the pauser, and -1 would not do in the early build, so controller 0 is
    // made the pauser before it lifts the pause.
    mGameScreen.mPausingController = 0;
    mGameScreen.unpause(0);
    pause.update(kDt, false);
    EXPECT_EQ(topContext().mOverlayCount, early ? 1 : 0);
    // The manager must not keep a pointer to a screen it does not own, so it is cleared before
    // TearDown destroys the manager.
    mMgr->mCurScreen = nullptr;
}

TEST_F(GameScreenBaseTest, NextLevelSkipsBossesInPartyPlayAndNeverReadsPastTheTable) {
    // Environment 0: 0, boss 1 (name 156), 2, 3 (its last level: the handheld one); then
    // environment 10 ends the table.
    setTable({row(10, 0), row(156, 0), row(12, 0), row(13, 0), row(14, 10)});
    // The cases start from three contexts: the select at the bottom, the loading screen above it
    // and the game on top.
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
    mMgr->gotoNewScreen(eScrGameLoading, 0);
    mMgr->gotoNewScreen(eScrTowerGame, 0);
    // The 0.8 build skips no boss and goes on from a handheld level as from any other.
    struct SCase {
        int mode;
        int level;
        EVelbinScreenType top;
        // The meaning depends on the screen: with eScrGameLoading it is the index of the level to
        // load, with eScrGameUnloading the type of the screen that follows. So {2, 0} expects
        // level 2 in the release build, as level 1 is the boss, and level 1 in the early one.
        unsigned param;
        EVelbinScreenType earlyTop;
        unsigned earlyParam;
    } cases[] = {
        {2, 0, eScrGameLoading, 2, eScrGameLoading, 1}, // the boss level right after is skipped
        {0, 0, eScrGameLoading, 1, eScrGameLoading, 1}, // not in free play
        {0, 2, eScrGameUnloading, 16, eScrGameUnloading,
         16}, // the next level is the handheld one: end of the environment
        {0, 3, eScrGameUnloading, 16, eScrGameUnloading, 16}, // a handheld level goes back to the select
        {3, 3, eScrGameUnloading, 19, eScrGameLoading, 4},    // even in the race
        {0, 4, eScrGameUnloading, 16, eScrGameUnloading, 16}, // the last row: no level after it
        {3, 4, eScrGameUnloading, 19, eScrGameUnloading, 19}, // the race's last row
        {3, 1, eScrGameLoading, 2, eScrGameLoading, 2},
    };
    const bool early = isEarlyRevision();
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " level " << c.level);
        // Contexts that an earlier case pushed are popped until at most the three starting ones
        // are left.
        while (mMgr->mNumContexts > 3) {
            mMgr->gotoPrevScreen();
        }
        // A case may also have left the stack without its loading screen. Then all but the select
        // at the bottom is dropped, and the loading and game screens are pushed again.
        if (!mMgr->screenIsOnStack(eScrGameLoading)) {
            mMgr->mNumContexts = 1;
            mMgr->gotoNewScreen(eScrGameLoading, 0);
            mMgr->gotoNewScreen(eScrTowerGame, 0);
        }
        gGame->setGameMode(c.mode);
        gGame->setCurrentLevelIndex(c.level);
        mGameScreen.gotoNextLevel();
        EXPECT_EQ(topContext().mType, early ? c.earlyTop : c.top);
        EXPECT_EQ(topContext().mParam, early ? c.earlyParam : c.param);
    }
}

TEST_F(GameScreenBaseTest, BackToTheLevelSelectIsTheModesListOrInTheEarlyBuildTheDevelopersList) {
    const struct {
        const char* what;
        int mode;
        bool devListOnStack;
        // The screen type expected as the param of the unloading screen in each build. In these
        // rows the developers' list changes the result just for mode 0 in the early build; modes 1
        // and 3 ignore it there too.
        unsigned release, early;
    } cases[] = {
        {"single player from the map", 0, false, eScrEnvironmentSelect, eScrEnvironmentSelect},
        {"single player from the developers' list", 0, true, eScrEnvironmentSelect, eScrDevLevelSelect},
        {"co-op from the developers' list", 1, true, eScrEnvironmentSelect, eScrEnvironmentSelect},
        {"the race", 3, true, eScrLMPRLevelSelect, eScrLMPRLevelSelect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own stack from nothing, so a developers' list pushed by one case
        // cannot be found by the next.
        mMgr->mNumContexts = 0;
        mMgr->gotoNewScreen(eScrMainMenu, 0);
        mMgr->gotoNewScreen(c.devListOnStack ? eScrDevLevelSelect : eScrEnvironmentSelect, 0);
        mMgr->gotoNewScreen(eScrTowerGame, 0);
        gGame->setGameMode(c.mode);
        mGameScreen.returnToLevelSelect();
        EXPECT_EQ(topContext().mType, eScrGameUnloading);
        EXPECT_EQ(topContext().mParam, isEarlyRevision() ? c.early : c.release);
    }
}

TEST_F(GameScreenBaseTest, TheStressRunJumpsToAnotherLevelFromUpdateButNotInTheEarlyBuild) {
    // The 0.8 build runs the step in init, before its game loop starts, instead.
    setTable({row(10, 0), row(11, 0)});
    mMgr->gotoNewScreen(eScrGameLoading, 0);
    mMgr->gotoNewScreen(eScrTowerGame, 0);
    // The members copy the globals when the object is made, and the destructor writes them back
    // however the test is left. The debug flags are cleared, not restored.
    struct SBack {
        unsigned seed = gRandomNumber;
        bool disk = gShouldNotHitTheDisk;
        ~SBack() {
            gRandomNumber = seed;
            gShouldNotHitTheDisk = disk;
            gGame->clearAllDebugFlags();
        }
    } back;
    gGame->clearAllDebugFlags();
    mGameScreen.mPlatformPaused = true; // no world to step
    // The first update runs with no flag set and must leave the game screen on top, so the later
    // jump can be put down to the flag.
    mGameScreen.update(kDt, false);
    EXPECT_EQ(topContext().mType, eScrTowerGame) << "without the flag";
    gGame->toggleDebugFlag(eDebugFlagRunLevelLoadingStressTest);
    gRandomNumber = 1;
    mGameScreen.update(kDt, false);
    EXPECT_EQ(topContext().mType, isEarlyRevision() ? eScrTowerGame : eScrGameLoading);
    // One step of the generator from seed 1: 1103515245 * 1 + 12345 = 1103527590, which the 31-bit
    // mask leaves as it is. The number is even, so with two rows the level picked is 0.
    const unsigned next = (1103515245u + 12345u) & 0x7FFFFFFFu;
    // Equality with a single step shows that the jump drew exactly one random number, and a seed
    // still at 1 that the early build's update drew none.
    EXPECT_EQ(gRandomNumber, isEarlyRevision() ? 1u : next);
    EXPECT_EQ(topContext().mParam, isEarlyRevision() ? 0u : next % 2u) << "the level the seed picks";
}

TEST_F(GameScreenBaseTest, TheLastPeriodLeadsToTheEnding) {
    setTable({row(10, 0), row(168, 1), row(12, 1)});
    mMgr->gotoNewScreen(eScrTowerGame, 0);
    gGame->setGameMode(0);
    // Level 1 stands just before the last level of its environment, like level 2 in the next-level
    // test. There the same mode went back to the select, here it goes to the ending.
    gGame->setCurrentLevelIndex(1);
    mGameScreen.gotoNextLevel();
    EXPECT_EQ(topContext().mType, eScrGameUnloading);
    EXPECT_EQ(topContext().mParam, unsigned(eScrEnding));
    EXPECT_TRUE(dynamic_cast<VelbinGame*>(gGame)->isStoryFinished());
}

TEST_F(GameScreenBaseTest, AControllerOfNoPlayerIsDisconnectedEachFrameItConnects) {
    CInputScriptWriter script;
    script.at(0);
    // Three remotes connect with a stick each, but just two players are set up below, which leaves
    // remote 2 without an owner.
    for (int c = 0; c < 3; ++c) {
        script.remote(c, "connect").remote(c, "extension stick");
    }
    start(script);
    frames(3);
    // The infos are cleared first, so that no player left from before can claim controller 2.
    for (int k = 0; k < 4; ++k) {
        gGame->getCurrentPlayerInfo(k).clear();
    }
    gGame->getCurrentPlayerInfo(0).mIcon = 1;
    gGame->getCurrentPlayerInfo(0).mController = 0;
    gGame->getCurrentPlayerInfo(1).mIcon = 2;
    gGame->getCurrentPlayerInfo(1).mController = 1;
    // Without this check the test would also pass if remote 2 had never connected, since it
    // expects that remote to be disconnected at the end.
    ASSERT_EQ(getControllersPluggedInCount(), 3);
    // With their Nunchuks the players' remotes bring up no dialog.
    ASSERT_EQ(gController[0].mType, 6);
    ASSERT_EQ(gController[1].mType, 6);
    VelbinBaseScreen screen;
    screen.checkControllersAndShowDialogIfNecessary();
    EXPECT_FALSE(PlatformInputRemote(2).connected);
    EXPECT_TRUE(PlatformInputRemote(0).connected);
    EXPECT_TRUE(PlatformInputRemote(1).connected);
}

TEST(ControllerCheck, TheEarlyBuildNamesEachRemoteProblem) {
    // Types 1 and 5 share one answer, and 6 is the one that passes, which is why the test above
    // waits for type 6 on both players' remotes.
    const std::pair<int, ERemoteProblem> rows[] = {
        {0, eRemoteDisconnected}, {1, eRemoteWithoutNunchuk}, {5, eRemoteWithoutNunchuk},
        {6, eRemotePasses},       {7, eRemoteWithClassic},
    };
    for (const auto& [type, problem] : rows) {
        EXPECT_EQ(earlyRemoteProblem(type), problem) << type;
    }
}

TEST_F(GameScreenBaseTest, BottomButtonsFitTheirLabelsAndStayHiddenWithoutOne) {
    VelbinBaseScreen screen;
    textureStruct texture;
    // The left button has a texture but no label, the middle one a label but no texture, so either
    // lack alone must hide a button. The right one has both.
    screen.initBottomButtons(&texture, -1, nullptr, 5, &texture, 7, 0.0f, true);
    EXPECT_TRUE(screen.mBand);
    EXPECT_TRUE(screen.mBottomButtons[VelbinBaseScreen::eLeftButton].mHidden) << "label -1";
    EXPECT_TRUE(screen.mBottomButtons[VelbinBaseScreen::eMiddleButton].mHidden) << "no texture";
    EXPECT_FALSE(screen.mBottomButtons[VelbinBaseScreen::eRightButton].mHidden);
    EXPECT_EQ(screen.getButtonState(VelbinBaseScreen::eLeftButton, 0), 0);
    const VelbinButton& right = screen.mBottomButtons[VelbinBaseScreen::eRightButton];
    // The position passed was 0, and the button still lands at 388 + 23 = 411, so 0 stands for the
    // default place. The second call passes 200 and gets 200.
    EXPECT_FLOAT_EQ(right.mY, 388.0f + 23.0f) << "the middle of the bottom border";
    EXPECT_GE(right.mWidth, 110.0f);
    EXPECT_LE(right.mWidth, 160.0f);
    // The same screen is set up again, so the second call must also replace what the first left:
    // the left button gets a width and place, and the band goes off.
    screen.initBottomButtonsWithButtonWidth(&texture, 3, &texture, 4, &texture, 5, 130.0f, 200.0f, false);
    EXPECT_FLOAT_EQ(screen.mBottomButtons[VelbinBaseScreen::eLeftButton].mWidth, 130.0f);
    EXPECT_FLOAT_EQ(screen.mBottomButtons[VelbinBaseScreen::eLeftButton].mY, 200.0f);
    EXPECT_FLOAT_EQ(screen.mBottomButtons[VelbinBaseScreen::eLeftButton].mX, 50.0f);
    EXPECT_FALSE(screen.mBand);
}

// No level is loaded: the game loop cannot start, and the game screen stops the program, after
// it has logged the loop's start and the memory line.
TEST(GameScreenBaseDeathTest, AGameLoopThatCannotStartIsFatal) {
    // In this style the child process runs the test binary afresh up to the death statement, and
    // does not go on from a fork of the running one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    VelbinGameScreenBase screen;
    // The pattern is matched against the child's standard error, so the report hook that sends the
    // log there is set inside the statement. It ends with the child and does not touch the other
    // tests.
    EXPECT_DEATH(
        {
            OSSetReportHook(reportToStandardError);
            screen.init(0);
        },
        "gameLoop\\(\\) \\{\n"
        "No memory debug info available for this compiler\\.\n"
        ".*Can't start game loop\\.  No towers in level\\.");
}

} // namespace
