// Air columns on written tower levels: the list and its limits, the sweep that pairs what
// overlaps (stacks with platforms, blockers and pickups, never with each other), the drill cap
// that meets a stack before its platform does, the blockers' hand-over from their platform, and
// the closest stacks and active slots the platform takes from its columns.
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/tower/platform_blockers.h"
#include "game/tower/velbin_airspace.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Builds small tower levels from a list of platform kinds, fills single air columns by hand and
// checks what one column's update does to the entries, the stacks and the event log. Platform 0 is
// the top one, so a platform's ceiling is the platform with the next lower index. Columns hold a
// type and an id, not a pointer, so a stub blocker has to be in the tower's table under the same
// id that is listed in the column. The stubs record the calls they get and live in the test body,
// so the table's count goes to zero before the base teardown runs.
class AirspaceTest : public CTowerPlayFixture {
  protected:
    // Blocker entry `id` of the tower's table.
    void addToTable(int id, VelbinBlocker* blocker) {
        mTower->mBlockers[id] = blocker;
        // The count is one past the highest id in use, so filling a lower id later never shrinks
        // it: id 0 gives 1, then id 1 gives 2.
        if (mTower->mNumBlockers <= id) {
            mTower->mNumBlockers = id + 1;
        }
    }
    void TearDown() override {
        if (mTower) {
            // The test body has returned by now, so the stub blockers are destroyed while the
            // table still points at them. A zero count keeps loops bounded by it off those
            // pointers.
            mTower->mNumBlockers = 0;
        }
        CTowerPlayFixture::TearDown();
    }
};

// A blocker over a span of some columns of one platform, counting its hits.
class CSpanBlocker : public VelbinBlocker {
  public:
    CSpanBlocker(int owner, std::vector<int> columns, float bottom, float top)
        : mOwner(owner), mColumns(std::move(columns)), mBottom(bottom), mTop(top) {}
    void resetVars() override {}
    int getType() const override { return eBlockerPibbet; }
    bool isActive() const override { return true; }
    int getOwnerPlatform() const override { return mOwner; }
    bool isInAirspace(RadialPos rp) const override {
        for (int c : mColumns) {
            if (c == rp.val()) {
                return true;
            }
        }
        return false;
    }
    // The out parameters come top first, the reverse of the constructor's bottom and top.
    void getSpanForAirspace(RadialPos, float& top, float& bottom) const override {
        top = mTop;
        bottom = mBottom;
    }
    // One entry per call, so the length gives the number of hits and the values tell which stacks
    // made them.
    void handleStackCollision(int stack) override { mHits.push_back(stack); }

    int mOwner;
    std::vector<int> mColumns;
    float mBottom;
    float mTop;
    std::vector<int> mHits;
};

// A drill cap standing on the platform, counting plain hits and drilling hits.
class CDrillCap : public VelbinDrillableBlocker {
  public:
    explicit CDrillCap(int owner) : mOwnerIdx(owner) {}
    int getOwnerPlatform() const override { return mOwnerIdx; }
    bool isInAirspace(RadialPos rp) const override { return rp.val() == 1; }
    // The cap fills 0 to 0.8, directly on the platform's surface at height 0.
    void getSpanForAirspace(RadialPos, float& top, float& bottom) const override {
        top = 0.8f;
        bottom = 0.0f;
    }
    void handleStackCollision(int stack) override { mHits.push_back(stack); }
    void drilledUpdate(int stack) override { mDrills.push_back(stack); }

    int mOwnerIdx;
    std::vector<int> mHits;
    std::vector<int> mDrills;
};

constexpr int kChuteKind = eTowerPlatChute;
constexpr int kStdKind = eTowerPlatStandard;
constexpr int kTermKind = eTowerPlatTerminal;

TEST_F(AirspaceTest, AColumnListsSixteenEntriesAndRemovesThemInItsOwnWays) {
    playTypes({kChuteKind, kStdKind, kTermKind});
    VelbinAirspace& a = platform(1)->mAirspaces[0];
    ASSERT_EQ(a.getNumObjects(), 2) << "floor and ceiling";
    // find gives the index of the entry, or -1. The floor is listed first, then the ceiling, which
    // is platform 0.
    EXPECT_EQ(a.find(VelbinAirspace::eAirspacePlatform, 1), 0);
    EXPECT_EQ(a.find(VelbinAirspace::eAirspacePlatform, 0), 1);
    EXPECT_EQ(platform(0)->mAirspaces[0].getNumObjects(), 1) << "the top platform has no ceiling";
    EXPECT_EQ(platform(1)->mAirspaces[4].getNumObjects(), 0) << "columns past the slot count stay empty";
    // Fourteen ids on top of floor and ceiling make exactly 16. No sweep runs in this test, so the
    // ids need no real stacks behind them.
    for (int id = 100; id < 114; ++id) {
        a.addObj(VelbinAirspace::eAirspaceStack, id);
    }
    a.addObj(VelbinAirspace::eAirspaceStack, 114);
    EXPECT_EQ(a.getNumObjects(), 16);
    EXPECT_EQ(a.find(VelbinAirspace::eAirspaceStack, 114), -1) << "a seventeenth entry is not listed";

    // removeObj: the last entry, with its mark, takes the place.
    a.markForRemoval(VelbinAirspace::eAirspaceStack, 113);
    // Index 2 held id 100. Id 113 moves there from index 15, so removal by index does not keep the
    // order.
    a.removeObj(2);
    EXPECT_EQ(a.getObj(2).mId, 113);
    EXPECT_TRUE(a.getObj(2).mMarkedForRemoval);
    EXPECT_EQ(a.getNumObjects(), 15);
    // removeAllOfType keeps the others in their order.
    a.addObj(VelbinAirspace::eAirspacePickup, 1);
    // The column is full again here: floor, ceiling, 13 stacks and the pickup. Three entries are
    // left.
    a.removeAllOfType(VelbinAirspace::eAirspaceStack);
    ASSERT_EQ(a.getNumObjects(), 3);
    EXPECT_EQ(a.getObj(0).mId, 1);
    EXPECT_EQ(a.getObj(1).mId, 0);
    EXPECT_EQ(a.getObj(2).mType, VelbinAirspace::eAirspacePickup);
    // Index 3 is past the count; the freed entries are reset and not left with old ids.
    EXPECT_EQ(a.getObj(3).mType, VelbinAirspace::eAirspaceNone);
    EXPECT_EQ(a.getObj(3).mId, -1);
}

TEST_F(AirspaceTest, AColumnWithItsFloorAloneRunsNoSweepAndKeepsMarkedEntries) {
    playTypes({kChuteKind, kTermKind});
    VelbinAirspace& a = platform(0)->mAirspaces[2];
    a.markForRemoval(VelbinAirspace::eAirspacePlatform, 0);
    // A lone entry has nothing to meet, and the update ends before marked entries are taken out,
    // so the mark waits for a later sweep.
    a.update(1.0f / 30.0f);
    EXPECT_EQ(a.getNumObjects(), 1);
    EXPECT_TRUE(a.getObj(0).mMarkedForRemoval);
    // With a second entry the sweep runs and the marked floor leaves.
    const int s = fallingStack(0, 2, 2, 1, 6.0f);
    a.update(1.0f / 30.0f);
    ASSERT_EQ(a.getNumObjects(), 1);
    EXPECT_EQ(a.getObj(0).mId, s);
}

TEST_F(AirspaceTest, OverlappingStacksPassThroughEachOther) {
    playTypes({kChuteKind, kStdKind, kTermKind});
    CTowerEventLog log;
    // The first stack spans 4.0 to 7.12 (three shapes of 1.04) and the second 5.0 to 7.08, so one
    // lies wholly inside the other.
    const int a = fallingStack(1, 1, 1, 3, 4.0f);
    const int b = fallingStack(1, 1, 2, 2, 5.0f);
    platform(1)->mAirspaces[1].update(1.0f / 30.0f);
    EXPECT_TRUE(log.mEvents.empty());
    EXPECT_EQ(stack(a).mCount, 3);
    EXPECT_EQ(stack(b).mCount, 2);
    EXPECT_FLOAT_EQ(stack(a).mHeight, 4.0f);
    EXPECT_FLOAT_EQ(stack(b).mHeight, 5.0f);
    EXPECT_EQ(platform(1)->mAirspaces[1].getNumObjects(), 4);
}

TEST_F(AirspaceTest, IntervalsOfPlatformsPickupsAndStacks) {
    playTypes({kChuteKind, kStdKind, kTermKind});
    VelbinAirspace& a = platform(1)->mAirspaces[3];
    const float d = platform(1)->getDistToPlat(true);
    ASSERT_GT(d, 5.0f);
    EXPECT_FLOAT_EQ(a.getObjPos(0, true), 0.0f) << "the floor's top: no landed stack";
    // The floor reaches far below its surface and the ceiling far above its underside, so a stack
    // that has sunk past the surface still overlaps the platform.
    EXPECT_FLOAT_EQ(a.getObjPos(0, false), -1000.0f);
    EXPECT_FLOAT_EQ(a.getObjPos(1, false), d - 1.1f);
    EXPECT_FLOAT_EQ(a.getObjPos(1, true), d + 1000.0f);
    // Landed stacks are placed by platform slot, so the column is converted first. The stack gets
    // no entry of its own: it raises the floor's top by 2 * 1.04, and the pickup added next still
    // takes index 2.
    landedStack(1, ConvertToPS(RadialPos(3), platform(1)).val(), 3, 2);
    EXPECT_FLOAT_EQ(a.getObjPos(0, true), 2.08f) << "the landed stack's top";
    a.addObj(VelbinAirspace::eAirspacePickup, 1);
    const float y = platform(1)->getPickupAirspaceY();
    EXPECT_FLOAT_EQ(a.getObjPos(2, true), y + 0.75f);
    EXPECT_FLOAT_EQ(a.getObjPos(2, false), y - 0.75f);
    fallingStack(1, 3, 1, 3, 2.5f);
    // A falling stack's height is its bottom; the shapes reach upward from there.
    EXPECT_FLOAT_EQ(a.getObjPos(3, false), 2.5f);
    EXPECT_NEAR(a.getObjPos(3, true), 2.5f + 3.0f * 1.04f, 1e-5f);
    // Platform 7 is neither this column's floor (1) nor its ceiling (0), so it gets 0 and not a
    // real interval.
    a.addObj(VelbinAirspace::eAirspacePlatform, 7);
    EXPECT_FLOAT_EQ(a.getObjPos(4, true), 0.0f) << "a platform that bounds nothing";
}

TEST_F(AirspaceTest, ClosestAndFurthestStacksTakeTheFirstListedOnATie) {
    playTypes({kChuteKind, kStdKind, kTermKind});
    VelbinAirspace& a = platform(1)->mAirspaces[0];
    EXPECT_EQ(a.getClosestStack(), -1);
    EXPECT_EQ(a.getFurthestStack(), -1);
    // A search starting from a best height of 0 would miss this stack, so the result must not
    // depend on a starting height.
    const int lone = fallingStack(1, 0, 0, 1, -1.0f);
    EXPECT_EQ(a.getFurthestStack(), lone) << "even at a negative height";
    stack(lone).mHeight = 0.0f;
    EXPECT_EQ(a.getFurthestStack(), lone) << "or at 0";
    const int high = fallingStack(1, 0, 0, 1, 6.0f);
    const int alsoHigh = fallingStack(1, 0, 0, 1, 6.0f);
    const int alsoLow = fallingStack(1, 0, 0, 1, 0.0f);
    EXPECT_EQ(a.getClosestStack(), lone);
    EXPECT_EQ(a.getFurthestStack(), high);
    // The ids differ, so the two results above do show that the first listed wins a tie.
    EXPECT_NE(alsoHigh, high);
    EXPECT_NE(alsoLow, lone);
    int listed[16];
    int n = 0;
    a.getStacks(listed, n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(listed[0], lone);
    EXPECT_EQ(listed[3], alsoLow);
    EXPECT_EQ(a.getNumShapes(), 4);
    // Only the state changes; the stack stays listed, and the count of shapes skips it.
    stack(high).mState = VelbinStack::eStackLanded;
    EXPECT_EQ(a.getNumShapes(), 3) << "a landed stack is not mid-air";
}

TEST_F(AirspaceTest, SlotsAreActiveWhenTheirLowestStacksAreCloseInHeight) {
    playTypes({kChuteKind, kStdKind, kTermKind});
    const struct {
        float second;
        bool bothActive;
    } cases[] = {{3.4f, true}, {4.0f, false}};
    for (const auto& c : cases) {
        const int low = fallingStack(1, 0, 0, 1, 3.0f);
        fallingStack(1, 0, 0, 1, 7.0f); // higher in the same column: not the closest
        const int other = fallingStack(1, 2, 2, 1, c.second);
        VelbinPlatform* p = platform(1);
        p->scanForClosestStacks();
        p->findActiveSlots();
        // mClosestStack is the lowest of the whole platform, mClosestStacks holds the lowest of
        // each column.
        EXPECT_EQ(p->mClosestStack.mStack, low);
        EXPECT_EQ(p->mClosestStacks[2].mStack, other);
        EXPECT_EQ(p->findNthActiveSlot(0), 0) << c.second;
        // 5 is the answer when there is no second active slot; it lies outside the columns in use,
        // 0 to 3.
        EXPECT_EQ(p->findNthActiveSlot(1), c.bothActive ? 2 : 5) << c.second;
        // Without this the first case's stack at 3.4 would still be the lowest in column 2, and
        // the second case would never see its 4.0.
        for (VelbinAirspace& a : p->mAirspaces) {
            a.removeAllOfType(VelbinAirspace::eAirspaceStack);
        }
    }
}

TEST_F(AirspaceTest, APlatformListsItsOwnActiveBlockersOnceInTheColumnsTheySpan) {
    playTypes({kChuteKind, kStdKind, kStdKind, kTermKind});
    CSpanBlocker mine(1, {0, 2}, 2.0f, 3.0f);
    CSpanBlocker other(2, {0, 1, 2, 3}, 2.0f, 3.0f);
    addToTable(0, &mine);
    addToTable(1, &other);
    VelbinPlatform* p = platform(1);
    // The second call must add nothing, and the blocker owned by platform 2 must be refused
    // although its span covers all four columns.
    p->addBlockerToAirspace(0, &mine);
    p->addBlockerToAirspace(0, &mine);
    p->addBlockerToAirspace(1, &other);
    const int expected[] = {1, 0, 1, 0};
    for (int k = 0; k < 4; ++k) {
        int blockers = 0;
        for (int e = 0; e < p->mAirspaces[k].getNumObjects(); ++e) {
            blockers += p->mAirspaces[k].getObj(e).mType == VelbinAirspace::eAirspaceBlocker ? 1 : 0;
        }
        EXPECT_EQ(blockers, expected[k]) << "column " << k;
    }
    EXPECT_EQ(p->mAirspaces[2].find(VelbinAirspace::eAirspaceBlocker, 0), 2);

    // A stack overlapping the blocker hits it once a frame; one clear of it does not.
    const int hit = fallingStack(1, 0, 0, 1, 2.5f);
    fallingStack(1, 2, 2, 1, 5.0f);
    p->mAirspaces[0].update(1.0f / 30.0f);
    p->mAirspaces[2].update(1.0f / 30.0f);
    // The column's update does not move the stack, so the second update of column 0 finds the same
    // overlap and makes the second hit.
    p->mAirspaces[0].update(1.0f / 30.0f);
    EXPECT_EQ(mine.mHits, (std::vector<int>{hit, hit}));

    p->removeBlockersFromAllAirspaces();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p->mAirspaces[k].find(VelbinAirspace::eAirspaceBlocker, 0), -1);
    }
    EXPECT_TRUE(p->mAirspaces[0].containsStack(hit)) << "stacks stay";
}

TEST_F(AirspaceTest, ADrillCapMeetsTheStackBeforeItsPlatform) {
    playTypes({kChuteKind, kStdKind, kTermKind});
    CTowerEventLog log;
    CDrillCap cap(1);
    addToTable(0, &cap);
    VelbinPlatform* p = platform(1);
    const int r = 1;
    // Below the cap, touching only the platform: the contact goes to the cap.
    const int s = fallingStack(1, r, ConvertToPS(RadialPos(r), p).val(), 1, -1.5f);
    // The cap is listed after both floor and stack, so its precedence does not come from its place
    // in the list.
    p->addBlockerToAirspace(0, &cap);
    const int player = mTower->getLocalPlayerIndex();
    const struct {
        float spin;
        int drillState;
        size_t hits;
        size_t drills;
        bool stays;
    } cases[] = {
        {0.0f, VelbinDrillableBlocker::eIntact, 1, 0, true},
        {12.0f, VelbinDrillableBlocker::eHalfDrilled, 1, 1, true},
        {12.0f, VelbinDrillableBlocker::eDrilledThrough, 1, 2, false},
    };
    // The cases run on one cap and one stack, so the expected counts add up: a plain hit without
    // spin, then a drilling hit in each of the two spinning frames. The drilled-through cap leaves
    // the column in the last one.
    for (const auto& c : cases) {
        gVelbinInput->mSpinRate[player] = c.spin;
        cap.mDrillState = c.drillState;
        p->mAirspaces[r].update(1.0f / 30.0f);
        EXPECT_EQ(cap.mHits.size(), c.hits) << c.spin << " " << c.drillState;
        EXPECT_EQ(cap.mDrills.size(), c.drills) << c.spin << " " << c.drillState;
        EXPECT_EQ(p->mAirspaces[r].find(VelbinAirspace::eAirspaceBlocker, 0) >= 0, c.stays) << c.drillState;
        EXPECT_EQ(log.count(eVelbinEventStackTriesToLand), 0) << "the platform was not touched";
        EXPECT_EQ(stack(s).mState, VelbinStack::eStackFalling);
    }
    // Without the cap the same contact lands the stack.
    p->mAirspaces[r].update(1.0f / 30.0f);
    EXPECT_EQ(stack(s).mState, VelbinStack::eStackLanded);
}

TEST_F(AirspaceTest, OnlyFlippingAndClamshellPlatformsOfferTheirLid) {
    playTypes({kChuteKind, kStdKind, kStdKind, kStdKind, kTermKind});
    // The level is built with standard platforms and the type is changed afterwards, so the lid
    // follows the type the platform holds when asked.
    platform(2)->mType = VelbinPlatform::eFlipping;
    platform(3)->mType = VelbinPlatform::eClamshell;
    const struct {
        int platform;
        bool offers;
        int type;
    } cases[] = {{1, false, 0}, {2, true, VelbinBlocker::eBlockerFlipper}, {3, true, VelbinBlocker::eBlockerClamshell}};
    for (const auto& c : cases) {
        VelbinBlocker* lid = platform(c.platform)->getBlocker();
        ASSERT_EQ(lid != nullptr, c.offers) << c.platform;
        if (lid) {
            EXPECT_EQ(lid->getType(), c.type);
            EXPECT_EQ(lid->getOwnerPlatform(), c.platform);
        }
    }
}

TEST_F(AirspaceTest, AStackTooTallForItsColumnReportsPlatformsTouching) {
    playTypes({kChuteKind, kStdKind, kTermKind});
    // Twelve shapes raise the floor's top to 12.48, past the ceiling's underside. The landed stack
    // is no entry, so the sweep sees two platforms overlapping.
    landedStack(1, ConvertToPS(RadialPos(0), platform(1)).val(), 0, 12);
    CReportCapture report;
    platform(1)->mAirspaces[0].update(1.0f / 30.0f);
    EXPECT_NE(report.text().find("Platform <-> Platform Collision! This is most likely due to a stack being too tall!"),
              std::string::npos)
        << report.text();
}

} // namespace
