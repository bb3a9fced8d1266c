// Barriers: the wall's box, the selection by heroes, classes and name wildcard in the collide
// filter and in actor queries, the purposes that see it, and bodies stopped or let through in
// the world.
#include "engine/collision/collide_main.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/barrier.h"
#include "engine/objects/physobj/prop.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/physics.h"
#include "tests/support/physical_actor_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Builds walls with different selections and checks them at three levels: the collide filter
// called by hand, actor queries, and balls flying at the wall in the stepped scene. Two props and
// a second barrier serve as the other actors, told apart by hero list, class and name. The hero
// prop takes the first entry of the global hero list during a test, so the old entry must be back
// before the prop is deleted. The selection has to be set before the setup, which gives the wall
// its filter.
class BarrierTest : public PhysicalActorTest {
  protected:
    void SetUp() override {
        PhysicalActorTest::SetUp();
        heroCount = gHeroCount;
        hero0 = gHeroList[0];
        hero.reset(named<CProp>("Hero"));
        guard.reset(named<CProp>("GuardTower"));
        door.reset(named<CBarrier>("door"));
        gHeroList[0] = hero.get();
        gHeroCount = 1;
    }
    void TearDown() override {
        gHeroList[0] = hero0;
        gHeroCount = heroCount;
        // The actors go before the base class tears down; left to the members' destructors they
        // would outlive that step.
        barrier.reset();
        hero.reset();
        guard.reset();
        door.reset();
        PhysicalActorTest::TearDown();
    }
    template <class T> static T* named(const char* name) {
        T* a = static_cast<T*>(T::CreateFunc());
        std::strcpy(a->name, name);
        return a;
    }
    // A barrier of the default size at the origin with that selection, set up.
    CBarrier* build(bool ignoreHeroes, const char* classes, const char* wildcard, int pushCamera = 0) {
        // Deletes the wall of an earlier call, so a pointer kept from that call no longer holds.
        barrier.reset(named<CBarrier>("wall"));
        barrier->ignoreHeroes = ignoreHeroes;
        barrier->ignoredClasses = classes;
        barrier->filterBaseName = wildcard;
        barrier->pushCamera = pushCamera;
        String error;
        CStrList warnings;
        EXPECT_TRUE(barrier->setupGracefully(error, warnings)) << static_cast<const char*>(error);
        return barrier.get();
    }
    dxGeom* wallGeom() const { return barrier->geoms->getSingleGeom(); }

    std::unique_ptr<CProp> hero;
    std::unique_ptr<CProp> guard;
    std::unique_ptr<CBarrier> door;
    std::unique_ptr<CBarrier> barrier;
    int heroCount = 0;
    CActor* hero0 = nullptr;
};

TEST_F(BarrierTest, TheWallStandsOnItsPositionAndIsAStaticCollidableBox) {
    barrier.reset(named<CBarrier>("wall"));
    barrier->size = CVector(10.0f, 4.0f, 2.0f);
    const CVector at(3.0f, 1.0f, -2.0f);
    barrier->setPos(&at, &kMatrixIdentity);
    String error;
    CStrList warnings;
    ASSERT_TRUE(barrier->setupGracefully(error, warnings)) << static_cast<const char*>(error);
    // In the wall's own space: half of 10 and half of 2 to each side, and 0 to 4 upwards with 0.1
    // added at both ends. The position 3, 1, -2 is not part of it.
    EXPECT_EQ(barrier->boundingBox.min, CVector(-5.0f, -0.1f, -1.0f));
    EXPECT_EQ(barrier->boundingBox.max, CVector(5.0f, 4.1f, 1.0f));
    EXPECT_EQ(barrier->actorFlags & (kActorFlag_Draws | kActorFlag_ProcessCandidate | kActorFlag_Collidable),
              kActorFlag_Collidable);
    dxGeom* g = wallGeom();
    EXPECT_EQ(GeomGetBody(g), nullptr);
    EXPECT_EQ(g->mCategoryBits, 0x80u);
    EXPECT_EQ(g->mCollideBits, 0xFFFFFFFEu);
    EXPECT_EQ(g->mCollideFilter, nullptr); // no selection, no filter
    const float* p = GeomGetPosition(g);
    EXPECT_NEAR(p[1], 1.0f + 2.0f, 1e-5f); // the box's middle
    const CVector moved(0.0f, 0.0f, 0.0f);
    // After the setup a move must carry the geom along, here from x 3 to 0, also when no matrix is
    // given.
    barrier->setPos(&moved, nullptr);
    EXPECT_NEAR(GeomGetPosition(g)[0], 0.0f, 1e-5f);
    barrier->onEnabled(false);
    EXPECT_FALSE(GeomIsEnabled(g));
    barrier->onEnabled(true);
    EXPECT_TRUE(GeomIsEnabled(g));
}

TEST_F(BarrierTest, TheCollideFilterLetsTheSelectedActorsThrough) {
    // The three results say whether that actor is stopped. Hero and GuardTower are CProp and door
    // is a CBarrier, so "CProp" lets two through and "CActor" all three; "guard*" matches
    // GuardTower alone.
    struct Case {
        bool ignoreHeroes;
        const char* classes;
        const char* wildcard;
        bool heroCollides, guardCollides, doorCollides;
    } cases[] = {
        {true, "", "", false, true, true},          {false, "CProp", "", false, false, true},
        {false, "CActor", "", false, false, false}, // a base class lets every derived class through
        {false, "", "guard*", false, true, false},  // only names that match are stopped, any case
        {false, "", "GUARD*", false, true, false},
    };
    // One sphere carries each actor in turn; the filter is called directly, so no contact with the
    // wall is needed.
    dxGeom* loose = CreateSphere(gPhysics->mSpace, 1.0f);
    for (const Case& c : cases) {
        build(c.ignoreHeroes, c.classes, c.wildcard);
        ASSERT_NE(wallGeom()->mCollideFilter, nullptr);
        const struct {
            CActor* actor;
            bool collides;
        } others[] = {{hero.get(), c.heroCollides},
                      {guard.get(), c.guardCollides},
                      {door.get(), c.doorCollides},
                      {nullptr, true}}; // a geom without an actor always collides
        for (const auto& o : others) {
            GeomSetActor(loose, o.actor);
            EXPECT_EQ(CBarrier::collideFilter(barrier.get(), wallGeom(), loose), o.collides)
                << c.classes << c.wildcard << " " << (o.actor ? o.actor->getName() : "none");
        }
    }
    // Without a barrier the filter reports a collision, as it does for a geom without an actor.
    EXPECT_TRUE(CBarrier::collideFilter(nullptr, wallGeom(), loose));
    GeomDestroy(loose);
}

TEST_F(BarrierTest, QueriesSeeTheWallByPurposeAndSelection) {
    // Each row asks a wall that ignores heroes. Purpose 0 shows the selection at work: the guard
    // hits, the hero does not. Purposes 1, 3 and 7 miss even for the guard, 7 also with pushCamera
    // on, while 4 needs pushCamera to hit.
    struct Case {
        int purpose;
        bool pushCamera;
        CActor* asker;
        bool hit;
    } cases[] = {
        {0, false, nullptr, true},      {0, false, guard.get(), true},  {0, false, hero.get(), false},
        {2, false, hero.get(), false},  {5, false, guard.get(), true},  {8, false, guard.get(), true},
        {12, false, guard.get(), true}, {1, false, guard.get(), false}, {3, false, guard.get(), false},
        {7, false, guard.get(), false}, {7, true, guard.get(), false},  {4, false, guard.get(), false},
        {4, true, hero.get(), true}, // the camera ignores the selection
    };
    for (const Case& c : cases) {
        build(true, "", "", c.pushCamera ? 1 : 0);
        CCollisionInfo query;
        query.setupSphere(CVector(0.0f, 2.0f, 0.0f), 1.0f);
        query.purpose = c.purpose;
        query.queryActor = c.asker;
        EXPECT_EQ(barrier->collideWithMe(query), c.hit)
            << "purpose " << c.purpose << " camera " << c.pushCamera << " " << (c.asker ? c.asker->getName() : "-");
    }
}

TEST_F(BarrierTest, HeroesPassThroughAnIgnoringWallAndOthersAreStopped) {
    build(true, "", "");
    barrier->size = CVector(1.0f, 10.0f, 10.0f);
    String error;
    CStrList warnings;
    // The second setup applies the new size: 1 thick, so the faces lie at x -0.5 and 0.5, and 10
    // high, with the balls arriving at half height.
    ASSERT_TRUE(barrier->setupGracefully(error, warnings));
    for (CActor* rider : {static_cast<CActor*>(hero.get()), static_cast<CActor*>(guard.get())}) {
        dxBody* ball = scene.sphere(0.5f, -3.0f, 5.0f, 0.0f);
        // The filter goes by the geom's actor, so the ball counts as hero or guard while the props
        // themselves take no part in the motion.
        GeomSetActor(ball->firstGeom, rider);
        BodySetLinearVel(ball, 20.0f, 0.0f, 0.0f);
        std::string why;
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(scene.frame(&why)) << why;
        }
        const float x = BodyGetPosition(ball)[0];
        if (rider == hero.get()) {
            // Starting from x -3, a ball past 2 is clear of the far face; one that is stopped,
            // with radius 0.5, meets the near face at x -1.
            EXPECT_GT(x, 2.0f);
        } else {
            EXPECT_LT(x, 0.0f);
        }
        GeomDestroy(ball->firstGeom);
        BodyDestroy(ball);
    }
}

TEST_F(BarrierTest, TheSecondKeyForIgnoredClassesIsReadInAnyLetterCase) {
    for (const char* key : {"filterIgnoredClasses", "FILTERIGNOREDCLASSES", "ignoredClasses"}) {
        // A fresh barrier for each key, so a value read under one spelling cannot pass for the
        // next; all three keys fill the same field.
        std::unique_ptr<CBarrier> b(named<CBarrier>("b"));
        ASSERT_EQ(readText(*b, "<actor>\n" + std::string(key) + " = CCharacter\n</actor>\n"), "") << key;
        EXPECT_STREQ(b->ignoredClasses, "CCharacter") << key;
    }
}

} // namespace
