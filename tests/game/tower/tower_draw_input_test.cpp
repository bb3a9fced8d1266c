// The pointers' share of the tower's render-last layer: which controllers' pointer models are
// drawn over the scene, rule by rule.
#include "engine/runtime/game.h"
#include "game/core/velbin_input.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_cine_bars.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class TowerDrawInputTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedCineBars = CTowerCineBars::position();
        mSavedLevel = gGame->getCurrentLevelIndex();
        mSavedInput = *gVelbinInput;
    }
    void TearDown() override {
        *gVelbinInput = mSavedInput;
        gGame->setCurrentLevelIndex(mSavedLevel);
        CTowerCineBars::position() = mSavedCineBars;
        CTowerPlayFixture::TearDown();
    }
    // Controllers 0 and 1 belong to signed-in players (0 the first), 2 to a slot without a
    // player, 3 to nobody.
    static void drawInputPlayers() {
        for (int slot = 0; slot < 4; ++slot) {
            CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(slot);
            info.mController = slot < 3 ? slot : -1;
            info.mIcon = slot < 2 ? 1 : 0;
            info.mProfile = slot < 2 ? slot : -1;
        }
        gGame->resetFirstPlayerController(1);
    }

    VelbinInput mSavedInput;
    float mSavedCineBars = 0.0f;
    int mSavedLevel = 0;
};

TEST_F(TowerDrawInputTest, PointerModelsDrawOverTheSceneOnlyWhereEveryRuleAllows) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    drawInputPlayers();
    ASSERT_EQ(gGame->getFirstPlayerController(), 0);
    const struct {
        const char* what;
        int level;
        bool disableNet;
        int mode;
        float cineBars;
        int openHand; // controller whose open hand shows, -1 none
        bool drawn[4];
    } cases[] = {
        {"a later level", 2, false, 0, 0.0f, -1, {true, true, false, false}},
        {"the first two levels keep the first player's net away", 0, false, 0, 0.0f, -1, {false, true, false, false}},
        {"level 1 as well", 1, false, 0, 0.0f, -1, {false, true, false, false}},
        {"the net disabled", 2, true, 0, 0.0f, -1, {false, false, false, false}},
        {"the race", 2, false, 3, 0.0f, -1, {false, false, false, false}},
        {"party play draws", 2, false, 2, 0.0f, -1, {true, true, false, false}},
        {"cinematic bars at all", 2, false, 0, 0.01f, -1, {false, false, false, false}},
        {"an open hand", 2, false, 0, 0.0f, 1, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        gGame->setCurrentLevelIndex(c.level);
        mTower->mDisableNet = c.disableNet;
        gGame->setGameMode(c.mode);
        CTowerCineBars::position() = c.cineBars;
        for (int k = 0; k < 4; ++k) {
            gVelbinInput->mOpenHand[k] = k == c.openHand;
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(mTower->drawsInputModelOverlay(k), c.drawn[k]) << c.what << ", controller " << k;
        }
    }
    gGame->setGameMode(0);
    CTowerCineBars::position() = 0.0f;
    gGame->setCurrentLevelIndex(2);
    for (int k = 0; k < 4; ++k) {
        gVelbinInput->mOpenHand[k] = false;
    }
    EXPECT_FALSE(mTower->drawsInputModelOverlay(-1));
    EXPECT_FALSE(mTower->drawsInputModelOverlay(4));
    // A tower of the race's second side never draws them.
    char saved[sizeof(mTower->name)];
    std::memcpy(saved, mTower->name, sizeof(saved));
    std::snprintf(mTower->name, sizeof(mTower->name), "%s", "MPVelbinTower0");
    EXPECT_FALSE(mTower->drawsInputModelOverlay(1));
    std::memcpy(mTower->name, saved, sizeof(saved));
    EXPECT_TRUE(mTower->drawsInputModelOverlay(1));
}

} // namespace
