// The platform pause overlay over a paused game screen: the pause control only while the
// camera rests, the bottom buttons on each platform, resuming and the overlay's own removal,
// restart and quit through the confirmation box, the options platform, the level title line's
// cut, and the 0.8 build's choices that wait for the platform's turn.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/platform_pause_screen.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/scratch_save_memory.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"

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

// How each revision closes the overlays on a resume: the release's overlay removes itself one
// update after the pause is lifted; the 0.8 build's pops itself and the pause screen at once.
struct SResumeRow {
    ERevision revision;
    int closedAtOnce;     // overlays gone in the resuming call
    int closedNextUpdate; // overlays gone after one more update
    bool othersResume;    // a controller other than the pausing one resumes too
};
constexpr SResumeRow kResumeRows[] = {
    {ERevision::Release, 0, 1, true},
    {ERevision::Interim, 0, 1, true},
    {ERevision::Early, 2, 2, false},
};
const SResumeRow& resumeRow() {
    for (const SResumeRow& row : kResumeRows) {
        if (row.revision == gBuildRevision) {
            return row;
        }
    }
    return kResumeRows[0];
}
constexpr int kPauser = 2;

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
        mGame->mPausingController = kPauser;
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
    CScratchSaveMemory mSaveMemory;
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
    const SResumeRow& row = resumeRow();
    settle();
    mPause.actOnLabel(250); // down to the settings
    EXPECT_EQ(mPause.mCurPlatform, 1);
    EXPECT_EQ(mPause.mRail.mState, eRailBackOff);
    buttons(kPauser, {kMenuStartButton});
    mPause.update(kMenuTestDt, false);
    EXPECT_TRUE(mGame->mPaused) << "travelling: nothing";
    settle();
    EXPECT_FLOAT_EQ(mPause.mRail.mDistance, 20.0f);
    const int before = overlays();
    buttons(1, {kMenuStartButton});
    mPause.update(kMenuTestDt, false);
    EXPECT_EQ(!mGame->mPaused, row.othersResume) << "another controller's pause control";
    mGame->mPaused = true;
    ASSERT_EQ(overlays(), before);
    buttons(kPauser, {kMenuStartButton});
    mPause.update(kMenuTestDt, false);
    EXPECT_FALSE(mGame->mPaused) << "at the settings platform too";
    EXPECT_EQ(overlays(), before - row.closedAtOnce);
    mPause.update(kMenuTestDt, false);
    EXPECT_EQ(overlays(), before - row.closedNextUpdate);
}

TEST_F(PlatformPauseTest, ChoosingResumeSendsTheCameraBackAndClosesTheOverlay) {
    const SResumeRow& row = resumeRow();
    settle();
    // The pointer's choice of the resume slot, as the slot pointing records it.
    mPause.mSelectionPending = true;
    mPause.mSelectedSlot = 0;
    mPause.mSelectingController = kPauser;
    const int before = overlays();
    mPause.update(kMenuTestDt, false);
    EXPECT_FALSE(mGame->mPaused);
    EXPECT_NE(mPause.mRail.mState, eRailAtPlatform) << "backing off in the same update";
    EXPECT_EQ(overlays(), before - row.closedAtOnce);
    mPause.update(kMenuTestDt, false);
    EXPECT_EQ(overlays(), before - row.closedNextUpdate);
}

// The 0.8 build's resume paths close both overlays, while only the pausing controller lifts the
// pause: for any other controller they do nothing, so the game is never left paused without its
// menu. The release resumes for any controller.
TEST_F(PlatformPauseTest, ResumingForAnotherControllerNeverLeavesTheGamePausedWithoutTheMenu) {
    const SResumeRow& row = resumeRow();
    const int before = overlays();
    mPause.actOnLabel(244, 1);
    EXPECT_EQ(!mGame->mPaused, row.othersResume) << "the resume item";
    mGame->mPaused = true;
    mPause.leftSoftButtonPressed(1);
    EXPECT_EQ(!mGame->mPaused, row.othersResume) << "the left soft button";
    mGame->mPaused = true;
    EXPECT_EQ(overlays(), before) << "nothing closed by the release's resume either";
    mPause.leftSoftButtonPressed(kPauser);
    EXPECT_FALSE(mGame->mPaused);
    EXPECT_EQ(overlays(), before - row.closedAtOnce);
}

// A pointer's choice of a far item: the release asks at once; the 0.8 build turns the platform
// first and asks once the item is at the front, for the last item chosen meanwhile.
TEST_F(PlatformPauseTest, AChoiceWaitsForThePlatformsTurnInTheEarlyBuild) {
    const bool early = isEarlyRevision();
    settle();
    mMgr->mConfirmationState = Velbin::eConfirmNone;
    mPause.chooseSlot(2, kPauser); // quit
    mPause.update(kMenuTestDt, false);
    if (!early) {
        EXPECT_EQ(mMgr->mConfirmationState, VelbinPlatformPauseScreen::eConfirmQuit);
        EXPECT_EQ(mPause.mPausePlatform.getSelectedNotch(), 0) << "no turn";
        return;
    }
    EXPECT_EQ(mMgr->mConfirmationState, Velbin::eConfirmNone) << "turning";
    EXPECT_EQ(mPause.mPausePlatform.getSelectedNotch(), 2);
    mPause.chooseSlot(1, kPauser); // restart instead
    int updates = 0;
    while (mMgr->mConfirmationState == Velbin::eConfirmNone && updates < 200) {
        mPause.mRail.mState = eRailAtPlatform; // the camera resting as the turn goes on
        mPause.update(kMenuTestDt, false);
        ++updates;
    }
    EXPECT_GT(updates, 1);
    EXPECT_EQ(mMgr->mConfirmationState, VelbinPlatformPauseScreen::eConfirmRestart);
    EXPECT_EQ(mPause.mPausePlatform.getSelectedNotch(), 1);
    EXPECT_FALSE(mPause.mSelectionPending);
}

// The release's overlay sets its rail's view to draw; the 0.8 build's draws in the view its rail
// set in the update.
TEST_F(PlatformPauseTest, OnlyTheReleaseOverlaySetsTheViewToDraw) {
    CUiTestScene scene(640, 480); // the window and the vertices the backdrop's quads are built in
    // A global set an earlier test left loaded has its backdrop drawn: cached here.
    if (textureStruct* wallpaper = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiWallpaper)) {
        scene.disc.add("art/ui/Wallpaper.tex",
                       makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        scene.disc.mount();
        String error;
        CStrList messages;
        ASSERT_TRUE(CMini3D::cacheTexture(wallpaper, error, messages)) << static_cast<const char*>(error);
    }
    settle();
    const CVector rail = mPause.mRail.mViewPos, elsewhere(3.0f, 4.0f, 5.0f);
    if (isEarlyRevision()) {
        EXPECT_TRUE(CMini3D::getViewPosition() == rail) << "set by the rail's update";
    }
    CMini3D::setViewPosition(elsewhere);
    const int level = gGame->getCurrentLevelIndex();
    gGame->setCurrentLevelIndex(-1); // no title line
    mPause.render();
    gGame->setCurrentLevelIndex(level);
    EXPECT_TRUE(CMini3D::getViewPosition() == (isEarlyRevision() ? elsewhere : rail));
}

TEST_F(PlatformPauseTest, TheBottomButtonsGoBackOrResume) {
    const bool early = isEarlyRevision();
    mPause.rightSoftButtonPressed(kPauser);
    EXPECT_FALSE(mGame->mPaused) << "the front slot is resume";
    EXPECT_EQ(mPause.mRail.mState, eRailBackOff) << "the camera backs off at once";
    mGame->mPaused = true;
    mPause.actOnLabel(250);
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName), "");
    mPause.leftSoftButtonPressed(kPauser);
    EXPECT_EQ(mPause.mCurPlatform, 0);
    EXPECT_EQ(mPause.mPrevPlatform, 1);
    EXPECT_TRUE(mGame->mPaused);
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName), "") << "the left one does not save";
    mPause.actOnLabel(250);
    mPause.rightSoftButtonPressed(kPauser);
    EXPECT_TRUE(mGame->mPaused);
    EXPECT_EQ(mPause.mCurPlatform, early ? 0 : 1);
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName) != "", early) << "the 0.8 build's right one saves";
    if (mPause.mCurPlatform == 1) {
        mPause.leftSoftButtonPressed(kPauser);
    }
    mPause.leftSoftButtonPressed(kPauser);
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

// The 0.8 build's quit records the level as the last one played by every active player.
TEST_F(PlatformPauseTest, QuittingRecordsTheLastLevelPlayedInTheEarlyBuildOnly) {
    gGame->getCurrentPlayerInfo(0).mIcon = 1;
    gGame->getCurrentPlayerInfo(0).mProfile = 3;
    gGame->getProfile(3).mLastLevel = 0;
    gGame->setCurrentLevelIndex(7);
    mPause.actOnLabel(220);
    mPause.rightConfirmationButtonPressed(0);
    EXPECT_EQ(mGame->mQuits, 1);
    EXPECT_EQ(gGame->getProfile(3).mLastLevel, isEarlyRevision() ? 7 : 0);
    gGame->getCurrentPlayerInfo(0).clear();
    gGame->setCurrentLevelIndex(-1);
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
