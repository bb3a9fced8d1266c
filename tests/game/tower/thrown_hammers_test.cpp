// Thrown hammers: the throw, the wind-up and flight, only the younger of a player's hammers
// steering, a deflected hammer falling and still hitting, the hammer handed back at 65 units and
// removed at 600, and the hits on creatures walking, standing in a pile or already knocked off.
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/tower/tower_vectors.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/creatures_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr float kThDt = 0.0625f; // exact in binary: four steps make the wind-up

// The pointer rays, hammer timers and level index live in global objects that outlast a test, so
// the fixture saves them in SetUp and puts them back in TearDown. Between the two, tests may
// overwrite them freely through pointAlong and setCurrentLevelIndex.
class ThrownHammersTest : public CCreaturesFixture {
  protected:
    // The base SetUp comes first, so the values saved here are those the test starts from, after
    // the base has made its own changes.
    void SetUp() override {
        CCreaturesFixture::SetUp();
        for (int p = 0; p < VelbinInput::kPlayers; ++p) {
            mSavedOrigin[p] = gVelbinInput->mRayOrigin[p];
            mSavedDir[p] = gVelbinInput->mRayDir[p];
            mSavedTimer[p] = gVelbinInput->mHammerTimer[p];
        }
        mSavedLevel = gGame->getCurrentLevelIndex();
    }
    void TearDown() override {
        for (int p = 0; p < VelbinInput::kPlayers; ++p) {
            gVelbinInput->mRayOrigin[p] = mSavedOrigin[p];
            gVelbinInput->mRayDir[p] = mSavedDir[p];
            gVelbinInput->mHammerTimer[p] = mSavedTimer[p];
        }
        gGame->setCurrentLevelIndex(mSavedLevel);
        // A test whose level could not be built may arrive here without a tower, hence the check.
        // The tower is touched before the base class tears down.
        if (mTower) {
            mTower->mThrownHammers.n(0);
        }
        CCreaturesFixture::TearDown();
    }
    // Returns null when the level does not come into play, so callers assert on the result before
    // touching mTower. The view position set here matters to the numbers below: throws start from
    // it, pointer rays leave from it, and the 65 and 600 unit limits are measured from it.
    VelbinTower* hammerLevel() {
        if (!creaturePlay(creatureLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}))) {
            return nullptr;
        }
        mTower->mThrownHammerRadius = 0.5f;
        mTower->mViewPos = CVector(0.0f, 0.0f, -40.0f);
        return mTower;
    }
    // A hammer in flight as a throw leaves it, `age` seconds old.
    VelbinTower::ThrowingHammer& flying(int player, const CVector& at, const CVector& dir, float age = 1.0f) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        // Assigning a default hammer first means that fields not set below, such as mReturned and
        // mDestroyed, start at their defaults whatever the slot held. The default age of 1 second
        // is past the quarter-second wind-up, so the hammer moves in its first update; pass 0 to
        // have it still winding up.
        h = VelbinTower::ThrowingHammer();
        h.mPlayer = player;
        h.mPos = at;
        h.mVel = dir * 125.0f;
        h.mSteerable = true;
        h.mAge = age;
        return h;
    }
    // Player 0 alone signed in, on controller 0 (the fixture puts the players back).
    static void signInOnePlayer() {
        // A controller of -1 marks a player as absent. The first controller is reset after the
        // loop, once the four infos hold their new values, because tests then ask for it.
        for (int i = 0; i < 4; ++i) {
            gGame->getCurrentPlayerInfo(i).mController = i == 0 ? 0 : -1;
            gGame->getCurrentPlayerInfo(i).mProfile = i == 0 ? 0 : -1;
        }
        gGame->resetFirstPlayerController(-1);
    }
    // The ray leaves from the camera, as a real pointer ray would, so mViewPos must be set before
    // this is called. The direction is stored as given; the tests pass unit vectors.
    void pointAlong(int player, const CVector& dir) {
        gVelbinInput->mRayOrigin[player] = mTower->mViewPos;
        gVelbinInput->mRayDir[player] = dir;
    }
    static void expectNear(const CVector& got, const CVector& want, float tolerance = 1e-3f) {
        EXPECT_NEAR(got.x, want.x, tolerance);
        EXPECT_NEAR(got.y, want.y, tolerance);
        EXPECT_NEAR(got.z, want.z, tolerance);
    }
    CVector mSavedOrigin[VelbinInput::kPlayers];
    CVector mSavedDir[VelbinInput::kPlayers];
    float mSavedTimer[VelbinInput::kPlayers] = {};
    int mSavedLevel = 0;
};

// Throws through the event rather than through flying(), so this checks the starting values that
// the helper imitates. With the camera at z -40, the hammer must appear 15 units along the ray, at
// z -25.
TEST_F(ThrownHammersTest, AThrowWindsBackThenFliesAlongThePointer) {
    ASSERT_NE(hammerLevel(), nullptr);
    gGame->setCurrentLevelIndex(20); // the first level with hammers
    signInOnePlayer();
    mTower->setState(VelbinTower::eDropping);
    const int player = gGame->getFirstPlayerController();
    const CVector dir(0.0f, 0.0f, 1.0f);
    pointAlong(player, dir);
    // One hammer is put in the player's hand so that the event has something to throw.
    mTower->mHammersAvailable[player] = 1;
    const VelbinEvent ev = {eVelbinEventThrowHammer, player, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(ev, false);
    ASSERT_EQ(mTower->mThrownHammers.mCount, 1);
    const CVector start = mTower->mViewPos + dir * 15.0f;
    {
        const VelbinTower::ThrowingHammer& h = mTower->mThrownHammers[0];
        expectNear(h.mPos, start);
        expectNear(h.mHead, start);
        expectNear(h.mVel, dir * 125.0f);
        EXPECT_TRUE(h.mSteerable);
        EXPECT_EQ(h.mDeathTimer, -1.0f);
        EXPECT_EQ(h.mAge, 0.0f);
        EXPECT_EQ(h.mSpinAngle, 0.0f);
    }
    // Four steps of 0.0625 s are the 0.25 s wind-up: the hammer turns backwards but must not leave
    // its starting point, although its velocity is already set.
    for (int i = 0; i < 4; ++i) {
        mTower->updateThrownHammers(kThDt);
        expectNear(mTower->mThrownHammers[0].mPos, start);
    }
    EXPECT_NEAR(mTower->mThrownHammers[0].mSpinAngle, -173.3333f, 1e-2f);
    mTower->updateThrownHammers(kThDt);
    const VelbinTower::ThrowingHammer& h = mTower->mThrownHammers[0];
    // The fifth step is the first of the flight: 125 * 0.0625 = 7.8125 units, from z -25 to
    // -17.1875. The spin now runs forwards, by 780 * 0.0625 = 48.75 degrees, from -173.33 to
    // -124.58.
    expectNear(h.mPos, start + dir * (125.0f * kThDt));
    EXPECT_NEAR(h.mSpinAngle, -173.3333f + 780.0f * kThDt, 1e-2f);
    // The head is a unit from the hammer, turned about x by the spin.
    const float a = h.mSpinAngle * 0.01745329f;
    // At -124.58 degrees the offset is about (0, -0.568, -0.823). The factor above turns degrees
    // into radians.
    expectNear(h.mHead - h.mPos, CVector(0.0f, std::cos(a), std::sin(a)));
}

// mSteeredHammer is indexed by player and holds an index into mThrownHammers. Player 1's hammers
// are 2 and 0.5 seconds old, so index 1 steers. Player 2's hammer is younger than both, which
// shows that ages are compared within one player and not across the list.
TEST_F(ThrownHammersTest, OnlyThePlayersYoungerHammerSteers) {
    ASSERT_NE(hammerLevel(), nullptr);
    pointAlong(1, CVector(1.0f, 0.0f, 0.0f));
    flying(1, CVector(0.0f, 0.0f, -20.0f), CVector(0.0f, 0.0f, 1.0f), 2.0f);
    flying(1, CVector(0.0f, 0.0f, -25.0f), CVector(0.0f, 0.0f, 1.0f), 0.5f);
    flying(2, CVector(0.0f, 5.0f, -25.0f), CVector(0.0f, 0.0f, 1.0f), 0.1f);
    mTower->updateThrownHammers(kThDt);
    EXPECT_EQ(mTower->mSteeredHammer[1], 1);
    EXPECT_EQ(mTower->mSteeredHammer[2], 2);
    // The older hammer keeps its heading even though its player points along x.
    expectNear(mTower->mThrownHammers[0].mVel, CVector(0.0f, 0.0f, 125.0f));
    // In one step the steered hammer turns half-way from its old +z heading to the pointer's +x
    // and keeps its speed: 125 * 0.7071 = 88.39 on both axes.
    const float half = 125.0f * std::sqrt(0.5f);
    expectNear(mTower->mThrownHammers[1].mVel, CVector(half, 0.0f, half));
}

TEST_F(ThrownHammersTest, ADeflectedHammerFallsAndStillHitsCreatures) {
    ASSERT_NE(hammerLevel(), nullptr);
    VelbinPibbet* creature = putCreature(1, 2);
    ASSERT_NE(creature, nullptr);
    creature->mState = VelbinPibbet::ePibbetWalking;
    pointAlong(0, CVector(1.0f, 0.0f, 0.0f));
    // Twenty units up is far outside the 0.5 hammer radius, so the first update shows the fall
    // alone and the creature must still be walking.
    VelbinTower::ThrowingHammer& h = flying(0, creature->pos + CVector(0.0f, 20.0f, 0.0f), CVector(0.0f, 0.0f, 1.0f));
    h.mSteerable = false;
    mTower->updateThrownHammers(kThDt);
    // Falling adds -50 * 0.0625 = -3.125 to the vertical speed. The x part stays 0 although the
    // pointer is along x, because a hammer that is not steerable ignores it.
    expectNear(mTower->mThrownHammers[0].mVel, CVector(0.0f, -50.0f * kThDt, 125.0f));
    EXPECT_EQ(creature->mState, VelbinPibbet::ePibbetWalking);
    // Brought down onto the creature, it knocks it off and is gone in the next update.
    mTower->mThrownHammers[0].mPos = creature->pos;
    // Without speed, the next step can move the hammer by no more than the fall's 3.125 * 0.0625 =
    // 0.2 units, so it stays on the creature.
    mTower->mThrownHammers[0].mVel = CVector(0.0f, 0.0f, 0.0f);
    mTower->updateThrownHammers(kThDt);
    EXPECT_EQ(creature->mState, VelbinPibbet::ePibbetKnockedOff);
    // A hit only flags the hammer. It stays in the list for the rest of that update, so code that
    // walks the list can still meet a destroyed hammer.
    ASSERT_EQ(mTower->mThrownHammers.mCount, 1);
    EXPECT_TRUE(mTower->mThrownHammers[0].mDestroyed);
    mTower->updateThrownHammers(kThDt);
    EXPECT_EQ(mTower->mThrownHammers.mCount, 0);
}

TEST_F(ThrownHammersTest, TheThrowerGetsAHammerBackAt65AndTheHammerGoesAt600) {
    ASSERT_NE(hammerLevel(), nullptr);
    const CVector cam = mTower->mViewPos;
    pointAlong(3, CVector(0.0f, 0.0f, 1.0f));
    // Starting from zero makes the returned hammer visible as a count of 1.
    mTower->mHammersAvailable[3] = 0;
    flying(3, cam + CVector(0.0f, 0.0f, 60.0f), CVector(0.0f, 0.0f, 1.0f));
    mTower->updateThrownHammers(kThDt); // 60 + 7.8: past 65
    EXPECT_TRUE(mTower->mThrownHammers[0].mReturned);
    EXPECT_EQ(mTower->mHammersAvailable[3], 1);
    // The count is taken back to zero while the hammer is still beyond 65 units; mReturned is what
    // keeps the next update from handing out another.
    mTower->mHammersAvailable[3] = 0;
    mTower->updateThrownHammers(kThDt);
    EXPECT_EQ(mTower->mHammersAvailable[3], 0) << "once per hammer";

    // One past 600 goes; the one moving into its place is still updated in the same pass.
    mTower->mThrownHammers[0].mPos = cam + CVector(0.0f, 0.0f, 599.0f);
    // The first hammer goes from 599 to 606.8 and is removed, so this one moves from index 0 + 1
    // to index 0 during the loop.
    flying(3, cam + CVector(0.0f, 0.0f, 10.0f), CVector(0.0f, 0.0f, 1.0f), 0.0f);
    mTower->updateThrownHammers(kThDt);
    ASSERT_EQ(mTower->mThrownHammers.mCount, 1);
    // The age tells how often the shifted hammer was updated: 0 would mean it was skipped, 0.125
    // that it was updated twice. A single step gives exactly 0.0625.
    EXPECT_EQ(mTower->mThrownHammers[0].mAge, kThDt);
    EXPECT_FALSE(mTower->mThrownHammers[0].mReturned);
}

// Each creature knocked off is worth 50 points. A hit on the lower one of a pile also takes the
// one above, giving 100, but leaves the hammered statistic at 0 and scores to a different player
// index.
TEST_F(ThrownHammersTest, HitsOnCreaturesByTheirState) {
    const struct {
        const char* what;
        int state; // of the creature hit; -1: leave it standing in its pile
        bool hammerBreaks;
        int knockedOff; // creatures knocked off
        int hammered;   // statistic 21
        int score;      // statistic 20
        bool coop;      // scored to the local co-op player (a pile) rather than the local player
    } cases[] = {
        {"walking", VelbinPibbet::ePibbetWalking, true, 1, 1, 50, false},
        {"at its spawn point", VelbinPibbet::ePibbetAtSpawn, true, 1, 1, 50, false},
        {"in a pile: it and the one above", -1, true, 2, 0, 100, true},
        {"already knocked off", VelbinPibbet::ePibbetKnockedOff, false, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(hammerLevel(), nullptr);
        signInOnePlayer();
        const VelbinTower::ETowerState state = mTower->getState();
        // Both creatures are put in the same place while the tower is in its startup state, which
        // makes the pile. The previous state returns before the hammers are updated.
        mTower->setState(VelbinTower::eTowerStartup);
        VelbinPibbet* low = putCreature(1, 1);
        VelbinPibbet* high = putCreature(1, 1);
        mTower->setState(state);
        ASSERT_TRUE(low && high);
        // Out of reach of every hammer but the one below.
        high->pos = high->pos + CVector(0.0f, 50.0f, 0.0f);
        // Giving the lower creature a state of its own takes it out of the pile, so the upper one
        // stays and just one is knocked off. The pile case skips this.
        if (c.state >= 0) {
            low->mState = c.state;
        }
        const int local = c.coop ? mTower->getLocalCoopPlayerIndex() : mTower->getLocalPlayerIndex();
        // Score and knocked-off count are compared as differences from here. The hammered count
        // below is compared outright, so it relies on starting at zero in each pass.
        const int before = gVelbinStats.getStat(eStatScore, local);
        const int beforeOff = gVelbinStats.getStat(eStatCreaturesKnockedOff, -1);
        pointAlong(0, CVector(0.0f, 0.0f, 1.0f));
        VelbinTower::ThrowingHammer& h = flying(0, low->pos, CVector(0.0f, 0.0f, 1.0f), 0.0f);
        h.mVel = CVector(0.0f, 0.0f, 0.0f);
        h.mSteerable = false;
        // A second hammer on the same spot shows that a creature already struck in this update
        // does not use up another.
        flying(0, low->pos, CVector(0.0f, 0.0f, 1.0f), 0.0f).mSteerable = false;
        mTower->updateThrownHammers(kThDt);
        EXPECT_EQ(mTower->mThrownHammers[0].mDestroyed, c.hammerBreaks);
        EXPECT_FALSE(mTower->mThrownHammers[1].mDestroyed) << "one hammer per creature";
        // Counts creatures knocked off by this update. In the last case the lower one was in that
        // state beforehand, so it is left out and the count is 0.
        const int off =
            int(low->mState == VelbinPibbet::ePibbetKnockedOff && c.state != VelbinPibbet::ePibbetKnockedOff) +
            int(high->mState == VelbinPibbet::ePibbetKnockedOff);
        EXPECT_EQ(off, c.knockedOff);
        EXPECT_EQ(gVelbinStats.getStat(eStatCreaturesHammered, -1), c.hammered);
        EXPECT_EQ(gVelbinStats.getStat(eStatScore, local) - before, c.score);
        EXPECT_EQ(gVelbinStats.getStat(eStatCreaturesKnockedOff, -1) - beforeOff, c.knockedOff);
        mTower->mThrownHammers.n(0);
    }
}

TEST_F(ThrownHammersTest, NetsAreLiveOnlyWhereTheLevelAndTheGameAllow) {
    ASSERT_NE(hammerLevel(), nullptr);
    // Players on controllers 0 (the first) and 1; every controller has a net actor.
    for (int i = 0; i < 4; ++i) {
        CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
        info.clear();
        if (i < 2) {
            info.mIcon = i + 1;
            info.mController = i;
            info.mProfile = i;
        }
    }
    gGame->resetFirstPlayerController(-1);
    const int first = gGame->getFirstPlayerController();
    // Which of the two is first is not assumed, but it must be 0 or 1 for the subtraction below to
    // name the other player.
    ASSERT_TRUE(first == 0 || first == 1);
    const int other = 1 - first;
    std::unique_ptr<VelbinInputModels> nets[4];
    // The tower holds plain pointers to nets owned by this test. Locals are destroyed in reverse
    // order, so this guard, declared after the array, clears those pointers before the nets are
    // freed, also when the test returns early.
    struct SThNetsBack {
        VelbinTower* tower;
        ~SThNetsBack() {
            for (VelbinInputModels*& m : tower->mInputModels) {
                m = nullptr;
            }
        }
    } back{mTower};
    for (int c = 0; c < 4; ++c) {
        nets[c] = std::make_unique<VelbinInputModels>();
        nets[c]->mPlayer = c;
        nets[c]->mTower = mTower;
        mTower->mInputModels[c] = nets[c].get();
    }
    // The last three rows use level 5, beyond the levels that hold back the first player's net, so
    // the refusal there comes from the mode, the tower state or mDisableNet alone.
    const struct {
        const char* what;
        int mode;
        int level;
        VelbinTower::ETowerState state;
        bool disableNet;
        bool firstLive;
        bool otherLive;
    } cases[] = {
        {"first level: not the first player's", 0, 0, VelbinTower::eDropping, false, false, true},
        {"second level: not the first player's", 0, 1, VelbinTower::eDropping, false, false, true},
        {"third level: both players'", 0, 2, VelbinTower::eDropping, false, true, true},
        {"the race: none", 3, 5, VelbinTower::eDropping, false, false, false},
        {"the count-in: none", 0, 5, VelbinTower::eTowerStartup, false, false, false},
        {"the level turns nets off", 0, 5, VelbinTower::eDropping, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gGame->setGameMode(c.mode);
        gGame->setCurrentLevelIndex(c.level);
        mTower->setState(c.state);
        mTower->mDisableNet = c.disableNet;
        for (auto& net : nets) {
            // Switched on beforehand, so a net found off afterwards was turned off by this update
            // and not by an earlier case.
            net->mActive = true;
        }
        VelbinNettableObjectsPool::Options far;
        // Too far away for a net to touch. It is there to show that the update empties the pool
        // even in the cases where no net is live.
        gNettableObjectPool.Add(CVector(0.0f, 9000.0f, 0.0f), 0.1f, eNettableOther, far);
        mTower->updateInputModelCollision(1.0f / 30.0f);
        EXPECT_EQ(nets[first]->mActive, c.firstLive);
        EXPECT_EQ(nets[other]->mActive, c.otherLive);
        EXPECT_FALSE(nets[2]->mActive) << "no player on it";
        EXPECT_FALSE(nets[3]->mActive) << "no player on it";
        EXPECT_EQ(gNettableObjectPool.count(), 0);
    }
}

} // namespace
