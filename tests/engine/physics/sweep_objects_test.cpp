// The sweep-and-prune broad phase: keys, the quadtree and cell sentinels, slot and pair limits,
// incremental pairs against brute force, and island activation along the pair set.
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/space.h"
#include "engine/physics/sweep_objects.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Sweep : ::testing::Test {
    dxWorld* world = nullptr;
    std::vector<dxGeom*> geoms;
    std::vector<dxBody*> bodies;

    void SetUp() override {
        gSweepObjects->init();
        gSweepObjects->reset();
        gSweepObjects->initQuadtree(CBoundingBox3D(CVector(-100, -20, -100), CVector(100, 20, 100)));
        world = WorldCreate();
    }
    void TearDown() override {
        for (dxGeom* g : geoms) {
            gSweepObjects->removeObject(g);
            GeomDestroy(g);
        }
        for (dxBody* b : bodies) {
            BodyDestroy(b);
        }
        WorldDestroy(world);
        gSweepObjects->reset();
        gSweepObjects->freeQuadtree();
        gSweepObjects->setCallback(nullptr, nullptr);
    }
    // A box of half size h at (x, y, z), on a new body unless static.
    dxGeom* box(float x, float y, float z, float h, bool onBody, bool add = true) {
        dxGeom* g = CreateBox(nullptr, 2 * h, 2 * h, 2 * h);
        geoms.push_back(g);
        if (onBody) {
            dxBody* b = BodyCreate(world);
            bodies.push_back(b);
            GeomSetBody(g, b);
        }
        GeomSetPosition(g, x, y, z);
        g->computeAABB();
        if (add) {
            gSweepObjects->addObject(g);
        }
        return g;
    }
    void move(dxGeom* g, float x, float y, float z) {
        GeomSetPosition(g, x, y, z);
        g->computeAABB();
        gSweepObjects->updateObject(g);
    }
    void expectValid() {
        const char* why = "";
        ASSERT_TRUE(gSweepObjects->validate(&why)) << why;
    }
};

TEST(SweepKeyTest, KeysSortLikeFloats) {
    EXPECT_EQ(sweepKey(-0.0f), 0x7FFFFFFFu);
    EXPECT_EQ(sweepKey(0.0f), 0x80000000u);
    const float values[] = {-1e30f, -3.5f, -1e-30f, -0.0f, 0.0f, 1e-30f, 2.0f, 1e30f};
    for (size_t i = 0; i + 1 < std::size(values); ++i) {
        EXPECT_LT(sweepKey(values[i]), sweepKey(values[i + 1])) << values[i];
        EXPECT_EQ(sweepKeyToFloat(sweepKey(values[i])), values[i]);
    }
}

TEST_F(Sweep, QuadtreeShapeAndPlacement) {
    EXPECT_EQ(quadtree.mNodeCount, 341);
    EXPECT_EQ(quadtree.mDepth, 5);
    EXPECT_EQ(quadtree.mRoot, 0);
    // Tree box -101 .. 101 on x and z; the centre lines are at 0.
    struct Case {
        float x, z, h;
        bool leaf; // level 5 (index 85 and up) or the root
    } cases[] = {{0, 0, 1, false}, {-90, -90, 0.5f, true}, {500, 0, 1, false}, {40, -60, 0.2f, true}};
    for (const Case& c : cases) {
        dxGeom* g = box(c.x, 0, c.z, c.h, true);
        const int node = gSweepObjects->mBoxes[g->mSweepSlot].node;
        if (c.leaf) {
            EXPECT_GE(node, 85) << c.x;
        } else {
            EXPECT_EQ(node, 0) << c.x;
        }
    }
    // Touching the x split from the high side: stays in the root, still found from the low side.
    dxGeom* touching = box(1, 0, 50, 1, true);
    EXPECT_EQ(gSweepObjects->mBoxes[touching->mSweepSlot].node, 0);
    dxGeom* low = box(-1, 0, 50, 1, true);
    EXPECT_TRUE(gSweepObjects->hasPair(touching->mSweepSlot, low->mSweepSlot));
    // The box outside the level pairs with a new one overlapping it.
    dxGeom* outside = box(501, 0, 0, 1, true);
    EXPECT_TRUE(gSweepObjects->hasPair(outside->mSweepSlot, geoms[2]->mSweepSlot));
    expectValid();
    gSweepObjects->freeQuadtree();
    EXPECT_EQ(quadtree.mNodeCount, 0);
    EXPECT_EQ(quadtree.mRoot, -1);
    EXPECT_EQ(quadtree.mNodes, nullptr);
    for (dxGeom* g : geoms) {
        gSweepObjects->mBoxes[g->mSweepSlot].node = -1; // the tree's lists went with it
    }
}

TEST_F(Sweep, CellSentinelsFollowTheLevelExtent) {
    struct Case {
        float extent; // of the level box; the tree adds 1 ft on each side
        int count;
        float spacing;
    } cases[] = {{98, 3, 50}, {1998, 31, 2000.0f / 30.0f}};
    for (const Case& c : cases) {
        gSweepObjects->initQuadtree(CBoundingBox3D(CVector(0, 0, 0), CVector(c.extent, 10, 10)));
        EXPECT_EQ(embeddedOctree.mCount[0], c.count);
        EXPECT_EQ(sweepKeyToFloat(embeddedOctree.mSentinels[0].key[0]), -1.0f);
        EXPECT_NEAR(sweepKeyToFloat(embeddedOctree.mSentinels[c.count - 1].key[0]) + 1.0f, (c.count - 1) * c.spacing,
                    1e-2f);
        expectValid();
    }
}

TEST_F(Sweep, TouchingPairsAndRemoval) {
    dxGeom* a = box(0, 0, 0, 1, true);
    dxGeom* b = box(2, 0, 0, 1, true); // touching exactly: paired by the inclusive query
    EXPECT_TRUE(gSweepObjects->hasPair(a->mSweepSlot, b->mSweepSlot));
    // Static with static never pairs; two geoms of one body never pair.
    dxGeom* s1 = box(10, 0, 0, 1, false);
    dxGeom* s2 = box(10.5f, 0, 0, 1, false);
    EXPECT_FALSE(gSweepObjects->hasPair(s1->mSweepSlot, s2->mSweepSlot));
    dxGeom* same = CreateBox(nullptr, 2, 2, 2);
    geoms.push_back(same);
    GeomSetBody(same, bodies[0]);
    GeomSetPosition(same, 0.5f, 0, 0);
    same->computeAABB();
    gSweepObjects->addObject(same);
    EXPECT_FALSE(gSweepObjects->hasPair(a->mSweepSlot, same->mSweepSlot));
    expectValid();
    // Removing drops every pair of the geom; adding it back finds them again.
    const int before = gSweepObjects->getPairCount();
    gSweepObjects->removeObject(b);
    EXPECT_EQ(b->mSweepSlot, -1);
    EXPECT_LT(gSweepObjects->getPairCount(), before);
    expectValid();
    gSweepObjects->addObject(b);
    EXPECT_EQ(gSweepObjects->getPairCount(), before);
    expectValid();
}

TEST_F(Sweep, SlotLimitStops) {
    EXPECT_DEATH(
        {
            for (int i = 0; i < 1025; ++i) {
                box(float(i % 32) * 5 - 80, 0, float(i / 32) * 5 - 80, 0.5f, false);
            }
        },
        "CSweepObjects::addObject - Too many objects \\(currently 1024 slots\\)");
}

TEST_F(Sweep, PairLimitStopsAtThe1600thPair) {
    // Two body geoms overlapping each other and 799 statics: 2 × 799 + 1 = 1599 pairs.
    box(0, 0, 0, 5, true);
    box(1, 0, 0, 5, true);
    for (int i = 0; i < 799; ++i) {
        box(0.5f, 0, 0, 1, false);
    }
    EXPECT_EQ(gSweepObjects->getPairCount(), 1599);
    expectValid();
    EXPECT_DEATH(box(-4.5f, 0, 0, 0.2f, false), "SWEEP allocPairElem - no more!  Need to increase kMaxSweepPairElems");
}

// Random boxes moving over many steps: the pair set follows brute force at every step, and
// the reported pairs are the overlapping pairs less the ones the pair test filters.
TEST_F(Sweep, RandomMovingBoxesMatchBruteForce) {
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> pos(-60, 60), size(0.5f, 6), step(-3, 3);
    const int n = 120;
    for (int i = 0; i < n; ++i) {
        dxGeom* g = box(pos(rng), pos(rng) * 0.2f, pos(rng), size(rng), i % 7 != 0);
        if (i % 11 == 0) {
            GeomSetCollideBits(g, 2); // category bits all set: filtered by others' bits one way only
            GeomSetCategoryBits(g, 4);
        }
    }
    // A geom sharing a body with another, and one disabled.
    GeomDisable(geoms[5]);
    using Pair = std::pair<dxGeom*, dxGeom*>;
    std::set<Pair> reported;
    gSweepObjects->setCallback(&reported, [](void* data, dxGeom* a, dxGeom* b) {
        static_cast<std::set<Pair>*>(data)->insert({std::min(a, b), std::max(a, b)});
    });
    for (int s = 0; s < 150; ++s) {
        for (int i = 0; i < n; ++i) {
            if (geoms[i]->mBody && (i + s) % 3) {
                const float* p = GeomGetPosition(geoms[i]);
                move(geoms[i], std::clamp(p[0] + step(rng), -120.0f, 120.0f), p[1] + step(rng) * 0.3f,
                     std::clamp(p[2] + step(rng), -120.0f, 120.0f));
            }
        }
        ASSERT_NO_FATAL_FAILURE(expectValid()) << "step " << s;
        reported.clear();
        gSweepObjects->collideGeoms();
        std::set<Pair> expected;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                dxGeom *first, *second;
                if (spacePairTest(geoms[i], geoms[j], &first, &second)) {
                    expected.insert({std::min(first, second), std::max(first, second)});
                }
            }
        }
        ASSERT_EQ(reported, expected) << "step " << s;
    }
    EXPECT_GT(gSweepObjects->getPairCount(), 0);
}

TEST_F(Sweep, IslandActivationFollowsThePairSet) {
    // A stack of three sleeping boxes holding every registered geom wakes without a stop.
    dxGeom* a = box(0, 0, 0, 1, true);
    dxGeom* b = box(0, 2, 0, 1, true);
    dxGeom* c = box(0, 4, 0, 1, true);
    for (dxBody* body : bodies) {
        BodyDisable(body);
    }
    gSweepObjects->advanceIslandStamp();
    gSweepObjects->activateIslandRecursive(a->mSweepSlot, false);
    for (dxGeom* g : {a, b, c}) {
        EXPECT_TRUE(BodyIsEnabled(g->mBody));
    }
}

TEST_F(Sweep, IslandActivationStopsAtStaticAndLockedGeoms) {
    dxGeom* a = box(0, 0, 0, 1, true);
    box(2, 0, 0, 1, false); // static wall touching a and b
    dxGeom* b = box(4, 0, 0, 1, true);
    dxGeom* locked = box(0, 2, 0, 1, true);
    dxGeom* beyond = box(0, 4, 0, 1, true);
    for (dxBody* body : bodies) {
        BodyDisable(body);
    }
    locked->mBody->flags |= kBodyLocked;
    gSweepObjects->advanceIslandStamp();
    gSweepObjects->activateIslandRecursive(a->mSweepSlot, false);
    EXPECT_TRUE(BodyIsEnabled(a->mBody));
    EXPECT_FALSE(BodyIsEnabled(b->mBody));
    EXPECT_FALSE(BodyIsEnabled(locked->mBody));
    EXPECT_FALSE(BodyIsEnabled(beyond->mBody));
    locked->mBody->flags &= ~kBodyLocked;
}

TEST_F(Sweep, HeapLockingRules) {
    EXPECT_DEATH(gSweepObjects->sweepHeap.unlock(), "Not already locked");
    EXPECT_DEATH(gSweepObjects->sweepHeap.alloc(16), "Heap not locked");
    gSweepObjects->sweepHeap.lock();
    EXPECT_DEATH(gSweepObjects->sweepHeap.lock(), "Already locked");
    // The collide pass's three 1024-pointer lists fit together; a fourth does not.
    void* lists[3];
    for (void*& l : lists) {
        l = gSweepObjects->sweepHeap.alloc(1024 * int(sizeof(void*)));
        ASSERT_NE(l, nullptr);
    }
    EXPECT_DEATH(gSweepObjects->sweepHeap.alloc(1024 * int(sizeof(void*))), "Out of heap memory");
    for (void* l : lists) {
        gSweepObjects->sweepHeap.free(l);
    }
    gSweepObjects->sweepHeap.unlock();
}

} // namespace
