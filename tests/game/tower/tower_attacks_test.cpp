// Attacks on written tower levels: what each kind starts and how it ends, a second attack during
// one, the air mine leaving the platform it came to, and in the race the bar that landed stacks
// charge and the cycle of attacks it fires at the opponent's tower.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/flarion_pool.h"
#include "game/core/asset_names.h"
#include "game/core/notch_rotation.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_race_fixture.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kAttacksDt = 1.0f / 60.0f;

using Tower = VelbinTower;

// Adds to the race fixture a way to run attacks to their end and an optional effects manager.
// Tests with one tower use mTower; race tests use mLeft and mRight, each of which fires at the
// other.
class TowerAttacksTest : public CTowerRaceFixture {
  protected:
    void TearDown() override {
        // The effects manager goes before the base class takes down the level, whose disc its
        // effect file came from.
        mEffects.reset();
        CTowerRaceFixture::TearDown();
    }
    // Statistics are kept by player, so asking with the tower's own player index tells the two
    // towers of a race apart.
    int stat(EVelbinStat s, const VelbinTower* t) const { return gVelbinStats.getStat(s, t->getLocalPlayerIndex()); }
    // The attack's own ending, as the frame update runs it.
    static void runOut(VelbinTower* t, float seconds) {
        // Half-second steps cover at least the time asked for: 5 seconds take ten updates and 12
        // take twenty-four. Zero seconds run no update at all.
        for (float left = seconds; left > 0.0f; left -= 0.5f) {
            t->updateAttacks(0.5f);
        }
    }
    // The effects manager running, with the creature puff the air mine pops in and out with.
    void cachePuff() {
        // The order matters: the manager must exist before it can cache, and the file must be on
        // the disc before the disc is mounted and the effect is looked up.
        mEffects = std::make_unique<CFlarionRun>();
        const char* file = TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::PibbetPoof);
        std::string name = file;
        // The path helper is given the name without its extension. If the name had no dot, find
        // would return npos and substr would keep it whole.
        mLevel->disc().add(effectFilePath(name.substr(0, name.find('.'))), writeEffectFile(SEffectFileDesc{}));
        mLevel->disc().mount();
        String error;
        CStrList warnings;
        // A failed ASSERT leaves this helper only; the calling test carries on and would then fail
        // on its effect counts.
        ASSERT_TRUE(gFlarion->cacheEffect(file, error, warnings)) << static_cast<const char*>(error);
    }
    // Where the live effect instances stand.
    static std::vector<CVector> effectPositions() {
        // The positions are copied out, so a list taken earlier stays valid while later updates
        // add or end instances.
        std::vector<CVector> at;
        for (CEffectInstance* i = effectInstances.getFirst(); i; i = effectInstances.getNext(i)) {
            at.push_back(i->mPosition);
        }
        return at;
    }

    std::unique_ptr<CFlarionRun> mEffects;
};

TEST_F(TowerAttacksTest, EachKindRunsItsTimeOnTheCurrentPlatformAndEndsCleanly) {
    ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
    mTower->mCurPlatformIdx = 2;
    // One stack falls on the attacked platform and another has landed on platform 1, so the colour
    // swap is shown to reach beyond the platform it was started on.
    const int falling = fallingStack(2, 0, 1, 2, 5.0f);
    const int landed = landedStack(1, 3, 3, 1);
    // The creature attack has no running time: its work is done when it is triggered, and the next
    // update ends it.
    const struct {
        Tower::EMPAttack kind;
        float time;
    } cases[] = {{Tower::eAttackScreenScrub, 5.0f}, {Tower::eAttackPibbet, 0.0f},    {Tower::eAttackAnvil, 5.0f},
                 {Tower::eAttackFeather, 5.0f},     {Tower::eAttackColorSwap, 5.0f}, {Tower::eAttackAirMine, 12.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        mTower->triggerAttack(c.kind);
        EXPECT_EQ(mTower->mCurAttack, c.kind);
        EXPECT_EQ(stat(eStatRunningAttack, mTower), int(c.kind));
        EXPECT_FLOAT_EQ(mTower->mAttackTimer, c.time);
        EXPECT_EQ(mTower->mAttackPlatformIdx, 2);
        // A swapped colour shows as eShapeDeathWrong in mDeathType. The other five kinds must
        // leave it alone, so the same checks run for them with the opposite expectation.
        const bool swapped = c.kind == Tower::eAttackColorSwap;
        EXPECT_EQ(stack(falling).mDeathType == Velbin::eShapeDeathWrong, swapped);
        EXPECT_EQ(stack(landed).mDeathType == Velbin::eShapeDeathWrong, swapped);
        // Half-way a stack spawned during the colour swap takes the wrong colour too.
        mTower->updateAttacks(0.5f * c.time);
        // For the colour swap this is 2.5 seconds in. The stack was not there when the attack
        // began, so the mark must come from the update that follows, not from the trigger.
        const int late = newStack(VelbinStack::eStackFalling, 1, 1, 2, 1, VelbinStack::eSpeedNormal);
        mTower->updateAttacks(kAttacksDt);
        EXPECT_EQ(stack(late).mDeathType == Velbin::eShapeDeathWrong, swapped && c.time > 0.0f);
        // Runs the full time again although less than half is left. The extra updates after the
        // end must leave the cleared values as they are.
        runOut(mTower, c.time);
        EXPECT_EQ(mTower->mCurAttack, Tower::eAttackNone);
        EXPECT_EQ(mTower->mAttackTimer, 0.0f);
        EXPECT_EQ(mTower->mAttackPlatformIdx, -1);
        EXPECT_EQ(stat(eStatRunningAttack, mTower), 0);
        EXPECT_NE(stack(falling).mDeathType, Velbin::eShapeDeathWrong) << "the colours come back";
        EXPECT_NE(stack(late).mDeathType, Velbin::eShapeDeathWrong);
        // Frees the late stack so that the next kind starts with the same two stacks.
        stack(late).mInUse = false;
    }
}

TEST_F(TowerAttacksTest, TheCreatureIsQueuedOverTheLowestStackOrARandomRingPosition) {
    ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
    mTower->mCurPlatformIdx = 1;
    VelbinPlatform* p = platform(1);
    // With the notch at 0 a ring position and its slot could be the same number, and a missing
    // conversion would go unnoticed.
    p->mNotchAspect.mCurNotch = 1; // ring positions and slots differ
    // No stack falls: a random ring position of the four.
    p->scanForClosestStacks();
    // The draw is predicted by making it here from a fixed seed, then setting the seed again so
    // that the trigger draws the same number. This holds as long as the ring position is the first
    // number the trigger draws.
    gRandomNumber = 777u;
    const int radial = iRand(0, 3);
    gRandomNumber = 777u;
    mTower->triggerAttack(Tower::eAttackPibbet);
    EXPECT_EQ(mTower->mAttackQueue[0].mPlatform, 1);
    EXPECT_EQ(mTower->mAttackQueue[0].mSlot, ConvertToPS(RadialPos(radial), p).val());
    mTower->updateAttacks(kAttacksDt);
    EXPECT_EQ(mTower->mCurAttack, Tower::eAttackNone) << "over at the next update; the creature waits in the queue";
    EXPECT_FALSE(mTower->mAttackQueue[0].isFree());

    // Over the platform's lowest falling stack, without a draw.
    fallingStack(1, 2, 0, 1, 4.0f);
    fallingStack(1, 1, 0, 1, 6.0f);
    // mClosestStack is filled by this scan, so it must run after the stacks are placed and before
    // the trigger reads it. The stack at height 4 wins over the one at 6, which gives ring
    // position 2.
    p->scanForClosestStacks();
    ASSERT_EQ(p->mClosestStack.mRadialPos, 2);
    // An unchanged generator state proves that no number was drawn.
    const unsigned before = gRandomNumber;
    mTower->triggerAttack(Tower::eAttackPibbet);
    EXPECT_EQ(gRandomNumber, before);
    // Entry 1, because the creature of the first attack still holds entry 0.
    EXPECT_EQ(mTower->mAttackQueue[1].mPlatform, 1);
    EXPECT_EQ(mTower->mAttackQueue[1].mSlot, ConvertToPS(RadialPos(2), p).val());
}

TEST_F(TowerAttacksTest, ASecondAttackDuringAnAnvilIsDropped) {
    ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
    mTower->triggerAttack(Tower::eAttackAnvil);
    mTower->updateAttacks(1.0f);
    // The anvil itself is in the list, so a repeat of the running kind must not restart its clock:
    // 5 - 1 = 4 seconds stay on the timer. The creature attack must not slip an entry into the
    // queue either.
    for (Tower::EMPAttack kind : {Tower::eAttackAirMine, Tower::eAttackPibbet, Tower::eAttackAnvil}) {
        mTower->triggerAttack(kind);
        EXPECT_EQ(mTower->mCurAttack, Tower::eAttackAnvil) << kind;
        EXPECT_EQ(stat(eStatRunningAttack, mTower), int(Tower::eAttackAnvil));
        EXPECT_FLOAT_EQ(mTower->mAttackTimer, 4.0f);
        EXPECT_TRUE(mTower->mAttackQueue[0].isFree());
    }
    // Cleared, the attack ends at the next update and a new one may start.
    mTower->clearAttack();
    mTower->updateAttacks(kAttacksDt);
    mTower->triggerAttack(Tower::eAttackFeather);
    EXPECT_EQ(mTower->mCurAttack, Tower::eAttackFeather);
}

TEST_F(TowerAttacksTest, TheAirMinePopsOutOnThePlatformItCameTo) {
    ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
    cachePuff();
    CVector first;
    CVector second;
    CEulerAngles facing;
    platform(1)->getLocalAirMinePosAndOrient(first, facing);
    platform(2)->getLocalAirMinePosAndOrient(second, facing);
    // The two mine positions must be well apart, or the 0.001 tolerance below could not tell which
    // platform an effect belongs to.
    ASSERT_GT((first - second).length(), 1.0f);
    mTower->mCurPlatformIdx = 1;
    mTower->triggerAttack(Tower::eAttackAirMine);
    std::vector<CVector> at = effectPositions();
    ASSERT_EQ(at.size(), 1u) << "the pop-in";
    EXPECT_LT((at[0] - first).length(), 1.0e-3f);
    // Play moves on while the mine is out; the attack keeps the platform index it stored at the
    // start.
    mTower->mCurPlatformIdx = 2;
    mTower->updateAttacks(11.9f);
    EXPECT_EQ(effectPositions().size(), 1u) << "still running";
    EXPECT_EQ(mTower->mAttackPlatformIdx, 1);
    // 11.9 + 0.2 passes the 12 seconds, so the mine leaves here. The pop-in instance is still
    // live, which makes two effects.
    mTower->updateAttacks(0.2f);
    at = effectPositions();
    ASSERT_EQ(at.size(), 2u) << "the pop-out";
    for (const CVector& p : at) {
        EXPECT_LT((p - first).length(), 1.0e-3f) << "where the attack began, not the platform in play now";
    }
    mTower->updateAttacks(kAttacksDt);
    EXPECT_EQ(effectPositions().size(), 2u) << "the clean-up repeats without popping again";
}

// ---- The race ----

TEST_F(TowerAttacksTest, TheRaceCycleStartsWithTheScrubAndSkipsWhatTheFirersTowerCannotTake) {
    // The fired rows hold attack kinds as numbers. The cycle counts from 1 to 6 and wraps: a shape
    // set leaves out 5, the colour swap, and a tower with no standard platform leaves out 2, the
    // creature.
    const struct {
        const char* what;
        std::vector<int> types;
        int shapeSet;
        std::vector<int> fired;
    } cases[] = {
        {"every kind", {eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, 0, {1, 2, 3, 4, 5, 6, 1, 2}},
        {"a shape set: no colour swap",
         {eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal},
         1,
         {1, 2, 3, 4, 6, 1}},
        {"no slot for a creature", {eTowerPlatChute, eTowerPlatTerminal}, 0, {1, 3, 4, 5, 6, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(playRace(raceLevel(c.types)));
        mLeft->setState(Tower::eChuteActive);
        mLeft->mShapeSet = c.shapeSet;
        // The opponent's tower takes every creature: only the firer's own tower counts.
        mRight->setState(Tower::eTowerStartup);
        EXPECT_EQ(stat(eStatLastRaceAttack, mLeft), 0);
        for (size_t i = 0; i < c.fired.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(mLeft->getCurMPAttack(), c.fired[i]);
            // The opponent's attack is removed by hand, since a new one would be dropped while it
            // runs.
            mRight->mCurAttack = Tower::eAttackNone;
            // State 4 is the launch. Setting it directly skips the charging and the wait for the
            // player, which the next test covers.
            mLeft->mChargeBarState = 4;
            mLeft->updateChargeBarState(kAttacksDt);
            EXPECT_EQ(mRight->mCurAttack, c.fired[i]) << "at the opponent";
            EXPECT_EQ(stat(eStatRunningAttack, mRight), c.fired[i]);
            EXPECT_EQ(stat(eStatLastRaceAttack, mLeft), c.fired[i]);
            EXPECT_EQ(mLeft->mCurAttack, Tower::eAttackNone) << "not at itself";
            EXPECT_EQ(mLeft->mChargeBarState, 0);
            EXPECT_EQ(mLeft->mChargeBarTimer, 0.0f);
        }
        // The second tower fires at the first.
        mLeft->mCurAttack = Tower::eAttackNone;
        // The first tower has already gone round its cycle, yet this one begins with the scrub, so
        // each tower keeps its own place.
        mRight->mChargeBarState = 4;
        mRight->updateChargeBarState(kAttacksDt);
        EXPECT_EQ(mLeft->mCurAttack, Tower::eAttackScreenScrub);
    }
}

TEST_F(TowerAttacksTest, LandedStacksFillTheBarByDifficultyAndThePlayerFiresIt) {
    ASSERT_TRUE(playRace(raceLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal})));
    mLeft->setState(Tower::eChuteActive);
    const int landed = landedStack(1, 0, 0, 1);
    const int me = mLeft->getLocalPlayerIndex();
    // The early build's bar fills on one stack, whatever the difficulty.
    const struct {
        int difficulty;
        int divisor;
        int stacks;
        int earlyStacks;
    } cases[] = {{0, 9, 9, 1}, {1, 7, 7, 1}, {2, 5, 5, 1}, {4, 7, 7, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        const int stacks = isEarlyRevision() ? c.earlyStacks : c.stacks;
        gGame->setDifficulty(c.difficulty);
        EXPECT_EQ(Tower::chargeDivisor(c.difficulty), c.divisor);
        gVelbinStats.setStat(eStatRaceCharge, 0, me);
        mLeft->mChargeBarState = 0;
        // Goes two landings past full. With a divisor of 5 the state is 0 for the first four, 1 at
        // the fifth when the bar has just filled, and 2 from the sixth on, when it waits to be
        // fired.
        for (int n = 1; n <= stacks + 2; ++n) {
            const VelbinEvent ev = {eVelbinEventStackLanded, me, landed, 1, 0, 3};
            gVelbinEvents.triggerEvent(ev, false);
            mLeft->updateChargeBarState(kAttacksDt);
            EXPECT_EQ(mLeft->mChargeBarState, n < stacks ? 0 : (n == stacks ? 1 : 2)) << n;
        }
        EXPECT_EQ(gVelbinStats.getStat(eStatRaceCharge, me), stacks) << "a full bar charges no more";
        EXPECT_FLOAT_EQ(mLeft->getMPBarChargeVal(), 1.0f);
    }
    // Full, the bar waits for the player's attack control (event 54), fires for 0.3 s, then
    // launches.
    mLeft->updateChargeBarState(5.0f);
    EXPECT_EQ(mLeft->mChargeBarState, 2);
    const VelbinEvent fire = {eVelbinEventFireRaceAttack, me, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(fire, false);
    // The event itself starts the firing and empties the charge, before any update has run.
    EXPECT_EQ(mLeft->mChargeBarState, 3);
    EXPECT_EQ(gVelbinStats.getStat(eStatRaceCharge, me), 0);
    EXPECT_EQ(mLeft->getMPBarChargeVal(), 0.0f);
    int frames = 0;
    // 0.3 / 0.05 gives six updates. The limit of 100 stops the loop if the state never changes.
    while (mLeft->mChargeBarState == 3 && frames < 100) {
        mLeft->updateChargeBarState(0.05f);
        ++frames;
    }
    EXPECT_EQ(frames, 6) << "0.3 s of firing";
    EXPECT_EQ(mLeft->mChargeBarState, 4);
    // Reaching state 4 does not launch yet; the opponent is hit in the update after it, which also
    // returns the bar to 0.
    EXPECT_EQ(mRight->mCurAttack, Tower::eAttackNone);
    mLeft->updateChargeBarState(kAttacksDt);
    EXPECT_EQ(mRight->mCurAttack, Tower::eAttackScreenScrub);
    EXPECT_EQ(mLeft->mChargeBarState, 0);
}

TEST_F(TowerAttacksTest, TheBarStandsOutsideTheRace) {
    ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
    // A charge of 7 would fill the bar at a divisor of 7 or 5, yet with a single tower the state
    // and timer must not move.
    gVelbinStats.setStat(eStatRaceCharge, 7, mTower->getLocalPlayerIndex());
    mTower->mChargeBarState = 0;
    mTower->updateChargeBarState(kAttacksDt);
    EXPECT_EQ(mTower->mChargeBarState, 0);
    EXPECT_EQ(mTower->mChargeBarTimer, 0.0f);
}

} // namespace
