// The end of the tower's frame on written tower levels: the timed attacks' roll in every state,
// paused or not, with the level's chance and its enabled kinds; the running attack's pulsing icon
// outside the race; and party play passing the turn once the trapdoors opened and the shapes
// came down.
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/core/velbin_events.h"
#include "game/screens/mp_attack_charge_bar.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Tower = VelbinTower;
constexpr float kExtrasDt = 1.0f / 60.0f;

// Repeats the arithmetic the tests expect of gRandomNumber, so a draw can be predicted before the
// tower makes it. Unsigned overflow wraps by definition and the mask keeps 31 bits. Multiplier and
// increment are both odd, so every step flips the lowest bit: an even seed gives an odd number,
// and a second step gives an even one again.
unsigned extrasStep(unsigned seed) {
    return (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
}

// attackLevel loads a tower whose timed attacks come from written level rows, and takeAttack reads
// and clears what a period started. Tests that count attacks call takeAttack after every step;
// otherwise one attack that keeps running would be counted again.
class TowerExtrasTest : public CTowerPlayFixture {
  protected:
    void TearDown() override {
        // The overlay is a global that outlives the fixture's tower, so icons queued by a test are
        // cleared here and can't reach the next one's count.
        gVelbinOverlay->init();
        CTowerPlayFixture::TearDown();
    }
    // Timed attacks every second with the chance, of the enabled kinds.
    Tower* attackLevel(float chance, const std::vector<int>& kinds) {
        CLevelFileWriter::Pairs rows = {{"mNumberOfSecondsBetweenPossiblePrinceAttacks", "1"},
                                        {"mPercentChanceOfAnyPrinceAttackEachInterval", std::to_string(chance)}};
        // The kind is the index within the row's key, so {3} writes
        // mPrinceAttacksEnabledOnThisLevel[3]. An empty list writes no such row and leaves the
        // level without a kind enabled by this helper.
        for (int kind : kinds) {
            rows.push_back({"mPrinceAttacksEnabledOnThisLevel[" + std::to_string(kind) + "]", "1"});
        }
        return playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, rows);
    }
    // The attack the period started, and the attack put back to none.
    Tower::EMPAttack takeAttack() {
        // The kind has to be copied before the reset below, which overwrites it with none.
        const auto kind = Tower::EMPAttack(mTower->mCurAttack);
        mTower->mCurAttack = Tower::eAttackNone;
        mTower->mAttackTimer = 0.0f;
        // Queued entries go back to their defaults along with the current attack, so nothing
        // queued in one period carries into the next.
        for (Tower::PibbetAttackEntry& e : mTower->mAttackQueue) {
            e = Tower::PibbetAttackEntry();
        }
        return kind;
    }
};

TEST_F(TowerExtrasTest, TheRollRunsInEveryStatePausedOrNotAndInTheFirstFrame) {
    ASSERT_NE(attackLevel(100.0f, {3}), nullptr);
    const Tower::ETowerState states[] = {Tower::eTowerStartup,     Tower::eChuteActive,     Tower::eActivateTrapdoors,
                                         Tower::ePostGameLostIdle, Tower::ePostGameWinIdle, Tower::eBonusPlaying};
    for (Tower::ETowerState state : states) {
        for (bool paused : {false, true}) {
            SCOPED_TRACE(std::to_string(state) + (paused ? " paused" : ""));
            // The result is dropped on purpose: this clears whatever the previous case or the
            // level's start left running.
            takeAttack();
            mTower->mPrinceAttackTimer.zeroVars();
            mTower->mPrinceAttackTimer.setNumSecondsPerTrigger(1.0f);
            mTower->mPauseCount = paused ? 1 : 0;
            // Starts the character's timer at its never-shown value, so the check below 1.0 after
            // the loop proves that the attack restarted it.
            mTower->mAttackCharacter.mTimer = Tower::PrinceAttackCharacter::kNeverShown;
            int attacks = 0;
            // 45 frames of 1/60 s make 0.75 s, which has no room for two triggers a full 1 s
            // period apart.
            for (int f = 0; f < 45; ++f) {
                // Set again before every frame, since process may move the tower on to another
                // state and the case would then no longer test the one it names.
                mTower->setState(state);
                mTower->process(kExtrasDt);
                attacks += takeAttack() == Tower::eAttackAnvil ? 1 : 0;
            }
            EXPECT_EQ(attacks, 1) << "one period in 0.75 s";
            EXPECT_LT(mTower->mAttackCharacter.mTimer, 1.0f) << "the character showed itself";
        }
    }
    mTower->mPauseCount = 0;

    // A tower still in its first frame rolls too.
    load(level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal},
               {{"mPercentChanceOfAnyPrinceAttackEachInterval", "100"}, {"mPrinceAttacksEnabledOnThisLevel[4]", "1"}},
               {{2, {{"mTDS", "1"}}}}));
    // The load above replaces the level, so the fixture's pointer must be taken anew before the
    // tower is touched.
    mTower = tower();
    ASSERT_NE(mTower, nullptr);
    // A period of 0.01 s is shorter than a 1/60 s frame, so a single frame is enough to reach the
    // roll.
    mTower->mPrinceAttackTimer.setNumSecondsPerTrigger(0.01f);
    firstFrame(mTower);
    EXPECT_EQ(mTower->mCurAttack, Tower::eAttackFeather);
}

TEST_F(TowerExtrasTest, TheChanceAndTheEnabledKindsDecideEachPeriod) {
    // A chance of 0 starts nothing even with a kind enabled, and a chance of 100 starts nothing
    // without one. With both present every one of the 20 periods must start an attack, however
    // many kinds there are to pick from.
    const struct {
        float chance;
        std::vector<int> kinds;
        int attacks; // of 20 periods
    } cases[] = {
        {0.0f, {3}, 0}, {100.0f, {3}, 20}, {100.0f, {}, 0}, {0.0f, {}, 0}, {100.0f, {1, 3, 4, 6}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chance) + " " + std::to_string(c.kinds.size()));
        ASSERT_NE(attackLevel(c.chance, c.kinds), nullptr);
        int attacks = 0;
        for (int period = 0; period < 20; ++period) {
            // Each call hands over one whole period of 1 s, so 20 calls are 20 rolls without
            // running the rest of the tower's frame.
            mTower->updateTimedAttacks(1.0f);
            attacks += takeAttack() != Tower::eAttackNone ? 1 : 0;
        }
        EXPECT_EQ(attacks, c.attacks);
        // Between periods nothing is rolled.
        const unsigned before = gRandomNumber;
        mTower->updateTimedAttacks(0.1f);
        EXPECT_EQ(gRandomNumber, before);
    }
}

TEST_F(TowerExtrasTest, WithKindsTwoAndFiveTheDrawsParityPicks) {
    ASSERT_NE(attackLevel(100.0f, {2, 5}), nullptr);
    int seen[2] = {0, 0};
    for (unsigned seed = 100; seed < 120; ++seed) {
        // Seeding before each period fixes both draws: the first goes to the chance, the second to
        // the kind.
        gRandomNumber = seed;
        // Two steps flip the lowest bit twice, so the pick has the seed's own parity: seed 100
        // gives an even pick and the Pibbet, seed 101 an odd one and the colour swap.
        const unsigned pick = extrasStep(extrasStep(seed)); // after the roll's draw
        const Tower::EMPAttack expected = pick % 2 == 0 ? Tower::eAttackPibbet : Tower::eAttackColorSwap;
        mTower->updateTimedAttacks(1.0f);
        EXPECT_EQ(takeAttack(), expected) << seed;
        ++seen[pick % 2];
    }
    // Guards the loop itself: both parities must have come up, or one of the two kinds was never
    // tested.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(TowerExtrasTest, TheRunningAttacksIconPulsesInTheCornerOutsideTheRace) {
    ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
    gVelbinOverlay->init();
    mTower->addAttackIcon();
    EXPECT_EQ(gVelbinOverlay->mImages.mCount, 0) << "no attack, no icon";
    mTower->mCurAttack = Tower::eAttackAnvil;
    // The three values agree with a sine of one cycle per second scaled to 0..255: its peak at
    // 0.25 s, its trough at 3.75 s and its middle at 1.0 s, where 127.5 becomes 127.
    const struct {
        float playTime;
        unsigned alpha;
    } cases[] = {{0.25f, 255u}, {3.75f, 0u}, {1.0f, 127u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playTime);
        // addAttackIcon adds to the list, so it is emptied for each case to keep the count at one
        // and the icon at index 0.
        gVelbinOverlay->init();
        mTower->mPlayTime = c.playTime;
        mTower->addAttackIcon();
        ASSERT_EQ(gVelbinOverlay->mImages.mCount, 1);
        const CHUDPoly& icon = gVelbinOverlay->mImages[0];
        EXPECT_EQ(icon.texture, MPAttackChargeBar::GetAttackIcon(TowerDef::eMPAttackAnvil));
        EXPECT_EQ(icon.x, 590.0f);
        EXPECT_EQ(icon.y, 434.0f);
        EXPECT_EQ(icon.width, 64.0f);
        EXPECT_EQ(icon.height, 64.0f);
        EXPECT_EQ(icon.alignX, 2);
        EXPECT_EQ(icon.alignY, 2);
        // The low 24 bits stay full white and the pulse lives in the top byte alone, compared with
        // a tolerance of 1 for rounding.
        EXPECT_EQ(icon.colour & 0x00FFFFFFu, 0x00FFFFFFu);
        EXPECT_NEAR(double(icon.colour >> 24), double(c.alpha), 1.0);
    }
    // The anvil attack is still running here, so the missing icon can come from the game mode
    // alone.
    gGame->setGameMode(3);
    gVelbinOverlay->init();
    mTower->addAttackIcon();
    EXPECT_EQ(gVelbinOverlay->mImages.mCount, 0) << "the race shows its attacks on its own bar";
    // Any kind outside 1..6 shows the Pibbet's icon.
    EXPECT_EQ(MPAttackChargeBar::GetAttackIcon(TowerDef::eMPAttackNone),
              MPAttackChargeBar::GetAttackIcon(TowerDef::eMPAttackPibbet));
    EXPECT_EQ(MPAttackChargeBar::GetAttackIcon(TowerDef::EMPAttack(7)),
              MPAttackChargeBar::GetAttackIcon(TowerDef::eMPAttackPibbet));
}

TEST_F(TowerExtrasTest, PartyPlayPassesTheTurnOnceTheShapesAreDownAfterALossOrAPlatformChange) {
    // Slot 1 is left empty, so a turn passed from player 0 must skip it and land on 2.
    signIn({0, 2});
    gGame->setGameMode(2);
    ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
    mTower->mCurPlatformIdx = 1;
    const int me = 0;
    const struct {
        const char* what;
        bool midAir;
        int event; // raised after the trapdoors opened, -1 none
        Tower::ETowerState state;
        bool invisible; // the platform in play
        bool passes;
    } cases[] = {
        {"a lost shape", false, eVelbinEventShapeLost, Tower::eDropping, false, true},
        {"a lost shape, a stack still falls", true, eVelbinEventShapeLost, Tower::eDropping, false, false},
        {"a platform change", false, eVelbinEventPlatformInPlayChanged, Tower::eDropping, false, true},
        {"a platform change while rising", false, eVelbinEventPlatformInPlayChanged, Tower::eRising, false, false},
        {"a platform change onto an invisible one", false, eVelbinEventPlatformInPlayChanged, Tower::eDropping, true,
         false},
        {"neither", false, -1, Tower::eDropping, false, false},
    };
    const bool early = isEarlyRevision();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same turn, with no earlier player and no recorded reason,
        // because a case that passes the turn changes these for the next one.
        mTower->setLocalPlayerIndex(me);
        mTower->mPrevLocalPlayerIndex = -1;
        mTower->mToggleOnShapeLost = mTower->mToggleOnPlatformChange = false;
        mTower->mTogglePending = !early; // as the trapdoors open; the early build waits for none
        mTower->setState(c.state);
        platform(1)->mIsInvisible = c.invisible;
        // An index other than -1 marks a stack still falling towards the platform, which holds the
        // turn back; the 7 itself has no other role here.
        platform(1)->mClosestStacks[2].mStack = c.midAir ? 7 : -1;
        if (c.event >= 0) {
            const VelbinEvent ev = {c.event, me, 1, 0, 0, 3};
            gVelbinEvents.triggerEvent(ev, false);
        }
        if (early) {
            platform(1)->mIsInvisible = false;
            // The early build passes the turn in the event itself and records nothing for later.
            EXPECT_EQ(mTower->getLocalPlayerIndex(), c.passes ? 2 : me);
            EXPECT_EQ(mTower->getPrevLocalPlayerIndex(), c.passes ? me : -1);
            EXPECT_FALSE(mTower->mToggleOnShapeLost || mTower->mToggleOnPlatformChange || mTower->mTogglePending);
            continue;
        }
        // The event has just recorded its reason; this call weighs it against the falling stacks,
        // the state and the platform, and passes the turn or leaves it pending.
        mTower->updateTurnSwitch();
        platform(1)->mIsInvisible = false;
        EXPECT_EQ(mTower->getLocalPlayerIndex(), c.passes ? 2 : me);
        EXPECT_EQ(mTower->getPrevLocalPlayerIndex(), c.passes ? me : -1);
        EXPECT_EQ(mTower->mTogglePending, !c.passes) << "the pending flag waits";
        if (c.passes) {
            EXPECT_FALSE(mTower->mToggleOnShapeLost || mTower->mToggleOnPlatformChange);
        }
    }
    if (early) {
        return; // nothing is left pending to pass later
    }
    // The stack that still fell comes down: the lost shape's turn passes in the tower's frame.
    platform(1)->mClosestStacks[2].mStack = -1;
    mTower->setLocalPlayerIndex(me);
    // The reason is set directly instead of through an event, so the pass below must come from
    // process finding the flags.
    mTower->mToggleOnShapeLost = true;
    mTower->mTogglePending = true;
    // With the tower paused the turn must still pass, which shows that the switch runs outside the
    // paused part of the frame.
    mTower->mPauseCount = 1;
    mTower->process(kExtrasDt);
    mTower->mPauseCount = 0;
    EXPECT_EQ(mTower->getLocalPlayerIndex(), 2);
}

TEST_F(TowerExtrasTest, TheTurnPassesOnlyInPartyPlayOverAVisiblePlatformAndWrapsRoundThePlayers) {
    signIn({0, 2, 3});
    gGame->setGameMode(2);
    ASSERT_NE(playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}), nullptr);
    mTower->mCurPlatformIdx = 1;
    EXPECT_TRUE(mTower->canTogglePlayer());
    platform(1)->mIsInvisible = true;
    EXPECT_FALSE(mTower->canTogglePlayer());
    platform(1)->mIsInvisible = false;
    // The tower has three platforms, so index 9 lies past the end and must be refused rather than
    // looked up.
    mTower->mCurPlatformIdx = 9;
    EXPECT_FALSE(mTower->canTogglePlayer()) << "no platform in play";
    mTower->mCurPlatformIdx = 1;
    for (int mode : {0, 1, 3}) {
        gGame->setGameMode(mode);
        EXPECT_FALSE(mTower->canTogglePlayer()) << mode;
    }
    gGame->setGameMode(2);

    mTower->setLocalPlayerIndex(0);
    // From player 0 the turn goes to 2, skipping the empty slot 1, then to 3, and wraps round to 0
    // before reaching 2 again.
    const int order[] = {2, 3, 0, 2};
    int previous = 0;
    for (int next : order) {
        mTower->togglePlayer();
        EXPECT_EQ(mTower->getLocalPlayerIndex(), next);
        EXPECT_EQ(mTower->getPrevLocalPlayerIndex(), previous);
        previous = next;
    }
    // A tower serving nobody starts from the first player slot.
    mTower->setLocalPlayerIndex(-1);
    mTower->togglePlayer();
    EXPECT_EQ(mTower->getLocalPlayerIndex(), 0);
    EXPECT_EQ(mTower->getPrevLocalPlayerIndex(), -1);
    // With no player left at all the turn stays where it is rather than being asked for ever.
    signIn({});
    mTower->setLocalPlayerIndex(3);
    // Differs from the current player, so a toggle that stored 3 as the previous player before
    // giving up would be noticed.
    mTower->mPrevLocalPlayerIndex = 2;
    mTower->togglePlayer();
    EXPECT_EQ(mTower->getLocalPlayerIndex(), 3);
    EXPECT_EQ(mTower->getPrevLocalPlayerIndex(), 2);
}

} // namespace
