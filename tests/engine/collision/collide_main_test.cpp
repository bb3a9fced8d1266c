// The collision query object: fresh state, set-ups, the result list, copying, filters, rigid
// geoms and the move into a local frame and back.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/collision/collide_main.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"
#include "tests/support/report_capture.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

namespace {

// Crate and bird differ only in class name and registry entry, so a filter that names one class
// can be seen to catch it and pass the other.
class CCollideTestCrate : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* CreateFunc() { return new CCollideTestCrate; }
    static CEntityClassType registryEntry;
};
class CCollideTestBird : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* CreateFunc() { return new CCollideTestBird; }
    static CEntityClassType registryEntry;
};
// Ties the class name to its factory, its parent entry and its object size. The name string is
// what a type filter is matched against: the filter test passes "CCollideTestBird" exactly as the
// bird's entry spells it.
CEntityClassType CCollideTestCrate::registryEntry("CCollideTestCrate", CCollideTestCrate::CreateFunc, nullptr, 1,
                                                  &CActor::registryEntry, int(sizeof(CCollideTestCrate)));
CEntityClassType CCollideTestBird::registryEntry("CCollideTestBird", CCollideTestBird::CreateFunc, nullptr, 1,
                                                 &CActor::registryEntry, int(sizeof(CCollideTestBird)));

// Gives each filter test a registry holding the actor base classes plus crate and bird. The
// registry is global, so it is emptied before and after every test. The actors belong to the
// fixture and are destroyed with it, which happens after TearDown has already cleared the
// registry.
class CollisionFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gActorClassRegistry.clear();
        // Base classes go in before derived ones, so the parent that an entry names is already
        // registered when the entry itself is added.
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CCollideTestCrate::registryEntry);
        registerDerivedEntityClass(&gActorClassRegistry, &CCollideTestBird::registryEntry);
    }
    void TearDown() override { gActorClassRegistry.clear(); }

    // Creates an actor that a query will accept into its ignore list. The returned pointer is
    // borrowed: the fixture's vector keeps ownership, and growing the vector moves only the owning
    // pointers, so earlier results stay valid until the fixture goes away.
    template <class T> T* collidable() {
        actors.emplace_back(new T);
        // Without this flag ignoreActor passes the actor over, as the crate added by hand in the
        // first filter test shows.
        actors.back()->actorFlags |= kActorFlag_Collidable;
        return static_cast<T*>(actors.back().get());
    }
    std::vector<std::unique_ptr<CActor>> actors;
};

} // namespace

TEST(CollisionInfoTest, FreshQuery) {
    CCollisionInfo q;
    EXPECT_EQ(q.getPrimitiveType(), eCollisionPrimitiveNone);
    // The upper bound lies just above 1, so a hit at the very end of the motion, at time 1, still
    // counts as nearer than "nothing found".
    EXPECT_EQ(q.nearestT, 1.00001f);
    EXPECT_EQ(q.minTime, 0.0f);
    EXPECT_EQ(q.slopeLimit, 1.01f);
    EXPECT_EQ(q.resultCount, 0);
    EXPECT_EQ(q.resultCapacity, 1);
    // With no list set and no result yet, the query already points at its single built-in slot,
    // which is why the capacity is 1 and not 0.
    EXPECT_EQ(q.getResult(), &q.embeddedResult);
    EXPECT_EQ(q.meshSweepT, 1.00001f);
    EXPECT_EQ(q.ignoreCount, 0);
    EXPECT_EQ(q.typeFilter[0], 0);
    EXPECT_EQ(q.context.room, -1);
    // The two times start as an inverted interval: any ordinary time is below the first and above
    // the second, so the first one recorded replaces both.
    EXPECT_EQ(q.embeddedResult.firstTime, FLT_MAX);
    EXPECT_EQ(q.embeddedResult.secondTime, -FLT_MAX);
    EXPECT_EQ(q.embeddedResult.faceIndex, -1);
}

TEST(CollisionInfoTest, SetUpsGiveKindTimesAndBox) {
    CCollisionInfo q;
    CVector c(1, 2, 3);
    q.setupSphere(c, 2);
    EXPECT_EQ(q.getPrimitiveType(), eCollisionPrimitiveSphere);
    // 4.00004 is 4 · 1.00001, the same relative margin as in the fresh query. The lower bound is
    // minus the radius, and the box reaches the radius plus 0.05 in each direction: 2 + 0.05 =
    // 2.05.
    EXPECT_FLOAT_EQ(q.nearestT, 4.00004f);
    EXPECT_EQ(q.minTime, -2.0f);
    EXPECT_TRUE(vectorNear(q.queryBox.min, c - CVector(2.05f, 2.05f, 2.05f), 1e-5f));
    EXPECT_TRUE(vectorNear(q.queryBox.max, c + CVector(2.05f, 2.05f, 2.05f), 1e-5f));

    q.setupMovingSphere(c, 0.5f, CVector(0, 3, 0));
    EXPECT_EQ(q.getPrimitiveType(), eCollisionPrimitiveMovingSphere);
    // The lower bound lets a hit lie slightly behind the start. It is a fraction of the motion:
    // 1/36 of length 3 is a distance of 1/12, and the capsule below, with the same radius and
    // length 6, gets 1/72, again 1/12.
    EXPECT_FLOAT_EQ(q.minTime, -1.0f / 36.0f);
    EXPECT_EQ(q.deltaLength, 3.0f);
    EXPECT_FLOAT_EQ(q.invDeltaLength, 1.0f / 3.0f);
    EXPECT_EQ(q.deltaDir, CVector(0, 1, 0));
    // The box covers the whole sweep. In y that is 2 + 3 · 1.00001 + 0.5 + 0.05 = 5.55003; x and z
    // have no motion and give the centre plus 0.55.
    EXPECT_TRUE(vectorNear(q.queryBox.max, CVector(1.55f, 5.55003f, 3.55f), 1e-4f));

    // The same query is set up again without motion. The inverse length must come out as 0 rather
    // than infinity, and the direction and lower bound of the previous sweep must not survive.
    q.setupMovingSphere(c, 0.5f, CVector(0, 0, 0));
    EXPECT_EQ(q.minTime, 0.0f);
    EXPECT_EQ(q.deltaLength, 0.0f);
    EXPECT_EQ(q.invDeltaLength, 0.0f);
    EXPECT_EQ(q.deltaDir, CVector(0, 0, 0));
    EXPECT_TRUE(vectorNear(q.queryBox.max, c + CVector(0.55f, 0.55f, 0.55f), 1e-5f));

    q.setupRay(CVector(0, 0, 0), CVector(0, -5, 1));
    EXPECT_EQ(q.getPrimitiveType(), eCollisionPrimitiveRay);
    EXPECT_TRUE(q.oneSided);
    // A ray's box is the exact span of its end points, with no 0.05 margin. Minimum and maximum
    // are sorted per axis, since this ray runs toward negative y.
    EXPECT_EQ(q.queryBox.min, CVector(0, -5, 0));
    EXPECT_EQ(q.queryBox.max, CVector(0, 0, 1));

    q.setupParticle(CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, -32, 0), 0.25f);
    // For a particle the last argument becomes the upper time bound as it stands, without the
    // 1.00001 factor.
    EXPECT_EQ(q.nearestT, 0.25f);
    EXPECT_EQ(q.getPrimitiveType(), eCollisionPrimitiveParticle);

    q.setupCapsule(CVector(0, 0, 0), CVector(0, 2, 0), 0.5f, CVector(6, 0, 0));
    EXPECT_EQ(q.getPrimitiveType(), eCollisionPrimitiveMovingCapsule);
    EXPECT_FLOAT_EQ(q.minTime, -1.0f / 72.0f);
    // The normal is perpendicular to both the axis and the motion: (0, 1, 0) × (1, 0, 0) = (0, 0,
    // -1). Swapping the operands would flip its sign.
    EXPECT_TRUE(vectorNear(q.capsule.deltaNormal, CVector(0, 0, -1), 1e-5f));
    q.setupCylinder(CVector(0, 0, 0), CVector(0, 2, 0), 0.5f);
    EXPECT_EQ(q.getPrimitiveType(), eCollisionPrimitiveCylinder);
    EXPECT_TRUE(vectorNear(q.queryBox.max, CVector(0.55f, 2.55f, 0.55f), 1e-5f));
}

TEST(CollisionInfoTest, OrientedBoxKindFollowsTheMotionBound) {
    CBoundingBox3D box(CVector(-1, -1, -1), CVector(1, 1, 1));
    // The two middle cases bracket the squared motion length at which the box turns from a static
    // mesh into a moving one. The kind also decides the upper bound: 100000 for a static mesh, the
    // sweep's 1.00001 for a moving one.
    struct Case {
        CVector d;
        ECollisionPrimitiveType kind;
        float nearest;
    } cases[] = {
        {CVector(0, 0, 0), eCollisionPrimitiveStaticMesh, 100000.0f},
        {CVector(0.0003f, 0, 0), eCollisionPrimitiveStaticMesh, 100000.0f}, // |d|² = 9e-8
        {CVector(0.00035f, 0, 0), eCollisionPrimitiveMovingMesh, 1.00001f}, // 1.225e-7
        {CVector(0, 5, 0), eCollisionPrimitiveMovingMesh, 1.00001f},
    };
    CMatrix turn = GenMatrix(CEulerAngles(0, 1.5707964f, 0));
    for (const Case& c : cases) {
        CCollisionInfo q;
        q.setupOrientedBox(box, CVector(10, 0, 0), turn, c.d);
        EXPECT_EQ(q.getPrimitiveType(), c.kind) << c.d.x;
        EXPECT_EQ(q.nearestT, c.nearest);
        EXPECT_EQ(q.mesh.faceCount, 12);
        EXPECT_TRUE(vectorNear(q.mesh.centroid, CVector(10, 0, 0), 1e-5f));
        // A quarter turn maps this cube onto itself, so the low side is 10 - 1 - 0.05 = 8.95. The
        // twelve faces are two triangles for each of its six sides.
        EXPECT_NEAR(q.queryBox.min.x, 8.95f, 1e-4f);
    }
    // The box's local +z (forward) corner lands along the turned forward axis (+x).
    CCollisionInfo q;
    // A long box shows the direction of the turn, which the symmetric cube above cannot: the local
    // z extent of 3 must appear along world x, plus the 0.05 margin.
    q.setupOrientedBox(CBoundingBox3D(CVector(0, 0, 0), CVector(0.5f, 0.5f, 3)), CVector(0, 0, 0), turn,
                       CVector(0, 0, 0));
    EXPECT_NEAR(q.queryBox.max.x, 3.05f, 1e-5f);
}

TEST(CollisionInfoTest, UpdateIntersectTEmptiesResultsEvenWhenLater) {
    CCollisionInfo q;
    q.setupRay(CVector(0, 0, 0), CVector(1, 0, 0));
    q.nextResult()->depth = 3;
    q.updateIntersectT(0.5f);
    EXPECT_EQ(q.resultCount, 0);
    q.nextResult();
    // 0.9 is later than the 0.5 already stored, yet it is taken and the results are dropped. The
    // method makes no comparison, so a caller must check that a hit is nearer before calling it,
    // and must add its results afterwards.
    q.updateIntersectT(0.9f);
    EXPECT_EQ(q.nearestT, 0.9f);
    EXPECT_EQ(q.resultCount, 0);
}

TEST(CollisionInfoTest, NextResultOnAFullListHandsOutTheLastEntryReset) {
    CCollisionInfo q;
    for (int i = 0; i < 3; ++i) {
        // With capacity 1, every call after the first hands out the same slot. The depth of 7
        // written in one round must read as 0 in the next, so a reused slot carries nothing over
        // from the hit it replaces.
        SCollisionResult* r = q.nextResult();
        EXPECT_EQ(r, &q.embeddedResult);
        EXPECT_EQ(r->depth, 0.0f);
        r->depth = 7.0f;
        EXPECT_EQ(q.resultCount, 1);
    }
    SCollisionResult list[3];
    q.setResultList(list, 0, 3);
    q.nextResult();
    q.nextResult();
    // The third call fills the list and the fourth gets the last entry again. Entries 0 and 1 are
    // kept, and a full list loses only its newest result.
    EXPECT_EQ(q.nextResult(), &list[2]);
    EXPECT_EQ(q.nextResult(), &list[2]);
    EXPECT_EQ(q.getResult(), &list[2]);
}

TEST(CollisionInfoTest, NextResultWithoutCapacityGivesNoSlot) {
    CCollisionInfo q;
    SCollisionResult none[1];
    // The list pointer is valid but the capacity is 0, so capacity alone decides that there is no
    // slot. Callers have to handle the null.
    q.setResultList(none, 0, 0);
    EXPECT_EQ(q.nextResult(), nullptr);
    EXPECT_EQ(q.resultCount, 0);
}

// The two unit spheres are 0.5 apart and overlap, so the kernel really needs a slot and finds
// none. It must end the process with a message instead of writing through null. The body runs in a
// child process, and the text has to match the engine's message letter for letter.
TEST(CollisionInfoDeathTest, KernelWithoutAResultSlotStops) {
    EXPECT_EXIT(
        {
            CCollisionInfo q;
            q.setupSphere(CVector(0, 0, 0), 1);
            q.setResultList(nullptr, 0, 0);
            q.spherePenetrateSphere(q.sphere, CVector(0.5f, 0, 0), 1);
        },
        ::testing::ExitedWithCode(1), "Invalid interesection point");
}

TEST(CollisionInfoTest, CopyCommonLeavesResultsAndAssignmentCopiesThem) {
    CCollisionInfo src;
    SCollisionResult list[4];
    src.setupMovingSphere(CVector(1, 1, 1), 0.5f, CVector(0, -2, 0));
    src.setResultList(list, 0, 4);
    src.purpose = 8;
    src.nextResult()->depth = 1;
    src.nextResult()->depth = 2;

    CCollisionInfo common;
    // copyCommon takes over settings and motion but not the results: the target keeps its own
    // empty list of capacity 1, so a hit recorded in it cannot land in the source's list.
    common.copyCommon(src);
    EXPECT_EQ(common.resultCount, 0);
    EXPECT_EQ(common.resultCapacity, 1);
    EXPECT_EQ(common.purpose, 8);
    EXPECT_EQ(common.delta, CVector(0, -2, 0));

    CCollisionInfo copy;
    // Assignment allocates a list of the source's full capacity, 4, although only 2 entries are in
    // use. The copy owns that list and never writes to the caller's array.
    copy = src;
    EXPECT_EQ(copy.resultCapacity, 4);
    EXPECT_TRUE(copy.resultListOwned);
    EXPECT_NE(copy.resultList, list);
    EXPECT_EQ(copy.resultCount, 2);
    EXPECT_EQ(copy.resultList[1].depth, 2.0f);
    EXPECT_EQ(copy.sphere.centre, CVector(1, 1, 1));
    EXPECT_EQ(copy.sphere.radiusSq, 0.25f);
    // Going back to defaults gives up the owned list and returns to the built-in slot, so pointers
    // into the old list are dead after this call.
    copy.setDefaults();
    EXPECT_FALSE(copy.resultListOwned);
    EXPECT_EQ(copy.resultList, &copy.embeddedResult);
}

TEST(CollisionInfoTest, CopiedMeshQueryOwnsItsFaces) {
    CCollisionInfo src;
    src.setupOrientedBox(CBoundingBox3D(CVector(0, 0, 0), CVector(1, 1, 1)), CVector(0, 0, 0), kMatrixIdentity,
                         CVector(1, 0, 0));
    CCollisionInfo copy(src);
    EXPECT_EQ(copy.getPrimitiveType(), eCollisionPrimitiveMovingMesh);
    // The faces are duplicated, not shared, so either query can be changed or destroyed without
    // touching the other.
    EXPECT_NE(copy.mesh.faces, src.mesh.faces);
    EXPECT_EQ(copy.mesh.faces[11].V1, src.mesh.faces[11].V1);
    EXPECT_EQ(copy.mesh.displacement, CVector(1, 0, 0));
    // Back to kind 0 releases the mesh.
    copy.setPrimitiveType(eCollisionPrimitiveNone);
    // Choosing the mesh kind again starts from an empty mesh; the null face pointer shows that
    // nothing of the released one is left behind.
    copy.setPrimitiveType(eCollisionPrimitiveStaticMesh);
    EXPECT_EQ(copy.mesh.faces, nullptr);
}

namespace {

// A tetrahedron with its corner at the origin, in the array form a convex geom expects. The geom
// points into this struct's own arrays, so the struct has to outlive every query that borrows
// them, and a plain copy of it would still point into the original.
struct ConvexGeom {
    CVector vertices[4] = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1)};
    unsigned char faces[4][16];
    SCollisionConvexHull::SEdge edges[6] = {{{0, 1}}, {{0, 2}}, {{0, 3}}, {{1, 2}}, {{1, 3}}, {{2, 3}}};
    dxConvex geom{nullptr};

    ConvexGeom() {
        // Each face is wound so that the cross product of its first two edges points outward: 0,
        // 2, 1 gives y × x = -z, away from the solid.
        const unsigned char lists[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
        // The fill comes first, so that the three indices copied into each 16-byte row are
        // followed by 255, which is no vertex of this hull.
        std::memset(faces, 255, sizeof(faces));
        for (int f = 0; f < 4; ++f) {
            std::memcpy(faces[f], lists[f], 3);
        }
        geom.mVertices = vertices;
        geom.mVertexCount = 4;
        geom.mFaces = faces;
        geom.mFaceCount = 4;
        geom.mEdges = edges;
        geom.mEdgeCount = 6;
        geom.mCentre = CVector(0.25f, 0.25f, 0.25f);
        const float box[6] = {0, 1, 0, 1, 0, 1};
        std::memcpy(geom.mAABB, box, sizeof(box));
    }
};

} // namespace

TEST(CollisionInfoTest, AssignedHullQueryHasItsOwnVertices) {
    ConvexGeom g;
    CCollisionInfo src;
    EXPECT_TRUE(src.setupConvexHull(&g.geom));
    EXPECT_EQ(src.getPrimitiveType(), eCollisionPrimitiveConvexHull);
    EXPECT_EQ(src.nearestT, 100000.0f);
    // Set-up from a geom only borrows the vertices. Assignment below has to copy them, otherwise
    // the inner block's end would release arrays that belong to the geom.
    EXPECT_EQ(src.hull.vertices, g.vertices); // borrowed
    {
        CCollisionInfo copy;
        copy = src;
        EXPECT_EQ(copy.hull.vertexCount, 4);
        EXPECT_TRUE(copy.hull.ownsVertices);
        EXPECT_NE(copy.hull.vertices, g.vertices);
        EXPECT_EQ(copy.hull.vertices[3], CVector(0, 0, 1));
        CVector inside(0.1f, 0.1f, 0.1f);
        // The point is inside because its coordinates are positive and their sum, 0.3, is below 1.
        // The answer for a contained point is -1, so the result must not be tested as a boolean.
        EXPECT_EQ(copy.hull.containsPointCH(&inside), -1);
    }
    // The source's borrowed arrays are untouched by the copy's release.
    EXPECT_EQ(g.vertices[3], CVector(0, 0, 1));
    EXPECT_EQ(src.hull.vertices, g.vertices);
}

TEST(CollisionInfoTest, GeomSetUpsByClass) {
    struct Case {
        dxGeom* geom;
        ECollisionPrimitiveType kind;
    } cases[] = {{CreateSphere(nullptr, 0.5f), eCollisionPrimitiveSphereODE},
                 {CreateBox(nullptr, 2, 2, 2), eCollisionPrimitiveBoxODE},
                 {CreateCapsule(nullptr, 0.5f, 2), eCollisionPrimitiveCapsule},
                 {new dxCylinder(nullptr, 0.5f, 2), eCollisionPrimitiveCylinder},
                 {CreatePlane(nullptr, 0, 1, 0, 0), eCollisionPrimitiveRay}};
    // The geom's box is stored as minimum and maximum per axis, x first, so these six numbers must
    // arrive as min (1, 3, 5) and max (2, 4, 6).
    const float box[6] = {1, 2, 3, 4, 5, 6};
    for (const Case& c : cases) {
        std::memcpy(c.geom->mAABB, box, sizeof(box));
        // A plane has no position to set. For the others the position changes after the box is
        // written and the expected box stays the same, so set-up reads the stored box, adds no
        // margin and does not derive one from the position.
        if (c.geom->mPos) {
            GeomSetPosition(c.geom, 5, 0, 0);
        }
        CCollisionInfo q;
        // An unusual value, to show that set-up from a geom leaves the time bounds alone. The
        // plane case calls setupRay afterwards, so it is left out of that check.
        q.minTime = -3;
        if (c.kind == eCollisionPrimitiveRay) {
            // A class without a query primitive leaves the kind alone and still takes the box.
            q.setupRay(CVector(0, 0, 0), CVector(1, 0, 0));
        }
        q.setupGeomODE(c.geom);
        EXPECT_EQ(q.getPrimitiveType(), c.kind);
        EXPECT_EQ(q.queryBox.min, CVector(1, 3, 5));
        EXPECT_EQ(q.queryBox.max, CVector(2, 4, 6));
        if (c.kind != eCollisionPrimitiveRay) {
            EXPECT_EQ(q.minTime, -3.0f); // times untouched
        }
        GeomDestroy(c.geom);
    }

    // A convex geom without its arrays gives kind 23 with an empty hull.
    ConvexGeom g;
    // One missing array is enough to leave the hull empty, yet the kind is still set. Code that
    // sees this kind therefore has to cope with zero vertices.
    g.geom.mEdges = nullptr;
    CCollisionInfo h;
    h.setupGeomODE(&g.geom);
    EXPECT_EQ(h.getPrimitiveType(), eCollisionPrimitiveConvexHull);
    EXPECT_EQ(h.hull.vertexCount, 0);
}

TEST_F(CollisionFilterTest, IgnoreActorAddsCollidableActorsOnce) {
    CCollisionInfo q;
    CActor* a = collidable<CCollideTestCrate>();
    q.ignoreActor(a);
    q.ignoreActor(a);
    q.ignoreActor(nullptr);
    actors.emplace_back(new CCollideTestCrate); // not collidable
    q.ignoreActor(actors.back().get());
    // Of the four calls only the first adds an entry: the repeat, the null and the actor without
    // the collidable flag are passed over.
    EXPECT_EQ(q.ignoreCount, 1);
    EXPECT_TRUE(q.isActorIgnored(a));
    EXPECT_FALSE(q.isActorIgnored(actors.back().get()));
    q.ignoreAllActors();
    EXPECT_TRUE(q.areAllActorsIgnored());
    q.ignoreActor(collidable<CCollideTestBird>());
    // A count of -1 means "all actors". Adding one more must not turn it back into an ordinary
    // count, and the bird, which was never listed, is ignored all the same.
    EXPECT_EQ(q.ignoreCount, -1);
    EXPECT_TRUE(q.isActorIgnored(actors.back().get()));
}

TEST_F(CollisionFilterTest, TypeFilterJoinsExpressionsAndIgnoresMatchingClasses) {
    CCollisionInfo q;
    q.ignoreActorType("x");
    q.ignoreActorType("y");
    // Expressions are joined with "|", so the filter reads as one pattern of alternatives, and
    // none is put in front of the first.
    EXPECT_STREQ(q.typeFilter, "x|y");
    q.ignoreActorType("z");
    EXPECT_STREQ(q.typeFilter, "x|y|z");

    CCollisionInfo birds;
    birds.ignoreActorType("CCollideTestBird");
    CActor* bird = collidable<CCollideTestBird>();
    CActor* crate = collidable<CCollideTestCrate>();
    EXPECT_TRUE(birds.isActorIgnored(bird));
    EXPECT_FALSE(birds.isActorIgnored(crate));
    // The class filter is consulted before the list, so an actor it already covers uses up none of
    // the limited entries.
    birds.ignoreActor(bird); // already ignored by its class: not added
    EXPECT_EQ(birds.ignoreCount, 0);
}

TEST_F(CollisionFilterTest, TypeFilterRefusesAnExpressionThatDoesNotFit) {
    CCollisionInfo q;
    std::string first(100, 'a'), second(27, 'b'); // 100 + 1 + 27 = 128: one too many
    q.ignoreActorType(first.c_str());
    CReportCapture capture;
    // An expression that does not fit is refused whole, with a message, and the filter stays as it
    // was. A truncated one could match other classes.
    q.ignoreActorType(second.c_str());
    EXPECT_EQ(std::string(q.typeFilter), first);
    EXPECT_NE(capture.text().find("does not fit"), std::string::npos) << capture.text();
    // 100 + 1 + 26 = 127 characters plus the terminating zero make 128. That it is accepted also
    // shows that the earlier refusal does not block later additions.
    std::string fits(26, 'c'); // 127 characters in all
    q.ignoreActorType(fits.c_str());
    EXPECT_EQ(std::string(q.typeFilter), first + "|" + fits);
}

TEST_F(CollisionFilterTest, ThirteenthActorStops) {
    EXPECT_EXIT(
        {
            CCollisionInfo q;
            for (int i = 0; i < 13; ++i) {
                // Every round needs a new actor, since a repeated one would not be added. Twelve
                // fit, and the thirteenth ends the process. This happens in the child process, so
                // the parent's fixture keeps no trace of it.
                q.ignoreActor(collidable<CCollideTestCrate>());
            }
        },
        ::testing::ExitedWithCode(1), "CCollisionInfo::ignoreActor - too many!");
}

// Results from a local query are merged by time. Within the tolerance (0.500009 against 0.5) both
// sets are kept and the nearest time stays; a later time (0.50002) is dropped; an earlier one
// (0.4) replaces what was there. The identity frame leaves only this rule to test.
TEST(CollisionInfoTest, InstanceRestoreMergesByTheTolerance) {
    struct Case {
        const char* name;
        float localT;
        int count;
        float nearest;
    } cases[] = {
        {"within", 0.500009f, 2, 0.5f},
        {"above", 0.50002f, 1, 0.5f},
        {"below", 0.4f, 1, 0.4f},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        SCollisionResult list[4];
        q.setupRay(CVector(0, 0, 0), CVector(10, 0, 0));
        q.setResultList(list, 0, 4);
        q.updateIntersectT(0.5f);
        q.nextResult()->depth = 1;
        CCollisionInfo local;
        q.instance(CVector(0, 0, 0), kMatrixIdentity, &local);
        // The time is set before the result is added, since setting it empties the list.
        local.updateIntersectT(c.localT);
        local.nextResult()->depth = 2;
        q.instanceRestore(CVector(0, 0, 0), kMatrixIdentity, local);
        EXPECT_EQ(q.resultCount, c.count) << c.name;
        EXPECT_EQ(q.nearestT, c.nearest) << c.name;
        // The depths mark the origin: 1 is the world query's own result, 2 the local one. When
        // both are kept, getResult gives the last, which is the local one.
        EXPECT_EQ(q.getResult()->depth, c.count == 1 && c.localT > 0.5f ? 1.0f : 2.0f) << c.name;
    }
}

TEST(CollisionInfoTest, InstanceThenRestoreKeepsWorldResults) {
    std::mt19937 rng(25);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
    for (int i = 0; i < 100; ++i) {
        CVector P = randomPoint(rng, 50);
        CMatrix M = GenMatrix(CEulerAngles(angle(rng), angle(rng), angle(rng)));
        // A world triangle and a moving sphere dropping onto it.
        CVector base = randomPoint(rng, 20);
        // The triangle faces up along y, since z × x = y. The sphere starts 3 above it, falls by 4
        // and has radius 0.5, so it touches at (3 - 0.5) / 4 = 0.625 of the motion, above the
        // inside of the triangle.
        SCollisionTri worldTri = makeTri(base, base + CVector(0, 0, 8), base + CVector(8, 0, 0));
        CCollisionInfo world;
        world.setupMovingSphere(base + CVector(2, 3, 2), 0.5f, CVector(0.3f, -4, 0.2f));
        // Copied before any hit is recorded, so the direct sweep in world space gives an
        // independent answer to compare with.
        CCollisionInfo direct(world);
        ASSERT_TRUE(direct.sphereSweepTriangle(direct.sphere, worldTri));

        // The same triangle stored in the object's frame.
        SCollisionTri localTri = worldTri;
        for (int k = 0; k < 3; ++k) {
            // World to local: the object's position is subtracted first, then the rotation is
            // undone. The reverse order would rotate the point about the world origin.
            localTri.vertex(k) = M.xformI2B(worldTri.vertex(k) - P);
        }
        // The copied triangle still carries the world normal, so it is computed anew from the
        // moved vertices.
        localTri.computeNormal();
        CCollisionInfo local;
        world.instance(P, M, &local);
        EXPECT_TRUE(local.sphereSweepTriangle(local.sphere, localTri)) << i;
        world.instanceRestore(P, M, local);
        ASSERT_EQ(world.resultCount, 1) << i;
        const SCollisionResult& r = *world.getResult();
        EXPECT_NEAR(world.nearestT, direct.nearestT, 1e-4f);
        EXPECT_TRUE(vectorNear(r.point, direct.getResult()->point, 2e-4f)) << i;
        EXPECT_TRUE(vectorNear(r.normal, direct.getResult()->normal, 1e-5f)) << i;
        // A result holds its own copy of the triangle that was hit, and restoring has to bring
        // that back to world space too, vertices as well as normal.
        EXPECT_TRUE(vectorNear(r.triCopy.V2, worldTri.V2, 2e-4f)) << i;
        EXPECT_TRUE(vectorNear(r.triCopy.normal(), worldTri.normal(), 1e-5f)) << i;
        local.setDefaults();
    }
}

TEST(CollisionInfoTest, InstanceMovesPrimitiveAndMotion) {
    CMatrix quarter = GenMatrix(CEulerAngles(0, 1.5707964f, 0)); // forward along +x
    CVector P(10, 0, 0);
    CCollisionInfo q;
    q.setupCapsule(CVector(12, 0, 0), CVector(12, 2, 0), 0.5f, CVector(3, 0, 0));
    SCollisionResult list[5];
    q.setResultList(list, 0, 5);
    CCollisionInfo local;
    q.instance(P, quarter, &local);
    // The local query gets its own empty list with room for as many results as the caller's, so it
    // can collect them without writing into the caller's array.
    EXPECT_EQ(local.resultCapacity, 5);
    EXPECT_TRUE(local.resultListOwned);
    EXPECT_EQ(local.resultCount, 0);
    // The start is (12, 0, 0) - (10, 0, 0) = (2, 0, 0), and world x is the object's forward axis,
    // local z. The motion only rotates, since it is a direction: (3, 0, 0) becomes (0, 0, 3).
    EXPECT_TRUE(vectorNear(local.capsule.start, CVector(0, 0, 2), 1e-5f));
    EXPECT_TRUE(vectorNear(local.capsule.unitAxis, CVector(0, 1, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(local.delta, CVector(0, 0, 3), 1e-5f));
    EXPECT_TRUE(vectorNear(local.deltaDir, CVector(0, 0, 1), 1e-5f));
    EXPECT_EQ(local.deltaLength, 3.0f);
    // The box is rebuilt in the local frame around the whole sweep: 2 + 3 + 0.5 + 0.05 = 5.55
    // along z.
    EXPECT_NEAR(local.queryBox.max.z, 5.55f, 1e-4f);
}
