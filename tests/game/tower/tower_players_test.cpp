// The tower's players on written tower levels: set-up's pointer actors (none for the first player
// in the table's first two levels, none for the race's second tower), the cursors the first frame
// sizes, the co-op bar's players in modes 1 and 2, and the level music following statistic 55.
#include "engine/actors/actor_base.h"
#include "engine/game/game.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_level_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test signs its players in and puts back the level index, the cursors and the first
// player's controller it changes (the level fixture puts back the players).
class TowerPlayersTest : public CTowerLevelFixture {
  protected:
    void SetUp() override {
        CTowerLevelFixture::SetUp();
        mSavedLevelIndex = gGame->getCurrentLevelIndex();
        VelbinInput& in = *gVelbinInput;
        for (int c = 0; c < 4; ++c) {
            mSavedCursorWorld[c] = in.mCursorWorld[c];
            mSavedCursorSize[c][0] = in.mCursorSizeX[c];
            mSavedCursorSize[c][1] = in.mCursorSizeY[c];
        }
    }
    void TearDown() override {
        VelbinInput& in = *gVelbinInput;
        for (int c = 0; c < 4; ++c) {
            in.mCursorWorld[c] = mSavedCursorWorld[c];
            in.mCursorSizeX[c] = mSavedCursorSize[c][0];
            in.mCursorSizeY[c] = mSavedCursorSize[c][1];
        }
        gGame->setCurrentLevelIndex(mSavedLevelIndex);
        CTowerLevelFixture::TearDown();
    }
    static STowerLevelDesc twoPlatforms() {
        return level({eTowerPlatChute, eTowerPlatTerminal}, {}, {{1, {{"mTDS", "1"}}}});
    }

    int mSavedLevelIndex = -1;
    CVector mSavedCursorWorld[4];
    float mSavedCursorSize[4][2] = {};
};

TEST_F(TowerPlayersTest, EachSignedInControllerGetsItsNetExceptTheFirstPlayerInTheFirstTwoLevels) {
    signIn({3, 1, 0});
    const int first = gGame->getFirstPlayerController();
    ASSERT_NE(first, -1);
    const char* const netModels[4] = {"UiNetYellow.dfm", "UiNetRed.dfm", "UiNetNew.dfm", "UiNetGreen.dfm"};
    const struct {
        int levelIndex;
        bool firstPlayerHasOne;
    } cases[] = {{-1, true}, {0, false}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levelIndex);
        gGame->setCurrentLevelIndex(c.levelIndex);
        for (int controller = 0; controller < 4; ++controller) {
            gVelbinInput->mCursorWorld[controller] = CVector(float(controller), 2.0f, 3.0f);
        }
        load(twoPlatforms());
        VelbinTower* t = tower();
        ASSERT_NE(t, nullptr);
        for (int controller = 0; controller < 4; ++controller) {
            SCOPED_TRACE(controller);
            const bool signedIn = controller != 2;
            const bool expected = signedIn && (controller != first || c.firstPlayerHasOne);
            VelbinInputModels* models = t->mInputModels[controller];
            const std::string name = "HammerNet" + std::to_string(controller);
            EXPECT_EQ(mGame->findActorByName(name.c_str()), static_cast<CActor*>(models));
            if (!expected) {
                EXPECT_EQ(models, nullptr);
                continue;
            }
            ASSERT_NE(models, nullptr);
            EXPECT_EQ(models->mPlayer, controller);
            EXPECT_EQ(models->mTower, t);
            EXPECT_NE(models->actorFlags & kActorFlag_Transient, 0u);
            EXPECT_EQ(models->pos, CVector(float(controller), 2.0f, 3.0f));
            EXPECT_STREQ(models->mNetModel.getModelName(), netModels[controller]);
            EXPECT_TRUE(models->mNetModel.isModelLoaded());
        }
    }
}

TEST_F(TowerPlayersTest, TheRacesSecondTowerMakesNoPointerActors) {
    signIn({0, 1});
    STowerLevelDesc desc = twoPlatforms();
    desc.towerName = "MPVelbinTower0";
    load(desc);
    VelbinTower* t = tower("MPVelbinTower0");
    ASSERT_NE(t, nullptr);
    for (int controller = 0; controller < 4; ++controller) {
        EXPECT_EQ(t->mInputModels[controller], nullptr) << controller;
        EXPECT_EQ(mGame->findActorByName(("HammerNet" + std::to_string(controller)).c_str()), nullptr);
    }
}

TEST_F(TowerPlayersTest, TheFirstFrameSizesEveryCursorAndFillsTheCoopBarInModesOneAndTwo) {
    // Slots 0, 1, 2 on controllers 2, 0, 3; slot 3 is empty (its controller -1).
    signIn({2, 0, 3});
    const struct {
        int mode;
        int localController; // -1: the mode leaves the tower serving every player
        std::vector<int> slots;
    } cases[] = {
        {1, -1, {0, 1, 2, -1}}, // from the first signed-in slot, never the empty one
        {2, 0, {1, 2, 0, -1}},  // from the local player's controller on, wrapping, each player once
        {0, 0, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        gGame->setGameMode(c.mode);
        for (int controller = 0; controller < 4; ++controller) {
            gVelbinInput->mCursorSizeX[controller] = 10.0f;
            gVelbinInput->mCursorSizeY[controller] = 20.0f;
        }
        load(twoPlatforms());
        VelbinTower* t = tower();
        ASSERT_NE(t, nullptr);
        t->setLocalPlayerIndex(c.localController);
        firstFrame(t);
        ASSERT_TRUE(t->wasFinalizeInitCalled());
        for (int controller = 0; controller < 4; ++controller) {
            EXPECT_EQ(gVelbinInput->mCursorSizeX[controller], 64.0f) << controller;
            EXPECT_EQ(gVelbinInput->mCursorSizeY[controller], 64.0f) << controller;
        }
        const CoopProgressBar& bar = t->mCoopProgressBar;
        EXPECT_EQ(bar.mNumPlayers, c.mode == 0 ? 0u : 3u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(bar.mPlayerIndices[i], c.slots[size_t(i)]) << i;
        }
        EXPECT_TRUE(t->mEveryoneCanThrowHammers);
    }
}

TEST_F(TowerPlayersTest, TheLevelMusicEvolvesWithStatistic55EveryFrame) {
    signIn({0});
    load(twoPlatforms());
    VelbinTower* t = tower();
    ASSERT_NE(t, nullptr);
    firstFrame(t);
    ASSERT_TRUE(t->wasFinalizeInitCalled());
    EXPECT_EQ(t->mMusic.mEvolvedPercentage, 0);
    // Outside the race the frame writes the best progress into statistic 55 for every player.
    t->mBestProgressPercent = 40;
    t->process(1.0f / 30.0f);
    EXPECT_EQ(gVelbinStats.getStat(eStatBestProgress, -1), 40);
    EXPECT_EQ(t->getPercentageInPlay(3), 40);
    EXPECT_EQ(t->mMusic.mEvolvedPercentage, 40);
}

} // namespace
