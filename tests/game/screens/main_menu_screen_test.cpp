// The main menu screen on written files: where it opens (from the splash, back from a level,
// after the story), the save read once a run, the title picture it needs, what each chosen label
// does, the bottom buttons of each platform, the who-is-playing platform's right button and join
// button, the confirmations and the way straight to the credits; the 0.8 build's settings buttons
// that save, its soft buttons set on the move, its lack of a way to the credits, its choices that
// wait for the platform's turn, its lifting of a declined save, its two debug testers, its
// report of the players and the view it leaves to the rail.
#include "engine/console/console_dialogs.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/velbin_game.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/velbin_overlay.h"
#include "platform/nand/nand.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/report_capture.h"
#include "tests/support/scratch_save_memory.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MainMenuTest : public CMenuControlsTest {
  protected:
    MainMenuTest()
        : CMenuControlsTest({VelbinGlobalAsset::Sound::MenuOkPressed, VelbinGlobalAsset::Sound::BonusPoints}),
          mScene(640, 480) {}
    void SetUp() override {
        CMenuControlsTest::SetUp();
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
    // The menu built as the manager builds it, the stored platform in both places.
    bool open(unsigned param = 0, int stored = 0) {
        if (!mTitleWritten && !mWithoutTitle) {
            mTitleWritten = true;
            mScene.disc.add("art/ui/TitleScreenTitleEnglish.tex",
                            makeTexFile(3, {makeTestImage(16, 8, [](int, int) { return 0xFFFFFFFFu; })}));
            mScene.disc.mount();
        }
        mGame->mMainMenuState = stored;
        mMgr->mMainMenuState = stored;
        mMenu = std::make_unique<VelbinMainMenuScreen>();
        mMenu->mOwner = mMgr.get();
        return mMenu->init(param);
    }
    // The type of the context pushed last; -1 for none.
    int pushed() const { return mMgr->mNumContexts > 0 ? int(mMgr->mContexts[mMgr->mNumContexts - 1].mType) : -1; }
    static void join(int slot, int controller, int profile, int icon) {
        CFrontEndStateGuard::join(slot, controller, profile, icon);
    }

    CScratchSaveMemory mSaveMemory;
    CUiTestScene mScene;
    CFrontEndStateGuard mState;
    VelbinGame* mGame = nullptr;
    std::unique_ptr<CRecordingMgr> mMgr;
    std::unique_ptr<VelbinMainMenuScreen> mMenu;
    bool mTitleWritten = false, mWithoutTitle = false;
};

TEST_F(MainMenuTest, EachLabelSetsItsModeOrDifficultyOrOpensItsScreen) {
    struct Case {
        int label, modeBefore, mode, difficulty, screen;
    } cases[] = {
        {252, 1, 0, 1, -1},
        {233, 1, 2, 1, -1},
        {251, 1, 3, 1, -1},
        {204, 0, 0, 1, eScrEnvironmentSelect},
        {202, 2, 2, 0, eScrEnvironmentSelect},
        {203, 3, 3, 2, eScrLMPRLevelSelect},
        {204, 7, 7, 1, -1}, // no mode, no start
        {215, 1, 1, 1, eScrControls},
        {216, 1, 1, 1, eScrCredits},
        {259, 1, 1, 1, eScrDSUnlock},
        {223, 1, 1, 1, -1},
        {248, 1, 1, 1, -1},
    };
    ASSERT_TRUE(open());
    for (const Case& c : cases) {
        while (mMgr->mNumContexts > 0) {
            mMgr->mContexts[--mMgr->mNumContexts].clear();
        }
        gGame->setGameMode(c.modeBefore);
        gGame->setDifficulty(1);
        mMenu->processMenuSelections(c.label, 0);
        EXPECT_EQ(gGame->getGameMode(), c.mode) << c.label;
        EXPECT_EQ(gGame->getDifficulty(), c.difficulty) << c.label;
        EXPECT_EQ(pushed(), c.screen) << c.label;
    }
    // The options lead to the settings, the camera looking at them while it backs off; the 0.8
    // build's item has no action of its own (its target moves the menu).
    mMenu->gotoPlatform(eMenuPlatformSettings);
    mMenu->processMenuSelections(250, 0);
    EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformSettings);
    EXPECT_EQ(mMenu->mPrevPlatform, isEarlyRevision() ? eMenuPlatformMain : eMenuPlatformSettings);
    EXPECT_EQ(mMenu->mRail.mState, eRailBackOff);
}

TEST_F(MainMenuTest, ItOpensWhereItWasLeft) {
    // From the splash: platform 0, no players, a fade from black.
    join(0, 0, -1, 3);
    ASSERT_TRUE(open());
    EXPECT_EQ(mMenu->getCurrentPlatform(), 0);
    EXPECT_EQ(gGame->getNumPlayers(), 0);
    EXPECT_EQ(gGame->getFadeFrom(), 0xFF000000u);
    EXPECT_EQ(gGame->getFadeTarget(), 0u);
    EXPECT_FLOAT_EQ(gGame->getFadeDuration(), 0.5f);
    EXPECT_TRUE(mMenu->mRail.mViewPos == CVector(0.0f, 0.0f, -19.0f));
    EXPECT_EQ(mMenu->mRail.mState, eRailApproach);
    // Back from a level: the stored platform, the players kept, the camera at once there.
    join(0, 0, -1, 3);
    gGame->resetScreenFade();
    ASSERT_TRUE(open(0, eMenuPlatformDifficulty));
    EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformDifficulty);
    EXPECT_EQ(mMenu->mPrevPlatform, eMenuPlatformDifficulty);
    EXPECT_EQ(gGame->getNumPlayers(), 1);
    EXPECT_EQ(gGame->getFadeDuration(), 0.0f) << "no fade";
    EXPECT_TRUE(mMenu->mRail.mViewPos == CVector(0.0f, -125.0f, -19.0f) + CVector(0.0f, 0.55f, 1.85f));
    EXPECT_FLOAT_EQ(mMenu->mRail.mDistance, 125.0f);
    // After the story: platform 0 with the players kept.
    mGame->setStoryFinished(true);
    ASSERT_TRUE(open(0, eMenuPlatformDifficulty));
    EXPECT_EQ(mMenu->getCurrentPlatform(), 0);
    EXPECT_EQ(gGame->getNumPlayers(), 1);
    EXPECT_FALSE(mGame->isStoryFinished());
    // The platforms as laid out.
    EXPECT_EQ(mMenu->mPlatforms[eMenuPlatformWhoIsPlaying]->getPlatformType(), eMenuPlatformWhoIsPlaying);
    EXPECT_EQ(mMenu->mPlatforms[eMenuPlatformSettings]->mNotches.mNumNotches, 3);
    EXPECT_EQ(mMenu->mPlatforms[eMenuPlatformExtraOptions]->mSlots[3].mLabelId, 259);
    EXPECT_EQ(mMenu->mPlatforms[eMenuPlatformMain]->mSlots[3].mTarget, eMenuPlatformExtraOptions);
    EXPECT_FALSE(mMenu->mPlatforms[eMenuPlatformDifficulty]->mSlots[3].mEnabled);
}

TEST_F(MainMenuTest, TheSaveIsReadOnceARunAndLaterMenusKeepTheVolumes) {
    mGame->mProfilesLoaded = false;
    ASSERT_TRUE(open());
    EXPECT_EQ(gGame->getSaveSettings().mSettingA, 10) << "no save: full volume";
    EXPECT_EQ(gGame->getSaveSettings().mSettingB, 10);
    EXPECT_FLOAT_EQ(gSound->mChannels[2].mUserVolume, 1.0f);
    // Changed on the settings platform, then a level played and the menu built again.
    gGame->getSaveSettings().mSettingA = 3;
    gGame->getSaveSettings().mSettingB = 4;
    gGame->getProfile(6).mIcon = 9; // a profile created since
    mMenu->kill();
    ASSERT_TRUE(open(0, eMenuPlatformWhoIsPlaying));
    EXPECT_EQ(gGame->getSaveSettings().mSettingA, 3);
    EXPECT_EQ(gGame->getSaveSettings().mSettingB, 4);
    EXPECT_EQ(gGame->getProfile(6).mIcon, 9);
    EXPECT_FLOAT_EQ(gSound->mChannels[0].mUserVolume, 0.3f);
    EXPECT_FLOAT_EQ(gSound->mChannels[3].mUserVolume, 0.3f);
    EXPECT_FLOAT_EQ(gSound->mChannels[2].mUserVolume, 0.4f);
}

TEST_F(MainMenuTest, WithoutItsTitlePictureTheMenuFails) {
    mWithoutTitle = true;
    EXPECT_FALSE(open());
}

// The 0.8 build ignores the parameter.
TEST_F(MainMenuTest, TheCreditsParameterGoesStraightToTheCredits) {
    const bool early = isEarlyRevision();
    join(0, 0, -1, 3);
    gGame->setCurrentLevelIndex(4);
    ASSERT_TRUE(open(VelbinMainMenuScreen::kCreditsParam, eMenuPlatformDifficulty));
    EXPECT_EQ(gGame->getCurrentLevelIndex(), early ? 4 : -1) << "the 0.8 build leaves it to the loading screen";
    mMenu->update(kMenuTestDt, false);
    EXPECT_EQ(gGame->getNumPlayers(), early ? 1 : 0);
    if (early) {
        EXPECT_NE(pushed(), eScrCredits);
        return;
    }
    EXPECT_EQ(pushed(), eScrCredits);
    EXPECT_EQ(mMgr->mContexts[mMgr->mNumContexts - 1].mParam, 1u);
}

// Both soft buttons of the 0.8 build's settings platform go back and save, once each; the
// release has only the left one, which does not save.
TEST_F(MainMenuTest, LeavingTheSettingsSavesInTheEarlyBuildOnly) {
    const bool early = isEarlyRevision();
    ASSERT_TRUE(open(0, eMenuPlatformSettings));
    mMenu->update(kMenuTestDt, false);
    EXPECT_EQ(mMenu->mBottomButtons[VelbinBaseScreen::eRightButton].mCaptionId, early ? 237 : -1);
    EXPECT_EQ(mMenu->mBottomButtons[VelbinBaseScreen::eLeftButton].mCaptionId == -1, !early)
        << "the 0.8 build sets them in its first update; the release once the rail arrives";
    const struct {
        bool right;
        int to[3]; // by ERevision: release, interim, early
        bool saves[3];
    } cases[] = {
        {false,
         {eMenuPlatformExtraOptions, eMenuPlatformExtraOptions, eMenuPlatformExtraOptions},
         {false, false, true}},
        {true, {eMenuPlatformSettings, eMenuPlatformSettings, eMenuPlatformExtraOptions}, {false, false, true}}};
    const int r = int(gBuildRevision);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right ? "right" : "left");
        CScratchSaveMemory fresh; // nothing saved yet
        ASSERT_TRUE(open(0, eMenuPlatformSettings));
        ASSERT_EQ(readSaveMemoryFile(kSaveFileDataName), "");
        if (c.right) {
            mMenu->rightSoftButtonPressed(0);
        } else {
            mMenu->leftSoftButtonPressed(0);
        }
        EXPECT_EQ(mMenu->getCurrentPlatform(), c.to[r]);
        EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName) != "", c.saves[r]);
    }
}

TEST_F(MainMenuTest, AChosenDifficultyBacksTheCameraOffAndStartsInOneUpdate) {
    gGame->setGameMode(0);
    join(0, 0, -1, 3);
    ASSERT_TRUE(open(0, eMenuPlatformDifficulty));
    // Chosen with label 203 at the front, so the 0.8 build has no turn to wait for.
    NotchRotatingAspect& notches = mMenu->mPlatforms[eMenuPlatformDifficulty]->mNotches;
    notches.setCurrentNotch(2);
    notches.mCurAngle = notches.mTargetAngle;
    mMenu->mSelectionPending = true;
    mMenu->mSelectedSlot = 2; // label 203
    const int okBefore = plays(VelbinGlobalAsset::Sound::MenuOkPressed);
    mMenu->update(kMenuTestDt, false);
    EXPECT_EQ(gGame->getDifficulty(), 2);
    EXPECT_EQ(pushed(), eScrEnvironmentSelect);
    // Close to the rail already, the camera is back on it within the update and travelling.
    EXPECT_EQ(mMenu->mRail.mState, eRailTravel);
    EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformDifficulty);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), okBefore + 1);
}

TEST_F(MainMenuTest, TheBackButtonLeadsUpTheMenu) {
    struct Case {
        int from;
        bool players;
        int to;
        bool playersAfter, asks;
    } cases[] = {
        {eMenuPlatformMain, false, eMenuPlatformMain, false, false},
        {eMenuPlatformWhoIsPlaying, false, eMenuPlatformMain, false, false},
        {eMenuPlatformWhoIsPlaying, true, eMenuPlatformWhoIsPlaying, true, true},
        {eMenuPlatformGameMode, true, eMenuPlatformWhoIsPlaying, false, false},
        {eMenuPlatformSettings, false, eMenuPlatformExtraOptions, false, false},
        {eMenuPlatformExtraOptions, false, eMenuPlatformMain, false, false},
        {eMenuPlatformDifficulty, true, eMenuPlatformWhoIsPlaying, true, false},
    };
    for (const Case& c : cases) {
        gGame->clearCurrentPlayerInfo();
        if (c.players) {
            join(0, 0, -1, 3);
        }
        ASSERT_TRUE(open(0, c.from));
        mMgr->mConfirmationState = Velbin::eConfirmNone;
        mMenu->leftSoftButtonPressed(0);
        EXPECT_EQ(mMenu->getCurrentPlatform(), c.to) << c.from;
        EXPECT_EQ(gGame->getNumPlayers() > 0, c.playersAfter) << c.from;
        EXPECT_EQ(mMgr->mConfirmationState == 2, c.asks) << c.from;
    }
    // Confirmed: back to the main platform without players; declined: nothing changes.
    mMenu->leftConfirmationButtonPressed(0);
    EXPECT_EQ(mMgr->mConfirmationState, 0);
    mMenu->leftSoftButtonPressed(0);
    mMenu->rightConfirmationButtonPressed(0);
    EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformMain);
    EXPECT_EQ(gGame->getNumPlayers(), 0);
    EXPECT_EQ(mMgr->mConfirmationState, 0);
}

TEST_F(MainMenuTest, OnlyTheMenusConfirmationDeletesAProfile) {
    gGame->getProfile(4).mIcon = 12;
    gGame->getProfile(4).mLevelDone[0] = 1;
    ASSERT_TRUE(open(0, eMenuPlatformWhoIsPlaying));
    mMenu->displayConfirmationScreen(Velbin::EConfirmationState(1), 212, 217, 214, 232, nullptr);
    mMenu->mConfirmationData = 4;
    mMenu->leftConfirmationButtonPressed(0);
    EXPECT_EQ(gGame->getProfile(4).mIcon, 12) << "declined";
    mMenu->displayConfirmationScreen(Velbin::EConfirmationState(1), 212, 217, 214, 232, nullptr);
    // (The menu music's base track is the definitions' first cue, which may be this one.)
    const int before = plays(VelbinGlobalAsset::Sound::BonusPoints);
    mMenu->rightConfirmationButtonPressed(0);
    EXPECT_EQ(gGame->getProfile(4).mIcon, 0);
    EXPECT_EQ(gGame->getProfile(4).mLevelDone[0], 0);
    EXPECT_NE(readSaveMemoryFile(kSaveFileDataName), "") << "saved";
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::BonusPoints), before + 1);
    EXPECT_EQ(mMgr->mConfirmationState, 0);
}

TEST_F(MainMenuTest, InSinglePlayerTheNextButtonTakesTheFrontProfileOrCreatesOne) {
    gGame->setGameMode(0);
    gGame->getProfile(3).mIcon = 6;
    ASSERT_TRUE(open(0, eMenuPlatformWhoIsPlaying));
    ASSERT_EQ(mMenu->mPlatforms[1]->getSelectedNotch(), 3);
    mMenu->rightSoftButtonPressed(2);
    const CGame::CurrentPlayerInfo& p = gGame->getCurrentPlayerInfo(0);
    EXPECT_EQ(p.mIcon, 6);
    EXPECT_EQ(p.mProfile, 3);
    EXPECT_EQ(p.mController, 2);
    EXPECT_EQ(gGame->getFirstPlayerController(), 2);
    EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformDifficulty);
    // An empty slot in front: profile creation for that slot.
    gGame->clearCurrentPlayerInfo();
    gGame->getProfile(3).mIcon = 0;
    ASSERT_TRUE(open(0, eMenuPlatformWhoIsPlaying));
    mMenu->mPlatforms[1]->mNotches.setCurrentNotch(5);
    mMenu->rightSoftButtonPressed(1);
    EXPECT_EQ(pushed(), eScrProfileCreation);
    EXPECT_EQ(mMgr->mContexts[mMgr->mNumContexts - 1].mParam, 5u);
    EXPECT_EQ(mGame->mProfileCreatingController, 1);
    EXPECT_EQ(gGame->getNumPlayers(), 0);
}

TEST_F(MainMenuTest, TheJoinButtonOpensProfileCreationForTheNextFreePlayer) {
    gGame->setGameMode(1);
    gGame->getProfile(2).mIcon = 5;
    join(0, 0, 2, 5);
    ASSERT_TRUE(open(0, eMenuPlatformWhoIsPlaying));
    mMenu->mRail.mState = eRailAtPlatform;
    const float x = mMenu->mJoinButton.mLeft + 10.0f, y = mMenu->mJoinButton.mTop + 10.0f;
    pointer(3, x, y);
    buttons(3, {kMenuPointerButton});
    mMenu->updateWhoIsPlayingPlat(kMenuTestDt);
    buttons(3, {});
    mMenu->updateWhoIsPlayingPlat(kMenuTestDt);
    EXPECT_EQ(pushed(), eScrProfileCreation);
    EXPECT_EQ(mMgr->mContexts[mMgr->mNumContexts - 1].mParam, 8u + 1u);
    EXPECT_EQ(mGame->mProfileCreatingController, 3);
    // Without a profile player (outside the race) the button is not offered.
    gGame->getCurrentPlayerInfo(0).mProfile = -1;
    mMenu->updateWhoIsPlayingPlat(kMenuTestDt);
    EXPECT_TRUE(mMenu->mJoinButton.mHidden);
    // The join-complete flag moves on to the difficulty platform.
    mGame->mJoinComplete = true;
    mMenu->updateWhoIsPlayingPlat(kMenuTestDt);
    EXPECT_FALSE(mGame->mJoinComplete);
    EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformDifficulty);
}

// A pointer's choice: the release carries it out in the same update; the 0.8 build turns the
// platform until the item faces the camera, and a second choice meanwhile replaces the first.
TEST_F(MainMenuTest, AChoiceOnAFarItemWaitsForThePlatformsTurnInTheEarlyBuild) {
    const bool early = isEarlyRevision();
    gGame->setGameMode(1);
    ASSERT_TRUE(open());
    MenuPlatform& main = *mMenu->mPlatforms[eMenuPlatformMain];
    const int okBefore = plays(VelbinGlobalAsset::Sound::MenuOkPressed);
    mMenu->chooseSlot(2, 1); // label 251, mode 3
    mMenu->update(kMenuTestDt, false);
    EXPECT_EQ(gGame->getGameMode(), early ? 1 : 3);
    if (!early) {
        EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformWhoIsPlaying);
        EXPECT_EQ(main.getSelectedNotch(), 0) << "the release does not turn the platform";
        return;
    }
    EXPECT_EQ(main.getSelectedNotch(), 2) << "turning";
    EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformMain);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), okBefore);
    mMenu->chooseSlot(1, 3); // label 233, mode 2
    int updates = 0;
    while (gGame->getGameMode() == 1 && updates < 200) {
        mMenu->update(kMenuTestDt, false);
        ++updates;
    }
    EXPECT_GT(updates, 1) << "not before the turn is over";
    EXPECT_EQ(gGame->getGameMode(), 2) << "the second choice";
    EXPECT_EQ(main.getWrappedAngle(), WrapNotch(main.mNotches.mTargetAngle, 360));
    EXPECT_EQ(main.getSelectedNotch(), 1);
    EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformWhoIsPlaying);
    EXPECT_EQ(mMenu->mPrevPlatform, eMenuPlatformMain);
    EXPECT_FALSE(mMenu->mSelectionPending);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), okBefore + 1);
    mMenu->update(kMenuTestDt, false);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), okBefore + 1) << "carried out once";
}

// The settings item of the extra options, chosen with the pointer or the right soft button: the
// platform the menu comes back to from the settings.
TEST_F(MainMenuTest, TheSettingsRememberTheExtraOptionsAsThePreviousPlatform) {
    const struct {
        bool pointer;
        int prev[3]; // by ERevision: release, interim, early
    } cases[] = {
        {true, {eMenuPlatformSettings, eMenuPlatformSettings, eMenuPlatformExtraOptions}},
        {false, {eMenuPlatformExtraOptions, eMenuPlatformExtraOptions, eMenuPlatformExtraOptions}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer ? "pointer" : "soft button");
        ASSERT_TRUE(open(0, eMenuPlatformExtraOptions));
        ASSERT_EQ(mMenu->mPlatforms[eMenuPlatformExtraOptions]->getSelectedNotch(), 0); // label 250
        if (c.pointer) {
            mMenu->chooseSlot(0, 2);
            for (int i = 0; i < 3 && mMenu->getCurrentPlatform() != eMenuPlatformSettings; ++i) {
                mMenu->update(kMenuTestDt, false);
            }
        } else {
            mMenu->rightSoftButtonPressed(2);
        }
        EXPECT_EQ(mMenu->getCurrentPlatform(), eMenuPlatformSettings);
        EXPECT_EQ(mMenu->mPrevPlatform, c.prev[int(gBuildRevision)]);
    }
}

// Declining to save after a storage error turns saving off; the 0.8 build's menu turns it on
// again, so the next save tries the storage device.
TEST_F(MainMenuTest, TheEarlyMenuLiftsADeclinedSave) {
    SDialogControls controls;
    controls.pressed = [](int, int button) { return button == 28 && wiiDialogFrames() >= 1; };
    setDialogControls(controls);
    NANDHostInjectCheckAnswer(NAND_CHECK_HOME_NO_SPACE);
    gGame->saveProfiles();
    setDialogControls(SDialogControls());
    ASSERT_TRUE(gGame->isSaveDisabled());
    ASSERT_TRUE(open());
    EXPECT_EQ(gGame->isSaveDisabled(), !isEarlyRevision());
    mGame->enableSaving();
}

// The 0.8 build's two debug testers: nothing while their flags are clear; with both set, the
// model tester's texts come before the sound tester's in the same update.
TEST_F(MainMenuTest, TheDebugTestersRunByTheirFlagsTheModelTesterFirst) {
    CBitFont* const savedFont = gRomanFont;
    gRomanFont = &mScene.font;
    ASSERT_TRUE(open());
    gVelbinOverlay->init();
    mMenu->update(kMenuTestDt, false);
    auto queued = [](const char* start) {
        for (int i = 0; i < gVelbinOverlay->mTexts.mCount; ++i) {
            if (std::strncmp(gVelbinOverlay->mTexts[i].text, start, std::strlen(start)) == 0) {
                return i;
            }
        }
        return -1;
    };
    EXPECT_EQ(queued("Loaded "), -1);
    EXPECT_EQ(queued("assets loaded: "), -1);
    gGame->toggleDebugFlag(eDebugFlagUseShapeCam);
    gGame->toggleDebugFlag(eDebugFlagBigProfileHeads);
    gVelbinOverlay->init();
    mMenu->update(kMenuTestDt, false);
    const int models = queued("Loaded "), sounds = queued("assets loaded: ");
    gGame->toggleDebugFlag(eDebugFlagUseShapeCam);
    gGame->toggleDebugFlag(eDebugFlagBigProfileHeads);
    gVelbinOverlay->init();
    gRomanFont = savedFont;
    if (!isEarlyRevision()) {
        EXPECT_EQ(models, -1);
        EXPECT_EQ(sounds, -1);
        return;
    }
    ASSERT_NE(models, -1);
    ASSERT_NE(sounds, -1);
    EXPECT_LT(models, sounds);
}

// The release's menu sets the rail's view to draw; the 0.8 build's draws in the view its rail
// set in the update.
TEST_F(MainMenuTest, OnlyTheReleaseMenuSetsTheViewToDraw) {
    ASSERT_TRUE(open());
    mMenu->update(kMenuTestDt, false);
    const CVector rail = mMenu->mRail.mViewPos, elsewhere(3.0f, 4.0f, 5.0f);
    if (isEarlyRevision()) {
        EXPECT_TRUE(CMini3D::getViewPosition() == rail) << "set by the rail's update";
    }
    CMini3D::setViewPosition(elsewhere);
    mMenu->render();
    EXPECT_TRUE(CMini3D::getViewPosition() == (isEarlyRevision() ? elsewhere : rail));
    gVelbinOverlay->init();
}

// The 0.8 build reports the players and the profiles after each press of the who-is-playing
// platform's next button, whichever way the press goes.
TEST_F(MainMenuTest, TheEarlyNextButtonReportsThePlayers) {
    const struct {
        const char* name;
        int mode;
        bool joined;
        int frontIcon;
        int platform; // where the press leads; -1: it pushes profile creation
    } cases[] = {
        {"party play, too few players", 2, false, 0, eMenuPlatformWhoIsPlaying},
        {"one player who has joined", 0, true, 0, eMenuPlatformDifficulty},
        {"one player, a profile in front", 0, false, 6, eMenuPlatformDifficulty},
        {"one player, an empty slot in front", 0, false, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gGame->clearCurrentPlayerInfo();
        gGame->resetFirstPlayerController(-1);
        gGame->setGameMode(c.mode);
        if (c.joined) {
            join(0, 0, 2, 5);
        }
        gGame->getProfile(5).mIcon = c.frontIcon;
        ASSERT_TRUE(open(0, eMenuPlatformWhoIsPlaying));
        mMenu->mPlatforms[1]->mNotches.setCurrentNotch(5);
        const int before = mMgr->mNumContexts;
        CReportCapture log;
        mMenu->rightSoftButtonPressed(0);
        if (c.platform < 0) {
            EXPECT_EQ(pushed(), eScrProfileCreation);
            EXPECT_EQ(mMgr->mNumContexts, before + 1);
        } else {
            EXPECT_EQ(mMenu->getCurrentPlatform(), c.platform);
            EXPECT_EQ(mMgr->mNumContexts, before);
        }
        const bool reported = log.text().find("Player 0: state") != std::string::npos &&
                              log.text().find("Profile 7: icon") != std::string::npos;
        EXPECT_EQ(reported, isEarlyRevision()) << log.text();
    }
}

} // namespace
