// The chute: bursts paced by the spawn timer, the position drawn before the kind, aims that wait
// for their kind, the kinds in play and their completion sounds, and event 2 for every stack.
#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "game/core/asset_sets.h"
#include "game/core/core_classes.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_chute.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_classes_scope.h"
#include "tests/support/sound_cue_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Keeps the dropped-stack events and ignores the rest, and allows every event, so it observes
// without holding anything back. The tests make no registration call, so a log has to be
// constructed before the first spawn it should record.
class CChuteEventLog : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent& ev) override {
        if (ev.type == eVelbinEventChuteDroppedStack) {
            mDrops.push_back(ev);
        }
    }
    bool allowEvent(const VelbinEvent&) override { return true; }
    std::vector<VelbinEvent> mDrops;
};

class ChuteTest : public ::testing::Test {
  protected:
    // Binds the chute to the tower at platform index 0 for local player 2, the two numbers that
    // the drop events must carry back. A failed ASSERT here keeps the test body from running on a
    // null tower.
    void SetUp() override {
        mSavedRandom = gRandomNumber;
        mTower = static_cast<VelbinTower*>(CTowerClassesScope::place("VelbinTower", "VelbinTower0"));
        ASSERT_NE(mTower, nullptr);
        mTower->setLocalPlayerIndex(2);
        ASSERT_TRUE(mTower->mChute.finalizeInit(mTower, 0));
    }
    // The aim test writes the global random seed, so it is put back for whatever runs next.
    void TearDown() override { gRandomNumber = mSavedRandom; }
    VelbinChute& chute() { return mTower->mChute; }

    CTowerClassesScope mWorld;
    VelbinTower* mTower = nullptr;
    unsigned mSavedRandom = 0;
};

// Three stacks, two seconds apart. The steps of 1.5 and 0.5 seconds add up to exactly 2.0 in
// floating point, so the timer reaches zero without a rounding remainder.
TEST_F(ChuteTest, ABurstDropsItsStacksAsTheTimerRunsDown) {
    chute().mStacksPerBurst = 3;
    chute().mStackSpawnInterval = 2.0f;
    CChuteEventLog log;
    EXPECT_FALSE(chute().canSpawnShapeNow()) << "nothing before the first reload";
    chute().reload();
    for (int stack = 0; stack < 3; ++stack) {
        SCOPED_TRACE(stack);
        EXPECT_TRUE(chute().isActive());
        ASSERT_TRUE(chute().canSpawnShapeNow());
        chute().spawnStack();
        EXPECT_FALSE(chute().canSpawnShapeNow());
        chute().update(1.5f);
        EXPECT_FALSE(chute().canSpawnShapeNow());
        chute().update(0.5f);
    }
    // The last wait has run the timer down as well, so it is the used-up stack count that refuses
    // here.
    EXPECT_FALSE(chute().canSpawnShapeNow()) << "the burst is spent";
    EXPECT_FALSE(chute().isActive());
    ASSERT_EQ(log.mDrops.size(), 3u);
    for (const VelbinEvent& ev : log.mDrops) {
        EXPECT_EQ(ev.player, 2);
        EXPECT_EQ(ev.p0, 0);
    }
    // The next burst's first stack drops at once.
    chute().reload();
    EXPECT_TRUE(chute().canSpawnShapeNow());
}

TEST_F(ChuteTest, AnInertChuteAndOneWithNoKindLeftDropNothing) {
    chute().mStacksPerBurst = 0;
    chute().reload();
    EXPECT_FALSE(chute().canSpawnShapeNow());
    EXPECT_FALSE(chute().isActive());
    // With one stack loaded the chute could drop again, so the refusal below comes from the
    // cleared kinds alone.
    chute().mStacksPerBurst = 1;
    chute().reload();
    for (bool& inPlay : chute().mShapeInPlay) {
        inPlay = false;
    }
    EXPECT_FALSE(chute().canSpawnShapeNow());
    // The star is the fallback when no kind is left, so this answer alone does not prove that
    // stars are in play.
    EXPECT_EQ(chute().getRandChuteShape(), Velbin::eShapeStar);
}

// Replays a known seed so that the test can tell which draw became the position and which the
// kind. Two stacks per burst leave one for the second aim.
TEST_F(ChuteTest, ThePositionIsDrawnBeforeTheKindAndAnAimWaitsForItsKind) {
    mTower->mStage.mNumSlots = 4;
    // Find a seed whose first two draws differ: the first is the position, the second the kind.
    unsigned seed = 1;
    int first = 0;
    int second = 0;
    for (;; ++seed) {
        gRandomNumber = seed;
        first = iRand(0, 3);
        second = iRand(0, 3);
        if (first != second) {
            break;
        }
    }
    chute().mStacksPerBurst = 2;
    chute().reload();
    // The aim names the kind equal to the first draw. If the kind were drawn first, this stack
    // would match it and use up the aim.
    chute().biasNextShapeToRP(Velbin::EShape(first), RadialPos(1));
    gRandomNumber = seed;
    chute().spawnStack();
    EXPECT_EQ(chute().mBiasShape, Velbin::EShape(first)) << "a stack of another kind leaves the aim";
    EXPECT_EQ(chute().mBiasRP, 1);

    // Now the aim names the second draw, and reseeding repeats the same pair, so the dropped kind
    // matches.
    chute().biasNextShapeToRP(Velbin::EShape(second), RadialPos(3));
    gRandomNumber = seed;
    // The first stack started the spawn interval; clearing the timer lets the second follow at
    // once.
    chute().mSpawnTimer = 0.0f;
    chute().spawnStack();
    EXPECT_EQ(chute().mBiasShape, Velbin::eShapeNone) << "the aimed kind used the aim";
    // A used aim leaves position 5, which lies beyond slots 0 to 3.
    EXPECT_EQ(chute().mBiasRP, 5);
}

TEST_F(ChuteTest, CompletedKindsLeavePlayWithTheirSoundsAndFourSlotsNeverCountTheHeart) {
    using Sound = TowerGameTypeAsset::Sound::EName;
    const Sound sounds[] = {TowerGameTypeAsset::Sound::CompleteStar, TowerGameTypeAsset::Sound::CompleteTriangle,
                            TowerGameTypeAsset::Sound::CompleteSquare, TowerGameTypeAsset::Sound::CompleteCircle,
                            TowerGameTypeAsset::Sound::CompleteHeart};
    std::vector<std::string> names;
    for (Sound s : sounds) {
        names.push_back(TowerGameTypeAsset::Sound::GetFileName(s));
    }
    CSoundCueSetup cues(names);
    const Velbin::EGameType savedType = gGameTypeAssets.mLoadedType;
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
    for (Sound s : sounds) {
        String error;
        CStrList warnings;
        ASSERT_TRUE(
            gGameTypeAssets.mSounds[s].cache(TowerGameTypeAsset::Sound::GetFileName(s), error, warnings, false));
    }

    mTower->mStage.mNumSlots = 4;
    EXPECT_EQ(chute().getNumShapeTypesLeft(), 4);
    // The count of kinds left runs 3, 2, 1, 0 while each completion starts one instance of its own
    // sound.
    for (int kind = 0; kind < 4; ++kind) {
        chute().doneWithShape(Velbin::EShape(kind), Velbin::EShapeSet(0));
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(VelbinGameTypeAssets::getSound(sounds[kind])), 1) << kind;
        EXPECT_EQ(chute().getNumShapeTypesLeft(), 3 - kind);
    }
    // The heart's flag is still set although the count has reached 0, because with four slots the
    // count stops before the fifth kind.
    EXPECT_TRUE(chute().mShapeInPlay[Velbin::eShapeHeart]);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(VelbinGameTypeAssets::getSound(sounds[4])), 0);
    // A kind outside the table sounds as the star and changes nothing.
    chute().doneWithShape(Velbin::EShape(7), Velbin::EShapeSet(0));
    // One instance from completing the star and one from the fallback make two.
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(VelbinGameTypeAssets::getSound(sounds[0])), 2);
    EXPECT_TRUE(chute().mShapeInPlay[Velbin::eShapeHeart]);

    // The cached handles are cleared so that none outlasts the cues made for this test.
    for (Sound s : sounds) {
        gGameTypeAssets.mSounds[s] = -1;
    }
    gGameTypeAssets.mLoadedType = savedType;
}

// A negative platform index and a null tower are both refused, and a refused call leaves the chute
// uninitialised but still able to accept a proper one later.
TEST_F(ChuteTest, WithoutAChutePlatformTheChuteIsNotValid) {
    VelbinChute unbound;
    EXPECT_FALSE(unbound.isValidToRun(true));
    EXPECT_FALSE(unbound.finalizeInit(mTower, -1));
    EXPECT_FALSE(unbound.isValidToRun(true));
    EXPECT_FALSE(unbound.finalizeInit(nullptr, 0));
    EXPECT_FALSE(unbound.mInitialised);
    EXPECT_TRUE(unbound.finalizeInit(mTower, 0));
    EXPECT_TRUE(unbound.isValidToRun(true));
}

} // namespace
