// The platform pause overlay over a paused game screen: the pause control only while the
// camera rests, the bottom buttons on each platform, resuming and the overlay's own removal,
// restart and quit through the confirmation box, the options platform, and the level title
// line's cut.
#include "engine/runtime/game.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/platform_pause_screen.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/game/screens/screen_test_screens.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A game screen that records the level transitions asked of it.
class CPausedGameScreen : public VelbinGameScreenBase {
  public:
    void restartLevel() override { ++mRestarts; }
    void returnToLevelSelect() override { ++mQuits; }
    int mRestarts = 0, mQuits = 0;
};

class PlatformPauseTest : public CMenuControlsTest {
  protected:
    PlatformPauseTest() : CMenuControlsTest({VelbinGlobalAsset::Sound::PlatformRotate}) {}
    void SetUp() override {
        CMenuControlsTest::SetUp();
        mMgr = std::make_unique<CRecordingMgr>();
        mMgr->gotoNewScreen(eScrTowerGame, 0);
        mMgr->gotoNewOverlay(eScrPause, 0);
        mMgr->gotoNewOverlay(eScrPlatformPause, 0);
        mGame = new CPausedGameScreen();
        mGame->mOwner = mMgr.get();
        mGame->mPaused = true;
        mMgr->mCurScreen = mGame; // the manager deletes it
        mPause.mOwner = mMgr.get();
        ASSERT_TRUE(mPause.init(0));
    }
    void TearDown() override {
        mMgr.reset();
        CMenuControlsTest::TearDown();
    }
    int overlays() const { return mMgr->mContexts[mMgr->mNumContexts - 1].mOverlayCount; }
    // Updates until the camera rests at the current platform.
    void settle() {
        for (int i = 0; i < 200 && mPause.mRail.mState != eRailAtPlatform; ++i) {
            buttons(0, {});
            mPause.update(kMenuTestDt, false);
        }
        ASSERT_EQ(mPause.mRail.mState, eRailAtPlatform);
    }

    std::unique_ptr<CRecordingMgr> mMgr;
    CPausedGameScreen* mGame = nullptr;
    VelbinPlatformPauseScreen mPause;
};

TEST_F(PlatformPauseTest, ItOpensAtThePausePlatformWithItsFourChoices) {
    EXPECT_EQ(mPause.mCurPlatform, 0);
    EXPECT_TRUE(mPause.mRail.mViewPos == CVector(0.0f, 0.55f, -17.15f));
    EXPECT_EQ(mPause.mRail.mState, eRailApproach);
    const int labels[] = {244, 242, 220, 250};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mPause.mPausePlatform.mSlots[i].mLabelId, labels[i]);
        EXPECT_TRUE(mPause.mPausePlatform.mSlots[i].mEnabled);
    }
    EXPECT_FLOAT_EQ(mPause.mSettingsPlatform.mRailDistance, 20.0f);
    EXPECT_EQ(mPause.mSettingsPlatform.getSelectedNotch(), 1);
}

TEST_F(PlatformPauseTest, ThePauseControlResumesOnlyWhileTheCameraRests) {
    settle();
    mPause.actOnLabel(250); // down to the settings
    EXPECT_EQ(mPause.mCurPlatform, 1);
    EXPECT_EQ(mPause.mRail.mState, eRailBackOff);
    buttons(2, {kMenuStartButton});
    mPause.update(kMenuTestDt, false);
    EXPECT_TRUE(mGame->mPaused) << "travelling: nothing";
    settle();
    EXPECT_FLOAT_EQ(mPause.mRail.mDistance, 20.0f);
    buttons(2, {kMenuStartButton});
    mPause.update(kMenuTestDt, false);
    EXPECT_FALSE(mGame->mPaused) << "at the settings platform too";
    const int before = overlays();
    mPause.update(kMenuTestDt, false);
    EXPECT_EQ(overlays(), before - 1) << "gone in the next update";
}

TEST_F(PlatformPauseTest, ChoosingResumeSendsTheCameraBackAndTheOverlayGoesNextUpdate) {
    settle();
    // The pointer's choice of the resume slot, as the slot pointing records it.
    mPause.mSelectionPending = true;
    mPause.mSelectedSlot = 0;
    const int before = overlays();
    mPause.update(kMenuTestDt, false);
    EXPECT_FALSE(mGame->mPaused);
    EXPECT_NE(mPause.mRail.mState, eRailAtPlatform) << "backing off in the same update";
    EXPECT_EQ(overlays(), before) << "still up in that update";
    mPause.update(kMenuTestDt, false);
    EXPECT_EQ(overlays(), before - 1);
}

TEST_F(PlatformPauseTest, TheBottomButtonsGoBackOrResume) {
    mPause.rightSoftButtonPressed(0);
    EXPECT_FALSE(mGame->mPaused) << "the front slot is resume";
    EXPECT_EQ(mPause.mRail.mState, eRailBackOff) << "the camera backs off at once";
    mGame->mPaused = true;
    mPause.actOnLabel(250);
    mPause.rightSoftButtonPressed(0);
    EXPECT_TRUE(mGame->mPaused) << "nothing on the settings platform";
    EXPECT_EQ(mPause.mCurPlatform, 1);
    mPause.leftSoftButtonPressed(0);
    EXPECT_EQ(mPause.mCurPlatform, 0);
    EXPECT_EQ(mPause.mPrevPlatform, 1);
    EXPECT_TRUE(mGame->mPaused);
    mPause.leftSoftButtonPressed(0);
    EXPECT_FALSE(mGame->mPaused);
}

TEST_F(PlatformPauseTest, RestartAndQuitAskFirst) {
    struct Case {
        int label, state;
        unsigned message;
        int restarts, quits;
    } cases[] = {{242, 1, 187u, 1, 0}, {220, 2, 186u, 0, 1}};
    for (const Case& c : cases) {
        mGame->mRestarts = mGame->mQuits = 0;
        mPause.actOnLabel(c.label);
        EXPECT_EQ(mMgr->mConfirmationState, c.state);
        EXPECT_EQ(mMgr->mConfirmTitleId, 212u);
        EXPECT_EQ(mMgr->mConfirmMessageId, c.message);
        EXPECT_EQ(mMgr->mConfirmLeftLabelId, 231u);
        EXPECT_EQ(mMgr->mConfirmRightLabelId, 255u);
        mPause.leftConfirmationButtonPressed(0);
        EXPECT_EQ(mMgr->mConfirmationState, 0);
        EXPECT_TRUE(mGame->mPaused) << "declined: still paused";
        EXPECT_EQ(mGame->mRestarts + mGame->mQuits, 0);
        mPause.actOnLabel(c.label);
        mPause.rightConfirmationButtonPressed(0);
        EXPECT_EQ(mGame->mRestarts, c.restarts);
        EXPECT_EQ(mGame->mQuits, c.quits);
        EXPECT_EQ(mMgr->mConfirmationState, 0);
    }
    // Without a box up the confirmation buttons do nothing.
    mPause.rightConfirmationButtonPressed(0);
    EXPECT_EQ(mGame->mRestarts + mGame->mQuits, 1);
}

TEST_F(PlatformPauseTest, TheLevelNameIsCutAt127Characters) {
    const std::string longName(200, 'n');
    char title[32 + 2 + VelbinPlatformPauseScreen::kLevelNameChars + 1];
    VelbinPlatformPauseScreen::formatLevelTitle(title, int(sizeof(title)), "3 - 4", longName.c_str());
    EXPECT_EQ(std::string(title), "3 - 4  " + std::string(127, 'n'));
    VelbinPlatformPauseScreen::formatLevelTitle(title, int(sizeof(title)), "1 - 2", "Short");
    EXPECT_STREQ(title, "1 - 2  Short");
}

} // namespace
