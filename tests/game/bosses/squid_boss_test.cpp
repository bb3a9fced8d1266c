// The squid boss in a written squid level: finalisation and its retries, the arms' volumes, the
// head's turns, ring lift, hold flag and tentacles, hammers bouncing off the weak points, damage,
// stopping, and the win once all four weak points are dead.
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/game/game.h"
#include "engine/scene/display_list.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/bosses/velbin_squid_boss.h"
#include "game/core/notch_rotation.h"
#include "tests/game/bosses/boss_event_log.h"
#include "tests/game/bosses/boss_level_fixture.h"
#include "tests/game/bosses/squid_level.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A display list that sees a box 2000 feet across about the origin.
void squidSeeAll(CDisplayList& list) {
    CBoundingBox3D box(CVector(-1000.0f, -1000.0f, -1000.0f), CVector(1000.0f, 1000.0f, 1000.0f));
    list.masterClipVolume.setToBox(box);
    list.visibleVolume.setToBox(box);
}

constexpr float kSquidFrame = 1.0f / 30.0f;

class SquidBossTest : public CBossLevelFixture {
  protected:
    // The level played and the squid's first frame run (it finalises when it can).
    VelbinSquidBoss* playSquid(const SSquidLevelDesc& desc = SSquidLevelDesc()) {
        mLevelFiles = squidModelFiles(desc);
        mTower = play(squidLevel(desc));
        if (!mTower) {
            return nullptr;
        }
        mSquid = static_cast<VelbinSquidBoss*>(mGame->findActorByName("Squid0"));
        EXPECT_NE(mSquid, nullptr);
        if (mSquid) {
            CReportCapture report;
            mSquid->process(0.0f);
            mFirstFrame = report.text();
        }
        return mSquid;
    }
    VelbinSquidBoss::SquidHead::WeakPoint& weak(int i) { return mSquid->mSquidHead.mWeakPoints[i]; }
    VelbinPlatform* head() const { return mSquid->mSquidHead.platform(); }
    // A stack falling in the column where weak point i's slot is now.
    int stackUnder(int i, int count = 3) {
        const int column = ConvertToRP(PlatformSlot(weak(i).mSlot), head()).val();
        return fallingStack(mTower, head()->getPlatformIdx(), column, count, 3.0f);
    }
    static int anim(const CDeformableModelInstance& m) { return m.mChannels[0].mAnimation; }
    CActor* actor(const char* name) const { return mGame->findActorByName(name); }

    VelbinTower* mTower = nullptr;
    VelbinSquidBoss* mSquid = nullptr;
    std::string mFirstFrame;
};

TEST_F(SquidBossTest, FinalisationPlacesTheWeakPointsAndStartsThemOpen) {
    ASSERT_NE(playSquid(), nullptr);
    EXPECT_EQ(mSquid->getVelbinActorType(), 8);
    EXPECT_EQ(mSquid->actorFlags, 0x10Bu);
    ASSERT_TRUE(mSquid->mInitialized) << mFirstFrame;
    EXPECT_EQ(mSquid->mTower, mTower);
    const int slots[4] = {1, 3, 0, 2};
    const char* names[4] = {"Left Eye", "Right Eye", "Mouth", "Jewel"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mSquid->getWeakPoint(i), &weak(i));
        EXPECT_EQ(weak(i).getType(), 7);
        EXPECT_EQ(weak(i).mSlot, slots[i]);
        EXPECT_EQ(weak(i).mHealth, 5);
        EXPECT_STREQ(weak(i).getName(), names[i]);
        EXPECT_EQ(weak(i).mOpenAnim, kSquidOpenAnim);
        EXPECT_EQ(weak(i).mClosedAnim, kSquidClosedAnim);
        EXPECT_EQ(weak(i).mDeadAnim, kSquidDeadAnim);
        EXPECT_EQ(anim(weak(i).mModel), kSquidOpenAnim);
        EXPECT_TRUE(weak(i).isActive());
    }
    EXPECT_EQ(mSquid->getWeakPoint(4), nullptr);
    EXPECT_EQ(mSquid->mBlockingArms[0].mBlockingVolume, actor("VelbinBlockingVolume0"));
    EXPECT_EQ(mSquid->mBlockingArms[1].mBlockingVolume, actor("VelbinBlockingVolume1"));
    EXPECT_FLOAT_EQ(mSquid->mSquidHeadRotationIntervalTime, 1.8f);
}

TEST_F(SquidBossTest, WithoutTheHeadsPlatformTheWeakPointsAreNotDrawnAndTheLineSaysWhy) {
    ASSERT_NE(playSquid(), nullptr);
    mSquid->mSquidHead.mPlatformToAttachTo = CEntityHandle<CActor>();
    CDisplayList none;
    squidSeeAll(none);
    CReportCapture report;
    mSquid->addToDisplayList(none);
    EXPECT_EQ(none.numNodes, 0);
    EXPECT_EQ(report.text(), "Failed finding SquidHead's platform\nFailed finding SquidHead's platform\n"
                             "Failed finding SquidHead's platform\nFailed finding SquidHead's platform\n");
    // Nor does a stack damage anything, and the span is empty.
    const int s = fallingStack(mTower, 2, 0, 3, 3.0f);
    weak(2).handleStackCollision(s);
    EXPECT_EQ(weak(2).mHealth, 5);
    float top = -1.0f, bottom = -1.0f;
    weak(2).getSpanForAirspace(RadialPos(0), top, bottom);
    EXPECT_EQ(top, 0.0f);
    EXPECT_EQ(bottom, 0.0f);
}

TEST_F(SquidBossTest, MissingPiecesAreLoggedAndFinalisationIsRetried) {
    struct Case {
        SSquidLevelDesc desc;
        std::string line;
    };
    SSquidLevelDesc noDead;
    noDead.weakPointWithoutDead = 2;
    SSquidLevelDesc oneVolume;
    oneVolume.secondVolume = false;
    const Case cases[] = {
        {noDead, "SquidMouthDead"},
        {oneVolume, "Could not find a VelbinBlocker actor named VelbinBlockingVolume1 for the SquidBoss\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NE(playSquid(c.desc), nullptr);
        EXPECT_FALSE(mSquid->mInitialized);
        EXPECT_NE(mFirstFrame.find(c.line), std::string::npos) << mFirstFrame;
        EXPECT_EQ(mSquid->getWeakPoint(0), nullptr);
        // Tried again every frame, with the same line.
        CReportCapture report;
        mSquid->process(kSquidFrame);
        EXPECT_FALSE(mSquid->mInitialized);
        EXPECT_NE(report.text().find(c.line), std::string::npos);
    }
}

TEST_F(SquidBossTest, AnArmPlayingItsBlockingAnimationHoldsItsVolumeOnThePlatform) {
    ASSERT_NE(playSquid(), nullptr);
    auto* arm0 = static_cast<CCinematicSkeletonModel*>(actor("Arm0"));
    auto* arm1 = static_cast<CCinematicSkeletonModel*>(actor("Arm1"));
    arm0->modelInstance.setAnimation(2, 0.0f, -1.0f, 0);
    arm1->modelInstance.setAnimation(1, 0.0f, -1.0f, 0);
    mSquid->process(kSquidFrame);
    const VelbinPlatform* p1 = mTower->getPlatform(1);
    const VelbinPlatform* p3 = mTower->getPlatform(3);
    // The default distance puts the volume at the platform itself.
    EXPECT_TRUE(actor("VelbinBlockingVolume0")->pos == p1->pos);
    EXPECT_TRUE(actor("VelbinBlockingVolume0")->bodyMatrix == p1->bodyMatrix);
    EXPECT_TRUE(actor("VelbinBlockingVolume1")->pos == CVector(-100, -100, -100));
    EXPECT_TRUE(actor("VelbinBlockingVolume1")->bodyMatrix == p3->bodyMatrix);
    arm1->modelInstance.setAnimation(2, 0.0f, -1.0f, 0);
    arm0->modelInstance.setAnimation(0, 0.0f, -1.0f, 0);
    mSquid->process(kSquidFrame);
    EXPECT_TRUE(actor("VelbinBlockingVolume1")->pos == p3->pos + CVector(0, 2, 0));
    EXPECT_TRUE(actor("VelbinBlockingVolume0")->pos == CVector(-100, -100, -100));
}

TEST_F(SquidBossTest, EachTimerFiringTurnsTheHeadOneStepForEveryPlayer) {
    signIn({0, 1});
    ASSERT_NE(playSquid(), nullptr);
    ASSERT_EQ(gGame->getNumPlayers(), 2);
    CBossEventLog log;
    log.mVetoed = {eVelbinEventTurnPlatformByNotches}; // the platform stays put for the count
    std::vector<int> turns;
    for (int firing = 0; firing < 6; ++firing) {
        // Several periods in one frame still make one step.
        mSquid->process(firing == 2 ? 5.0f : 1.8f);
        ASSERT_EQ(log.mRefused.size(), size_t(2 * (firing + 1)));
        const VelbinEvent& a = log.mRefused[log.mRefused.size() - 2];
        const VelbinEvent& b = log.mRefused.back();
        EXPECT_EQ(a.player, 0);
        EXPECT_EQ(b.player, 1);
        EXPECT_EQ(a.p0, 2);
        EXPECT_EQ(a.p1, b.p1);
        EXPECT_EQ(a.p2, 0);
        EXPECT_EQ(a.fieldCount, 4);
        turns.push_back(a.p1);
    }
    EXPECT_EQ(turns, (std::vector<int>{+1, +1, -1, -1, +1, +1}));
    // Half a period or less: no turn.
    mSquid->process(0.5f);
    EXPECT_EQ(log.mRefused.size(), 12u);
    EXPECT_TRUE(head()->mTwistLock);
}

TEST_F(SquidBossTest, TheRingsRiseOverTheHeadWhileItsPlatformIsInPlay) {
    ASSERT_NE(playSquid(), nullptr);
    mTower->mCurPlatformIdx = 2;
    mSquid->process(kSquidFrame);
    for (const VelbinSSR& ring : mTower->mSSRs) {
        EXPECT_TRUE(ring.drawValues().mOffset == CVector(0, 10, 0));
    }
    mTower->mCurPlatformIdx = 3;
    mSquid->process(kSquidFrame);
    for (const VelbinSSR& ring : mTower->mSSRs) {
        EXPECT_TRUE(ring.drawValues().mOffset == CVector(0, 0, 0));
    }
}

TEST_F(SquidBossTest, TheTentaclesTakeThePlatformsTurnAndWithoutThemNothingIsSaid) {
    SSquidLevelDesc withTentacles;
    withTentacles.tentacles = true;
    ASSERT_NE(playSquid(withTentacles), nullptr);
    CActor* tentacles = actor("Tentacles");
    const CVector where = tentacles->pos;
    head()->mCurOrientation = quatRotAxis(0.5f, CVector(0, 1, 0));
    mSquid->process(kSquidFrame);
    CMatrix expected;
    expected.fromQuatL2P(head()->mCurOrientation);
    EXPECT_TRUE(tentacles->bodyMatrix.isEqualToWithinTolerance(expected, 1e-5f));
    EXPECT_TRUE(tentacles->pos == where);

    ASSERT_NE(playSquid(), nullptr);
    CReportCapture report;
    mSquid->process(kSquidFrame);
    EXPECT_EQ(report.text(), "");
}

// The weak points' boxes are taken in their models' own space, where they sit about the origin,
// wherever the head's platform stands: a hammer there bounces, one at the platform does not.
TEST_F(SquidBossTest, HammersBounceOffTheWeakPointsBoxesAsTheyStand) {
    ASSERT_NE(playSquid(), nullptr);
    mTower->mThrownHammerRadius = 0.5f;
    const CBoundingBox3D& box = weak(0).mModel.getGoodBoundingBox();
    const CVector centre = (box.min + box.max) * 0.5f;
    ASSERT_GT(distance(head()->pos, centre), 10.0f) << "the head's platform stands away from the origin";
    const CVector places[2] = {centre + CVector(0, 0, 1.0f), head()->pos + CVector(0, 0, 1.0f)};
    for (const CVector& at : places) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        h = VelbinTower::ThrowingHammer();
        h.mPos = at;
        h.mVel = CVector(0, 0, -10);
        h.mSteerable = true;
    }
    VelbinTower::ThrowingHammer& far = mTower->mThrownHammers.add();
    far = VelbinTower::ThrowingHammer();
    far.mPos = centre + CVector(0, 0, 50.0f);
    far.mVel = CVector(0, 0, -10);
    mSquid->process(kSquidFrame);
    const VelbinTower::ThrowingHammer& bounced = mTower->mThrownHammers[0];
    EXPECT_NEAR(bounced.mVel.x, 0.0f, 1e-4f);
    // Away from the centre at 0.8 of its speed, once for each of the four weak points (their
    // models coincide here).
    EXPECT_NEAR(bounced.mVel.z, 10.0f * 0.8f * 0.8f * 0.8f * 0.8f, 1e-3f);
    EXPECT_FALSE(bounced.mSteerable);
    EXPECT_FLOAT_EQ(bounced.mDeathTimer, 3.0f);
    EXPECT_FALSE(bounced.mDestroyed);
    const VelbinTower::ThrowingHammer& atPlatform = mTower->mThrownHammers[1];
    EXPECT_TRUE(atPlatform.mVel == CVector(0, 0, -10)) << "the box is not carried to the platform";
    EXPECT_TRUE(atPlatform.mSteerable);
    EXPECT_TRUE(mTower->mThrownHammers[2].mVel == CVector(0, 0, -10));
}

TEST_F(SquidBossTest, FourHitsRemoveTheirStacksAndTheFifthKillsAndLeavesIt) {
    ASSERT_NE(playSquid(), nullptr);
    CBossEventLog log;
    for (int hit = 1; hit <= 5; ++hit) {
        SCOPED_TRACE(hit);
        const int s = stackUnder(3);
        weak(3).handleStackCollision(s);
        EXPECT_EQ(weak(3).mHealth, 5 - hit);
        const VelbinStack& stack = mTower->mStackMgr.stack(s);
        if (hit < 5) {
            EXPECT_EQ(stack.mCount, 0);
            EXPECT_EQ(stack.mDisplayedCount, 0);
            EXPECT_EQ(anim(weak(3).mModel), kSquidOpenAnim);
        } else {
            EXPECT_EQ(stack.mCount, 3);
            EXPECT_EQ(anim(weak(3).mModel), kSquidDeadAnim);
        }
    }
    EXPECT_TRUE(log.ofType(eVelbinEventStackLosesLowestShape).empty());
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateNone);
    // Dead: the next stack is stopped like any blocker's (the tower takes its lowest shape).
    const int s = stackUnder(3);
    weak(3).handleStackCollision(s);
    EXPECT_EQ(mTower->mStackMgr.stack(s).mCount, 2);
    EXPECT_EQ(log.ofType(eVelbinEventStackLosesLowestShape).size(), 1u);
    EXPECT_EQ(weak(3).mHealth, 0);
}

TEST_F(SquidBossTest, AClosedWeakPointStopsTheStackWithoutDamage) {
    ASSERT_NE(playSquid(), nullptr);
    weak(0).mModel.setAnimation(kSquidClosedAnim, 0.0f, -1.0f, 0);
    CBossEventLog log;
    log.mVetoed = {eVelbinEventStackLosesLowestShape};
    const int s = stackUnder(0);
    weak(0).handleStackCollision(s);
    EXPECT_EQ(weak(0).mHealth, 5);
    EXPECT_EQ(mTower->mStackMgr.stack(s).mCount, 3);
    ASSERT_EQ(log.mRefused.size(), 1u);
    const VelbinEvent& ev = log.mRefused[0];
    EXPECT_EQ(ev.player, mTower->getLocalPlayerIndex());
    EXPECT_EQ(ev.p0, s);
    EXPECT_EQ(ev.p1, 4);
    EXPECT_EQ(ev.p2, 0);
    EXPECT_EQ(ev.fieldCount, 3);
}

// The boss never switches a weak point open or shut: the model's own animations do, as they go
// on into each other, and a stack is stopped or does damage by what the model shows then.
TEST_F(SquidBossTest, AWeakPointOpensAndClosesAsItsAnimationsGoOnIntoEachOther) {
    SSquidLevelDesc desc;
    desc.openAndCloseInTurn = true;
    ASSERT_NE(playSquid(desc), nullptr);
    CBossEventLog log;
    log.mVetoed = {eVelbinEventStackLosesLowestShape};
    auto playFor = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            mSquid->process(kSquidFrame);
        }
    };
    const struct {
        int frames; // played before the stack arrives
        int shown;
        int health;
        size_t stopped;
    } steps[] = {{1, kSquidOpenAnim, 4, 0}, {3, kSquidClosedAnim, 4, 1}, {3, kSquidOpenAnim, 3, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        playFor(step.frames);
        EXPECT_EQ(anim(weak(1).mModel), step.shown);
        weak(1).handleStackCollision(stackUnder(1));
        EXPECT_EQ(weak(1).mHealth, step.health);
        EXPECT_EQ(log.mRefused.size(), step.stopped);
    }
}

TEST_F(SquidBossTest, TheLastDeathClearsEveryPlatformAndWinsUnlessTheTowerHasWon) {
    ASSERT_NE(playSquid(), nullptr);
    for (int i = 0; i < 4; ++i) {
        weak(i).mHealth = i == 3 ? 1 : 0;
    }
    const int elsewhere = fallingStack(mTower, 4, 1, 2, 3.0f);
    const int last = stackUnder(3);
    weak(3).handleStackCollision(last);
    EXPECT_EQ(weak(3).mHealth, 0);
    EXPECT_EQ(mTower->mStackMgr.stack(elsewhere).mCount, 0);
    EXPECT_EQ(mTower->mStackMgr.stack(last).mCount, 0);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateWin);
    EXPECT_FLOAT_EQ(mTower->mAlternateResultDelay, 0.25f);
    // A hit on a dead weak point does no damage but wins again.
    mTower->mAlternateResult = VelbinTower::eAlternateNone;
    weak(1).handleStackCollision(stackUnder(1));
    EXPECT_EQ(weak(1).mHealth, 0);
    EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateWin);
    // Not once the tower has won.
    for (VelbinTower::ETowerState won :
         {VelbinTower::ePostGameWinWaitToSink, VelbinTower::ePostGameWinFallToDeath, VelbinTower::ePostGameWinIdle}) {
        mTower->mState = won;
        mTower->mAlternateResult = VelbinTower::eAlternateNone;
        const int kept = stackUnder(1);
        weak(1).handleStackCollision(kept);
        EXPECT_EQ(mTower->mAlternateResult, VelbinTower::eAlternateNone) << won;
        EXPECT_EQ(mTower->mStackMgr.stack(kept).mCount, 2) << won; // stopped, not cleared
    }
}

// The weak points belong to platform 5 whichever platform carries the head: each blocks the ring
// position equal to its slot number however the head has turned, and a hit stack leaves platform
// 5's airspace, not the airspace of the platform it was listed on.
TEST_F(SquidBossTest, TheWeakPointsBlockPlatformFiveByTheirSlotNumbersAndHitStacksLeaveIt) {
    for (int headPlatform : {2, 5}) {
        SCOPED_TRACE(headPlatform);
        SSquidLevelDesc desc;
        desc.headPlatform = headPlatform;
        ASSERT_NE(playSquid(desc), nullptr);
        ASSERT_TRUE(mSquid->mInitialized);
        VelbinPlatform* five = mTower->getPlatform(5);
        ASSERT_NE(five, nullptr);
        for (int notch : {0, 1, 3}) {
            SCOPED_TRACE(notch);
            head()->mNotchAspect.mCurNotch = notch;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(weak(i).getOwnerPlatform(), 5);
                for (int r = 0; r < 5; ++r) {
                    EXPECT_EQ(weak(i).isInAirspace(RadialPos(r)), r == weak(i).mSlot) << i << " " << r;
                }
            }
            // The stack in weak point 1's column of the head is hit; on platform 5 it is marked to
            // leave that platform's airspace.
            const int column = ConvertToRP(PlatformSlot(weak(1).mSlot), head()).val();
            const int s = fallingStack(mTower, 5, column, 3, 3.0f);
            weak(1).handleStackCollision(s);
            EXPECT_EQ(mTower->mStackMgr.stack(s).mCount, 0);
            const int listed = five->mAirspaces[column].find(VelbinAirspace::eAirspaceStack, s);
            ASSERT_GE(listed, 0);
            EXPECT_TRUE(five->mAirspaces[column].getObj(listed).mMarkedForRemoval);
        }
        EXPECT_EQ(weak(1).mHealth, 2);
        EXPECT_EQ(weak(0).mHealth + weak(2).mHealth + weak(3).mHealth, 15);
        if (headPlatform != 5) {
            // A stack hit on the head's own platform has its shapes cleared but stays listed there.
            const int column = ConvertToRP(PlatformSlot(weak(1).mSlot), head()).val();
            const int s = stackUnder(1);
            weak(1).handleStackCollision(s);
            EXPECT_EQ(mTower->mStackMgr.stack(s).mCount, 0);
            const int listed = head()->mAirspaces[column].find(VelbinAirspace::eAirspaceStack, s);
            ASSERT_GE(listed, 0);
            EXPECT_FALSE(head()->mAirspaces[column].getObj(listed).mMarkedForRemoval);
        }
    }
}

} // namespace

namespace {

// A squid level played through the tower's and the boss's own frames on the virtual clock, with a
// fixed seed: the chute's stacks fall through four unseen platforms onto the head's, platform 5,
// every one reaches the weak point of its column, and the level ends won once the four are dead.
// One game from the fixed seed: its frames and the order of the damaging hits.
struct SSquidGame {
    int frames = 0;
    std::vector<int> hits; // weak point index per damaging hit
    int turns = 0;
    int lost = 0;
    bool allDead = false;
    VelbinTower::ETowerState state = VelbinTower::eTowerStartup;
};

class SquidEndToEndTest : public SquidBossTest {
  protected:
    SSquidGame playGame() {
        SSquidGame game;
        gRandomNumber = 12345u;
        signIn({0});
        // The head on platform 5, where the weak points block; the four platforms above it let
        // every stack through unseen.
        SSquidLevelDesc desc;
        desc.headPlatform = 5;
        desc.arm1Platform = 5;
        for (int i = 1; i <= 4; ++i) {
            desc.platformRows.push_back({i, {{"mIsInvisible", "1"}, {"mIsInvisibleToShapes", "1"}}});
        }
        desc.towerRows = {{"mNormalFallSpeed", "-6.0"},
                          {"mNormalNumShapesToLose", "1000"},
                          {"mNormalParTime", "6000"},
                          {"mCasualNumShapesToLose", "1000"},
                          {"mBinVelNumShapesToLose", "1000"}};
        if (!playSquid(desc) || !mSquid->mInitialized) {
            ADD_FAILURE() << mFirstFrame;
            return game;
        }
        CBossEventLog log;
        int health[4] = {5, 5, 5, 5};
        constexpr int kMaxFrames = 30 * 60 * 10;
        for (; game.frames < kMaxFrames; ++game.frames) {
            mTower->process(kSquidFrame);
            mSquid->process(kSquidFrame);
            for (int i = 0; i < 4; ++i) {
                for (; health[i] > weak(i).mHealth; --health[i]) {
                    game.hits.push_back(i);
                }
            }
            const VelbinTower::ETowerState s = mTower->getState();
            if (s == VelbinTower::ePostGameWinIdle || s == VelbinTower::ePostGameLostIdle) {
                break;
            }
        }
        game.state = mTower->getState();
        game.turns = int(log.ofType(eVelbinEventTurnPlatformByNotches).size());
        game.lost = int(log.ofType(eVelbinEventLevelLost).size());
        game.allDead = true;
        for (int i = 0; i < 4; ++i) {
            game.allDead = game.allDead && weak(i).mHealth == 0 && anim(weak(i).mModel) == kSquidDeadAnim;
        }
        return game;
    }
};

// A squid level played through the tower's and the boss's own frames on the virtual clock, with a
// fixed seed: the chute's stacks fall through four unseen platforms onto the head's, platform 5,
// every one reaches the weak point of its column, and the level ends won once the four are dead.
// Played twice, it goes the same way.
TEST_F(SquidEndToEndTest, StacksFromTheChuteKillTheWeakPointsAndTheLevelIsWon) {
    const SSquidGame first = playGame();
    EXPECT_EQ(first.state, VelbinTower::ePostGameWinIdle);
    EXPECT_TRUE(first.allDead);
    EXPECT_EQ(first.hits.size(), 20u);
    EXPECT_EQ(first.lost, 0);
    // The head turned all along, one event a step for the one player.
    EXPECT_GE(first.turns, int(float(first.frames) * kSquidFrame / 1.8f) - 1);
    const SSquidGame second = playGame();
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.hits, first.hits);
}

} // namespace
