// The world's sweep space and the debris world's chunk space: the pairs they report against
// brute force, who meets the level set and in which order, the pass's bounded lists and
// stops, and the opposed-normal rule of level contacts.
#include "engine/collision/collide_main.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/physics.h"
#include "engine/physics/sweep_objects.h"
#include "engine/physics/sweep_space.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// The pass's data: the context contact processing needs first, then what the test records.
struct SRecorder {
    // Must stay the first member: the pass carries one data pointer, which contact processing
    // reads as the context and record reads as the whole recorder.
    SPhysicsContext context;
    std::vector<std::pair<dxGeom*, dxGeom*>> calls;
};

void record(void* data, dxGeom* a, dxGeom* b) {
    static_cast<SRecorder*>(data)->calls.emplace_back(a, b);
}

// Runs on the world and space that gPhysics creates, not on private ones, so the broad phase
// behind gSweepObjects is shared state that init and kill bracket for each test.
struct SweepSpaceTest : ::testing::Test {
    dxWorld* world = nullptr;
    dxSpace* space = nullptr;
    SRecorder rec{};

    void SetUp() override {
        gPhysics->init();
        world = gPhysics->mWorld;
        space = gPhysics->mSpace;
        rec.context = {world, space, nullptr};
    }
    void TearDown() override {
        // The resting-body test leaves its body pointing at a contact link on its own stack, which
        // is gone by now. The pointers are cleared before kill takes the bodies down.
        for (dxBody* b = world->firstBody; b; b = b->next) {
            b->previousContacts = nullptr;
        }
        // The level set is created outside any space, so no space destroys it. The global is
        // nulled so that the next test starts without a level.
        if (odeSetID) {
            GeomDestroy(odeSetID);
            odeSetID = nullptr;
        }
        gPhysics->kill();
    }
    dxBody* bodyAt(float x, float y, float z) {
        dxBody* b = BodyCreate(world);
        BodySetPosition(b, x, y, z);
        BodyEnable(b);
        return b;
    }
    dxGeom* boxOn(dxBody* b, float side) {
        dxGeom* g = CreateBox(space, side, side, side);
        GeomSetBody(g, b);
        return g;
    }
    void collide() {
        // Calls are dropped before each pass, so counts and orders describe one pass only.
        rec.calls.clear();
        SpaceCollide(space, &rec, record);
    }
    // The level set stands in as a plane: its pairs go straight to the callback.
    void levelPlane() {
        // The plane lies at y = -100, far below the geoms of these tests, so a level call means
        // the pair was handed over, not that anything touched. No space updates its box, hence the
        // computeAABB by hand.
        odeSetID = CreatePlane(nullptr, 0, 1, 0, -100);
        odeSetID->computeAABB();
    }
    // Keeps call order, which the leading-geom test checks. Pairs with the level set handed first,
    // as happens for a conveyor, are not included.
    std::vector<dxGeom*> levelCalls() const {
        std::vector<dxGeom*> out;
        for (const auto& c : rec.calls) {
            if (c.second == odeSetID) {
                out.push_back(c.first);
            }
        }
        return out;
    }
};

// Inclusive test on min and max per axis: spans 0 to 1 and 1 to 2 share the value 1 and count as
// overlapping.
bool overlap(const float* a, const float* b) {
    for (int i = 0; i < 3; ++i) {
        if (a[2 * i] > b[2 * i + 1] || b[2 * i] > a[2 * i + 1]) {
            return false;
        }
    }
    return true;
}

// A static geom has no body and counts as not awake, so one test rules out static with static,
// static with asleep and asleep with asleep.
bool awake(const dxGeom* g) {
    return g->mBody && !(g->mBody->flags & kBodyDisabled);
}

TEST_F(SweepSpaceTest, RandomMovingBoxesReportExactlyTheOverlappingPairs) {
    std::mt19937 rng(124);
    std::uniform_real_distribution<float> where(-6, 6), size(0.3f, 2.0f);
    std::vector<dxGeom*> geoms;
    std::vector<dxBody*> movers;
    for (int i = 0; i < 70; ++i) {
        // Ten geoms of each kind: 0 is static, 1 asleep, 2 filtered against its own kind, 3 is
        // level-only for odd i (five of the ten), and 4 to 6 are ordinary awake boxes.
        const int kind = i % 7;
        dxGeom* g;
        if (kind == 0) {
            g = CreateBox(space, size(rng), size(rng), size(rng)); // static
            GeomSetPosition(g, where(rng), where(rng), where(rng));
        } else {
            dxBody* b = bodyAt(where(rng), where(rng), where(rng));
            g = boxOn(b, size(rng));
            movers.push_back(b);
            if (kind == 1) {
                BodyDisable(b); // asleep: pairs of two sleepers are not reported
            }
        }
        if (kind == 2) {
            GeomSetCategoryBits(g, 2);
            GeomSetCollideBits(g, ~2ul); // never meets its own category
        }
        if (kind == 3 && i % 2) {
            GeomSetCollideBits(g, 1); // the level set only: never in the broad phase
        }
        geoms.push_back(g);
    }
    std::uniform_real_distribution<float> step(-0.6f, 0.6f);
    int reported = 0;
    for (int s = 0; s < 60; ++s) {
        for (dxBody* b : movers) {
            // About a third of the awake bodies stay put in a step, so pairs kept from earlier
            // steps are checked along with new and lost ones.
            if (!(b->flags & kBodyDisabled) && rng() % 3) {
                const float* p = BodyGetPosition(b);
                BodySetPosition(b, p[0] + step(rng), p[1] + step(rng), p[2] + step(rng));
            }
        }
        collide();
        std::set<std::pair<dxGeom*, dxGeom*>> got;
        for (const auto& c : rec.calls) {
            // Sorting the two pointers makes the pair independent of order, so a repeat with the
            // geoms swapped is caught as well.
            EXPECT_TRUE(got.insert(std::minmax(c.first, c.second)).second) << "pair reported twice";
        }
        std::set<std::pair<dxGeom*, dxGeom*>> want;
        for (size_t i = 0; i < geoms.size(); ++i) {
            for (size_t j = i + 1; j < geoms.size(); ++j) {
                dxGeom* a = geoms[i];
                dxGeom* b = geoms[j];
                // The brute-force rule: no level-only geom, at least one geom awake, both masks
                // matching, boxes overlapping. It reads mAABB without computing it, so it must
                // come after the pass that refreshes the boxes. Each body here has one geom, so no
                // same-body check is needed.
                if (a->mCollideBits == 1 || b->mCollideBits == 1 || (!awake(a) && !awake(b)) ||
                    !(a->mCategoryBits & b->mCollideBits) || !(b->mCategoryBits & a->mCollideBits) ||
                    !overlap(a->mAABB, b->mAABB)) {
                    continue;
                }
                want.insert(std::minmax(a, b));
            }
        }
        ASSERT_EQ(got, want) << "step " << s;
        reported += int(got.size());
        const char* why = "";
        ASSERT_TRUE(gSweepObjects->validate(&why)) << why << " at step " << s;
        ASSERT_TRUE(space->validate(&why)) << why << " at step " << s;
    }
    // Guards against a run in which both sets were empty all along and the comparison proved
    // nothing.
    EXPECT_GT(reported, 100);
    for (dxGeom* g : geoms) {
        if (g->mCollideBits == 1) {
            EXPECT_EQ(g->mSweepSlot, -1);
        }
    }
    // Destroying a registered geom takes it out of the broad phase.
    const int before = gSweepObjects->getObjectCount();
    // geoms[1] sits on a sleeping body: sleepers hold a slot too, so destroying it must lower the
    // count by one.
    ASSERT_NE(geoms[1]->mSweepSlot, -1);
    GeomDestroy(geoms[1]);
    EXPECT_EQ(gSweepObjects->getObjectCount(), before - 1);
    const char* why = "";
    EXPECT_TRUE(gSweepObjects->validate(&why)) << why;
}

TEST_F(SweepSpaceTest, LevelSetOnlyGeomMeetsTheLevelButMakesNoGeomPairs) {
    levelPlane();
    dxGeom* only = boxOn(bodyAt(0, 0, 0), 1);
    GeomSetCollideBits(only, 1);
    // Centres 0.3 apart with sides of 1 overlap well, so a missing pair can only come from the
    // collide bits.
    dxGeom* other = boxOn(bodyAt(0.3f, 0, 0), 1);
    collide();
    EXPECT_EQ(only->mSweepSlot, -1);
    EXPECT_NE(other->mSweepSlot, -1);
    const std::vector<dxGeom*> level = levelCalls();
    EXPECT_EQ(std::count(level.begin(), level.end(), only), 1);
    for (const auto& c : rec.calls) {
        // A call with the level set second is allowed for the level-only geom; in any other call
        // it must not appear on either side.
        EXPECT_FALSE(c.second != odeSetID && (c.first == only || c.second == only));
    }
}

TEST_F(SweepSpaceTest, RestingBodyKeepsItsContactsUntilInputNextFrame) {
    levelPlane();
    dxBody* b = bodyAt(0, 0, 0);
    dxGeom* g = boxOn(b, 1);
    // Last step's contacts, none of them with the level set (nothing to re-add).
    dxJointContactGroup group{};
    dxContactGroupLink link{nullptr, &group};
    struct Case {
        const char* name;
        bool previous;
        bool input;
        bool moved;
        bool collided;
    } cases[] = {
        {"no previous contacts", false, false, false, true},
        {"resting with previous contacts", true, false, false, false},
        {"resting, input next frame", true, true, false, true},
        {"moved with previous contacts", true, false, true, true},
    };
    // Only the second case is skipped: it has previous contacts, no input due and an unchanged
    // position. Each other case breaks one of these conditions and is collided again.
    for (const Case& k : cases) {
        b->previousContacts = k.previous ? &link : nullptr;
        b->flags = k.input ? (b->flags | kBodyInputNextFrame) : (b->flags & ~kBodyInputNextFrame);
        // Written straight into pos, so lastPos stays behind and the difference of 0.5 is what
        // counts as movement.
        b->pos[0] = k.moved ? 0.5f : b->lastPos[0];
        // Marked as moved in all cases, so a skipped geom is skipped for its body's state and not
        // because it was clean.
        GeomMoved(g);
        collide();
        const std::vector<dxGeom*> level = levelCalls();
        EXPECT_EQ(std::count(level.begin(), level.end(), g), k.collided ? 1 : 0) << k.name;
        // Ends the case at rest, so a move in one case does not carry over into the next.
        b->lastPos[0] = b->pos[0];
    }
}

TEST_F(SweepSpaceTest, FastCompositeBodyMeetsTheLevelLeadingGeomFirst) {
    levelPlane();
    dxBody* composite = bodyAt(0, 5, 0);
    // The velocity below points along +x, so the geom at +0.5 leads and the one at -0.5 trails.
    float ahead[3] = {0.5f, 0, 0}, behind[3] = {-0.5f, 0, 0};
    dxGeom* back = CreateSphere(space, 0.05f);
    GeomCreateTransform(back, behind, nullptr);
    GeomSetBody(back, composite);
    dxGeom* front = CreateSphere(space, 0.05f);
    GeomCreateTransform(front, ahead, nullptr);
    GeomSetBody(front, composite);
    dxBody* single = bodyAt(10, 5, 0);
    dxGeom* lone = CreateSphere(space, 0.05f);
    GeomSetBody(lone, single);
    for (dxBody* b : {composite, single}) {
        BodySetLinearVel(b, 30, 0, 0);
        // Writing pos directly leaves lastPos behind. The step is ten times the width of a sphere
        // with radius 0.05.
        b->pos[0] += 1.0f; // a step of 1 ft: either body could pass through a thin wall
    }
    for (dxGeom* g : {back, front}) {
        // The direct write to pos bypassed BodySetPosition, so the offset geoms' transforms are
        // brought up to date by hand before the geoms are marked as moved.
        GeomUpdateTransform(g);
    }
    for (dxGeom* g : {back, front, lone}) {
        GeomMoved(g);
    }
    collide();
    const std::vector<dxGeom*> level = levelCalls();
    // Three calls for three geoms: those met early for the composite body are not handed over
    // again by the ordinary pass.
    ASSERT_EQ(level.size(), 3u);
    EXPECT_EQ(level[0], front);
    EXPECT_EQ(level[1], back);
    EXPECT_EQ(level[2], lone) << "a one-geom body waits for the ordinary pass";
    EXPECT_EQ(front->mFlags & kGeomSkipSetOnce, 0u) << "the skip lasts one pass";
}

TEST_F(SweepSpaceTest, LevelSetListWarnsWithItsCapacityAtMostOnceASecond) {
    // Virtual time lets the test pass the warning interval without waiting. The mode found here is
    // put back at the end.
    const bool wasVirtual = OSIsVirtualTime();
    OSSetVirtualTime(false);
    OSSetVirtualTime(true);
    CReportCapture report;
    CSweepObjects& s = *gSweepObjects;
    // gSweepObjects is global, so the count and the warning flag may hold values from earlier use.
    s.mSetGeomCount = 0;
    s.mSetListWarned = false;
    dxGeom* g = CreateSphere(nullptr, 1);
    for (int i = 0; i < CSweepObjects::kMaxSetGeoms; ++i) {
        // The same geom fills all the places, since the list does not look for duplicates.
        ASSERT_TRUE(s.addSetGeom(g));
    }
    // Filling the list exactly to capacity is not an error; the first add beyond it is what warns.
    EXPECT_EQ(report.text().find("Level-set list full"), std::string::npos);
    EXPECT_FALSE(s.addSetGeom(g));
    EXPECT_FALSE(s.addSetGeom(g));
    EXPECT_NE(report.text().find("Level-set list full (1024 geoms)"), std::string::npos);
    // First and last occurrence are the same, so two refused adds produced one message.
    EXPECT_EQ(report.text().find("Level-set list full"), report.text().rfind("Level-set list full"));
    OSAdvanceVirtualTime(OSTime(1179648) * kTimeBasePerEngineTick);
    EXPECT_FALSE(s.addSetGeom(g));
    // The clock has moved on, so the next refusal warns again and the two positions differ.
    EXPECT_NE(report.text().find("Level-set list full"), report.text().rfind("Level-set list full"));
    EXPECT_EQ(s.mSetGeomCount, CSweepObjects::kMaxSetGeoms);
    // The list still holds g in all its places, so it is emptied before g is destroyed.
    s.mSetGeomCount = 0;
    GeomDestroy(g);
    OSSetVirtualTime(wasVirtual);
}

using SweepSpaceDeathTest = SweepSpaceTest;

TEST_F(SweepSpaceDeathTest, StopsNameTheirCause) {
    EXPECT_DEATH(space->collide2(nullptr, nullptr, record), "dxSweepSpace::collide2 - Not necessary");
    EXPECT_DEATH(gPhysics->mChunkSpace->collide2(nullptr, nullptr, record), "dxChunkSpace::collide2 - Not necessary");
    dxGeom* g = boxOn(bodyAt(0, 0, 0), 1);
    // Cleaning the space is what gives a new geom its slot; before that there would be nothing to
    // corrupt.
    space->cleanGeoms();
    ASSERT_NE(g->mSweepSlot, -1);
    // Slots run from 0 to 1023, so this is the first value out of range.
    g->mSweepSlot = 1024;
    EXPECT_DEATH(SpaceRemove(space, g), "Error removing object from sweep and prune system");
    g->mSweepSlot = 700; // a slot nobody holds
    EXPECT_DEATH(SpaceRemove(space, g), "Error removing object from sweep and prune system");
    // The death checks ran in child processes, so g is still in the space here and needs a usable
    // slot again before TearDown.
    g->mSweepSlot = 0;
}

TEST_F(SweepSpaceDeathTest, MoreNewGeomsThanTheListHoldsStopWithTheCapacity) {
    // One pass meeting 1025 new geoms: the new list is bounded before any slot is handed out.
    for (int i = 0; i <= dxSweepSpace::kListCapacity; ++i) {
        CreateSphere(space, 0.1f);
    }
    // The stop happens in a child process. Here the 1025 geoms are still new, so destroying one
    // leaves exactly the capacity for the call below.
    EXPECT_DEATH(space->cleanGeoms(), "dxSweepSpace - Too many new geoms in one pass \\(capacity 1024\\)");
    // 1024 at once are fine.
    GeomDestroy(space->mFirst);
    space->cleanGeoms();
    EXPECT_EQ(gSweepObjects->getObjectCount(), dxSweepSpace::kListCapacity);
}

// ---- Opposed normals -----------------------------------------------------------------------

TEST(OpposingNormalsTest, OpposedPairsTakeTheirFaceNormals) {
    SCollisionTri floor{}, wedge{};
    floor.V1 = CVector(1, 0, 0);
    floor.V2 = CVector(0, 0, 1);
    floor.setNormal(CVector(0, 1, 0));
    wedge.V1 = CVector(1, 1, 0);
    wedge.V2 = CVector(0, 1, 1);
    // A unit normal (0.36 + 0.64 = 1) unlike any contact normal used below, so a replaced normal
    // is easy to tell from a kept one.
    wedge.setNormal(CVector(0.6f, -0.8f, 0));
    auto result = [](const SCollisionTri* t, const CVector& n) {
        SCollisionResult r;
        r.reset();
        r.setTriangle(t);
        r.sourceTri = t;
        r.normal = n;
        return r;
    };
    const CVector up(0, 1, 0), down(0, -1, 0), side(1, 0, 0);
    // Down and up have dot product -1, so both results take their triangle's normal. The side hit
    // is at right angles to up, but changes with the other hit on the floor triangle. Up and side
    // alone stay as they are, and a result without a triangle leaves even an opposed pair
    // unchanged.
    struct Case {
        const char* name;
        std::vector<SCollisionResult> in;
        std::vector<CVector> out;
    } cases[] = {
        {"opposed pair", {result(&floor, down), result(&wedge, up)}, {CVector(0, 1, 0), CVector(0.6f, -0.8f, 0)}},
        {"same triangle follows the first",
         {result(&floor, down), result(&floor, side), result(&wedge, up)},
         {CVector(0, 1, 0), CVector(0, 1, 0), CVector(0.6f, -0.8f, 0)}},
        {"not opposed", {result(&floor, up), result(&wedge, side)}, {up, side}},
        {"no triangle stops", {result(nullptr, down), result(&wedge, up)}, {down, up}},
    };
    for (Case& k : cases) {
        // Works in place on the results, so the cases cannot be const.
        opposingNormals(k.in.data(), int(k.in.size()));
        for (size_t i = 0; i < k.out.size(); ++i) {
            EXPECT_FLOAT_EQ(k.in[i].normal.x, k.out[i].x) << k.name << " " << i;
            EXPECT_FLOAT_EQ(k.in[i].normal.y, k.out[i].y) << k.name << " " << i;
            EXPECT_FLOAT_EQ(k.in[i].normal.z, k.out[i].z) << k.name << " " << i;
        }
    }
}

// ---- Chunk space ---------------------------------------------------------------------------

TEST_F(SweepSpaceTest, DebrisMeetsOnlyTheLevelSet) {
    levelPlane();
    dxSpace* chunks = gPhysics->mChunkSpace;
    dxWorld* debris = gPhysics->mChunkWorld;
    auto chunk = [&](float y) {
        dxBody* b = BodyCreate(debris);
        BodySetPosition(b, 0, y, 0);
        BodyEnable(b);
        dxGeom* g = CreateBox(chunks, 1, 1, 1);
        GeomSetBody(g, b);
        return g;
    };
    dxGeom* lower = chunk(0);
    // With sides of 1 the lower box ends at y = 0.5 and this one starts at 0.4, so they overlap
    // and would pair in an ordinary space.
    dxGeom* upper = chunk(0.9f); // lying on the lower one
    dxGeom* asleep = chunk(3);
    BodyDisable(asleep->mBody);
    dxGeom* excluded = chunk(5);
    // Clears just the level set's category bits from the mask, which makes the pair test with the
    // level fail.
    GeomSetCollideBits(excluded, ~odeSetID->mCategoryBits);
    dxGeom* conveyor = chunk(7);
    GeomSetMaterial(conveyor, eGeomMaterialConveyor);
    SRecorder r{};
    // Needs its own context, because the fixture's recorder names the main world and space.
    r.context = {debris, chunks, nullptr};
    SpaceCollide(chunks, &r, record);
    std::set<std::pair<dxGeom*, dxGeom*>> got(r.calls.begin(), r.calls.end());
    // Counted on the list, since the set would hide a repeat. Lower, upper and conveyor are
    // reported; the sleeping and the excluded chunk are not.
    EXPECT_EQ(r.calls.size(), 3u);
    EXPECT_TRUE(got.count({lower, odeSetID}));
    EXPECT_TRUE(got.count({upper, odeSetID}));
    EXPECT_TRUE(got.count({odeSetID, conveyor})) << "a conveyor is handed second";
    // Chunks that reported nothing must be cleaned as well, or their boxes would stay stale after
    // the pass.
    for (dxGeom* g = chunks->mFirst; g; g = g->mNext) {
        EXPECT_EQ(g->mFlags & (kGeomDirty | kGeomBoxStale), 0u);
    }
    // Index 3 is the top on y: centre 0 plus half the side of 1.
    EXPECT_EQ(lower->mAABB[3], 0.5f);
}

} // namespace

namespace {

// A new world resets the broad phase while a level is loaded: the cell sentinels must stay in
// the lists, or boxes entering at a sentinel are linked into a list nobody walks.
TEST(SweepResetTest, ResetWithALevelLoadedKeepsTheCellSentinels) {
    gSweepObjects->init();
    gSweepObjects->reset();
    // The tree is built before gPhysics->init, so the init in the loop meets a loaded level.
    gSweepObjects->initQuadtree(CBoundingBox3D(CVector(-200, -20, -200), CVector(200, 20, 200)));
    // The second round starts after a kill with the same tree still loaded, so sentinels lost at
    // either point would show.
    for (int round = 0; round < 2; ++round) {
        gPhysics->init();
        dxWorld* w = gPhysics->mWorld;
        std::vector<dxGeom*> geoms;
        for (int i = 0; i < 4; ++i) {
            dxBody* b = BodyCreate(w);
            BodySetPosition(b, 120.0f + 0.5f * float(i), 0, -120.0f);
            BodyEnable(b);
            dxGeom* g = CreateBox(gPhysics->mSpace, 1, 1, 1);
            GeomSetBody(g, b);
            geoms.push_back(g);
        }
        SRecorder r{};
        r.context = {w, gPhysics->mSpace, nullptr};
        SpaceCollide(gPhysics->mSpace, &r, record);
        // The boxes start 0.5 apart with sides of 1: three pairs at distance 0.5 overlap, two at
        // distance 1 touch, and the one at 1.5 is apart, giving 5.
        EXPECT_EQ(r.calls.size(), 5u) << "round " << round; // neighbours overlap, every second one touches
        const char* why = "";
        EXPECT_TRUE(gSweepObjects->validate(&why)) << why << " round " << round;
        EXPECT_GT(embeddedOctree.mCount[0], 0);
        gPhysics->kill();
    }
    // gSweepObjects outlives this test, so the tree is freed and the lists reset for whatever runs
    // next.
    gSweepObjects->reset();
    gSweepObjects->freeQuadtree();
    gSweepObjects->reset();
}

} // namespace
