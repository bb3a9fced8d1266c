// The tower HUD's prompt chain on written tower levels: each prompt waits for the action its
// trigger names (the action button after a quarter second, turning both ways, a drop request,
// the script), kinds out of turn are ignored, and nothing advances without the HUD overlay.
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_test_screens.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int kChuteP = eTowerPlatChute;
constexpr int kStdP = eTowerPlatStandard;
constexpr int kTermP = eTowerPlatTerminal;
constexpr int kPromptController = 2;

// The test's screens with the tower HUD as the overlay shown.
class CPromptScreens : public CTowerTestScreens {
  public:
    CPromptScreens() : mHud(CreateVelbinScreen(eScrTowerHUD)) { mCurOverlay = mHud.get(); }

  private:
    std::unique_ptr<VelbinBaseScreen> mHud;
};

// The one player signed in on controller 2, its action button on button 0 of port 2; the
// player, the mappings and the port come back afterwards.
class CPromptButton {
  public:
    CPromptButton() : mControls(gGame->getControlInstance(kPromptController)), mSavedPort(mControls->mPort) {
        mSavedPad = gController[kPromptController];
        mSavedMappings.assign(mControls->mMappings.mData, mControls->mMappings.mData + mControls->mMappings.mCount);
        mControls->mMappings.n(CGame::kLogicalControlCount);
        for (int i = 0; i < CGame::kLogicalControlCount; ++i) {
            mControls->mMappings[i] = SControlMapping{-1, eControlUnmapped, -1};
        }
        mControls->mMappings[eControlActionBtn] = SControlMapping{0, eControlButton, -1};
        mControls->mPort = kPromptController;
        gController[kPromptController].resetState();
        for (int i = 0; i < 4; ++i) {
            gGame->getCurrentPlayerInfo(i).clear();
        }
        CGame::CurrentPlayerInfo& player = gGame->getCurrentPlayerInfo(0);
        player.mIcon = 1;
        player.mController = kPromptController;
        player.mProfile = 0;
        gGame->resetFirstPlayerController(-1);
    }
    ~CPromptButton() {
        mControls->mMappings.n(int(mSavedMappings.size()));
        for (size_t i = 0; i < mSavedMappings.size(); ++i) {
            mControls->mMappings[int(i)] = mSavedMappings[i];
        }
        mControls->mPort = mSavedPort;
        gController[kPromptController] = mSavedPad;
    }
    // Down this frame, up the frame before (or held, or up).
    static void press(bool down, bool wasDown = false) {
        gController[kPromptController].mButton[0] = down ? 1 : 0;
        gController[kPromptController].mPrevButton[0] = wasDown ? 1 : 0;
    }

  private:
    SControlInstance* mControls;
    int mSavedPort;
    SController mSavedPad;
    std::vector<SControlMapping> mSavedMappings;
};

class TowerPromptsTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedStats = gVelbinStats;
        mScreens = std::make_unique<CPromptScreens>();
    }
    void TearDown() override {
        mScreens.reset();
        gVelbinStats = mSavedStats;
        CTowerPlayFixture::TearDown();
    }
    void play(int k0, int k1, int k2) {
        playTypes({kChuteP, kStdP, kTermP});
        mTower->mSATrigger[0] = k0;
        mTower->mSATrigger[1] = k1;
        mTower->mSATrigger[2] = k2;
        mTower->setState(VelbinTower::eDropping);
    }
    void send(int type, int p0 = 0) {
        const VelbinEvent ev = {type, 0, p0, 0, 0, 2};
        gVelbinEvents.triggerEvent(ev, false);
    }
    void turnBothWays() {
        send(eVelbinEventTurnPlatformInPlay, -1);
        send(eVelbinEventTurnPlatformInPlay, 1);
    }
    // A frame of the tower held by its pause: the prompts still look at the buttons.
    void pausedFrame(float dt) {
        mTower->pauseGameplay();
        mTower->update(dt);
        mTower->unpauseGameplay();
    }

    std::unique_ptr<CPromptScreens> mScreens;
    VelbinStats mSavedStats;
};

TEST_F(TowerPromptsTest, EachPromptWaitsForItsOwnActionInTurn) {
    CPromptButton button;
    play(0, 1, 2);
    EXPECT_EQ(mTower->mSATriggerIndex, -1);
    send(eVelbinEventDropRequest);
    turnBothWays();
    EXPECT_EQ(mTower->mSATriggerIndex, -1) << "a drop and the turns are out of turn";

    CPromptButton::press(true);
    pausedFrame(0.2f);
    EXPECT_EQ(mTower->mSATriggerIndex, -1) << "the button counts only after a quarter second";
    CPromptButton::press(true, true);
    pausedFrame(0.1f);
    EXPECT_EQ(mTower->mSATriggerIndex, -1) << "a held button is no press";
    CPromptButton::press(true);
    pausedFrame(0.0f);
    EXPECT_EQ(mTower->mSATriggerIndex, 0);
    EXPECT_EQ(mTower->mSATriggerTimer, 0.0f);

    pausedFrame(0.5f);
    EXPECT_EQ(mTower->mSATriggerIndex, 0) << "the button again is out of turn";
    send(eVelbinEventDropRequest);
    EXPECT_EQ(mTower->mSATriggerIndex, 0) << "the drop is out of turn";
    send(eVelbinEventTurnPlatformInPlay, 1);
    EXPECT_EQ(mTower->mSATriggerIndex, 1) << "both ways were turned before: one turn fires it";
    send(eVelbinEventDropRequest);
    EXPECT_EQ(mTower->mSATriggerIndex, 2);
    send(eVelbinEventDropRequest);
    turnBothWays();
    pausedFrame(0.5f);
    EXPECT_EQ(mTower->mSATriggerIndex, 2) << "three prompts at most";
}

TEST_F(TowerPromptsTest, TheScriptFiresOnlyItsOwnPromptsAndNothingAdvancesWithoutTheHud) {
    play(3, 1, 3);
    mTower->fireScriptSATrigger();
    EXPECT_EQ(mTower->mSATriggerIndex, 0);
    mTower->fireScriptSATrigger();
    EXPECT_EQ(mTower->mSATriggerIndex, 0) << "the next prompt waits for the turns";
    send(eVelbinEventTurnPlatformInPlay, 1);
    EXPECT_EQ(mTower->mSATriggerIndex, 0) << "one way only";
    send(eVelbinEventTurnPlatformInPlay, -1);
    EXPECT_EQ(mTower->mSATriggerIndex, 1);
    mTower->fireScriptSATrigger();
    mTower->fireScriptSATrigger();
    EXPECT_EQ(mTower->mSATriggerIndex, 2);

    play(2, 2, 2);
    mScreens.reset(); // no HUD overlay
    send(eVelbinEventDropRequest);
    EXPECT_EQ(mTower->mSATriggerIndex, -1);
}

// The release turns the rumble on every frame and off while a mid-game animation plays; the
// early build leaves the setting as it finds it.
TEST_F(TowerPromptsTest, MidGameAnimationsSetTheRumbleOnlyAtRelease) {
    play(0, 0, 0);
    const bool saved = gIsRumbleEnabled;
    const struct {
        const char* what;
        float saTime;
        bool before;
        bool release;
    } cases[] = {
        {"no animation, rumble off", 0.0f, false, true},
        {"an animation playing, rumble on", 1.0f, true, false},
    };
    for (const auto& c : cases) {
        mTower->mSATime = c.saTime;
        gIsRumbleEnabled = c.before;
        pausedFrame(1.0f / 30.0f);
        EXPECT_EQ(gIsRumbleEnabled, isEarlyRevision() ? c.before : c.release) << c.what;
    }
    mTower->mSATime = 0.0f;
    gIsRumbleEnabled = saved;
}

} // namespace
