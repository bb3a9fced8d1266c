// The tower HUD overlay: the prompt cycle that holds the tower's play (repeats, the hand-over at
// each trigger, the end of the last prompt, rumble), a level without prompts, the triggers it
// ignores, HUD type 2's time-out, and the party score corners' colours. The 0.8 build's prompts
// leave the rumble switch alone.
#include "engine/console/controller_reading.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/screens/player_colours.h"
#include "game/screens/tower_hud_screen.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_tower.h"
#include "game/ui/sprite.h"
#include "tests/game/screens/hud_widget_fixture.h"
#include "tests/game/screens/hud_widget_world.h"
#include "tests/support/quad_catcher.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using TowerHud = VelbinTowerHudScreen;
constexpr float kTowerHudDt = 1.0f / 16.0f;

class TowerHudTest : public CHudWidgetTest {
  protected:
    void SetUp() override {
        CHudWidgetTest::SetUp();
        mWorld = std::make_unique<CHudWidgetWorld>();
        mSavedRumble = gIsRumbleEnabled;
        // The global set does not count as loaded (its textures are not in the test's cache).
        mSavedGlobalsLoaded = gGlobalAssets.mLoaded;
        gGlobalAssets.mLoaded = false;
        gGame->setGameMode(0);
        firstPlayerIs(0);
        mTower.reset(new VelbinTower);
        mTower->mAlternateHUDType = 0;
        mTower->mSATriggerIndex = -1;
        mTower->mPauseCount = 0;
        mTower->mSAShowing = false;
        mTower->mLocalPlayerIndex = 0;
        CurrentGameTypeActor = mTower.get();
    }
    void TearDown() override {
        for (int k = 0; k < TowerHud::kPrompts; ++k) {
            TowerHud::prompt(k).kill();
        }
        gIsRumbleEnabled = mSavedRumble;
        gGlobalAssets.mLoaded = mSavedGlobalsLoaded;
        mWorld.reset(); // puts back the game-type actor before the tower goes
        mTower.reset();
        CHudWidgetTest::TearDown();
    }
    // Prompts that last one second each (12 frames at 10 a second end after the tenth).
    static void loadPrompts() {
        for (int k = 0; k < TowerHud::kPrompts; ++k) {
            Sprite& s = TowerHud::prompt(k);
            s.mLoaded = true;
            s.mFrameCount = 12;
            s.mFramesPerSecond = 10.0f;
        }
    }
    static bool playing(int k) { return TowerHud::prompt(k).mTime >= 0.0f; }

    std::unique_ptr<CHudWidgetWorld> mWorld;
    std::unique_ptr<VelbinTower> mTower;
    bool mSavedRumble = true;
    bool mSavedGlobalsLoaded = false;
};

TEST_F(TowerHudTest, PromptsRepeatAndHoldPlayUntilTheLastOneEnds) {
    loadPrompts();
    TowerHud hud;
    ASSERT_TRUE(hud.init(0));
    EXPECT_EQ(hud.mHUDAlpha, 1.0f);
    gIsRumbleEnabled = true;
    hud.update(kTowerHudDt, false);
    EXPECT_TRUE(playing(0)) << "the first update starts prompt 0";
    EXPECT_EQ(mTower->mPauseCount, 1);
    EXPECT_TRUE(mTower->mSAShowing);
    EXPECT_EQ(gIsRumbleEnabled, isEarlyRevision()) << "off while a prompt holds the play";
    for (int i = 0; i < 40; ++i) { // two and a half seconds: prompt 0 repeats
        hud.update(kTowerHudDt, false);
        ASSERT_EQ(mTower->mPauseCount, 1) << "paused once, and throughout: frame " << i;
    }
    // The tower's triggers hand over from prompt to prompt.
    mTower->mSATriggerIndex = 0;
    hud.fireSATrigger(0);
    EXPECT_FALSE(playing(0));
    EXPECT_TRUE(playing(1));
    mTower->mSATriggerIndex = 1;
    hud.fireSATrigger(1);
    EXPECT_TRUE(playing(2));
    for (int i = 0; i < 20; ++i) {
        hud.update(kTowerHudDt, false);
    }
    EXPECT_TRUE(playing(2)) << "prompt 2 repeats too";
    mTower->mSATriggerIndex = 2;
    hud.fireSATrigger(2);
    EXPECT_TRUE(playing(3));
    int unpausedAt = -1;
    for (int i = 0; i < 24 && unpausedAt < 0; ++i) {
        hud.update(kTowerHudDt, false);
        if (mTower->mPauseCount == 0) {
            unpausedAt = i;
        }
    }
    EXPECT_EQ(unpausedAt, 17) << "the frame after the last prompt ended (its 17th step passes 1 s)";
    EXPECT_FALSE(playing(3)) << "the last prompt plays once";
    EXPECT_TRUE(gIsRumbleEnabled);
    for (int i = 0; i < 20; ++i) {
        hud.update(kTowerHudDt, false);
    }
    EXPECT_EQ(mTower->mPauseCount, 0);
}

TEST_F(TowerHudTest, APauseOfItsOwnIsNeitherAddedToNorLifted) {
    loadPrompts();
    mTower->mPauseCount = 2; // held by the game screen
    TowerHud hud;
    hud.init(0);
    hud.update(kTowerHudDt, false);
    EXPECT_EQ(mTower->mPauseCount, 2);
    // A level without prompts never touches the tower's pause.
    for (int k = 0; k < TowerHud::kPrompts; ++k) {
        TowerHud::prompt(k).kill();
    }
    mTower->mPauseCount = 0;
    mTower->mSAShowing = false;
    TowerHud plain;
    plain.init(0);
    gIsRumbleEnabled = false;
    for (int i = 0; i < 40; ++i) {
        plain.update(kTowerHudDt, false);
    }
    EXPECT_EQ(mTower->mPauseCount, 0);
    EXPECT_FALSE(mTower->mSAShowing);
    EXPECT_EQ(gIsRumbleEnabled, !isEarlyRevision()) << "switched on at every update";
}

TEST_F(TowerHudTest, TriggersOutsideStoryModeOrTheirRangeChangeNothing) {
    loadPrompts();
    TowerHud hud;
    hud.init(0);
    hud.update(kTowerHudDt, false);
    ASSERT_TRUE(playing(0));
    const struct { int mode, trigger; } ignored[] = {{1, 0}, {2, 0}, {3, 0}, {0, -1}, {0, 3}, {0, 7}};
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.mode * 10 + c.trigger);
        gGame->setGameMode(c.mode);
        hud.fireSATrigger(c.trigger);
        EXPECT_TRUE(playing(0));
        EXPECT_FALSE(playing(1));
        EXPECT_FALSE(playing(3));
    }
}

TEST_F(TowerHudTest, HudTypeTwoWinsOnEveryUpdateOnceTheGuruTimerHasRunOut) {
    mTower->mAlternateHUDType = 2;
    mTower->mState = VelbinTower::ETowerState(1);
    mTower->mStage.mParTime = 10.0f;
    mTower->mPlayTime = 11.4f;
    TowerHud hud;
    hud.init(0);
    EXPECT_TRUE(hud.mGuruTime.mPosOverride);
    EXPECT_EQ(hud.mGuruTime.mOverrideY, 0.0f);
    mTower->mAlternateResult = VelbinTower::eAlternateNone;
    hud.update(kTowerHudDt, false);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateNone) << "1.4 s past zero: not yet";
    mTower->mPlayTime = 11.6f;
    hud.update(kTowerHudDt, false);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateWin);
    EXPECT_FLOAT_EQ(mTower->mAlternateResultDelay, 0.1f);
    mTower->mAlternateResult = VelbinTower::eAlternateNone;
    hud.update(kTowerHudDt, false);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateWin) << "asked again";
    mTower->mAlternateResult = VelbinTower::eAlternateNone;
}

TEST_F(TowerHudTest, ScoreCornersTakeTheBoxColourByControllerAndTheScoreColourBySlot) {
    mTower->mAlternateHUDType = 1;
    for (int k = 0; k < 4; ++k) {
        gGame->getCurrentPlayerInfo(k).clear();
    }
    // Slot 0 on controller 2 (top left), slot 1 on controller 0 (bottom right).
    gGame->getCurrentPlayerInfo(0) = {5, 3, 2, 0};
    gGame->getCurrentPlayerInfo(1) = {5, 4, 0, -1};
    gVelbinStats.setStat(eStatShapesNetted, 17, 2);
    gVelbinStats.setStat(eStatShapesNetted, 4, 0);
    TowerHud hud;
    hud.drawFourPlayerHUD(eStatShapesNetted, nullptr);
    // The boxes are queued only while the global set is loaded; the scores always.
    int texts17 = 0, texts4 = 0;
    for (int i = 0; i < gVelbinOverlay->mTexts.mCount; ++i) {
        const SOverlayText& t = gVelbinOverlay->mTexts[i];
        if (std::string(t.text) == "17" && t.colour != 0xFF751729u) {
            EXPECT_EQ(t.colour, Velbin::kPlayerColor[0]) << "slot 0's colour";
            EXPECT_LT(t.x, 320.0f) << "left side";
            ++texts17;
        }
        if (std::string(t.text) == "4" && t.colour != 0xFF751729u) {
            EXPECT_EQ(t.colour, Velbin::kPlayerColor[1]);
            EXPECT_GT(t.x, 320.0f) << "right side";
            ++texts4;
        }
    }
    EXPECT_EQ(texts17, 1);
    EXPECT_EQ(texts4, 1);
    for (int i = 0; i < gVelbinOverlay->mImages.mCount; ++i) {
        const CHUDPoly& q = gVelbinOverlay->mImages[i];
        if (q.width == 64.0f) {
            EXPECT_EQ(q.colour, q.x < 320.0f ? Velbin::kPlayerBorderColor[2] : Velbin::kPlayerBorderColor[0]);
        }
    }
}

TEST_F(TowerHudTest, TheWidgetsDrawWithTheHudsAlpha) {
    mTower->mState = VelbinTower::ETowerState(1);
    gVelbinStats.setStat(eStatScore, 1234, 0);
    TowerHud hud;
    hud.init(0);
    hud.update(kTowerHudDt, false);
    // The score's text is the HUD's one text colour on screen.
    auto scoreDrawn = [&hud]() {
        CQuadListCatcher catcher;
        hud.render();
        for (const auto& list : catcher.screenLists) {
            for (const SD3DTLVertex& v : list) {
                if ((v.color & 0x00FFFFFFu) == 0x00ECAF78u && (v.color >> 24) != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(scoreDrawn());
    hud.mHUDAlpha = 0.0f; // as the tower sets it
    EXPECT_FALSE(scoreDrawn());
    hud.mHUDAlpha = 1.0f;
    mTower->mSAShowing = true; // a prompt shows: the widgets hide
    EXPECT_FALSE(scoreDrawn());
    EXPECT_FALSE(mTower->mSAShowing) << "the tower's last pass clears the flag";
}

} // namespace
