// Moving-mesh kernels: the static overlap of an oriented box with level triangles, the sweep of
// a moving box with its contact merging, the motion search of a turning face, and the contacts
// of a mesh in a triangle, a plane, a sphere and a capsule through the penetration entry points.
#include "engine/collision/collide_main.h"
#include "engine/ground/math/xform.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const CVector kZero(0, 0, 0);

CMatrix identityRotation() {
    CMatrix m;
    m.identity();
    return m;
}

// A query with a twelve-entry result list, as the rigid-body layer makes them.
struct MeshQuery {
    CCollisionInfo q;
    SCollisionResult list[12];
    explicit MeshQuery(int capacity = 12) { q.setResultList(list, 0, capacity); }
    // An axis-aligned box mesh, still when d is zero.
    void box(const CBoundingBox3D& b, const CVector& d = kZero) { q.setupOrientedBox(b, kZero, identityRotation(), d); }
};

// An up-facing horizontal triangle at height y.
SCollisionTri flat(float y, float x0, float z0, float x1, float z1, float x2, float z2, uint32_t flags = kTriAllFlags) {
    SCollisionTri t = makeTri(CVector(x0, y, z0), CVector(x1, y, z1), CVector(x2, y, z2), flags);
    if (t.ny < 0.0f) {
        t = makeTri(CVector(x0, y, z0), CVector(x2, y, z2), CVector(x1, y, z1), flags);
    }
    return t;
}

CVector centroidOf(const SCollisionTri& t) {
    return (t.V0 + t.V1 + t.V2) * 0.33333334f;
}

} // namespace

TEST(MeshKernelTest, StaticIntersectKeepsTheLastAcceptedTriangle) {
    // Three floors cutting the unit box at mid height; their nearest vertices lie at squared
    // distances 50.25, 0.75 and then either 2.25 (farther: skipped) or 0.75 (as near: accepted).
    const SCollisionTri far = flat(0.5f, -5, -5, -5, 10, 10, -5);
    const SCollisionTri nearer = flat(0.5f, -0.5f, -0.5f, -0.5f, 5, 5, -0.5f);
    struct Case {
        const char* name;
        SCollisionTri third;
        int expectIndex;
    } cases[] = {
        {"farther third", flat(0.5f, -1, -1, -1, 5, 5, -1), 1},
        {"equally near third", flat(0.5f, 1.5f, 1.5f, 1.5f, -5, -5, 1.5f), 2},
    };
    for (const Case& c : cases) {
        MeshQuery m;
        m.box(CBoundingBox3D(CVector(0, 0, 0), CVector(1, 1, 1)));
        ASSERT_EQ(m.q.primitiveType, eCollisionPrimitiveStaticMesh);
        const SCollisionTri tris[3] = {far, nearer, c.third};
        EXPECT_TRUE(m.q.intersectTriList(tris, 3)) << c.name;
        ASSERT_EQ(m.q.resultCount, 1) << c.name;
        const SCollisionResult& r = m.list[0];
        const SCollisionTri& expect = tris[c.expectIndex];
        EXPECT_EQ(r.context.triIndex, c.expectIndex) << c.name;
        EXPECT_TRUE(vectorNear(r.point, centroidOf(expect), 1e-6f)) << c.name;
        EXPECT_TRUE(vectorNear(r.normal, CVector(0, 1, 0), 1e-6f)) << c.name;
        EXPECT_TRUE(vectorNear(r.triCopy.V0, expect.V0, 0.0f)) << c.name;
        EXPECT_GE(r.faceIndex, 0) << c.name;
        EXPECT_NEAR(m.q.nearestT, std::sqrt(0.75f), 1e-6f) << c.name;
    }

    // A triangle beside the box overlaps no face: nothing, and the nearest time stays.
    MeshQuery m;
    m.box(CBoundingBox3D(CVector(0, 0, 0), CVector(1, 1, 1)));
    SCollisionTri beside = flat(0.5f, 1.02f, 0, 1.02f, 1, 3, 0);
    EXPECT_FALSE(m.q.meshIntersectTriangle(m.q.mesh, beside));
    EXPECT_EQ(m.q.resultCount, 0);
    EXPECT_EQ(m.q.nearestT, 100000.0f);
}

TEST(MeshKernelTest, PlaneContactsComeFromVerticesStrictlyBehindIt) {
    struct Case {
        const char* name;
        float y0, y1; // the box's vertical extent
        int count;
        float depth;
    } cases[] = {
        {"bottom exactly on the plane", 0.0f, 1.0f, 0, 0.0f},
        {"wholly on the free side", 0.5f, 1.0f, 0, 0.0f},
        {"bottom sunk by a quarter", -0.25f, 1.0f, 4, 0.25f},
    };
    for (const Case& c : cases) {
        MeshQuery m;
        m.box(CBoundingBox3D(CVector(0, c.y0, 0), CVector(1, c.y1, 1)));
        EXPECT_EQ(m.q.penetratePlane(0, 1, 0, 0), c.count > 0) << c.name;
        ASSERT_EQ(m.q.resultCount, c.count) << c.name;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_TRUE(vectorNear(m.list[i].normal, CVector(0, -1, 0), 0.0f)) << c.name;
            EXPECT_FLOAT_EQ(m.list[i].depth, c.depth) << c.name;
            EXPECT_EQ(m.list[i].point.y, c.y0) << c.name;
        }
    }
}

TEST(MeshKernelTest, SphereAndCapsuleFormsReportWhetherAnyFaceTouched) {
    const CBoundingBox3D unit(CVector(0, 0, 0), CVector(1, 1, 1));
    struct Case {
        const char* name;
        float height; // of the shape's centre line over the box's top face
        bool touch;
    } cases[] = {
        {"resting in the top face", 0.3f, true},
        {"clear above it", 0.8f, false},
    };
    for (const Case& c : cases) {
        MeshQuery s;
        s.box(unit);
        SCollisionSphere sphere;
        CVector centre(0.5f, 1.0f + c.height, 0.5f);
        sphere.setup(&centre.x, 0.5f);
        EXPECT_EQ(s.q.penetrateSphere(sphere), c.touch) << c.name;
        EXPECT_EQ(s.q.resultCount > 0, c.touch) << c.name;
        for (int i = 0; i < s.q.resultCount; ++i) {
            // From the mesh's face toward the shape.
            EXPECT_TRUE(vectorNear(s.list[i].normal, CVector(0, 1, 0), 1e-5f)) << c.name;
            EXPECT_NEAR(s.list[i].depth, 0.5f - c.height, 1e-5f) << c.name;
        }

        MeshQuery k;
        k.box(unit);
        SCollisionCapsule capsule;
        CVector a(0.2f, 1.0f + c.height, 0.5f), b(0.8f, 1.0f + c.height, 0.5f);
        capsule.setup(&a.x, &b.x, 0.5f);
        EXPECT_EQ(k.q.penetrateCapsule(capsule), c.touch) << c.name;
        EXPECT_EQ(k.q.resultCount > 0, c.touch) << c.name;
        // The faces carry every edge and corner flag, so the top face's diagonal adds edge
        // contacts of its own; the face contacts are there among them.
        int onFace = 0;
        for (int i = 0; i < k.q.resultCount; ++i) {
            EXPECT_GT(k.list[i].normal.y, 0.0f) << c.name;
            EXPECT_GT(k.list[i].depth, 0.0f) << c.name;
            EXPECT_LE(k.list[i].depth, 0.5f - c.height + 1e-5f) << c.name;
            if (vectorNear(k.list[i].normal, CVector(0, 1, 0), 1e-5f) &&
                std::fabs(k.list[i].depth - (0.5f - c.height)) < 1e-5f) {
                ++onFace;
            }
        }
        EXPECT_EQ(onFace > 0, c.touch) << c.name;
    }
}

TEST(MeshKernelTest, PenetrationEntryPointsByKind) {
    const CBoundingBox3D unit(CVector(0, 0, 0), CVector(1, 1, 1));
    SCollisionSphere sphere;
    CVector centre(0.5f, 1.2f, 0.5f);
    sphere.setup(&centre.x, 0.5f);
    struct Case {
        const char* name;
        ECollisionPrimitiveType kind;
        bool reached;
    } cases[] = {
        {"static mesh", eCollisionPrimitiveStaticMesh, true},
        {"penetrating mesh", eCollisionPrimitivePenetratingMesh, true},
        {"contact mesh", eCollisionPrimitiveContactMesh, true},
        {"moving mesh", eCollisionPrimitiveMovingMesh, false},
        {"turning mesh", eCollisionPrimitiveTurningMesh, false},
    };
    for (const Case& c : cases) {
        MeshQuery m;
        m.box(unit);
        // Between mesh kinds the mesh itself stays.
        m.q.setPrimitiveType(c.kind);
        EXPECT_EQ(m.q.penetrateSphere(sphere), c.reached) << c.name;
        EXPECT_EQ(m.q.penetratePlane(0, 1, 0, -0.5f), c.reached) << c.name;
        EXPECT_EQ(m.q.resultCount > 0, c.reached) << c.name;
    }
    MeshQuery ray;
    ray.q.setupRay(CVector(0.5f, 3, 0.5f), CVector(0.5f, -3, 0.5f));
    EXPECT_FALSE(ray.q.penetrateSphere(sphere));
    EXPECT_FALSE(ray.q.penetratePlane(0, 1, 0, 0));
    EXPECT_EQ(ray.q.resultCount, 0);
}

TEST(MeshKernelTest, PenetrationIntoATriangle) {
    // A large up-facing floor; the mesh kind that sinks into level triangles.
    const SCollisionTri floor = flat(0.0f, -10, -10, -10, 20, 20, -10);
    {
        // The box lies wholly outside one edge plane.
        MeshQuery m;
        m.box(CBoundingBox3D(CVector(30, -0.25f, 30), CVector(31, 0.75f, 31)));
        m.q.setPrimitiveType(eCollisionPrimitivePenetratingMesh);
        EXPECT_FALSE(m.q.meshPenetrateTriangle(m.q.mesh, floor));
        EXPECT_EQ(m.q.resultCount, 0);
    }
    {
        // Wholly inside every edge plane: the plane form, one contact per vertex below it.
        MeshQuery m;
        m.box(CBoundingBox3D(CVector(0, -0.25f, 0), CVector(1, 0.75f, 1)));
        m.q.setPrimitiveType(eCollisionPrimitivePenetratingMesh);
        EXPECT_TRUE(m.q.intersectTriList(&floor, 1));
        ASSERT_EQ(m.q.resultCount, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(vectorNear(m.list[i].normal, CVector(0, -1, 0), 1e-6f));
            EXPECT_FLOAT_EQ(m.list[i].depth, 0.25f);
        }
        EXPECT_EQ(m.q.currentTri, nullptr);
        EXPECT_EQ(m.q.context.triIndex, -1);
    }
    {
        // Resting on a triangle whose edge x = 0.5 runs under the box: the points of the box
        // within the triangle's prism on its plane make contacts of depth 0 against it.
        SCollisionTri half = flat(0.0f, 0.5f, -10, 0.5f, 20, -20, 5);
        MeshQuery m;
        m.box(CBoundingBox3D(CVector(0, 0, 0), CVector(1, 1, 1)));
        m.q.setPrimitiveType(eCollisionPrimitivePenetratingMesh);
        EXPECT_TRUE(m.q.meshPenetrateTriangle(m.q.mesh, half));
        ASSERT_GT(m.q.resultCount, 0);
        for (int i = 0; i < m.q.resultCount; ++i) {
            EXPECT_TRUE(vectorNear(m.list[i].normal, CVector(0, -1, 0), 1e-6f)) << i;
            EXPECT_EQ(m.list[i].depth, 0.0f) << i;
            EXPECT_NEAR(m.list[i].point.y, 0.0f, 1e-6f) << i;
            EXPECT_LE(m.list[i].point.x, 0.5f + 1e-5f) << i;
        }
    }
    {
        // A degenerate triangle: its zero planes hold every corner, and the zero plane makes
        // no contact.
        SCollisionTri sliver = makeTri(CVector(0, 0, 0), CVector(1, 0, 0), CVector(2, 0, 0));
        MeshQuery m;
        m.box(CBoundingBox3D(CVector(0, -0.25f, 0), CVector(1, 0.75f, 1)));
        EXPECT_FALSE(m.q.meshPenetrateTriangle(m.q.mesh, sliver));
        EXPECT_EQ(m.q.resultCount, 0);
    }
}

TEST(MeshKernelTest, PenetrationAcrossATriangleEdgeTakesTheFloorNormalAndSinkDepth) {
    // A unit box sunk 0.2 ft into a floor triangle and hanging 0.85 ft over its edge x = 0.5
    // (edge 2, from the third vertex back to the first). The overlap path runs GJK against the
    // triangle widened by a 0.1 ft skirt where the edge flag is clear. Pushing the box up by
    // 0.2 ft frees it, sideways needs 0.25 ft past the skirt, so by hand the floor's normal
    // wins; with the edge flag set a sideways way out would lie on the edge, which no witness
    // may name, so the floor's plane holds there too. Each contact is a point of the box
    // clipped to the triangle (x <= 0.5) below the floor, as deep as it is below it, at most
    // 0.2 ft.
    struct Case {
        uint32_t flags;
    } cases[] = {{kTriAllFlags & ~4u}, {kTriAllFlags & ~kTriEdgeFlags}, {kTriAllFlags}};
    for (const Case& k : cases) {
        const SCollisionTri t = flat(0.0f, 0.5f, -10, -20, 5, 0.5f, 20, k.flags);
        ASSERT_EQ(t.V0.x, 0.5f);
        ASSERT_EQ(t.V2.x, 0.5f); // edge 2 is x = 0.5
        MeshQuery m;
        m.box(CBoundingBox3D(CVector(0.35f, -0.2f, 0), CVector(1.35f, 0.8f, 1)));
        m.q.setPrimitiveType(eCollisionPrimitivePenetratingMesh);
        EXPECT_TRUE(m.q.meshPenetrateTriangle(m.q.mesh, t)) << k.flags;
        ASSERT_GT(m.q.resultCount, 0) << k.flags;
        float deepest = 0.0f;
        bool nearCorner = false, farCorner = false;
        for (int i = 0; i < m.q.resultCount; ++i) {
            const SCollisionResult& r = m.list[i];
            EXPECT_TRUE(vectorNear(r.normal, CVector(0, -1, 0), 1e-6f)) << k.flags << " " << i;
            EXPECT_NEAR(r.depth, -r.point.y, 1e-6f) << k.flags << " " << i;
            EXPECT_LE(r.point.x, 0.5f + 1e-5f) << k.flags << " " << i; // nothing past the edge
            EXPECT_GE(r.point.x, 0.35f - 1e-5f) << k.flags << " " << i;
            EXPECT_LE(r.depth, 0.2f + 1e-6f) << k.flags << " " << i;
            deepest = std::fmax(deepest, r.depth);
            nearCorner = nearCorner || vectorNear(r.point, CVector(0.35f, -0.2f, 0), 1e-5f);
            farCorner = farCorner || vectorNear(r.point, CVector(0.35f, -0.2f, 1), 1e-5f);
        }
        EXPECT_FLOAT_EQ(deepest, 0.2f) << k.flags;
        EXPECT_TRUE(nearCorner && farCorner) << k.flags; // the bottom corners under the floor
    }
}

namespace {

// Two floor triangles sharing the edge x + z = 0.3, which crosses under the box away from its
// corners.
void sharedEdgeFloor(SCollisionTri out[2]) {
    out[0] = flat(0.0f, -5, -5, -5, 5.3f, 5.3f, -5);
    out[1] = flat(0.0f, 5.3f, -5, -5, 5.3f, 5.3f, 5.3f);
}

bool onSharedEdge(const CVector& p) {
    return std::fabs(p.x + p.z - 0.3f) < 1e-4f;
}

} // namespace

TEST(MeshKernelTest, SweepLandsOnAFloorAndDropsContactsOnASharedEdge) {
    SCollisionTri floor[2];
    sharedEdgeFloor(floor);
    MeshQuery m;
    m.box(CBoundingBox3D(CVector(-0.5f, 1.5f, -0.5f), CVector(0.5f, 2.5f, 0.5f)), CVector(0, -3, 0));
    ASSERT_EQ(m.q.primitiveType, eCollisionPrimitiveMovingMesh);
    EXPECT_TRUE(m.q.intersectTriList(floor, 2));
    EXPECT_NEAR(m.q.nearestT, 0.5f, 1e-4f);
    ASSERT_GT(m.q.resultCount, 0);
    int dropped = 0;
    for (int i = 0; i < m.q.resultCount; ++i) {
        const SCollisionResult& r = m.list[i];
        EXPECT_NEAR(r.point.y, 0.0f, 1e-4f) << i;
        EXPECT_LE(std::fabs(r.point.x), 0.5f + 1e-4f) << i;
        EXPECT_LE(std::fabs(r.point.z), 0.5f + 1e-4f) << i;
        EXPECT_GE(r.faceIndex, 0) << i;
        EXPECT_TRUE(r.context.triIndex == 0 || r.context.triIndex == 1) << i;
        EXPECT_EQ(r.valid, !onSharedEdge(r.point)) << i;
        dropped += r.valid ? 0 : 1;
    }
    EXPECT_GT(dropped, 0);
    // A point found again is merged into the result that holds it, never added twice.
    for (int i = 0; i < m.q.resultCount; ++i) {
        for (int j = i + 1; j < m.q.resultCount; ++j) {
            EXPECT_GE((m.list[i].point - m.list[j].point).lengthSq(), CCollisionInfo::kNearTolSq) << i << " " << j;
        }
    }
    // The query box now ends at the contact time.
    EXPECT_NEAR(m.q.queryBox.min.y, 0.0f - 0.05f, 1e-4f);
}

TEST(MeshKernelTest, SweepWithAFullListIgnoresContactsThatAreNotEarlier) {
    SCollisionTri floor[2];
    sharedEdgeFloor(floor);
    MeshQuery m(1);
    m.box(CBoundingBox3D(CVector(-0.5f, 1.5f, -0.5f), CVector(0.5f, 2.5f, 0.5f)), CVector(0, -3, 0));
    EXPECT_TRUE(m.q.intersectTriList(floor, 2));
    ASSERT_EQ(m.q.resultCount, 1);
    // The second triangle's contacts at the same time neither merge nor clear the first's.
    EXPECT_EQ(m.list[0].context.triIndex, 0);
    EXPECT_TRUE(m.list[0].valid);
    EXPECT_NEAR(m.q.nearestT, 0.5f, 1e-4f);
}

TEST(MeshKernelTest, SweepSkipsATriangleWhoseBoxOnlyTouchesTheQueryBox) {
    MeshQuery m;
    m.box(CBoundingBox3D(CVector(-0.5f, 1.5f, -0.5f), CVector(0.5f, 2.5f, 0.5f)), CVector(0, -3, 0));
    const float below = m.q.queryBox.min.y;
    SCollisionTri touching = flat(below, -5, -5, -5, 5, 5, -5);
    SCollisionTri inside = flat(-1.4f, -5, -5, -5, 5, 5, -5);
    EXPECT_FALSE(m.q.meshSweepTriangle(m.q.mesh, touching));
    EXPECT_EQ(m.q.resultCount, 0);
    EXPECT_TRUE(m.q.meshSweepTriangle(m.q.mesh, inside));
    EXPECT_GT(m.q.resultCount, 0);
}

namespace {

// A one-face mesh of the turning kind: the face moves from start to end, each vertex along its
// own straight path, with common displacement `common`.
void turningFace(CCollisionInfo& q, const CVector start[3], const CVector end[3], const CVector& common) {
    q.setPrimitiveType(eCollisionPrimitiveTurningMesh);
    SCollisionCollideMesh& m = q.mesh;
    const uint16_t indices[3] = {0, 1, 2};
    SCollisionCollideMesh::SMeshSetup setup;
    setup.vertices = start;
    setup.vertexCount = 3;
    setup.indices = indices;
    setup.triCount = 1;
    m.mode = 2;
    m.resize(1, true);
    m.initStart(setup, kXFormIdentity);
    SCollisionCollideMesh::SFaceEnd& e = m.ends[0];
    for (int k = 0; k < 3; ++k) {
        e.tri.vertex(k) = end[k];
        e.vertexDelta[k] = end[k] - start[k];
    }
    e.tri.flags = kTriAllFlags;
    e.tri.computeNormal();
    e.tri.computeEdges();
    e.commonDelta = common;
    q.nearestT = kCollisionNoHitTime;
    m.calcBoundingBox(q.queryBox, 1.0f);
}

} // namespace

TEST(MeshKernelTest, TurningFaceFindsItsFirstContact) {
    const SCollisionTri floor = flat(0.0f, -10, -10, -10, 20, 20, -10);
    // Down-facing face (it meets the floor from above) at height 1.
    const CVector start[3] = {CVector(0, 1, 0), CVector(1, 1, 0), CVector(0, 1, 1)};
    struct Case {
        const char* name;
        CVector end[3];
        double expect; // the search's estimate
        double exact;  // the first time a vertex reaches the floor
    } cases[] = {
        // Same orientation at the end: one swept test, exact.
        {"translating", {CVector(0, -1, 0), CVector(1, -1, 0), CVector(0, -1, 1)}, 0.5, 0.5},
        // Tipping while it falls: vertex 1 lands first, at 1/2.1. The bisection brackets the
        // landing between the face at lo and the end pose moved back along the common motion,
        // and estimates it from the final pair (computed for this motion by hand: 0.48832).
        {"tipping", {CVector(0, -0.9f, 0), CVector(1, -1.1f, 0), CVector(0, -0.8f, 1)}, 0.48832, 1.0 / 2.1},
    };
    for (const Case& c : cases) {
        CCollisionInfo q;
        SCollisionResult list[12];
        q.setResultList(list, 0, 12);
        CVector common = (c.end[0] + c.end[1] + c.end[2] - start[0] - start[1] - start[2]) * (1.0f / 3.0f);
        turningFace(q, start, c.end, common);
        ASSERT_LT(q.mesh.faces[0].ny, 0.0f) << c.name;
        EXPECT_TRUE(q.intersectTriList(&floor, 1)) << c.name;
        EXPECT_NEAR(q.nearestT, c.expect, 2e-4) << c.name;
        EXPECT_NEAR(q.nearestT, c.exact, 0.015) << c.name;
        ASSERT_GT(q.resultCount, 0) << c.name;
        for (int i = 0; i < q.resultCount; ++i) {
            EXPECT_NEAR(list[i].point.y, 0.0f, 0.02f) << c.name;
        }
    }
}

TEST(MeshKernelTest, SingleTrianglesReachTheMeshKernelsByKind) {
    const SCollisionTri cutting = flat(0.5f, -5, -5, -5, 10, 10, -5);
    struct Case {
        const char* name;
        CVector displacement;
        ECollisionPrimitiveType kind;
        bool hit;
    } cases[] = {
        {"static mesh", kZero, eCollisionPrimitiveStaticMesh, true},
        // Falls onto the triangle below it.
        {"moving mesh", CVector(0, -1, 0), eCollisionPrimitiveMovingMesh, true},
        {"penetrating mesh (lists only)", kZero, eCollisionPrimitivePenetratingMesh, false},
    };
    for (const Case& c : cases) {
        MeshQuery m;
        const float lift = c.kind == eCollisionPrimitiveMovingMesh ? 0.75f : 0.0f;
        m.box(CBoundingBox3D(CVector(0, lift, 0), CVector(1, 1 + lift, 1)), c.displacement);
        m.q.setPrimitiveType(c.kind);
        m.q.context.triIndex = 5;
        EXPECT_EQ(m.q.intersectTriangle(cutting), c.hit) << c.name;
        EXPECT_EQ(m.q.resultCount > 0, c.hit) << c.name;
        // A single triangle leaves the context alone.
        EXPECT_EQ(m.q.context.triIndex, 5) << c.name;
    }
}

TEST(MeshKernelTest, SweepRepairsAHeldContactByTheLowestCentroidScore) {
    // The box lands on the floor at t = 0.5 with its bottom corners among the contacts; a
    // result already holds the corner (0.5, 0, 0.5) from triangle 0, a wall whose centroid is at
    // the given height, and from face `held`. Along the downward motion the pairing whose
    // triangle centroid lies farthest above its face centroid wins; ties keep the held one.
    // Faces 6 and 7 are the box's bottom, 8 and 9 its top.
    const SCollisionTri floor = flat(0.0f, -5, -5, -5, 15, 15, -5);
    const SCollisionTri far = flat(50.0f, 40, 40, 40, 45, 45, 40); // skipped by the box test
    const CVector corner(0.5f, 0.0f, 0.5f);
    struct Case {
        const char* name;
        float wallHeight;
        int held;
        bool faceKept;
        int triIndex;
    } cases[] = {
        {"held pairing is lowest", 10.0f, 6, true, 0},
        {"a lower face takes it", 10.0f, 8, false, 0},
        {"the new face and triangle take it", -10.0f, 8, false, 1},
    };
    for (const Case& c : cases) {
        MeshQuery m;
        m.box(CBoundingBox3D(CVector(-0.5f, 1.5f, -0.5f), CVector(0.5f, 2.5f, 0.5f)), CVector(0, -3, 0));
        // The contact is not earlier than the time already held, so it merges.
        m.q.updateIntersectT(0.5f);
        SCollisionTri wall = makeTri(CVector(3, c.wallHeight - 1, -1), CVector(3, c.wallHeight + 2, -1),
                                     CVector(3, c.wallHeight - 1, 2));
        SCollisionResult& R = m.list[0];
        R.reset();
        R.point = corner;
        R.normal = CVector(0, 1, 0);
        R.faceIndex = c.held;
        R.context.triIndex = 0;
        R.setTriangle(&wall);
        m.q.resultCount = 1;
        const SCollisionTri tris[2] = {far, floor};
        EXPECT_TRUE(m.q.intersectTriList(tris, 2)) << c.name;
        EXPECT_NEAR(m.q.nearestT, 0.5f, 1e-6f) << c.name;
        EXPECT_TRUE(vectorNear(R.point, corner, 0.0f)) << c.name;
        EXPECT_TRUE(R.valid) << c.name;
        EXPECT_EQ(R.faceIndex == c.held, c.faceKept) << c.name;
        EXPECT_EQ(R.context.triIndex, c.triIndex) << c.name;
        const SCollisionTri& expectTri = c.triIndex == 1 ? floor : wall;
        EXPECT_TRUE(vectorNear(R.triCopy.V0, expectTri.V0, 0.0f)) << c.name;
        int atCorner = 0;
        for (int i = 0; i < m.q.resultCount; ++i) {
            atCorner += (m.list[i].point - corner).lengthSq() < CCollisionInfo::kNearTolSq ? 1 : 0;
        }
        EXPECT_EQ(atCorner, 1) << c.name;
    }
}
