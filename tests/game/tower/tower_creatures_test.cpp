// Creatures on the tower's slots: where one may stand (the nine checks), where a jumping creature
// goes instead, the queue of creatures about to jump on, piles and their spans, the stack that
// hits a creature, knocking creatures off, and the blocker table rebuilt every frame.
#include "engine/actors/actor.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/actors/levelactor_classes.h"
#include "game/bosses/boss_classes.h"
#include "game/core/velbin_actor.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_blocker.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/creatures_fixture.h"
#include "tests/support/placed_actor_fixture.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The height of one creature, the unit in which the tests below work out spans and the room left
// in a pile.
constexpr float kTcHeight = VelbinPibbet::kHeight;

// A blocker of a test actor: always active over every column of platform 1.
class CTcBlocker : public VelbinBlocker {
  public:
    // The type is the one thing a test picks: a blocking volume by default, a weak point for the
    // squid below.
    explicit CTcBlocker(int type = eBlockerVolume) : mType(type) {}
    void resetVars() override {}
    int getType() const override { return mType; }
    bool isActive() const override { return mActive; }
    int getOwnerPlatform() const override { return 1; }
    bool isInAirspace(RadialPos) const override { return true; }
    // The top comes before the bottom in the argument list. The span is the same for each column,
    // as the tests here compare which blockers are listed, not how high they reach.
    void getSpanForAirspace(RadialPos, float& top, float& bottom) const override {
        top = 1.0f;
        bottom = 0.0f;
    }
    void handleStackCollision(int) override {}
    int mType;
    // Clearing this takes the blocker out of the next scan; the squid does so for its second weak
    // point.
    bool mActive = true;
};

// A blocking volume reduced to what the scan needs: a game actor offering its blocker.
class CTcVolume : public VelbinActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    VelbinBlocker* getBlocker() override { return &mBlocker; }
    static CEntity* CreateFunc() { return new CTcVolume; }
    // Held by value, so the pointer from getBlocker() is good for as long as the actor lives, and
    // the tests can compare addresses with the tower's table.
    CTcBlocker mBlocker;
    ENTITY_CLASS_MEMBERS();
};

// The squid boss's weak points as the boss will give them: two of four present, one inactive.
class CTcSquid : public VelbinSquidBoss {
  public:
    CTcSquid() : mWeak{CTcBlocker(VelbinBlocker::eBlockerWeakPoint), CTcBlocker(VelbinBlocker::eBlockerWeakPoint)} {
        mWeak[1].mActive = false;
    }
    CEntityClassType* getClassType() const override { return &registryEntry; }
    // Points 1 and 3 exist, 0 and 2 are null. The scan has to step over the gap at 0 to reach
    // mWeak[0], then leave out mWeak[1] at point 3 because it is inactive.
    VelbinBlocker* getWeakPoint(int i) override { return i == 1 ? &mWeak[0] : (i == 3 ? &mWeak[1] : nullptr); }
    static CEntity* CreateFunc() { return new CTcSquid; }
    CTcBlocker mWeak[2];
    ENTITY_CLASS_MEMBERS();
};

} // namespace

// The record names VelbinBlockingVolume as the parent, while the C++ base is VelbinActor. The
// object therefore has VelbinActor's members and its own mBlocker, and nothing of a real volume's
// data.
ENTITY_CLASS_RECORD(CTcVolume, VelbinBlockingVolume, &CTcVolume::CreateFunc, nullptr, 1, int(sizeof(CTcVolume)));
ENTITY_CLASS_REGISTRATION(CTcVolume);
ENTITY_CLASS_RECORD(CTcSquid, VelbinSquidBoss, &CTcSquid::CreateFunc, nullptr, 1, int(sizeof(CTcSquid)));
ENTITY_CLASS_REGISTRATION(CTcSquid);

namespace {

class TowerCreaturesTest : public CCreaturesFixture {
  protected:
    // The fixture's own set-up runs first, then the parents named in the two records above are
    // registered before the test classes that refer to them.
    void SetUp() override {
        CCreaturesFixture::SetUp();
        VelbinBlockingVolume::initClass(&gActorClassRegistry);
        VelbinSquidBoss::initClass(&gActorClassRegistry);
        CTcVolume::initClass(&gActorClassRegistry);
        CTcSquid::initClass(&gActorClassRegistry);
    }
    // Chute, two standard platforms and the terminal, `spacing` feet apart, four slots.
    VelbinTower* tallTower(float spacing,
                           const std::vector<int>& types = {eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard,
                                                            eTowerPlatTerminal},
                           const std::vector<std::pair<int, CLevelFileWriter::Pairs>>& extra = {}) {
        // Platform i sits at y = -spacing * i, so a spacing of 60 puts four platforms at 0, -60,
        // -120 and -180. Each camera position shares its platform's height and lies 20 away along
        // z. The spacing decides how much room there is above a platform, which several tests
        // depend on.
        STowerLevelDesc desc = creatureLevel(types);
        for (size_t i = 0; i < desc.platforms.size(); ++i) {
            const std::string y = std::to_string(-spacing * float(i));
            auto& rows = desc.platforms[i].properties;
            rows.push_back({"pos", "0, " + y + ", 0"});
            rows.push_back({"mCamPos", "0, " + y + ", -20"});
        }
        // Each entry pairs an index into `types` with further rows for that platform, added behind
        // the position rows. The index must lie inside `types`.
        for (const auto& e : extra) {
            auto& rows = desc.platforms[size_t(e.first)].properties;
            rows.insert(rows.end(), e.second.begin(), e.second.end());
        }
        return creaturePlay(desc);
    }
    // Creatures put on the slot during the count-in, which takes any number.
    void pile(int platformIdx, int slot, int n) {
        // The state is put back afterwards, so the caller's checks run under the rules it had
        // chosen. The creatures come on top of those already there: pile(1, 1, 2) followed by
        // pile(1, 1, 3) leaves five on the slot.
        const VelbinTower::ETowerState state = mTower->getState();
        mTower->setState(VelbinTower::eTowerStartup);
        for (int i = 0; i < n; ++i) {
            ASSERT_NE(putCreature(platformIdx, slot), nullptr);
        }
        mTower->setState(state);
    }
    bool allowed(int platformIdx, int slot) const {
        return mTower->pibbetAllowedOnSlot(platformIdx, PlatformSlot(slot));
    }
    // Asks where a creature refused at the given slot would go. The result starts as platform -1
    // and slot 5, outside the level's four slots, so "nowhere" reads as (-1, 5) and can't be
    // mistaken for a real place.
    std::pair<int, int> placeFor(int platformIdx, int slot) {
        int p = -1;
        PlatformSlot s(5);
        mTower->getMistakePibbetSpawnPos(p, s, platformIdx, PlatformSlot(slot));
        return {p, s.val()};
    }
    // Counts the entries in use by walking the whole array, so it doesn't matter where in the
    // queue they lie.
    int queued() const {
        int n = 0;
        for (const VelbinTower::PibbetAttackEntry& e : mTower->mAttackQueue) {
            n += e.isFree() ? 0 : 1;
        }
        return n;
    }
};

TEST_F(TowerCreaturesTest, EveryKindOfPlatformAndStateAnswersWhetherACreatureMayStand) {
    ASSERT_TRUE(tallTower(
        60.0f, {eTowerPlatChute, eTowerPlatStandard, eTowerPlatFlipping, eTowerPlatClamshell, eTowerPlatTerminal},
        {{2, flipperRows(2.0f, 1.0f)}, {3, clamshellRows(2.0f, 1.0f)}}));
    // Rows with the same platform and different states show which check wins: platforms 0 and 2
    // are refused in play but accepted in the count-in, and platform 1, accepted in play, is
    // refused after a loss. Index 5 is one past the five platforms built above.
    const struct {
        VelbinTower::ETowerState state;
        int platform;
        bool allowed;
        const char* why;
    } cases[] = {
        {VelbinTower::eChuteActive, 1, true, "a standard platform"},
        {VelbinTower::eChuteActive, 0, false, "the chute"},
        {VelbinTower::eChuteActive, 2, false, "a flipper"},
        {VelbinTower::eChuteActive, 3, false, "a clamshell"},
        {VelbinTower::eChuteActive, 4, false, "the terminal"},
        {VelbinTower::eChuteActive, 5, false, "past the last platform"},
        {VelbinTower::eTowerStartup, 0, true, "the count-in takes every slot"},
        {VelbinTower::eTowerStartup, 2, true, "the count-in takes every slot"},
        {VelbinTower::ePostGameLostWaitForCollapse, 1, false, "after a loss nothing"},
    };
    for (const auto& c : cases) {
        mTower->setState(c.state);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(allowed(c.platform, slot), c.allowed) << c.why << ", slot " << slot;
        }
    }
}

TEST_F(TowerCreaturesTest, APileStopsWhereTheShapePathWouldLeaveLessThanTwoCreaturesOfRoom) {
    // Half the spacing of the other tests, so that the room above the slot runs out before the
    // pile reaches five.
    ASSERT_TRUE(tallTower(30.0f));
    mTower->setState(VelbinTower::eChuteActive);
    const VelbinPlatform* p = platform(1);
    const float path = p->getShapePathLength(ConvertToRP(PlatformSlot(2), p));
    // Counts the pile heights, zero included, that still leave 14.6 of the path free. If (path -
    // 14.6) / kTcHeight were 2.4, floor would give 2 and the added one makes 3: piles of 0, 1 and
    // 2 each accept another creature.
    const int room = int(std::floor((path - 14.6f) / kTcHeight)) + 1;
    ASSERT_LT(room, 5) << "the path, not the five-creature limit, decides here";
    int placed = 0;
    // Stops at the first refusal. The bound of six ends the loop even if nothing is refused, and
    // the comparison with `room` then fails.
    while (placed < 6 && putCreature(1, 2)) {
        ++placed;
    }
    EXPECT_EQ(placed, room);
    EXPECT_EQ(mTower->getNumPibbetOnPos(1, PlatformSlot(2)), room);
    EXPECT_TRUE(allowed(1, 1)) << "another slot of the platform still has room";
}

TEST_F(TowerCreaturesTest, AStackInTheColumnOrATallLandedStackKeepsCreaturesOff) {
    ASSERT_TRUE(tallTower(60.0f));
    mTower->setState(VelbinTower::eChuteActive);
    VelbinPlatform* p = platform(1);
    const int column = ConvertToRP(PlatformSlot(0), p).val();
    fallingStack(1, column, Velbin::eShapeStar, 2, 20.0f);
    // The stack was put in by hand, so the platform's record of its closest stacks is brought up
    // to date before the slot is asked about.
    p->scanForClosestStacks();
    EXPECT_FALSE(allowed(1, 0)) << "a stack falls onto it";
    EXPECT_TRUE(allowed(1, 1));
    // Thirty shapes are meant to reach past half the distance between the platforms; the check
    // after it confirms this, so a change of shape height shows up there and not as a puzzling
    // refusal.
    const int tall = landedStack(1, 1, Velbin::eShapeTriangle, 30);
    ASSERT_GT(p->getHeightOfLandedStack(PlatformSlot(1)), 0.5f * p->getDistToPlat(true));
    EXPECT_FALSE(allowed(1, 1)) << "a landed stack over half the way up";
    // The real and the displayed count are cut together, and the very next question sees the lower
    // stack without another scan.
    stack(tall).mCount = stack(tall).mDisplayedCount = 1;
    EXPECT_TRUE(allowed(1, 1));
}

TEST_F(TowerCreaturesTest, AJumpingCreatureFindsTheNextBestPlaceInOrder) {
    ASSERT_TRUE(tallTower(60.0f));
    mTower->setState(VelbinTower::eChuteActive);
    pile(1, 0, 5);
    EXPECT_FALSE(allowed(1, 0)) << "five is a full pile";
    EXPECT_EQ(placeFor(1, 0), std::make_pair(1, 1)) << "the first empty slot of the platform";
    // With the five on slot 0, the platform now holds 5, 2, 1 and 3 creatures, which leaves no
    // empty slot and makes slot 2 the least crowded.
    pile(1, 1, 2);
    pile(1, 2, 1);
    pile(1, 3, 3);
    EXPECT_EQ(placeFor(1, 0), std::make_pair(1, 2)) << "the least crowded slot";
    // These add to the piles above: 2 + 3, 1 + 4 and 3 + 2 bring slots 1 to 3 to five each, so
    // platform 1 is full and the search has to leave it.
    pile(1, 1, 3);
    pile(1, 2, 4);
    pile(1, 3, 2);
    gRandomNumber = 12345;
    const std::pair<int, int> next = placeFor(1, 0);
    EXPECT_EQ(next.first, 2) << "a random slot of the next platform";
    EXPECT_GE(next.second, 0);
    EXPECT_LT(next.second, 4);
    // Repeats one step of the game's random generator from the same seed, in unsigned arithmetic
    // so that the product wraps. The slot is the remainder by four: the seed, the factor and the
    // addend each leave 1, so 1 * 1 + 1 gives slot 2.
    unsigned draws = 12345;
    draws = (draws * 1103515245u + 12345u) & 0x7FFFFFFFu;
    EXPECT_EQ(gRandomNumber, draws) << "one draw found it";
    EXPECT_EQ(next.second, int(draws % 4u));

    // The next platform full too: anywhere, here only platform 2 can be (the terminal refuses).
    pile(2, 0, 5);
    // Three slots are filled and slot 3 is left as the single place in the level that accepts a
    // creature. Whichever draw hits it, the answer is the same, so the seed needn't be set again
    // for this step.
    pile(2, 1, 5);
    pile(2, 2, 5);
    const std::pair<int, int> anywhere = placeFor(1, 0);
    EXPECT_EQ(anywhere, std::make_pair(2, 3));
    pile(2, 3, 5);
    gRandomNumber = 777;
    EXPECT_EQ(placeFor(1, 0), std::make_pair(-1, 5)) << "nowhere";
    unsigned after = 777;
    // A pair costs two draws, so a search that fails makes 10 + 2 * 100 = 210. Replaying that many
    // from the same seed catches a try too many or too few, which the (-1, 5) answer alone would
    // not show.
    for (int i = 0; i < 10 + 2 * 100; ++i) {
        after = (after * 1103515245u + 12345u) & 0x7FFFFFFFu;
    }
    EXPECT_EQ(gRandomNumber, after) << "ten slot draws, then a hundred platform and slot pairs";
}

TEST_F(TowerCreaturesTest, TheQueueKeepsOneEntryPerSlotAndDropsTheThirtyThird) {
    ASSERT_TRUE(tallTower(60.0f));
    mTower->setState(VelbinTower::eChuteActive);
    mTower->addToAttackQueue(1, PlatformSlot(2));
    // At 0.6 s the first request is still waiting, and the second one sets its timer back. The 0.9
    // s step brings the time since the first request to 1.5 s but since the restart only to 0.9 s;
    // a further 0.2 s makes 1.1 s and the creature jumps on.
    mTower->updatePibbet(0.6f);
    mTower->addToAttackQueue(1, PlatformSlot(2));
    EXPECT_EQ(queued(), 1);
    mTower->updatePibbet(0.9f);
    EXPECT_TRUE(creatures().empty()) << "the timer restarted: 0.9 s is not yet a second";
    mTower->updatePibbet(0.2f);
    ASSERT_EQ(creatures().size(), 1u);
    EXPECT_EQ(creatures()[0]->mPlatform, 1);
    EXPECT_EQ(creatures()[0]->mSlot.val(), 2);
    EXPECT_EQ(queued(), 0);

    // Fills the queue with distinct pairs: 0 to 15 become platform 1, slots 0 to 15, and 16 to 31
    // become platform 2 with the same slots. Most of these slots don't exist in the level; they
    // serve as keys here, and updatePibbet() isn't called again.
    for (int i = 0; i < VelbinTower::kAttackQueueSize; ++i) {
        mTower->addToAttackQueue(1 + i / 16, PlatformSlot(i % 16));
    }
    EXPECT_EQ(queued(), 32);
    mTower->addToAttackQueue(2, PlatformSlot(3)); // already queued: its timer restarts, no new entry
    // Platform 3 isn't used by the fill, so this pair matches no entry and would need a 33rd.
    mTower->addToAttackQueue(3, PlatformSlot(0));
    EXPECT_EQ(queued(), 32);
    for (const VelbinTower::PibbetAttackEntry& e : mTower->mAttackQueue) {
        EXPECT_FALSE(e.mPlatform == 3 && e.mSlot == 0) << "the 33rd request was dropped";
    }
}

TEST_F(TowerCreaturesTest, AQueuedCreatureWaitsASecondThenAsManyFramesAsItTakes) {
    ASSERT_TRUE(tallTower(60.0f));
    mTower->setState(VelbinTower::eChuteActive);
    mTower->addToAttackQueue(1, PlatformSlot(0));
    // The first request was made in play and stays in the queue through the loss; the second comes
    // after it and is turned away.
    mTower->setState(VelbinTower::ePostGameLostWaitForCollapse);
    mTower->addToAttackQueue(1, PlatformSlot(1));
    EXPECT_EQ(queued(), 1) << "nothing queues after a loss";
    // Ninety frames of a thirtieth are three seconds, well past the one-second wait, so what holds
    // the creature back is the refused slot and not its timer.
    for (int frame = 0; frame < 90; ++frame) {
        mTower->updatePibbet(1.0f / 30.0f);
    }
    EXPECT_TRUE(creatures().empty()) << "no slot takes a creature now";
    EXPECT_EQ(queued(), 1) << "it waits";
    mTower->setState(VelbinTower::eChuteActive);
    // One short frame is enough once the slot accepts creatures again: the wait is not started
    // anew.
    mTower->updatePibbet(1.0f / 30.0f);
    ASSERT_EQ(creatures().size(), 1u);
    EXPECT_EQ(queued(), 0);
}

TEST_F(TowerCreaturesTest, PiledCreaturesSpanOneHeightEachFromTheLandedStack) {
    ASSERT_TRUE(tallTower(60.0f));
    VelbinPlatform* p = platform(1);
    VelbinPibbet* low = putCreature(1, 1);
    VelbinPibbet* high = putCreature(1, 1);
    ASSERT_TRUE(low && high);
    EXPECT_EQ(low->mChainPos, 0);
    EXPECT_EQ(high->mChainPos, 1);
    const RadialPos column = ConvertToRP(PlatformSlot(1), p);
    // Both start at -1, a value no expected span has, so a call that left them unwritten would
    // fail the checks.
    float top = -1.0f;
    float bottom = -1.0f;
    low->getBlocker()->getSpanForAirspace(column, top, bottom);
    EXPECT_FLOAT_EQ(bottom, 0.0f) << "no landed stack: the platform's surface";
    EXPECT_FLOAT_EQ(top, kTcHeight);
    high->getBlocker()->getSpanForAirspace(column, top, bottom);
    EXPECT_FLOAT_EQ(bottom, kTcHeight);
    EXPECT_FLOAT_EQ(top, 2.0f * kTcHeight);

    // The stack lands after the creatures were placed, and their spans still move up by its
    // height. The span is thus worked out when asked for: landed height plus chain position times
    // kTcHeight for the bottom, one height more for the top.
    landedStack(1, 1, Velbin::eShapeTriangle, 3);
    const float landed = p->getHeightOfLandedStack(PlatformSlot(1));
    ASSERT_GT(landed, 0.0f);
    low->getBlocker()->getSpanForAirspace(column, top, bottom);
    EXPECT_FLOAT_EQ(bottom, landed);
    EXPECT_TRUE(low->getBlocker()->isInAirspace(column));
    EXPECT_FALSE(low->getBlocker()->isInAirspace(ConvertToRP(PlatformSlot(0), p)));

    CVector at;
    CQuat turn;
    mTower->getPibbetPosAndOrient(high, at, turn);
    // The upper creature has chain position 1, so it stands one creature height above the landed
    // stack, measured along the platform's current up direction from the slot's position.
    const CVector expected = p->getCurPlatformSlotPos(PlatformSlot(1)) + p->getCurUp() * (landed + kTcHeight);
    EXPECT_NEAR((at - expected).length(), 0.0f, 1e-4f);
    // The pose was only computed so far; a frame of the world is what moves the actor itself
    // there.
    worldFrame();
    EXPECT_NEAR((high->pos - expected).length(), 0.0f, 1e-3f) << "the creature stands at its pose";
    EXPECT_EQ(mTower->getTopPibbet(1, PlatformSlot(1)), high);
    EXPECT_EQ(mTower->getTopPibbet(1, PlatformSlot(0)), nullptr);
}

TEST_F(TowerCreaturesTest, AFallingStackBreaksOnACreatureUnlessBoostedWhenItKnocksTheTopOneOff) {
    ASSERT_TRUE(tallTower(60.0f));
    // The two cases run on one tower, so each has its own slot: the creatures left standing on
    // slot 3 by the first can't take part in the second.
    const struct {
        int speedMode;
        int slot;
        int event;
        bool knockedOff;
        bool bounced;
    } cases[] = {
        {VelbinStack::eSpeedNormal, 3, eVelbinEventStackLosesLowestShape, false, false},
        {VelbinStack::eSpeedBoost, 2, eVelbinEventCreatureKnockedOff, true, true},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the 50 points and the count of one come from this hit
        // alone.
        gVelbinStats = VelbinStats();
        VelbinPibbet* lower = putCreature(1, c.slot);
        VelbinPibbet* top = putCreature(1, c.slot);
        ASSERT_TRUE(lower && top);
        // Brings the tower's blocker table up to date with the two new creatures before the hit.
        mTower->scanForBlockersAndAssignToAirspaces();
        const int s = fallingStack(1, ConvertToRP(PlatformSlot(c.slot), platform(1)).val(), Velbin::eShapeStar, 2, 5.0f,
                                   c.speedMode);
        // Opened after the pile and the stack are in place, so it holds what the collision raises
        // and nothing from the set-up.
        CTowerEventLog log;
        top->getBlocker()->handleStackCollision(s);
        ASSERT_EQ(log.count(c.event), 1) << c.speedMode;
        VelbinEvent ev = {};
        for (const VelbinEvent& e : log.mEvents) {
            if (e.type == c.event) {
                ev = e;
            }
        }
        if (c.event == eVelbinEventStackLosesLowestShape) {
            EXPECT_EQ(ev.p0, s);
            EXPECT_EQ(ev.p1, 3) << "hit by a creature";
        } else {
            EXPECT_EQ(ev.p0, 1);
            EXPECT_EQ(ev.p1, c.slot);
            EXPECT_EQ(gVelbinStats.getStat(eStatScore, mTower->getLocalPlayerIndex()), 50);
            EXPECT_EQ(gVelbinStats.getStat(eStatCreaturesKnockedOff, -1), 1);
        }
        EXPECT_EQ(top->mState == VelbinPibbet::ePibbetKnockedOff, c.knockedOff);
        EXPECT_EQ(lower->mState, VelbinPibbet::ePibbetOnPlatform) << "only the top one";
        EXPECT_EQ(stack(s).mBouncing, c.bounced);
        if (c.bounced) {
            EXPECT_FLOAT_EQ(stack(s).mBounceHeight, 10.0f);
            EXPECT_FLOAT_EQ(stack(s).mBounceSpeed, 5.0f);
            // The bounce is based at the 5.0 given to fallingStack() above.
            EXPECT_FLOAT_EQ(stack(s).mBounceBaseHeight, 5.0f);
        }
        // A landed stack is not falling: nothing happens.
        stack(s).mState = VelbinStack::eStackLanded;
        // A second log, as the first already holds the events of the real hit. The lower creature
        // is asked this time because it is still standing in both cases.
        CTowerEventLog quiet;
        lower->getBlocker()->handleStackCollision(s);
        EXPECT_TRUE(quiet.mEvents.empty());
    }
}

TEST_F(TowerCreaturesTest, KnockingOffFromAPileIndexUpScoresEachCreature) {
    ASSERT_TRUE(tallTower(60.0f));
    std::vector<VelbinPibbet*> pileOf;
    for (int i = 0; i < 3; ++i) {
        pileOf.push_back(putCreature(2, 0));
        ASSERT_NE(pileOf.back(), nullptr);
    }
    VelbinPibbet* elsewhere = putCreature(2, 1);
    gVelbinStats = VelbinStats();
    // Leaves player 0 as the one with a controller, and gives it number 2 so that controller and
    // player index differ. The score is then looked up under 2, which would fail if it were
    // credited to index 0.
    for (int i = 0; i < 4; ++i) {
        gGame->getCurrentPlayerInfo(i).mController = i == 0 ? 2 : -1; // the fixture puts them back
        gGame->getCurrentPlayerInfo(i).mProfile = i == 0 ? 0 : -1;
    }
    // Makes the game work out the first player's controller again from the values just set.
    gGame->resetFirstPlayerController(-1);
    ASSERT_EQ(gGame->getFirstPlayerController(), 2);
    // The last argument is the lowest chain position to go: position 0 stays, 1 and 2 are knocked
    // off. At 50 points each that makes the 100 checked below.
    mTower->killPibbetsOnSlotAboveMe(2, PlatformSlot(0), 1);
    EXPECT_EQ(pileOf[0]->mState, VelbinPibbet::ePibbetOnPlatform);
    EXPECT_EQ(pileOf[1]->mState, VelbinPibbet::ePibbetKnockedOff);
    EXPECT_EQ(pileOf[2]->mState, VelbinPibbet::ePibbetKnockedOff);
    EXPECT_EQ(elsewhere->mState, VelbinPibbet::ePibbetOnPlatform);
    EXPECT_EQ(gVelbinStats.getStat(eStatScore, 2), 100) << "the first player's";
    EXPECT_EQ(gVelbinStats.getStat(eStatCreaturesKnockedOff, -1), 2);
    // A creature knocked off gives up its place at once: platform -1, slot 5 and chain position -1
    // stand for no place, so it no longer counts towards the pile.
    EXPECT_EQ(pileOf[1]->mPlatform, -1);
    EXPECT_EQ(pileOf[1]->mSlot.val(), 5);
    EXPECT_EQ(pileOf[1]->mChainPos, -1);

    // After the collapse every creature still standing is knocked off with the stacks.
    mTower->mCollapseOnLoss = true;
    // Two creatures have left since the pile was made, so the blocker table is rebuilt before the
    // event is raised. The results are checked straight after triggerEvent(), with no frame run
    // between.
    mTower->scanForBlockersAndAssignToAirspaces();
    const VelbinEvent ev = {eVelbinEventAfterCollapse, mTower->getLocalPlayerIndex(), 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(ev, false);
    EXPECT_EQ(pileOf[0]->mState, VelbinPibbet::ePibbetKnockedOff);
    EXPECT_EQ(elsewhere->mState, VelbinPibbet::ePibbetKnockedOff);
}

TEST_F(TowerCreaturesTest, AKnockedOffCreatureIsRetiredAfterThreeSecondsAndKillingOneRetiresItAtOnce) {
    ASSERT_TRUE(tallTower(60.0f));
    VelbinPibbet* falling = putCreature(1, 0);
    VelbinPibbet* killed = putCreature(1, 1);
    ASSERT_TRUE(falling && killed);
    // Both creatures are out of play after these calls, but by different ways: the knocked-off one
    // stays listed while it falls, the killed one is gone after a single frame.
    falling->setAsKnockedOffPlatform();
    killed->killPibbet();
    worldFrame();
    EXPECT_FALSE(isListedActor(killed)) << "retired by the pool, deleted in its own process";
    ASSERT_TRUE(isListedActor(falling));
    EXPECT_FALSE(falling->isAlive());
    // Starts at one for the frame already run above. The limit of 200 ends the loop if the
    // creature is never retired.
    int frames = 1;
    while (isListedActor(falling) && frames < 200) {
        EXPECT_TRUE(falling->mVisible || falling->mAge >= 3.0f);
        worldFrame();
        ++frames;
    }
    EXPECT_FALSE(isListedActor(falling));
    // Three seconds at thirty frames a second are 90 frames; the two more allow for rounding in
    // the summed age and for a deletion that comes after the retirement.
    EXPECT_GE(frames, 90);
    EXPECT_LE(frames, 92);
}

TEST_F(TowerCreaturesTest, TheBlockerTableFollowsTheActorListAndTheSides) {
    ASSERT_TRUE(tallTower(60.0f, {eTowerPlatChute, eTowerPlatFlipping, eTowerPlatStandard, eTowerPlatTerminal},
                          {{1, flipperRows(2.0f, 1.0f)}}));
    // Put on before the three actors below are placed, which is why its blocker comes ahead of
    // theirs in the expected order.
    VelbinPibbet* creature = putCreature(2, 0);
    ASSERT_NE(creature, nullptr);
    CTcVolume* own = static_cast<CTcVolume*>(placeActorByClassName("CTcVolume", "Volume0"));
    CTcVolume* other = static_cast<CTcVolume*>(placeActorByClassName("CTcVolume", "MPVolume0"));
    // The squid's name starts with "MP" too, yet its weak point is expected in both builds: the
    // side is held against the volume but not against the boss.
    CTcSquid* squid = static_cast<CTcSquid*>(placeActorByClassName("CTcSquid", "MPSquid"));
    ASSERT_TRUE(own && other && squid);
    mTower->scanForBlockersAndAssignToAirspaces();
    // List order: the platforms' lids (only the flipper's is active), the creature made in play,
    // then the actors placed after it. The release leaves the other side's volume ("MP") to the
    // race's other tower, the early build takes it too.
    std::vector<VelbinBlocker*> expected;
    // Asks the lid itself, since the flipper's state decides whether it blocks; the remaining
    // expectations hold either way.
    if (platform(1)->getBlocker()->isActive()) {
        expected.push_back(platform(1)->getBlocker());
    }
    expected.push_back(creature->getBlocker());
    expected.push_back(&own->mBlocker);
    if (isEarlyRevision()) {
        expected.push_back(&other->mBlocker);
    }
    expected.push_back(&squid->mWeak[0]);
    ASSERT_EQ(mTower->mNumBlockers, int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mTower->getBlocker(int(i)), expected[i]) << i;
    }
    // One past the last entry answers null, so a reader may walk the table until it ends.
    EXPECT_EQ(mTower->getBlocker(int(expected.size())), nullptr);

    // Rebuilt from scratch: a creature knocked off is gone next time.
    creature->setAsKnockedOffPlatform();
    mTower->scanForBlockersAndAssignToAirspaces();
    EXPECT_EQ(mTower->mNumBlockers, int(expected.size()) - 1);
    for (int i = 0; i < mTower->mNumBlockers; ++i) {
        EXPECT_NE(mTower->getBlocker(i), creature->getBlocker());
    }
}

TEST_F(TowerCreaturesTest, EightyOneBlockersKeepEightyWithAWarningAndPlayGoesOn) {
    ASSERT_TRUE(tallTower(60.0f));
    // One volume more than the table holds. None of the names starts with "MP", so all of them
    // count in either build.
    for (int i = 0; i < VelbinTower::kMaxBlockers + 1; ++i) {
        ASSERT_NE(placeActorByClassName("CTcVolume", ("Volume" + std::to_string(i)).c_str()), nullptr);
    }
    CReportCapture report;
    worldFrame();
    EXPECT_EQ(mTower->mNumBlockers, VelbinTower::kMaxBlockers);
    EXPECT_NE(report.text().find("Out of blocker slots!"), std::string::npos) << report.text();
    // The second frame starts from an already full table and has to end with the same count, which
    // shows that the rebuild starts over and does not add to the old entries.
    worldFrame();
    EXPECT_EQ(mTower->mNumBlockers, VelbinTower::kMaxBlockers);
}

TEST_F(TowerCreaturesTest, HoverRumbleIsKeptPerPlayer) {
    ASSERT_TRUE(tallTower(60.0f));
    VelbinPibbet* creature = putCreature(1, 0);
    ASSERT_NE(creature, nullptr);
    // Run first so that the creature's bounds are at its place before the rays below are aimed
    // from their centre.
    worldFrame();
    CLooseCatchWatch rumble(0);
    CVector savedOrigin[4];
    CVector savedDir[4];
    // Each ray starts 50 before the creature along z: a direction of +z goes through its centre,
    // +y passes it by. The old values are kept because gVelbinInput is shared beyond this test.
    for (int p = 0; p < 4; ++p) {
        savedOrigin[p] = gVelbinInput->mRayOrigin[p];
        savedDir[p] = gVelbinInput->mRayDir[p];
        gVelbinInput->mRayOrigin[p] = creature->wBoundsCenter + CVector(0.0f, 0.0f, -50.0f);
        gVelbinInput->mRayDir[p] = p == 0 ? CVector(0.0f, 0.0f, 1.0f) : CVector(0.0f, 1.0f, 0.0f);
    }
    const int savedHide = gVelbinInput->mHideCursor[0];
    gVelbinInput->mHideCursor[0] = 0;
    // Overrides the +z just given to player 0, so that the run begins with no pointer on the
    // creature and a clear flag.
    gVelbinInput->mRayDir[0] = CVector(0.0f, 1.0f, 0.0f);
    creature->process(1.0f / 30.0f); // every pointer away from it first
    EXPECT_FALSE(creature->mHoverRumbled[0]);
    gVelbinInput->mRayDir[0] = CVector(0.0f, 0.0f, 1.0f);
    creature->process(1.0f / 30.0f);
    EXPECT_GT(rumble.rumbleTimeLeft(), 0.0f) << "player 0's pointer is over it";
    EXPECT_TRUE(creature->mHoverRumbled[0]);
    EXPECT_FALSE(creature->mHoverRumbled[1]);
    // Drops the rumble seen so far, so the next check can tell a new one from the rest of the
    // first.
    rumble.forget();
    creature->process(1.0f / 30.0f);
    EXPECT_EQ(rumble.rumbleTimeLeft(), 0.0f) << "a second player missing does not rumble the first again";
    // Leaving clears the player's flag, and that is what lets the next entry rumble again; while
    // the pointer stayed on the creature, the set flag held it back.
    gVelbinInput->mRayDir[0] = CVector(0.0f, 1.0f, 0.0f);
    creature->process(1.0f / 30.0f);
    EXPECT_FALSE(creature->mHoverRumbled[0]);
    gVelbinInput->mRayDir[0] = CVector(0.0f, 0.0f, 1.0f);
    creature->process(1.0f / 30.0f);
    EXPECT_GT(rumble.rumbleTimeLeft(), 0.0f) << "back over it after leaving: once more";
    gVelbinInput->mHideCursor[0] = savedHide;
    for (int p = 0; p < 4; ++p) {
        gVelbinInput->mRayOrigin[p] = savedOrigin[p];
        gVelbinInput->mRayDir[p] = savedDir[p];
    }
}

} // namespace
