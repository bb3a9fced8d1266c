// Geoms: construction flags, poses on and off bodies and through offsets, movement notices,
// the collider table and its dispatch, and the ground-type table.
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/space.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Tests geoms directly, without the physics singleton: where a geom's pose lives, who is told when
// it moves, and which contact generator a pair of classes reaches. A geom on a body shares the
// body's pose, a detached one owns a copy, and an offset is combined with either. The fixture owns
// a world for the bodies, which the tests leave to WorldDestroy. The table and ground-type tests
// need no world.
struct GeomTest : ::testing::Test {
    dxWorld* w = WorldCreate();
    ~GeomTest() override { WorldDestroy(w); }
};

// A geom of any class id, for the dispatch table; records whether a generator saw it.
class TestGeom : public dxGeom {
  public:
    // It belongs to no space and takes its class id from the caller, so Collide can be sent to any
    // table row without building a real shape of that class.
    explicit TestGeom(int cls) : dxGeom(nullptr, 1) { mClass = cls; }
    void computeAABB() override {}
};

} // namespace

TEST_F(GeomTest, NewGeomFlagsAndPose) {
    dxGeom* placeable = CreateSphere(nullptr, 1);
    EXPECT_EQ(placeable->mFlags, 0x2Fu);
    EXPECT_EQ(placeable->mCacheSlot, -1);
    EXPECT_EQ(placeable->mSweepSlot, -1);
    EXPECT_EQ(placeable->mCategoryBits, 0xFFFFFFFFu);
    const float* R = GeomGetRotation(placeable);
    EXPECT_EQ(R[0], 1.0f);
    EXPECT_EQ(R[5], 1.0f);
    EXPECT_EQ(R[1], 0.0f);
    EXPECT_EQ(GeomGetPosition(placeable)[2], 0.0f);
    dxGeom* plane = CreatePlane(nullptr, 0, 1, 0, 0);
    // The sphere's 0x2F and the plane's 0x2B differ only in bit 4: a plane is not placeable and
    // has no pose of its own.
    EXPECT_EQ(plane->mFlags, 0x2Bu);
    GeomDestroy(plane);
    GeomDestroy(placeable);
    // Destroying null is allowed and does nothing.
    GeomDestroy(nullptr);
}

TEST_F(GeomTest, BodyAttachmentMovesAndDetachKeepsThePose) {
    dxBody* b = BodyCreate(w);
    dxGeom* g = CreateBox(nullptr, 1, 1, 1);
    dxGeom* other = CreateSphere(nullptr, 1);
    GeomSetBody(g, b);
    GeomSetBody(other, b);
    // This compares addresses, not coordinates: an attached geom reads its position straight from
    // the body's storage.
    EXPECT_EQ(GeomGetPosition(g), b->pos);
    // New geoms go to the front of the body's list, so the last one attached comes first and links
    // to the earlier one.
    EXPECT_EQ(b->firstGeom, other);
    EXPECT_EQ(GeomGetBodyNext(other), g);
    GeomSetPosition(g, 3, 4, 5); // moves the body and its other geoms
    EXPECT_EQ(GeomGetPosition(other)[0], 3.0f);

    // With all flags cleared, any movement notice from the repeated attach would leave a bit set.
    g->mFlags = 0;
    GeomSetBody(g, b); // same body: nothing, no notice
    EXPECT_EQ(g->mFlags, 0u);

    GeomSetBody(g, nullptr);
    EXPECT_EQ(GeomGetBody(g), nullptr);
    // The address now differs while the coordinates stay at 3, 4, 5: detaching copies the pose
    // into storage of the geom's own.
    EXPECT_NE(GeomGetPosition(g), b->pos);
    EXPECT_EQ(GeomGetPosition(g)[2], 5.0f);
    EXPECT_EQ(g->mLastPos, nullptr);
    EXPECT_EQ(g->mFlags & (kGeomDirty | kGeomMoved | kGeomBoxStale), 0u); // no movement notice on detach
    EXPECT_EQ(b->firstGeom, other);
    // Moving the body afterwards must not carry the detached geom along.
    BodySetPosition(b, 0, 0, 0);
    EXPECT_EQ(GeomGetPosition(g)[2], 5.0f);
    GeomDestroy(g);
    GeomDestroy(other);
    // Destroying a geom that is still attached unlinks it, so the body is not left pointing at
    // freed memory.
    EXPECT_EQ(b->firstGeom, nullptr);
}

TEST_F(GeomTest, NonPlaceableGeomDetachedFromABodyOwnsItsNewPose) {
    // A plane has no pose of its own; once detached it holds a block, and only the own-pose
    // flag makes the destructor free it.
    dxBody* b = BodyCreate(w);
    dxGeom* g = CreatePlane(nullptr, 0, 1, 0, 0);
    GeomSetBody(g, b);
    GeomSetBody(g, nullptr);
    EXPECT_TRUE(g->mFlags & kGeomOwnPose);
    // The reported size grows by the pose block, 16 floats, once the plane holds one.
    EXPECT_EQ(GeomGetSizeInBytes(g), int(sizeof(dxPlane) + 16 * sizeof(float)));
    GeomSetBody(g, b); // frees the block again
    GeomSetBody(g, nullptr);
    GeomDestroy(g);
}

TEST_F(GeomTest, OffsetTransforms) {
    dxGeom* g = CreateSphere(nullptr, 1);
    GeomSetPosition(g, 1, 2, 3);
    // Null position and rotation mean a zero offset, so the world pose is unchanged until the
    // offset is set.
    GeomCreateTransform(g, nullptr, nullptr); // exactly on its source frame
    EXPECT_TRUE(GeomIsTransformed(g));
    EXPECT_EQ(GeomGetPosition(g)[1], 2.0f);
    EXPECT_EQ(GeomGetRotation(g)[5], 1.0f);
    GeomSetTransformPosition(g, 0, 0, 1);
    // The world position is source plus offset, 3 + 1 = 4, and mLastPos holds the combined result
    // too. The offset itself is read back separately as 1.
    EXPECT_EQ(GeomGetPosition(g)[2], 4.0f);
    EXPECT_EQ(g->mLastPos[2], 4.0f);
    EXPECT_EQ(GeomGetTransformPosition(g)[2], 1.0f);

    dxBody* b = BodyCreate(w);
    // A quarter turn about z, in rows of four floats. It takes (1, 0, 0) to (0, 1, 0), so the
    // offset of 1 along body x shows up as world y 1.
    const float quarter[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    BodySetRotation(b, quarter);
    GeomSetTransformPosition(g, 1, 0, 0);
    GeomSetBody(g, b);
    EXPECT_NEAR(GeomGetPosition(g)[1], 1.0f, 1e-6f); // body x is world y
    EXPECT_NEAR(GeomGetRotation(g)[1], -1.0f, 1e-6f);
    GeomSetBody(g, nullptr);
    BodySetPosition(b, 50, 0, 0);
    // The detached geom keeps the combined pose it had on the body, so moving the body to x 50
    // leaves it alone.
    EXPECT_NEAR(GeomGetPosition(g)[1], 1.0f, 1e-6f);
    GeomSetRotation(g, quarter);
    GeomDestroy(g);
}

TEST_F(GeomTest, EnableDisableAndMovementNotices) {
    dxSpace* s = SimpleSpaceCreate(nullptr);
    dxGeom* a = CreateSphere(s, 1);
    dxGeom* b = CreateSphere(s, 1);
    // Geoms start out dirty, and a dirty geom is not moved in the list again. Cleaning them and
    // clearing the space's flags makes the next notice visible.
    s->cleanGeoms();
    s->mFlags = 0;
    EXPECT_EQ(a->mFlags & kGeomDirty, 0u);
    GeomEnable(a); // already enabled: no notice
    EXPECT_EQ(a->mFlags & kGeomDirty, 0u);
    GeomDisable(a);
    EXPECT_EQ(GeomIsEnabled(a), 0);
    EXPECT_EQ(a->mFlags & (kGeomDirty | kGeomMoved | kGeomBoxStale), kGeomDirty | kGeomMoved | kGeomBoxStale);
    // A geom that gets a notice while clean moves to the head of its space's list, ahead of b.
    EXPECT_EQ(s->mFirst, a);
    EXPECT_TRUE(s->mFlags & kGeomBoxStale); // the space's box goes stale too
    GeomDisable(a);
    GeomEnable(a);
    EXPECT_EQ(GeomIsEnabled(a), 1);
    // b is still clean, so it goes to the head. The notice for a that follows changes nothing,
    // which leaves b first.
    GeomMoved(b);
    GeomMoved(a); // already dirty: keeps its place
    EXPECT_EQ(s->mFirst, b);
    const char* why = "";
    EXPECT_TRUE(s->validate(&why)) << why;
    SpaceDestroy(s);
}

TEST_F(GeomTest, PlainPropertiesAndContactCallbackFlag) {
    dxBody* b = BodyCreate(w);
    dxGeom* g = CreateSphere(nullptr, 1);
    // The geom has to be on the body first, because setting the callback raises the contact flag
    // on the body, not on the geom.
    GeomSetBody(g, b);
    EXPECT_FALSE(b->flags & kBodyContactNotify);
    GeomSetNotifyContactCallback(g, [](void*, const dxJointContactGroup*) {});
    EXPECT_TRUE(b->flags & kBodyContactNotify);
    GeomSetMaterial(g, eGeomMaterialGlass);
    EXPECT_EQ(GeomGetMaterial(g), eGeomMaterialGlass);
    GeomSetGroundType(g, 6);
    EXPECT_EQ(GeomGetGroundType(g), 6);
    GeomSetCollideBits(g, 1);
    EXPECT_EQ(GeomGetCollideBits(g), 1ul);
    EXPECT_EQ(GeomGetClass(g), eGeomSphere);
    GeomDestroy(g);
}

TEST(GroundTypeTest, CodesAndColours) {
    EXPECT_STREQ(getGroundTypeCode(6), "wa");
    EXPECT_EQ(getGroundTypeDebugColor(6), 0xFF0000C8u);
    EXPECT_STREQ(getGroundTypeCode(29), "cb");
    EXPECT_EQ(getGroundTypeDebugColor(29), 0xFF825748u);
    // Ground type 14 is in range but has the same colour as the fallback, so the colour alone
    // doesn't tell a bad index from a good one.
    EXPECT_EQ(getGroundTypeDebugColor(14), 0xFFFF00FFu);
    EXPECT_EQ(getGroundTypeDebugColor(16), 0xFFB4988Fu);
    // -1 and 30 lie just outside the valid range 0 to 29. Both ends fall back to "df" instead of
    // reading past the table.
    for (int bad : {-1, 30, 1000}) {
        EXPECT_STREQ(getGroundTypeCode(bad), "df");
        EXPECT_EQ(getGroundTypeDebugColor(bad), 0xFFFF00FFu);
    }
    std::set<std::string> codes;
    for (int i = 0; i < 30; ++i) {
        codes.insert(getGroundTypeCode(i));
        EXPECT_EQ(std::strlen(getGroundTypeCode(i)), 2u);
    }
    // The set drops duplicates, so a size of 30 proves that no two ground types share a code.
    EXPECT_EQ(codes.size(), 30u);
}

TEST(ColliderTableTest, EveryEntry) {
    initColliders();
    struct Named {
        int a, b;
        GeomCollider fn;
        int count;
    } named[] = {
        {0, 0, CollideSphereSphere, 1},  {0, 1, CollideSphereBox, 1},      {0, 5, CollideSpherePlane, 1},
        {1, 1, CollideBoxBox, 5},        {1, 5, CollideBoxPlane, 3},       {2, 0, CollideCapsuleSphere, 1},
        {2, 1, CollideCapsuleBox, 2},    {2, 2, CollideCapsuleCapsule, 2}, {2, 5, CollideCapsulePlane, 2},
        {3, 5, CollideCylPlane, 3},      {3, 1, CollideCylBox, 9},         {3, 0, CollideCylS, 1},
        {3, 3, CollideCylCyl, 5},        {3, 2, CollideCylCapsule, 1},     {4, 5, CollideConvexPlane, 5},
        {4, 1, CollideConvexBox, 5},     {4, 0, CollideConvexSphere, 1},   {4, 3, CollideConvexCylinder, 5},
        {4, 2, CollideConvexCapsule, 2}, {4, 4, CollideConvexConvex, 5},   {1, 6, CollideSetBox, -1},
        {0, 6, CollideSetSphere, -1},    {3, 6, CollideSetCylinder, -1},   {2, 6, CollideSetCapsule, -1},
        {4, 6, CollideConvexSet, -1},
    };
    bool seen[10][10] = {};
    for (const Named& n : named) {
        SCOPED_TRACE(testing::Message() << n.a << "/" << n.b);
        EXPECT_EQ(colliders[n.a][n.b].fn, n.fn);
        EXPECT_EQ(colliders[n.a][n.b].reverse, 0);
        EXPECT_EQ(colliders[n.a][n.b].count, n.count);
        EXPECT_EQ(colliders[n.b][n.a].fn, n.fn);
        // The mirrored entry holds the same generator with reverse set, which tells the dispatcher
        // to swap the geoms. A class paired with itself has a single entry and is never reversed.
        EXPECT_EQ(colliders[n.b][n.a].reverse, n.a == n.b ? 0 : 1);
        EXPECT_EQ(colliders[n.b][n.a].count, n.count);
        seen[n.a][n.b] = seen[n.b][n.a] = true;
    }
    int empty = 0;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            if (!seen[a][b]) {
                EXPECT_EQ(colliders[a][b].fn, nullptr) << a << "/" << b;
                ++empty;
            }
        }
    }
    // The 25 rows include 5 of a class with itself, so they fill 20 x 2 + 5 = 45 cells. Every
    // other cell must be null, which catches an entry added to the table but not listed here.
    EXPECT_EQ(empty, 100 - 45);
}

TEST(ColliderTableTest, DispatchSameGeomEmptyPairsAndReversal) {
    ContactGeom c[4];
    dxGeom* s = CreateSphere(nullptr, 1);
    EXPECT_EQ(Collide(s, s, 5, c, sizeof(ContactGeom)), 0);
    // These pairs have no generator, so Collide must return 0 instead of calling through a null
    // entry.
    TestGeom p1(eGeomPlane), p2(eGeomPlane), set1(eGeomSet), set2(eGeomSet), space(eGeomSpace);
    EXPECT_EQ(Collide(&p1, &p2, 5, c, sizeof(ContactGeom)), 0);
    EXPECT_EQ(Collide(&set1, &set2, 5, c, sizeof(ContactGeom)), 0);
    EXPECT_EQ(Collide(&p1, &set1, 5, c, sizeof(ContactGeom)), 0);
    EXPECT_EQ(Collide(&space, s, 5, c, sizeof(ContactGeom)), 0);

    // Box first against a sphere: the sphere-box generator, normals negated, the rest kept.
    dxGeom* box = CreateBox(nullptr, 2, 2, 2);
    // The sphere's centre is 0.5 beyond the box's +x face and its radius is 1, so they overlap.
    // The nearest point lies on that face, which makes the normal exactly +x.
    GeomSetPosition(s, 1.5f, 0.2f, 0);
    // The contact is embedded in a larger record and sizeof(Padded) is passed as the stride, as
    // callers with their own contact records do.
    struct Padded {
        ContactGeom g;
        float extra[5];
    } forward[2], reversed[2];
    ASSERT_EQ(Collide(s, box, 5, &forward[0].g, sizeof(Padded)), 1);
    ASSERT_EQ(Collide(box, s, 5, &reversed[0].g, sizeof(Padded)), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reversed[0].g.normal[i], -forward[0].g.normal[i]);
        EXPECT_EQ(reversed[0].g.pos[i], forward[0].g.pos[i]);
    }
    EXPECT_EQ(reversed[0].g.depth, forward[0].g.depth);
    EXPECT_EQ(forward[0].g.normal[0], 1.0f);
    GeomDestroy(box);
    GeomDestroy(s);
}
