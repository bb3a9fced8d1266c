// A written level with a springboard, a shooter with pickups under it and a twirling pair, played
// headless through the tower's own frame on the virtual clock with a fixed seed: a player turns
// the platform in play under each falling stack, fires the loaded shooter and twirls the pointer.
// The features take their turns in play, and the game is the same when played twice.
#include "engine/ground/math/random.h"
#include "engine/render/mini3d.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_test_screens.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Plays one written six-platform level twice in the same process and expects both games to agree.
// On each frame playerActs moves the pointer and raises requests, the tower processes one fixed
// step, and observe folds what it finds into an SFeatureGame. The statistics and the random seed
// are set back before each game, because both would otherwise carry over from the first into the
// second. A game stops at an idle post-game state or at the frame limit, and its level is unloaded
// only after its state has been read.
constexpr float kFpDt = 1.0f / 30.0f;
constexpr int kFpFrames = 30 * 240; // four minutes of play
constexpr unsigned kFpSeed = 4242u;
constexpr float kFpPi = 3.14159265f;

// What one game left.
struct SFeatureGame {
    std::vector<int> trace;
    int frames = 0;
    // Keeps this value when the level fails to start; frames is then 0 as well, which the test's
    // first assertion catches.
    VelbinTower::ETowerState state = VelbinTower::eTowerStartup;
    bool springboardRaised = false;
    bool shooterLoaded = false;
    // Counts appearances, not frames: a pickup that stays for ten frames adds one.
    int pickupsSpawned = 0;
    int mostTwirls = 0;
    bool consistent = true; // the pool's invariants and finite poses held every frame
};

class PlatformFeaturesPlayTest : public CTowerPlayFixture {
  protected:
    // playerActs overwrites the shared cursor on every frame, so its position is kept here and put
    // back in TearDown for the tests that follow.
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mSavedCursorX = gVelbinInput->mCursorX[0];
        mSavedCursorY = gVelbinInput->mCursorY[0];
    }
    void TearDown() override {
        gVelbinInput->mCursorX[0] = mSavedCursorX;
        gVelbinInput->mCursorY[0] = mSavedCursorY;
        CTowerPlayFixture::TearDown();
    }

    static STowerLevelDesc featureLevel() {
        STowerLevelDesc desc = level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTwirlingStart,
                                      eTowerPlatTwirlingEnd, eTowerPlatTerminal},
                                     {{"mNormalFallSpeed", "-3.0"},
                                      {"mCasualFallSpeed", "-3.0"},
                                      {"mBinVelFallSpeed", "-3.0"},
                                      {"mNormalParTime", "40"},
                                      {"mCasualParTime", "40"},
                                      {"mBinVelParTime", "40"}});
        // Appends to the rows that level() already gave the platform, so several calls for one
        // index add up. The index follows the order of the type list above, with 0 for the chute
        // and 5 for the terminal.
        auto add = [&](int i, const CLevelFileWriter::Pairs& rows) {
            desc.platforms[size_t(i)].properties.insert(desc.platforms[size_t(i)].properties.end(), rows.begin(),
                                                        rows.end());
        };
        add(1, springboardRows(0.5f));
        add(1, {{"mTDS", "2"}});
        add(2, shooterRows(1));
        add(2, pickupRows(2, 1.0f, 1));
        add(2, {{"mTDS", "2"}});
        add(3, twirlStartRows(1));
        add(3, {{"mTDS", "4"}});
        add(4, twirlEndRows(1));
        add(4, {{"pos", "0, -45, 0"}, {"mCamPos", "0, -45, -20"}});
        add(5, {{"pos", "0, -55, 0"}, {"mCamPos", "0, -55, -20"}, {"mTDS", "1"}});
        return desc;
    }

    SFeatureGame playFeatureGame() {
        SFeatureGame game;
        gVelbinStats = VelbinStats();
        gRandomNumber = kFpSeed;
        if (mGame->getFirstActor()) {
            mGame->unloadLevel();
        }
        CTowerEventLog log;
        CTowerTestScreens screens;
        screens.gotoNewScreen(eScrTowerGame, 0);
        if (!play(featureLevel())) {
            return game;
        }
        // The flag outlives a game. Left set by a pickup active at the end of the first game, it
        // would hide one that is active on the second game's first frame.
        mHadPickup = false;
        // The break skips the increment, so a game that ends during its 100th step reports 99
        // frames, while one that runs out of time reports kFpFrames.
        for (; game.frames < kFpFrames; ++game.frames) {
            playerActs(game.frames);
            mTower->process(kFpDt);
            observe(game);
            const VelbinTower::ETowerState s = mTower->getState();
            if (s == VelbinTower::ePostGameLostIdle || s == VelbinTower::ePostGameWinIdle) {
                break;
            }
        }
        game.state = mTower->getState();
        game.trace = log.types();
        mGame->unloadLevel();
        return game;
    }

    // The pointer circles once a second; the platform in play is turned so that the slot under
    // its lowest stack holds the stack's kind; a loaded shooter over it is fired.
    void playerActs(int frameIndex) {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        CMini3D::getWindow(&left, &top, &right, &bottom);
        const float a = 2.0f * kFpPi * float(frameIndex) * kFpDt;
        gVelbinInput->mCursorX[0] = 0.5f * (right - left) + 100.0f * std::sin(a);
        gVelbinInput->mCursorY[0] = 0.5f * (bottom - top) - 100.0f * std::cos(a);

        VelbinPlatform* current = mTower->curPlatform();
        const int n = mTower->numSlots();
        // Besides the missing platform, this keeps n from being zero in the remainders below.
        if (!current || n < 1) {
            return;
        }
        if (current->mShooterState == 2) {
            const VelbinEvent drop = {eVelbinEventPlatformDropRequest, 0, current->getPlatformIdx(), 0, 0, 2};
            gVelbinEvents.triggerEvent(drop, false);
        }
        const int lowest = current->mClosestStack.mStack;
        if (!VelbinStackMgr::isIndex(lowest) || current->isTurning()) {
            return;
        }
        const VelbinStack& s = stack(lowest);
        // With n = 4, notch 3 and radial position 2, slot 1 is under the stack. For shape 0 the
        // difference is -1, and C++ keeps the sign in a remainder, so n is added before the second
        // one: 3 notches, and 3 + 3 + 2 is again 0 modulo 4.
        const int under = (current->mNotchAspect.mCurNotch + s.mRadialPos) % n;
        const int notches = ((s.mShape - under) % n + n) % n;
        if (notches != 0) {
            const VelbinEvent turn = {eVelbinEventTurnPlatformByNotches, 0, current->getPlatformIdx(), notches, 0, 4};
            gVelbinEvents.triggerEvent(turn, false);
        }
    }

    void observe(SFeatureGame& game) {
        const bool pickup = platform(2)->pickupIsActive();
        // Only the change from inactive to active counts, hence the flag kept from the frame
        // before.
        game.pickupsSpawned += pickup && !mHadPickup ? 1 : 0;
        mHadPickup = pickup;
        game.springboardRaised = game.springboardRaised || platform(1)->mSpringboardState == 2;
        // The shooter's rows are on platform 2, but the loaded state is read from platform 3 below
        // it, just as playerActs reads it from the platform in play.
        game.shooterLoaded = game.shooterLoaded || platform(3)->mShooterState == 2;
        for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
            if (stacks().isLive(i)) {
                game.mostTwirls = stack(i).mTwirlCount > game.mostTwirls ? stack(i).mTwirlCount : game.mostTwirls;
                game.consistent = game.consistent && std::isfinite(stack(i).mHeight);
            }
        }
        CVector position;
        CQuat rot;
        // Asked for on every frame, with or without an active pickup, so the pose has to be finite
        // in both cases.
        platform(2)->getPickupPosAndOrient(position, rot);
        // One bad frame leaves this false for the rest of the game.
        game.consistent = game.consistent && stacks().validate() && std::isfinite(position.x) &&
                          std::isfinite(position.y) && std::isfinite(position.z) &&
                          std::isfinite(platform(1)->mSpringboardBlend);
    }

    float mSavedCursorX = 0.0f;
    float mSavedCursorY = 0.0f;
    bool mHadPickup = false;
};

TEST_F(PlatformFeaturesPlayTest, EveryFeatureTakesItsTurnInAHeadlessGame) {
    const SFeatureGame first = playFeatureGame();
    ASSERT_GT(first.frames, 0);
    EXPECT_TRUE(first.consistent);
    EXPECT_TRUE(first.springboardRaised);
    EXPECT_TRUE(first.shooterLoaded);
    EXPECT_GT(first.pickupsSpawned, 0);
    EXPECT_GT(first.mostTwirls, 0);
    EXPECT_TRUE(first.state == VelbinTower::ePostGameLostIdle || first.state == VelbinTower::ePostGameWinIdle)
        << "the game ends within " << kFpFrames << " frames, in state " << int(first.state);

    // Runs in the same fixture after the first game, so anything that game leaves behind and the
    // next one depends on can show up as a difference here.
    const SFeatureGame second = playFeatureGame();
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.state, first.state);
    EXPECT_EQ(second.trace, first.trace);
}

} // namespace
