// The platform in play on written tower levels: chosen from the falling stacks (the floor of
// their platforms' average, one up while the tower rises), kept or sent back to platform 1 when
// none falls, announced with event 28; the visible platform past invisible ones; and both the
// selection and the camera going on while gameplay is paused.
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kSelChute = eTowerPlatChute;
constexpr int kSelStd = eTowerPlatStandard;
constexpr int kSelTerm = eTowerPlatTerminal;

class TowerSelectionTest : public CTowerPlayFixture {
  protected:
    // Six platforms: the chute, four standard ones and the terminal.
    void playColumn() { playTypes({kSelChute, kSelStd, kSelStd, kSelStd, kSelStd, kSelTerm}); }
    std::vector<int> announced(const CTowerEventLog& log) const {
        std::vector<int> platforms;
        for (const VelbinEvent& ev : log.mEvents) {
            if (ev.type == eVelbinEventPlatformInPlayChanged) {
                EXPECT_EQ(ev.player, mTower->getLocalPlayerIndex());
                EXPECT_EQ(ev.fieldCount, 2);
                platforms.push_back(ev.p0);
            }
        }
        return platforms;
    }
};

TEST_F(TowerSelectionTest, TheFallingStacksChooseThePlatformInPlay) {
    const struct {
        const char* what;
        std::vector<int> falling; // the platforms of the falling stacks
        VelbinTower::ETowerState state;
        int before;
        int after;
    } cases[] = {
        {"over 2 and 3: the floor of 2.5", {2, 3}, VelbinTower::eDropping, 1, 2},
        {"over 2 and 3 while rising", {2, 3}, VelbinTower::eRising, 3, 1},
        {"over 2 and 3 while switching to rising", {2, 3}, VelbinTower::eSwitchToRising, 3, 1},
        {"over 4, 4 and 2", {4, 4, 2}, VelbinTower::eDropping, 1, 3},
        {"over the chute only", {0}, VelbinTower::eDropping, 3, 3}, // 0 is never in play
        {"over the terminal", {5}, VelbinTower::eDropping, 3, 5},
        {"none, dropping: it stays", {}, VelbinTower::eDropping, 3, 3},
        {"none, returning to the chute", {}, VelbinTower::eReturningToChute, 3, 1},
        {"none, returning from rising", {}, VelbinTower::eReturningToChuteFromRising, 4, 1},
    };
    for (const auto& c : cases) {
        playColumn();
        for (size_t k = 0; k < c.falling.size(); ++k) {
            fallingStack(c.falling[k], int(k % 4), 0, 1, 4.0f);
        }
        mTower->setState(c.state);
        mTower->mCurPlatformIdx = c.before;
        mTower->mVisiblePlatformIdx = c.before;
        CTowerEventLog log;
        mTower->findSelectedPlatform();
        EXPECT_EQ(mTower->curSelectedPlatform(), c.after) << c.what;
        EXPECT_EQ(mTower->curVisiblePlatform(), c.after) << c.what;
        const std::vector<int> expected = c.after != c.before ? std::vector<int>{c.after} : std::vector<int>{};
        EXPECT_EQ(announced(log), expected) << c.what;
    }
}

// Only a different platform between 1 and the last is selected; the others raise nothing.
TEST_F(TowerSelectionTest, AnIndexOutsideThePlayablePlatformsOrTheSameOneChangesNothing) {
    playColumn();
    CTowerEventLog log;
    for (int i : {0, -1, 6, 1}) {
        mTower->selectPlatform(i);
        EXPECT_EQ(mTower->curSelectedPlatform(), 1) << i;
    }
    EXPECT_TRUE(announced(log).empty());
}

// The visible platform walks past invisible ones, down as stacks fall and up while the tower
// rises, and never past either end of the tower.
TEST_F(TowerSelectionTest, TheVisiblePlatformSkipsInvisibleOnes) {
    const struct {
        const char* what;
        std::vector<int> invisible;
        bool rising;
        int selected;
        int visible;
    } cases[] = {
        {"one below", {2}, false, 2, 3},         {"two below", {2, 3}, false, 2, 4},
        {"rising: one up", {3}, true, 3, 2},     {"down to the last, invisible too", {4, 5}, false, 4, 5},
        {"up to the chute", {1, 2}, true, 2, 0}, {"a visible one stays", {3}, false, 2, 2},
    };
    for (const auto& c : cases) {
        playColumn();
        for (int i : c.invisible) {
            platform(i)->mIsInvisible = true;
        }
        mTower->setState(c.rising ? VelbinTower::eRising : VelbinTower::eDropping);
        mTower->mCurPlatformIdx = c.selected == 1 ? 2 : 1;
        mTower->selectPlatform(c.selected);
        EXPECT_EQ(mTower->curSelectedPlatform(), c.selected) << c.what;
        EXPECT_EQ(mTower->curVisiblePlatform(), c.visible) << c.what;
    }
}

// While gameplay is paused the stacks stand still, but the selection follows them and the camera
// eases toward the new platform's camera.
TEST_F(TowerSelectionTest, WhilePausedTheSelectionAndTheCameraRailGoOn) {
    playColumn();
    mTower->setState(VelbinTower::eDropping);
    mTower->mCamRailType = VelbinTower::eStandardRail;
    mTower->mCamRailPos = 10.0f; // at platform 1's camera
    const int falling = fallingStack(3, 1, 0, 1, 4.0f);
    mTower->pauseGameplay();
    CTowerEventLog log;
    mTower->update(1.0f / 30.0f);
    EXPECT_EQ(mTower->curSelectedPlatform(), 3);
    EXPECT_EQ(announced(log), std::vector<int>{3});
    EXPECT_FLOAT_EQ(mTower->mCamRailPos, 10.0f) << "the camera moved before the selection";
    mTower->update(1.0f / 30.0f);
    EXPECT_NEAR(mTower->mCamRailPos, 12.0f, 1e-4f) << "a tenth of the way to platform 3's camera";
    EXPECT_EQ(stack(falling).mHeight, 4.0f) << "the stacks stand still";
    EXPECT_EQ(mTower->getState(), VelbinTower::eDropping);
}

} // namespace
