// The box test actor: a reproducible fill of its region, the gravity swing, and damage pushing
// the bodies near the hit.
#include "engine/collision/collide_main.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/box_test.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_classes.h"
#include "tests/support/physical_actor_fixture.h"
#include "tests/support/sound_cue_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks an actor that owns a whole array of physics bodies: where set-up places them, how process
// turns the world's gravity, how damage becomes forces, and which collision queries are answered.
// Positions are read from the bodies, so comparisons see what the simulation holds. Set-up can be
// repeated on the same actor, which the tests use to compare two fills, to change the box count
// and to end the gravity swing. The swing's mode, direction and angle are not held per actor, so a
// test has to set the ones it relies on.
class BoxStackTest : public PhysicalActorTest {
  protected:
    static std::vector<CVector> positions(const CBoxTest* t) {
        std::vector<CVector> out;
        for (int i = 0; i < t->boxCount; ++i) {
            const float* p = BodyGetPosition(t->boxes[i].body);
            out.emplace_back(p[0], p[1], p[2]);
        }
        return out;
    }
};

TEST_F(BoxStackTest, FiveHundredBoxesFillTheRegionTheSameWayEveryTime) {
    const CVector at(10.0f, 2.0f, -5.0f);
    auto* t = static_cast<CBoxTest*>(make("CBoxTest", at));
    ASSERT_EQ(t->boxCount, 500);
    const std::vector<CVector> first = positions(t);
    // No corner of a 1 ft cube reaches further than this from its centre, about 0.87 ft. Centres
    // kept that far from the walls leave each box inside the region however it is turned.
    const float h = 0.5f * std::sqrt(3.0f); // half the 1 ft box's diagonal
    CBoundingBox3D spread;
    for (const CVector& p : first) {
        // Relative to the actor the region runs from -10 to 10 in x and z and from 0 to 100 in y,
        // so it stands on the actor's position.
        const CVector l = p - at;
        EXPECT_GE(l.x, -10.0f + h - 1e-4f);
        EXPECT_LE(l.x, 10.0f - h + 1e-4f);
        EXPECT_GE(l.y, h - 1e-4f);
        EXPECT_LE(l.y, 100.0f - h + 1e-4f);
        EXPECT_GE(l.z, -10.0f + h - 1e-4f);
        EXPECT_LE(l.z, 10.0f - h + 1e-4f);
        spread.add(l);
    }
    // The draws spread over the whole region, not a corner of it.
    EXPECT_LT(spread.min.x, -8.0f);
    EXPECT_GT(spread.max.y, 90.0f);
    EXPECT_GT(spread.max.z, 8.0f);
    // The first box's place follows from seed 0 alone.
    const double u1 = double((0u * 1103515245u + 12345u) & 0x7FFFFFFFu) / 2147483648.0;
    // With seed 0 the first draw is 12345 / 2^31, about 0.000006, so this box sits almost at the
    // low x limit, near -9.13.
    EXPECT_NEAR(first[0].x - at.x, -10.0f + h + (20.0f - 2.0f * h) * float(u1), 1e-4f);
    String error;
    CStrList warnings;
    // A repeated set-up has to start again from the same seed. The positions are compared exactly,
    // so a generator that simply ran on would fail here.
    ASSERT_TRUE(t->setup(error, warnings));
    EXPECT_EQ(positions(t), first);
    EXPECT_EQ(BodyIsEnabled(t->boxes[0].body) != 0, true);
}

TEST_F(BoxStackTest, GravitySwingsRoundFromMinusX) {
    CSoundCueSetup cues({"levels/0physics_demo2/gravity_pull_1", "levels/0physics_demo2/gravity_pull_2"});
    auto* t = static_cast<CBoxTest*>(make("CBoxTest", CVector(0, 0, 0)));
    // The new count is followed by another set-up, so the 701 frames below run with one box
    // instead of 500.
    t->boxCount = 1;
    String error;
    CStrList warnings;
    ASSERT_TRUE(t->setup(error, warnings));
    EXPECT_EQ(gPhysics->getGravityVector(), CVector(0, -32, 0));
    alignas(4) static unsigned char block[4];
    *reinterpret_cast<uint32_t*>(block) = 0;
    CBoxTest_messWithGravity_proxy(block); // on no object: only the exception
    EXPECT_EQ(gravityHack, 0);
    // Must come after set-up, which puts gravityHack back to 0, as the end of this test shows.
    gravityHack = 2;
    gravityDir = 0;
    t->process(1.0f / 30.0f);
    CVector g = gPhysics->getGravityVector();
    EXPECT_LT(g.x, -31.9f); // along -x at once
    // One frame turns the angle by 0.07 / 30, about 0.0023 rad, so y is already about -0.075 and
    // needs the wide tolerance.
    EXPECT_NEAR(g.y, 0.0f, 0.1f);
    ASSERT_TRUE(t->gravityShiftSound1);
    const int before = CSoundCueSetup::liveInstancesOf(t->gravityShiftSound1);
    // About 22.4 s in, the swing passes straight down and the first cue plays once.
    for (int i = 0; i < 700; ++i) {
        // 700 frames are 23.3 s, just past the crossing at 22.4 s. With the frame before the loop
        // the angle ends near 1.64 rad, where the cosine is negative and x has changed sign.
        t->process(1.0f / 30.0f);
    }
    g = gPhysics->getGravityVector();
    EXPECT_NEAR(CBoxTest::grav, 0.07f * 701.0f / 30.0f, 1e-3f);
    EXPECT_NEAR(g.y, -32.0f * std::fabs(std::sin(CBoxTest::grav)), 1e-3f);
    EXPECT_NEAR(g.x, -32.0f * std::cos(CBoxTest::grav), 1e-3f);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(t->gravityShiftSound1) - before, 1);
    EXPECT_GE(g.x, 0.0f); // past pi/2: now along +x
    gravityDir = 1;
    t->process(1.0f / 30.0f);
    g = gPhysics->getGravityVector();
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_LT(g.y, 0.0f);
    ASSERT_TRUE(t->setup(error, warnings)); // a new set-up stops the swing
    EXPECT_EQ(gravityHack, 0);
    EXPECT_EQ(gPhysics->getGravityVector(), CVector(0, -32, 0));
}

TEST_F(BoxStackTest, DamagePushesOnlyTheBodiesNearTheHit) {
    auto* t = static_cast<CBoxTest*>(make("CBoxTest", CVector(0, 0, 0)));
    // At 2.5 ft from the first box, the hit is within the 4 ft reach of the strong blow and
    // outside the 1 ft reach of the weak one, so that box must change its answer between the
    // passes.
    const CVector hit = [&] {
        const float* p = BodyGetPosition(t->boxes[0].body);
        return CVector(p[0] + 2.5f, p[1], p[2]);
    }();
    for (const auto& c : {std::make_pair(25.0f, 4.0f), std::make_pair(20.0f, 1.0f)}) {
        for (int i = 0; i < t->boxCount; ++i) {
            // Nothing steps the world between the blows, so forces left from the first would be
            // mistaken for pushes of the second.
            std::fill(t->boxes[i].body->extForce, t->boxes[i].body->extForce + 4, 0.0f);
        }
        SDamageInfo d;
        d.reset();
        d.strength = c.first;
        d.collision.result.point = hit;
        d.wSourceOfDamage = hit - CVector(1.0f, 0.0f, 0.0f);
        ASSERT_TRUE(t->getHurt(d));
        for (int i = 0; i < t->boxCount; ++i) {
            const float* p = BodyGetPosition(t->boxes[i].body);
            const float distance = (CVector(p[0], p[1], p[2]) - hit).length();
            const float* f = t->boxes[i].body->extForce;
            const bool pushed = f[0] != 0.0f;
            // Compared in both directions: a near body without force fails, and so does a distant
            // one with it. The limit itself is outside.
            EXPECT_EQ(pushed, distance < c.second) << i << " " << distance << " " << c.first;
        }
    }
}

TEST_F(BoxStackTest, AimedQueriesMustMeetABodyAndOthersTheRegion) {
    auto* t = static_cast<CBoxTest*>(createActorOfType("CBoxTest", nullptr, 0));
    // Lowered before the first set-up, so a ray 5 ft to the side cannot meet another body by
    // chance.
    t->boxCount = 1;
    String error;
    CStrList warnings;
    ASSERT_TRUE(t->setupGracefully(error, warnings));
    const float* p = BodyGetPosition(t->boxes[0].body);
    const CVector body(p[0], p[1], p[2]);
    // The first box lies near the low x side of the 20 ft wide region, so an offset of 5 is still
    // inside it and 30 is outside.
    const struct {
        float offset;
        int purpose;
        bool hit;
    } cases[] = {
        {5.0f, 0, true},                                      // through the region: the region answers
        {5.0f, 2, false},                                     // aimed queries must meet a body
        {5.0f, 5, false},  {0.0f, 2, true}, {0.0f, 4, false}, // camera queries pass
        {30.0f, 0, false},
    };
    for (const auto& c : cases) {
        CCollisionInfo q;
        q.setupRay(body + CVector(c.offset, 5.0f, 0.0f), body + CVector(c.offset, -5.0f, 0.0f));
        q.purpose = c.purpose;
        EXPECT_EQ(t->collideWithMe(q), c.hit) << c.offset << " " << c.purpose;
    }
    deleteActor(t);
}

} // namespace
