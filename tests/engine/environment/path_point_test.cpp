// Path points and waypoints: their records and rows, their set-up (no drawing, collision or
// processing whatever they were, the boxes, riders let go) and a marker placed by a level file.
#include "engine/actors/actor.h"
#include "engine/collision/collide_main.h"
#include "engine/environment/path_point.h"
#include "engine/level/portal_set.h"
#include "tests/engine/environment/envactor_fixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds path points and waypoints through the fixture and checks what set-up leaves on them:
// flags, rest state, local box and world centre. The lambda handed to make raises flags or changes
// the size before set-up finishes, so a flag found clear afterwards was cleared by set-up rather
// than never raised. Hits are judged by a real query against the global portal set, not by reading
// the flag alone.
class PathPointTest : public EnvActorTest {
  protected:
    void SetUp() override {
        // The base set-up comes first; both classes must be registered before a test body asks
        // make for one by its class name.
        EnvActorTest::SetUp();
        CPathPoint::initClass(&gActorClassRegistry);
        CWayPoint::initClass(&gActorClassRegistry);
    }
    // A bounding-box query along x through the point, 0.5 ft up; true when it hits the actor.
    static bool hitBy(const CActor* actor, const CVector& at) {
        CCollisionInfo q;
        q.setupRay(at + CVector(-5.0f, 0.5f, 0.0f), at + CVector(5.0f, 0.5f, 0.0f));
        q.purpose = 7;
        if (!gPortalSet->collisionDetection(q)) {
            return false;
        }
        // Other things along the ray may be listed too, so the whole list is searched for this
        // actor.
        for (int i = 0; i < q.resultCount; ++i) {
            if (q.resultList[i].context.actor == actor) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PathPointTest, TheClassesAndTheirRows) {
    EXPECT_EQ(CPathPoint::registryEntry.baseType, &CActor::registryEntry);
    EXPECT_EQ(CWayPoint::registryEntry.baseType, &CActor::registryEntry);
    // Equal counts mean a waypoint adds no rows of its own.
    EXPECT_EQ(CWayPoint::registryEntry.numProperties, CActor::registryEntry.numProperties);
    const struct {
        const char* key;
        CEntityProperty::EDataType type;
    } rows[] = {{"leftSide", CEntityProperty::eDataBool},
                {"type", CEntityProperty::eDataUnsigned},
                {"fleeCellRule", CEntityProperty::eDataInt},
                {"size", CEntityProperty::eDataVector}};
    // Fatal, because the loop dereferences four rows past the base class's. Those rows follow the
    // actor's own, in the same order as the array above.
    ASSERT_EQ(CPathPoint::registryEntry.numProperties, CActor::registryEntry.numProperties + 4);
    for (int i = 0; i < 4; ++i) {
        const CEntityProperty* row =
            CPathPoint::registryEntry.getPropertyByIndex(CActor::registryEntry.numProperties + i);
        EXPECT_STREQ(row->key, rows[i].key);
        EXPECT_EQ(row->type, rows[i].type) << rows[i].key;
    }
    // Only constructed, never set up, so these are the constructor's defaults.
    auto point = std::make_unique<CPathPoint>(); // actors live in engine memory
    EXPECT_TRUE(point->leftSide);
    EXPECT_EQ(point->type, 0u);
    EXPECT_EQ(point->fleeCellRule, 0);
    EXPECT_EQ(point->size, CVector(1.0f, 1.0f, 1.0f));
}

TEST_F(PathPointTest, MarkersAreNeitherDrawnHitNorProcessed) {
    const CVector at(50.0f, 0.0f, 50.0f);
    auto* point = make<CPathPoint>("CPathPoint", at, [](CPathPoint& p) {
        p.size = CVector(4.0f, 2.0f, 6.0f);
        p.actorFlags |= kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate;
    });
    ASSERT_NE(point, nullptr) << mError;
    EXPECT_EQ(point->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate), 0u);
    EXPECT_FALSE(point->restOnActorValid) << "riders stop resting when it moves";
    // The box is relative to the actor: x and z are halved about the origin while y rises from 0,
    // so size 4, 2, 6 gives -2..2, 0..2, -3..3.
    EXPECT_EQ(point->getBoundingBox().min, CVector(-2.0f, 0.0f, -3.0f));
    EXPECT_EQ(point->getBoundingBox().max, CVector(2.0f, 2.0f, 3.0f));
    EXPECT_FALSE(hitBy(point, at));
    // Raising the flag after set-up is the control: it shows the miss above came from the flag and
    // not from a badly aimed ray.
    point->actorFlags |= kActorFlag_Collidable;
    EXPECT_TRUE(hitBy(point, at)) << "the same query hits a collidable box";

    const CVector there(20.0f, 0.0f, 20.0f);
    auto* way = make<CWayPoint>("CWayPoint", there, [](CWayPoint& w) { w.actorFlags |= kActorFlag_Collidable; });
    ASSERT_NE(way, nullptr) << mError;
    EXPECT_EQ(way->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate), 0u);
    // Unlike a path point, a waypoint keeps this set.
    EXPECT_TRUE(way->restOnActorValid);
    EXPECT_EQ(way->getBoundingBox().min, CVector(-0.5f, 0.0f, -0.5f));
    EXPECT_EQ(way->getBoundingBox().max, CVector(0.5f, 1.0f, 0.5f));
    EXPECT_FALSE(hitBy(way, there));
}

TEST_F(PathPointTest, APointOfNoSizeHasAnEmptyBoxAtItsPosition) {
    const CVector at(30.0f, 1.0f, 70.0f);
    auto* point = make<CPathPoint>("CPathPoint", at, [](CPathPoint& p) { p.size = CVector(0.0f, 0.0f, 0.0f); });
    ASSERT_NE(point, nullptr) << mError;
    const CBoundingBox3D& box = point->getBoundingBox();
    for (float extent : {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z}) {
        EXPECT_LE(extent, 0.0101f) << "no larger than the least box an actor keeps";
    }
    // This centre is in world space, so it is compared with the placed position.
    EXPECT_NEAR(point->wBoundsCenter.x, at.x, 1e-4f);
    EXPECT_NEAR(point->wBoundsCenter.y, at.y, 1e-4f);
    EXPECT_NEAR(point->wBoundsCenter.z, at.z, 1e-4f);
}

} // namespace
