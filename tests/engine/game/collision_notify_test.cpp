// The collision-notify queue (limit, one call per actor per frame, records queued during
// delivery, the other body's point velocity) and the attack history.
#include "engine/actors/actor.h"
#include "engine/collision/collide_main.h"
#include "engine/game/collision_notify.h"
#include "engine/game/game.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Records each delivery (count and the first record); may queue one more contact of another
// actor while it is told of its own.
std::vector<std::pair<CActor*, int>> theDeliveries;
std::vector<CActor*> theOthers; // the other side of every record delivered, in order

class CContactActor : public CActor {
  public:
    void collisionNotify(int count, SCollisionNotify* reports) override {
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(reports[i].result.context.actor, this) << "a run holds one actor's records";
        }
        theDeliveries.emplace_back(this, count);
        for (int i = 0; i < count; ++i) {
            theOthers.push_back(reports[i].other.actor);
        }
        if (mDeleteDuringDelivery) {
            mDeleteDuringDelivery->reset();
        }
        if (mQueueDuringDelivery) {
            CActor* next = mQueueDuringDelivery;
            mQueueDuringDelivery = nullptr;
            SCollisionNotify record;
            record.result.context.actor = next;
            gGameBase->queueCollisionNotify(record);
        }
    }
    CActor* mQueueDuringDelivery = nullptr;
    std::unique_ptr<CContactActor>* mDeleteDuringDelivery = nullptr;
};

// Actors live in engine memory: their handles keep 32-bit addresses.
std::vector<std::unique_ptr<CContactActor>> makeActors(int count) {
    std::vector<std::unique_ptr<CContactActor>> actors;
    for (int i = 0; i < count; ++i) {
        actors.push_back(std::make_unique<CContactActor>());
    }
    return actors;
}

class CollisionNotifyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theDeliveries.clear();
        theOthers.clear();
        mGame.resetCollisionNotifyQueue();
        mGame.resetActorAttackHistory();
    }
    void TearDown() override { gGameBase = gGame; }
    void queue(CActor* actor, CActor* other = nullptr) {
        SCollisionNotify record;
        record.result.context.actor = actor;
        record.other.actor = other;
        mGame.queueCollisionNotify(record);
    }
    CGame mGame;
};

TEST_F(CollisionNotifyTest, EachActorHearsItsContactsInOneCall) {
    auto owned = makeActors(2);
    CContactActor& a = *owned[0];
    CContactActor& b = *owned[1];
    queue(&a);
    queue(&b);
    queue(nullptr); // nobody to tell
    queue(&a);
    queue(&b);
    queue(&a);
    EXPECT_EQ(collisionNotifyQueueCount, 5);
    mGame.processCollisionNotify();
    ASSERT_EQ(theDeliveries.size(), 2u);
    const int countOfA = theDeliveries[0].first == &a ? theDeliveries[0].second : theDeliveries[1].second;
    const int countOfB = theDeliveries[0].first == &b ? theDeliveries[0].second : theDeliveries[1].second;
    EXPECT_EQ(countOfA, 3);
    EXPECT_EQ(countOfB, 2);
    EXPECT_EQ(collisionNotifyQueueCount, 0);
}

TEST_F(CollisionNotifyTest, RecordsQueuedDuringDeliveryArriveInTheSamePass) {
    auto owned = makeActors(2);
    CContactActor& a = *owned[0];
    CContactActor& late = *owned[1];
    a.mQueueDuringDelivery = &late;
    queue(&a);
    mGame.processCollisionNotify();
    ASSERT_EQ(theDeliveries.size(), 2u);
    EXPECT_EQ(theDeliveries[1], std::make_pair(static_cast<CActor*>(&late), 1));
    EXPECT_EQ(collisionNotifyQueueCount, 0);
}

// An actor deleted between the world step and the delivery hears nothing and is nobody's other
// side; one deleted by another actor's delivery is not told afterwards; its attack pairs go too.
TEST_F(CollisionNotifyTest, ADeletedActorIsNeitherToldNorNamedAsTheOtherSide) {
    auto owned = makeActors(3);
    CContactActor* kept = owned[0].get();
    CContactActor* gone = owned[1].get();
    CContactActor* goneDuring = owned[2].get();
    EXPECT_TRUE(mGame.actorDamagedByAttack(gone, 7));
    queue(gone, kept);
    queue(kept, gone);
    queue(goneDuring, kept);
    queue(kept, goneDuring);
    owned[1].reset(); // deleted before the delivery
    // Whichever of the two comes first in the sorted queue deletes the other.
    kept->mDeleteDuringDelivery = &owned[2];
    goneDuring->mDeleteDuringDelivery = &owned[0];
    mGame.processCollisionNotify(); // under the sanitizer, a deleted actor told here is caught
    ASSERT_EQ(theDeliveries.size(), 1u);
    const bool keptFirst = owned[0] != nullptr;
    EXPECT_EQ(theDeliveries[0].second, keptFirst ? 2 : 1);
    if (keptFirst) {
        EXPECT_EQ(theDeliveries[0].first, static_cast<CActor*>(kept));
        EXPECT_EQ(std::count(theOthers.begin(), theOthers.end(), gone), 0) << "the deleted one is named nowhere";
        EXPECT_EQ(std::count(theOthers.begin(), theOthers.end(), nullptr), 1);
    } else {
        EXPECT_EQ(theDeliveries[0].first, static_cast<CActor*>(goneDuring));
    }
    EXPECT_EQ(collisionNotifyQueueCount, 0);
    for (const SActorDamageHistoryEntry& entry : actorDamageHistoryList) {
        EXPECT_NE(entry.actor, static_cast<CActor*>(gone)) << "a later actor at its address is a new one";
    }
}

TEST_F(CollisionNotifyTest, The513thRecordOfAFrameIsDropped) {
    auto owned = makeActors(1);
    CContactActor& a = *owned[0];
    for (int i = 0; i < kCollisionNotifyQueueSize + 1; ++i) {
        queue(&a);
    }
    EXPECT_EQ(collisionNotifyQueueCount, kCollisionNotifyQueueSize);
    mGame.processCollisionNotify();
    ASSERT_EQ(theDeliveries.size(), 1u);
    EXPECT_EQ(theDeliveries[0].second, kCollisionNotifyQueueSize);
}

TEST_F(CollisionNotifyTest, TheGeomsBodyGivesThePointVelocity) {
    const bool ownWorld = !gPhysics->mWorld;
    if (ownWorld) {
        gPhysics->init();
    }
    dxBody* body = BodyCreate(gPhysics->mWorld);
    body->lastLvel[0] = 2.0f;
    body->lastLvel[1] = -1.0f;
    body->lastLvel[2] = 0.5f;
    dxGeom* geom = CreateSphere(nullptr, 1.0f);
    GeomSetBody(geom, body);
    auto owned = makeActors(1);
    CContactActor& a = *owned[0];
    SCollisionNotify withBody;
    withBody.result.context.actor = &a;
    withBody.result.context.geom = geom;
    SCollisionNotify withoutBody;
    withoutBody.result.context.actor = &a;
    withoutBody.otherVelocity = CVector(9.0f, 9.0f, 9.0f);
    mGame.queueCollisionNotify(withBody);
    mGame.queueCollisionNotify(withoutBody);
    EXPECT_EQ(collisionNotifyQueueList[0].otherVelocity.x, 2.0f);
    EXPECT_EQ(collisionNotifyQueueList[0].otherVelocity.y, -1.0f);
    EXPECT_EQ(collisionNotifyQueueList[0].otherVelocity.z, 0.5f);
    EXPECT_EQ(collisionNotifyQueueList[1].otherVelocity.x, 0.0f);
    EXPECT_EQ(collisionNotifyQueueList[1].otherVelocity.z, 0.0f);
    mGame.resetCollisionNotifyQueue();
    GeomDestroy(geom);
    BodyDestroy(body);
    if (ownWorld) {
        gPhysics->kill();
    }
}

TEST_F(CollisionNotifyTest, AnAttackDamagesAnActorOnceAmongTheLast400) {
    auto owned = makeActors(2);
    CContactActor& a = *owned[0];
    CContactActor& b = *owned[1];
    EXPECT_FALSE(mGame.actorDamagedByAttack(nullptr, 0)); // an empty pair is "seen"
    EXPECT_TRUE(mGame.actorDamagedByAttack(&a, 7));
    EXPECT_FALSE(mGame.actorDamagedByAttack(&a, 7));
    EXPECT_TRUE(mGame.actorDamagedByAttack(&a, 8));
    EXPECT_TRUE(mGame.actorDamagedByAttack(&b, 7));
    // 397 more pairs fill the ring; the 401st forgets (a, 7), the oldest.
    for (int attack = 100; attack < 100 + 397; ++attack) {
        EXPECT_TRUE(mGame.actorDamagedByAttack(&b, attack));
    }
    EXPECT_FALSE(mGame.actorDamagedByAttack(&a, 7));
    EXPECT_TRUE(mGame.actorDamagedByAttack(&b, 1000)); // the 401st pair
    EXPECT_TRUE(mGame.actorDamagedByAttack(&a, 7));    // written over (a, 8), the next oldest
    EXPECT_FALSE(mGame.actorDamagedByAttack(&b, 7));
    EXPECT_TRUE(mGame.actorDamagedByAttack(&a, 8));
    mGame.resetActorAttackHistory();
    EXPECT_TRUE(mGame.actorDamagedByAttack(&b, 7));
}

} // namespace
