// Blocking volumes: the slab test, the first crossing run of a shape path, the columns a box
// crosses in a written level, a falling stack's hit under each response, landed stacks cut where
// the box begins, switching off on a boosted hit, and the trigger actors with their conditions.
#include "engine/ground/math/matrix.h"
#include "game/actors/levelactor_classes.h"
#include "game/actors/linear_actuator.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tools/content/model_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Heights in these tests divide by this to count shapes: a stack of 6 is 6.24 feet tall, and a box
// 3.2 feet up its axis leaves room for 3 whole shapes.
constexpr float kBvShape = 1.04f; // the standard shape set's shape height

// An unplaced volume: a box of the size centred at `at`, turned by `yawDegrees` about y.
std::unique_ptr<VelbinBlockingVolume> bvBox(const CVector& at, const CVector& size, float yawDegrees = 0.0f) {
    // The caller owns the volume. It is in no level and has no tower, so only the geometric tests
    // use it.
    std::unique_ptr<VelbinBlockingVolume> v(static_cast<VelbinBlockingVolume*>(VelbinBlockingVolume::CreateFunc()));
    v->pos = at;
    v->orient = CEulerAngles(0.0f, yawDegrees * 3.14159265f / 180.0f, 0.0f);
    // No update runs on this volume, so its matrix has to be built here from the turn just set.
    // Without it the yaw in the slab cases would not reach the box.
    v->bodyMatrix = GenMatrix(v->orient);
    v->mSize = size;
    return v;
}

// A segment whose coarse polyline is exactly these nine points.
VelbinSplineSegment bvPolyline(const std::vector<CVector>& points) {
    VelbinSplineSegment s;
    s.init(points.front(), points.back(), points.back() - points.front(), points.front() - points.back(), 1.0f, 1.0f);
    s.mCoarseDist[0] = 0.0f;
    // Each pass reads point k + 1, so the caller must pass kCoarsePoints + 1 points. The table
    // holds all but the last, which goes to mP1, while mCoarseDist runs one entry further and ends
    // with the whole length.
    for (int k = 0; k < VelbinSplineSegment::kCoarsePoints; ++k) {
        s.mCoarse[k] = points[size_t(k)];
        s.mCoarseDist[k + 1] = s.mCoarseDist[k] + (points[size_t(k) + 1] - points[size_t(k)]).length();
    }
    s.mP1 = points.back();
    return s;
}

// Every box is 2 feet wide and centred on the origin, so unturned it reaches from -1 to 1 on each
// axis.
TEST(BlockingVolumeSlab, SegmentsAgainstTheBoxInItsOwnFrame) {
    const struct {
        const char* what;
        CVector a, b;
        float yaw;
        bool hit;
        // Feet from a along the segment, not fractions: from x = -10 the box is entered at 9 and
        // left at 11. A start inside gives 0 for the entry, and a miss gives -1 for both.
        float t0, t1;
    } cases[] = {
        {"through the middle", {-10, 0, 0}, {10, 0, 0}, 0.0f, true, 9.0f, 11.0f},
        {"starts inside", {0, 0, 0}, {0, 10, 0}, 0.0f, true, 0.0f, 1.0f},
        {"stops short", {-10, 0, 0}, {-2, 0, 0}, 0.0f, false, -1.0f, -1.0f},
        {"passes beside", {-10, 3, 0}, {10, 3, 0}, 0.0f, false, -1.0f, -1.0f},
        // Parallel to the y and z slabs: only a piece lying within both crosses.
        {"parallel within the slabs", {-10, 0.9f, -0.9f}, {10, 0.9f, -0.9f}, 0.0f, true, 9.0f, 11.0f},
        {"parallel just outside a slab", {-10, 1.1f, 0}, {10, 1.1f, 0}, 0.0f, false, -1.0f, -1.0f},
        {"a point inside", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 0.0f, true, 0.0f, 0.0f},
        // Turned 45 degrees the box's corner reaches sqrt(2) along x.
        {"turned box", {-10, 0, 0}, {10, 0, 0}, 45.0f, true, 10.0f - std::sqrt(2.0f), 10.0f + std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = bvBox(CVector(0, 0, 0), CVector(2, 2, 2), c.yaw);
        // Both start at 0 so that the -1 expected on a miss has to be written by the call itself.
        float t0 = 0.0f;
        float t1 = 0.0f;
        EXPECT_EQ(v->segmentIntersection(c.a, c.b, t0, t1), c.hit);
        EXPECT_NEAR(t0, c.t0, 1e-4f);
        EXPECT_NEAR(t1, c.t1, 1e-4f);
    }
}

// The first run spans two pieces of the polyline, which must be joined: 1 to 2 feet on the first
// and 2 to 3 on the second. The later run, 13 to 15 feet along, must not stretch the exit.
TEST(BlockingVolumeSlab, APathCountsOnlyItsFirstRunThroughTheBox) {
    // In at x = -1, out at x = 1, round outside and back in from above: the second run is left out.
    const VelbinSplineSegment path = bvPolyline(
        {{-2, 0, 0}, {0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}, {0, -3, 0}, {0, -6, 0}, {0, -9, 0}});
    auto v = bvBox(CVector(0, 0, 0), CVector(2, 2, 2));
    float entry = 0.0f;
    float exit = 0.0f;
    ASSERT_TRUE(v->splineIntersection(path, entry, exit));
    // splineIntersection gives fractions of the path's length, so they are scaled back to feet.
    // The pieces here add up to 23 feet, which puts the entry at 1/23 and the exit at 3/23.
    const float total = path.mCoarseDist[VelbinSplineSegment::kCoarsePoints];
    EXPECT_NEAR(entry * total, 1.0f, 1e-4f);
    EXPECT_NEAR(exit * total, 3.0f, 1e-4f);

    auto away = bvBox(CVector(50, 0, 0), CVector(2, 2, 2));
    EXPECT_FALSE(away->splineIntersection(path, entry, exit));
}

// Tests get their volume from volumeLevel with the tower already found, then move it or write its
// fields by hand and call process or the collision handler directly.
class BlockingVolumeTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        // The level names its actors by class, so both classes must be registered before
        // volumeLevel plays one.
        VelbinBlockingVolume::initClass(&gActorClassRegistry);
        VelbinLinearActuator::initClass(&gActorClassRegistry);
    }
    // Chute, standard and terminal with the actors; the volume "Box" far from every path.
    VelbinBlockingVolume* volumeLevel(const CLevelFileWriter::Pairs& rows, std::vector<STowerActorDesc> actors = {}) {
        STowerLevelDesc desc =
            level({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, {}, {{2, {{"mTDS", "1"}}}});
        CLevelFileWriter::Pairs boxRows = {{"pos", "500, 500, 500"}};
        boxRows.insert(boxRows.end(), rows.begin(), rows.end());
        actors.push_back({"Box", "VelbinBlockingVolume", boxRows});
        desc.actors = actors;
        if (!play(desc)) {
            return nullptr;
        }
        auto* v = static_cast<VelbinBlockingVolume*>(
            CEntity::cast(mGame->findActorByName("Box"), VelbinBlockingVolume::registryEntry.nameHash));
        EXPECT_NE(v, nullptr);
        if (v) {
            v->process(1.0f / 30.0f); // finds the tower
            EXPECT_EQ(v->mTower, mTower);
        }
        return v;
    }
    // Copies the logged events of one type in the order they were logged, so a test can check both
    // how many there were and what they carried.
    static std::vector<VelbinEvent> of(const CTowerEventLog& log, int type) {
        std::vector<VelbinEvent> out;
        for (const VelbinEvent& ev : log.mEvents) {
            if (ev.type == type) {
                out.push_back(ev);
            }
        }
        return out;
    }
};

TEST_F(BlockingVolumeTest, ABoxNoPathCrossesLeavesEveryColumnClear) {
    VelbinBlockingVolume* v = volumeLevel({});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getVelbinActorType(), 15);
    EXPECT_EQ(v->getBlocker()->getType(), VelbinBlocker::eBlockerVolume);
    EXPECT_TRUE(v->mActive);
    // With the tower known from volumeLevel, this update tests the columns, and a box at 500 feet
    // finds none. Each clear column then holds -100 at both ends of its span.
    v->process(1.0f / 30.0f);
    EXPECT_EQ(v->mOwnerPlatform, -1);
    for (int r = 0; r < VelbinBlockingVolume::kRadialPositions; ++r) {
        EXPECT_FALSE(v->mInAirspace[r]);
        EXPECT_EQ(v->mSpanTop[r], -100.0f);
        EXPECT_EQ(v->mSpanBottom[r], -100.0f);
    }
}

TEST_F(BlockingVolumeTest, ABoxOnAPathBlocksThatColumnOverItsSpan) {
    VelbinBlockingVolume* v = volumeLevel({{"mSize", "1, 1, 1"}});
    ASSERT_NE(v, nullptr);
    const VelbinSplineSegment& path = platform(1)->mShapePaths[2];
    const float length = path.getLength();
    // Makes sure the path runs on well past the box at both ends. A 1-foot box reaches at most
    // about 0.87 feet from its centre, so neither end of the span is cut off by an end of the
    // path.
    ASSERT_GT(length, 4.0f);
    CVector middle, tangent;
    path.getPosAndTangent(0.5f * length, middle, tangent);
    // Moving the volume changes nothing by itself: the owner platform and the spans are worked out
    // again in the next process call.
    v->pos = middle;
    v->process(1.0f / 30.0f);
    EXPECT_EQ(v->mOwnerPlatform, 1);
    EXPECT_TRUE(v->mInAirspace[2]);
    // Spans are kept in feet along the column's path, unlike the fractions from
    // splineIntersection, so they compare directly with half its length.
    EXPECT_LT(v->mSpanBottom[2], 0.5f * length);
    EXPECT_GT(v->mSpanTop[2], 0.5f * length);
    // The diagonal of a 1-foot cube is the square root of 3, about 1.73 feet, and the limit leaves
    // a little over for the path's bend.
    EXPECT_LT(v->mSpanTop[2] - v->mSpanBottom[2], 1.8f); // at most the box's diagonal
    float top = 0.0f;
    float bottom = 0.0f;
    v->getBlocker()->getSpanForAirspace(RadialPos(2), top, bottom);
    EXPECT_EQ(top, v->mSpanTop[2]);
    EXPECT_EQ(bottom, v->mSpanBottom[2]);

    // Switched off, it clears the columns and blocks nothing.
    v->mActive = false;
    v->process(1.0f / 30.0f);
    EXPECT_EQ(v->mOwnerPlatform, -1);
    EXPECT_FALSE(v->getBlocker()->isActive());
}

// The handler is called directly and process is not run between rows, so the span written by hand
// stays in place and the box's real position does not matter.
TEST_F(BlockingVolumeTest, AFallingStackIsCutChippedOrBouncedByTheResponse) {
    VelbinBlockingVolume* v = volumeLevel({});
    ASSERT_NE(v, nullptr);
    const int r = 1;
    // kBvEvent45 stands for the event that keeps a number of the lowest shapes, and kBvEvent14 for
    // the one that takes off the lowest shape. A row expects one outcome and checks that the
    // others did not happen.
    enum { kBvEvent14, kBvEvent45, kBvBounce, kBvNothing };
    const struct {
        const char* what;
        int response;
        int speedMode;
        float height;
        int count;
        int outcome;
        // Whole shapes that fit between the stack's height and the span's bottom: from 3 feet, (5
        // - 3) / 1.04 = 1.92 keeps 1. A stack that starts inside keeps 0. Only the cut rows read
        // it.
        int kept;
    } cases[] = {
        // The span is 5 .. 8 feet.
        {"below the box: keeps what is below it", 0, VelbinStack::eSpeedNormal, 3.0f, 3, kBvEvent45, 1},
        {"wholly inside: keeps nothing", 0, VelbinStack::eSpeedNormal, 5.5f, 1, kBvEvent45, 0},
        {"lowest shape in, top above: chipped", 0, VelbinStack::eSpeedNormal, 6.0f, 3, kBvEvent14, 0},
        {"response 1, slow stack: cut", 1, VelbinStack::eSpeedNormal, 3.0f, 3, kBvEvent45, 1},
        {"response 1, boosted stack: bounces", 1, VelbinStack::eSpeedBoost, 3.0f, 3, kBvBounce, 0},
        {"response 1, rising boosted stack: bounces", 1, VelbinStack::eSpeedRisingBoost, 6.0f, 3, kBvBounce, 0},
        {"response 2, slow stack: bounces", 2, VelbinStack::eSpeedNormal, 6.0f, 3, kBvBounce, 0},
        {"other responses leave it", 5, VelbinStack::eSpeedNormal, 6.0f, 3, kBvNothing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        v->mColResponse = c.response;
        v->mSpanBottom[r] = 5.0f;
        v->mSpanTop[r] = 8.0f;
        const int s = newStack(VelbinStack::eStackFalling, 1, r, 0, c.count, c.speedMode);
        // With the height, the count decides between cut and chip: 1 shape at 5.5 feet ends at
        // 6.54, inside the span, while 3 shapes at 6 feet end at 9.12, above its top of 8.
        stack(s).mHeight = c.height;
        stack(s).mBouncing = false;
        CTowerEventLog log;
        v->getBlocker()->handleStackCollision(s);
        const std::vector<VelbinEvent> cut = of(log, eVelbinEventStackKeepsLowest);
        const std::vector<VelbinEvent> chip = of(log, eVelbinEventStackLosesLowestShape);
        EXPECT_EQ(cut.size(), c.outcome == kBvEvent45 ? 1u : 0u);
        EXPECT_EQ(chip.size(), c.outcome == kBvEvent14 ? 1u : 0u);
        if (!cut.empty()) {
            EXPECT_EQ(cut[0].p0, s);
            EXPECT_EQ(cut[0].p1, c.kept);
            EXPECT_EQ(cut[0].p2, 4);
            EXPECT_EQ(cut[0].player, mTower->getLocalPlayerIndex());
        }
        if (!chip.empty()) {
            EXPECT_EQ(chip[0].p0, s);
            EXPECT_EQ(chip[0].p1, 4);
        }
        EXPECT_EQ(stack(s).mBouncing, c.outcome == kBvBounce);
        if (c.outcome == kBvBounce) {
            // The bounce starts from the height at which the stack was hit, not from the edge of
            // the span.
            EXPECT_EQ(stack(s).mBounceBaseHeight, c.height);
            EXPECT_EQ(stack(s).mBounceHeight, 10.0f);
            EXPECT_EQ(stack(s).mBounceSpeed, 5.0f);
        }
        // Takes the stack out of use so that it does not linger into the next row.
        stack(s).mInUse = false;
    }
}

// Response 2 bounces a slow stack as well, so the slow hit does act on the stack and yet leaves
// the volume on. The speed alone decides the switching off.
TEST_F(BlockingVolumeTest, OnlyABoostedHitSwitchesTheVolumeOff) {
    VelbinBlockingVolume* v = volumeLevel({{"mDeactivateOnFastHit", "1"}, {"mColResponse", "2"}});
    ASSERT_NE(v, nullptr);
    const int slow = newStack(VelbinStack::eStackFalling, 1, 0, 0, 1, VelbinStack::eSpeedNormal);
    v->handleStackCollision(slow);
    EXPECT_TRUE(v->mActive);
    const int fast = newStack(VelbinStack::eStackFalling, 1, 0, 0, 1, VelbinStack::eSpeedBoost);
    v->handleStackCollision(fast);
    EXPECT_FALSE(v->mActive);
    EXPECT_FALSE(v->getBlocker()->isActive());
}

TEST_F(BlockingVolumeTest, ALandedStackIsCutWhereTheBoxBegins) {
    VelbinBlockingVolume* v = volumeLevel({});
    ASSERT_NE(v, nullptr);
    const int slot = 2;
    const int s = landedStack(1, slot, slot, 6);
    const CVector base = platform(1)->getCurPlatformSlotPos(PlatformSlot(slot));
    const CVector up = platform(1)->getCurUp();
    // A 10-foot box whose bottom face lies 3.2 feet up the stack's axis.
    v->pos = base + up * 8.2f;
    v->orient = CEulerAngles(0.0f, 0.0f, 0.0f);
    v->bodyMatrix = GenMatrix(v->orient);
    // The box is unturned, so its bottom face cuts the stack's axis at 3.2 feet only if the
    // platform's up is vertical.
    ASSERT_NEAR(up.y, 1.0f, 1e-5f);
    CTowerEventLog log;
    v->process(1.0f / 30.0f);
    std::vector<VelbinEvent> cut = of(log, eVelbinEventStackKeepsLowest);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].p0, s);
    // 3.2 / 1.04 is 3.08, rounded down because a shape the box reaches into is not kept. The plain
    // 3 below pins the result even if the shape height above is changed.
    EXPECT_EQ(cut[0].p1, int(std::floor(3.2f / kBvShape)));
    EXPECT_EQ(cut[0].p1, 3);
    EXPECT_EQ(cut[0].p2, 4);

    // Above the stack's top the box cuts nothing; an inactive box cuts nothing either.
    log.mEvents.clear();
    // Six shapes end at 6.24 feet. The centre at 11.74 puts the bottom face at 6.74, half a foot
    // clear of them.
    v->pos = base + up * (6.0f * kBvShape + 5.5f);
    v->process(1.0f / 30.0f);
    EXPECT_TRUE(of(log, eVelbinEventStackKeepsLowest).empty());
    v->pos = base + up * 8.2f;
    v->mActive = false;
    v->process(1.0f / 30.0f);
    EXPECT_TRUE(of(log, eVelbinEventStackKeepsLowest).empty());
}

// The empty handle is left out and the rest close up, each taking its own condition along. Act3
// lands at index 1 with the 1 from mTC2; paired with mTC1 instead, it would have 0 and run on the
// slow hit too.
TEST_F(BlockingVolumeTest, EachTriggerActorRunsUnderTheConditionBesideItsHandle) {
    // Handles 1 and 3 set, 2 empty; condition 3 asks for a boosted stack.
    const CLevelFileWriter::Pairs actuator = {{"pos", "300, 0, 0"}, {"mStartActive", "0"}};
    VelbinBlockingVolume* v = volumeLevel(
        {{"hChild0", "Act1"}, {"mTC0", "0"}, {"mTC1", "0"}, {"hChild2", "Act3"}, {"mTC2", "1"}, {"mColResponse", "7"}},
        {{"Act1", "VelbinLinearActuator", actuator}, {"Act3", "VelbinLinearActuator", actuator}});
    ASSERT_NE(v, nullptr);
    auto* act1 = static_cast<VelbinLinearActuator*>(mGame->findActorByName("Act1"));
    auto* act3 = static_cast<VelbinLinearActuator*>(mGame->findActorByName("Act3"));
    ASSERT_NE(act1, nullptr);
    ASSERT_NE(act3, nullptr);
    ASSERT_EQ(v->mNumTriggerActors, 2);
    EXPECT_EQ(v->mTriggerActors[0], act1);
    EXPECT_EQ(v->mTriggerActors[1], act3);
    EXPECT_EQ(v->mTriggerConditions[1], 1);
    ASSERT_FALSE(act1->mActive);
    ASSERT_FALSE(act3->mActive);

    const int slow = newStack(VelbinStack::eStackFalling, 1, 0, 0, 1, VelbinStack::eSpeedNormal);
    v->handleStackCollision(slow);
    EXPECT_TRUE(act1->mActive);
    EXPECT_FALSE(act3->mActive);

    // Reset so that the second hit has to switch it on again: condition 0 runs on a boosted hit as
    // well as on a slow one.
    act1->mActive = false;
    const int fast = newStack(VelbinStack::eStackFalling, 1, 0, 0, 1, VelbinStack::eSpeedBoost);
    v->handleStackCollision(fast);
    EXPECT_TRUE(act1->mActive);
    EXPECT_TRUE(act3->mActive);
}

// A volume with a model draws it where the display list sees the box, and nothing where it does
// not; one without a model adds nothing.
TEST_F(BlockingVolumeTest, ItsModelIsOnTheDisplayListWhereTheListSeesIt) {
    SModelDesc bar;
    bar.materials = {SMaterialDesc()};
    bar.parts = {quadPart("bar", 0, -4.0f, -0.5f, 4.0f, 0.5f, 0.0f)};
    // Must be set before volumeLevel, which plays the level that needs the file. The volume asks
    // for gate.smf while the file is stored as gate.smb, so the check on the model pointer also
    // covers that change of name.
    mLevelFiles = {{"models/gate.smb", writeModelFile(bar)}};
    VelbinBlockingVolume* v = volumeLevel({{"mModel", "gate.smf"}});
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->mModel.getModelPtr(), nullptr);
    v->prepareRender(true);
    // A region reaching 50 feet each way from the volume, 450 to 550 on every axis. The second
    // list looks only around the origin and so misses it.
    const CVector near(v->pos - CVector(50.0f, 50.0f, 50.0f)), far(v->pos + CVector(50.0f, 50.0f, 50.0f));
    auto seeing = displayListSeeing(near, far);
    v->addToDisplayList(*seeing);
    EXPECT_GE(seeing->numNodes, 1) << "the model is drawn";
    auto elsewhere = displayListSeeing(CVector(-10.0f, -10.0f, -10.0f), CVector(10.0f, 10.0f, 10.0f));
    v->addToDisplayList(*elsewhere);
    EXPECT_EQ(elsewhere->numNodes, 0);
    v->prepareRender(false);

    // This plays a second level, so v is not used from here on. The corners near and far are
    // copies and still hold, and the new volume stands at the same place, so its empty list comes
    // from having no model.
    VelbinBlockingVolume* plain = volumeLevel({});
    ASSERT_NE(plain, nullptr);
    auto list = displayListSeeing(near, far);
    plain->addToDisplayList(*list);
    EXPECT_EQ(list->numNodes, 0);
}

} // namespace
