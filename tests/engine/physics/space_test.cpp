// Spaces and the pair test: list order and counts, boxes, getGeom's walk, each rejection of the
// pair test, the conveyor ordering, and long random sequences checked by validate.
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/space.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Collects the reported pairs in call order, so a test can check both how many came and which geom
// was handed first. The callback is static because SpaceCollide takes a plain function; the
// collector travels through the data pointer.
struct Pairs {
    std::vector<std::pair<dxGeom*, dxGeom*>> seen;
    static void callback(void* data, dxGeom* a, dxGeom* b) { static_cast<Pairs*>(data)->seen.emplace_back(a, b); }
};

// A new world and space for each test. Tests leave geoms in s and bodies in w for the destructor,
// which takes the space down first, while the bodies its geoms are attached to still exist.
struct SpaceTest : ::testing::Test {
    dxWorld* w = WorldCreate();
    dxSpace* s = SimpleSpaceCreate(nullptr);
    ~SpaceTest() override {
        SpaceDestroy(s);
        WorldDestroy(w);
    }
    void expectValid() {
        const char* why = "";
        EXPECT_TRUE(s->validate(&why)) << why;
    }
    std::vector<std::pair<dxGeom*, dxGeom*>> collide() {
        Pairs p;
        SpaceCollide(s, &p, Pairs::callback);
        return p.seen;
    }
    // A body fresh from BodyCreate is asleep, which PairTestRejections uses for its sleeping case,
    // so it has to be enabled here.
    dxBody* awakeBody() {
        dxBody* b = BodyCreate(w);
        BodyEnable(b);
        return b;
    }
};

bool refuse(void*, dxGeom*, dxGeom*) {
    return false;
}

// Shared by all tests, so it is set to zero before the calls to be counted.
int theFilterCalls = 0;
bool countAndAccept(void*, dxGeom*, dxGeom*) {
    ++theFilterCalls;
    return true;
}

} // namespace

TEST_F(SpaceTest, ListBoxAndGetGeom) {
    s->computeAABB();
    // With no geoms the box collapses to zeros rather than staying at some inverted start value.
    for (float v : s->mAABB) {
        EXPECT_EQ(v, 0.0f);
    }
    dxGeom* a = CreateSphere(s, 1);
    dxGeom* b = CreateBox(s, 2, 2, 2);
    dxGeom* c = CreateCapsule(s, 0.5f, 2);
    EXPECT_EQ(s->mCount, 3);
    // New geoms go to the head of the list, so the order is now c, b, a.
    EXPECT_EQ(s->mFirst, c);
    EXPECT_EQ(a->mParentSpace, s);
    s->cleanGeoms();
    GeomSetPosition(a, 10, 0, 0);
    s->computeAABB();
    // The box stores min and max per axis: x at 0 and 1, y at 2 and 3, z at 4 and 5. Here the
    // sphere's centre 10 plus its radius 1 gives 11.
    EXPECT_EQ(s->mAABB[1], 11.0f);
    // Box b reaches furthest down the x axis, to half its side of 2; the capsule gets no further
    // than -0.5.
    EXPECT_EQ(s->mAABB[0], -1.0f);
    EXPECT_EQ(s->mAABB[5], 1.5f); // the capsule along z
    // a moved, so it leads; the others keep their order behind it (the newest first).
    EXPECT_EQ(s->getGeom(0), a);
    EXPECT_EQ(s->getGeom(1), c);
    EXPECT_EQ(s->getGeom(2), b);
    EXPECT_EQ(s->getGeom(1), c) << "asked again, behind the walk's last place";
    // Three geoms have the indices 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(s->getGeom(5), nullptr);
    EXPECT_EQ(s->getGeom(3), nullptr);
    expectValid();
    // A geom moving to the front must not leave getGeom's walk pointing into the old order.
    s->cleanGeoms();
    EXPECT_EQ(s->getGeom(0), a);
    EXPECT_EQ(s->getGeom(1), c);
    // The walk stands at c, index 1 of a, c, b. Moving b makes the order b, a, c, so index 2 is c;
    // stepping on from the old place would run off the end.
    GeomMoved(b);
    EXPECT_EQ(s->getGeom(2), c);
    expectValid();
    // Removal only detaches b. It now belongs to no space, so the test destroys it itself.
    SpaceRemove(s, b);
    EXPECT_EQ(s->mCount, 2);
    EXPECT_EQ(b->mParentSpace, nullptr);
    expectValid();
    GeomDestroy(b);
    s->cleanGeoms();
    EXPECT_EQ(s->mFirst->mFlags & kGeomDirty, 0u);
    expectValid();
}

TEST_F(SpaceTest, PairTestRejections) {
    dxBody* b1 = awakeBody();
    dxBody* asleep = BodyCreate(w);
    dxGeom* g1 = CreateSphere(s, 1);
    dxGeom* g2 = CreateSphere(s, 1);
    // The unit spheres stay half a unit apart until the last checks, so the empty results before
    // those come from the rule under test and not from distance.
    GeomSetPosition(g2, 0.5f, 0, 0);
    EXPECT_TRUE(collide().empty()); // two static geoms

    GeomSetBody(g1, b1);
    GeomSetBody(g2, b1);
    EXPECT_TRUE(collide().empty()); // one body

    GeomSetBody(g1, asleep);
    GeomSetBody(g2, nullptr);
    EXPECT_TRUE(collide().empty()); // static and asleep

    GeomSetBody(g1, b1);
    ASSERT_EQ(collide().size(), 1u);
    g1->mCategoryBits = 2;
    g2->mCollideBits = 2;
    g2->mCategoryBits = 4;
    // g1's category 2 passes g2's mask 2, but g2's category 4 fails g1's mask 8. Both directions
    // must match, and mask 4 below makes them do so.
    g1->mCollideBits = 8; // one way only
    EXPECT_TRUE(collide().empty());
    g1->mCollideBits = 4;
    EXPECT_EQ(collide().size(), 1u);

    GeomDisable(g2);
    EXPECT_TRUE(collide().empty());
    GeomEnable(g2);

    // The filter of the geom first in the list runs first; the other's does not run after a
    // refusal.
    s->cleanGeoms();
    // The moves and body changes above may have reordered the list, so the leader is read from it
    // rather than assumed.
    dxGeom* lead = s->mFirst;
    dxGeom* next = lead == g1 ? g2 : g1;
    GeomSetCollideFilterCallback(next, countAndAccept);
    GeomSetCollideFilterCallback(lead, refuse);
    theFilterCalls = 0;
    EXPECT_TRUE(collide().empty());
    EXPECT_EQ(theFilterCalls, 0);
    GeomSetCollideFilterCallback(lead, nullptr);
    EXPECT_EQ(collide().size(), 1u);
    EXPECT_EQ(theFilterCalls, 1);
    GeomSetCollideFilterCallback(next, refuse);
    EXPECT_TRUE(collide().empty());
    GeomSetCollideFilterCallback(next, nullptr);

    // g1's box ends at x = 1. At 2 the other box starts at 1 and still pairs; at 2.01 it starts at
    // 1.01 and does not.
    GeomSetPosition(g2, 2, 0, 0); // boxes touch on one face
    EXPECT_EQ(collide().size(), 1u);
    GeomSetPosition(g2, 2.01f, 0, 0);
    EXPECT_TRUE(collide().empty());
}

TEST_F(SpaceTest, ConveyorIsHandedSecond) {
    dxGeom* belt = CreateBox(s, 4, 1, 4);
    dxGeom* crate = CreateBox(s, 1, 1, 1);
    GeomSetBody(crate, awakeBody());
    auto pairs = collide();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, crate); // list order: the crate leads
    GeomMoved(belt);
    pairs = collide();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, belt);
    // The belt still leads the list, so the swapped order below comes from the material alone.
    GeomSetMaterial(belt, eGeomMaterialConveyor);
    pairs = collide();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, crate);
    EXPECT_EQ(pairs[0].second, belt);
}

TEST_F(SpaceTest, NestedSpacesAndNonOwningDestruction) {
    dxSpace* inner = SimpleSpaceCreate(s);
    dxGeom* g = CreateSphere(inner, 1);
    s->cleanGeoms();
    ASSERT_EQ(g->mFlags & kGeomDirty, 0u);
    EXPECT_EQ(inner->mFlags & kGeomDirty, 0u);
    // Moving a geom in a nested space must also mark the spaces around it, or the outer space
    // would go on using inner's old box.
    GeomSetPosition(g, 1, 0, 0);
    EXPECT_EQ(s->mFirst, inner);
    EXPECT_TRUE(inner->mFlags & kGeomBoxStale);
    expectValid();
    // With cleanup off the geom outlives its space, so the test has to destroy it.
    inner->mCleanup = 0;
    SpaceDestroy(inner); // only removes its geom
    EXPECT_EQ(g->mParentSpace, nullptr);
    EXPECT_EQ(s->mCount, 0);
    GeomDestroy(g);
}

TEST_F(SpaceTest, RandomSequencesKeepTheSpaceValid) {
    // The fixed seed makes a failing step repeatable. pick drops the low 8 bits, which repeat with
    // short periods in this kind of generator.
    uint32_t state = 99;
    auto pick = [&state](int n) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % uint32_t(n));
    };
    std::vector<dxGeom*> geoms;
    std::vector<dxBody*> bodies;
    for (int i = 0; i < 4; ++i) {
        bodies.push_back(awakeBody());
    }
    for (int step = 0; step < 3000; ++step) {
        dxGeom* g = geoms.empty() ? nullptr : geoms[pick(int(geoms.size()))];
        switch (pick(9)) {
        case 0:
        case 1: {
            dxGeom* made = pick(2) ? CreateSphere(s, 0.5f) : CreateBox(s, 1, 1, 1);
            // Whole-number places with shapes one unit wide make exactly touching boxes common.
            GeomSetPosition(made, float(pick(8)), float(pick(8)), 0);
            geoms.push_back(made);
            break;
        }
        case 2:
            if (g) {
                // Taken out of the list first, so no later step can pick a destroyed geom.
                std::erase(geoms, g);
                GeomDestroy(g);
            }
            break;
        case 3:
            if (g) {
                GeomSetBody(g, pick(3) ? bodies[pick(4)] : nullptr);
            }
            break;
        case 4:
            if (g) {
                GeomSetPosition(g, float(pick(8)), float(pick(8)), float(pick(3)));
            }
            break;
        case 5:
            if (g) {
                pick(2) ? GeomEnable(g) : GeomDisable(g);
            }
            break;
        case 6:
            BodySetPosition(bodies[pick(4)], float(pick(8)), 0, 0);
            break;
        case 7: {
            Pairs p;
            SpaceCollide(s, &p, Pairs::callback);
            for (auto& pr : p.seen) {
                // Two static geoms both have a null body, so this catches static pairs as well as
                // geoms sharing a body.
                ASSERT_NE(pr.first->mBody, pr.second->mBody);
            }
            break;
        }
        case 8:
            // Indices run up to the geom count plus one, so lookups past the end, and in an empty
            // space, are covered too.
            s->getGeom(pick(int(geoms.size()) + 2));
            break;
        }
        const char* why = "";
        ASSERT_TRUE(s->validate(&why)) << why << " at step " << step;
        ASSERT_TRUE(w->validate(&why)) << why << " at step " << step;
    }
}

TEST(SpaceDeathTest, Collide2IsNotSupported) {
    dxSpace* s = SimpleSpaceCreate(nullptr);
    EXPECT_DEATH(s->collide2(nullptr, nullptr, nullptr), "collide2 not supported");
    // The death check runs in a child process, so the space still exists here.
    SpaceDestroy(s);
}
