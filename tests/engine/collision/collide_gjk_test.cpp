// GJK and the expanding polytope: overlap and penetration of convex point sets reached through
// their support points, checked against a double-precision separating-axis reference.
#include "engine/collision/collide_gjk.h"
#include "engine/ground/math/xform.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/hull_shapes.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

namespace {

const CVector kUnitAxes[3] = {CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1)};

std::vector<CVector> cube(const CVector& centre, float half) {
    const float h[3] = {half, half, half};
    return boxPoints(centre, kUnitAxes, h);
}

bool finite(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

struct Outcome {
    bool hit;
    CVector v, pointA, pointB;
};

// The GJK object is large: one on the heap per run, as a caller's stack frame would hold it.
Outcome penetrate(const std::vector<CVector>& a, const std::vector<CVector>& b, CVector start = CVector(1, 0, 0)) {
    PointMesh A(a), B(b);
    auto gjk = std::make_unique<CCollide_GJK>();
    Outcome o{false, start, CVector(0, 0, 0), CVector(0, 0, 0)};
    o.hit = gjk->penetrate(&o.v.x, &o.pointA.x, &o.pointB.x, A.get(), B.get());
    return o;
}

bool intersects(const std::vector<CVector>& a, const std::vector<CVector>& b, CVector start = CVector(1, 0, 0)) {
    PointMesh A(a), B(b);
    auto gjk = std::make_unique<CCollide_GJK>();
    return gjk->intersect(&start.x, A.get(), B.get());
}

} // namespace

TEST(GjkTest, UnitCubesApartAndOverlapping) {
    EXPECT_FALSE(intersects(cube(CVector(0, 0, 0), 0.5f), cube(CVector(1.5f, 0, 0), 0.5f)));
    EXPECT_FALSE(penetrate(cube(CVector(0, 0, 0), 0.5f), cube(CVector(1.5f, 0, 0), 0.5f)).hit);

    EXPECT_TRUE(intersects(cube(CVector(0, 0, 0), 0.5f), cube(CVector(0.5f, 0, 0), 0.5f)));
    Outcome o = penetrate(cube(CVector(0, 0, 0), 0.5f), cube(CVector(0.5f, 0.1f, 0.05f), 0.5f));
    ASSERT_TRUE(o.hit);
    EXPECT_TRUE(vectorNear(o.v, CVector(0.5f, 0, 0), 1e-5f));
    EXPECT_NEAR(o.pointA.x, 0.5f, 1e-5f) << "on A's +x face";
    EXPECT_NEAR(o.pointB.x, 0.0f, 1e-5f) << "on B's -x face";
    EXPECT_TRUE(vectorNear(o.pointA - o.pointB, o.v, 1e-5f));
}

TEST(GjkTest, RandomBoxAndHullPairsAgreeWithTheReference) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1.6f, 1.6f), h(0.2f, 0.9f);
    int overlaps = 0, apart = 0;
    for (int i = 0; i < 600; ++i) {
        std::vector<CVector> a, b;
        CVector axes[3];
        randomAxes(rng, axes);
        const float half[3] = {h(rng), h(rng), h(rng)};
        a = boxPoints(CVector(0, 0, 0), axes, half);
        CVector centre(u(rng), u(rng), u(rng));
        if (i % 2 == 0) {
            randomAxes(rng, axes);
            const float half2[3] = {h(rng), h(rng), h(rng)};
            b = boxPoints(centre, axes, half2);
        } else {
            b = spherePoints(rng, 4 + i % 12, centre, 0.3f + 0.6f * float(i % 7) / 6);
        }
        double ref = refHullPenetration(a, b);
        // GJK counts shapes closer than about 0.35% of the simplex's size as touching.
        if (std::fabs(ref) < 0.01) {
            continue;
        }
        CVector start = centre.lengthSq() > 0 ? centre : CVector(1, 0, 0);
        ASSERT_EQ(intersects(a, b, start), ref > 0) << i << " ref " << ref;
        Outcome o = penetrate(a, b, start);
        ASSERT_EQ(o.hit, ref > 0) << i << " ref " << ref;
        if (ref < 0) {
            ++apart;
            continue;
        }
        ++overlaps;
        ASSERT_TRUE(finite(&o.v.x) && finite(&o.pointA.x) && finite(&o.pointB.x)) << i;
        ASSERT_NEAR(o.v.length(), ref, 1e-3 * (1.0 + ref)) << i;
        ASSERT_TRUE(vectorNear(o.pointA - o.pointB, o.v, 1e-3f)) << i;
    }
    EXPECT_GT(overlaps, 150);
    EXPECT_GT(apart, 100);
}

TEST(GjkTest, LongSearchRunsOutOfRoomWithoutAPenetration) {
    // Two round point clouds: their difference has thousands of vertices, far more than the
    // polytope may hold. The search uses up its face pool and ends with no penetration.
    std::mt19937 rng(4);
    std::vector<CVector> a = spherePoints(rng, 400, CVector(0, 0, 0), 1.0f);
    std::vector<CVector> b = spherePoints(rng, 400, CVector(0.7f, 0.4f, 0.2f), 1.0f);
    PointMesh A(a), B(b);
    auto gjk = std::make_unique<CCollide_GJK>();
    CVector v(0.7f, 0.4f, 0.2f), pa, pb;
    EXPECT_TRUE(gjk->intersect(&v.x, A.get(), B.get()));
    v = CVector(0.7f, 0.4f, 0.2f);
    EXPECT_FALSE(gjk->penetrate(&v.x, &pa.x, &pb.x, A.get(), B.get()));
    EXPECT_EQ(gjk->freeFaces, nullptr) << "every face record was used";

    // The same object runs a small search afterwards.
    PointMesh C(cube(CVector(0, 0, 0), 0.5f)), D(cube(CVector(0.5f, 0.1f, 0.05f), 0.5f));
    v = CVector(1, 0, 0);
    ASSERT_TRUE(gjk->penetrate(&v.x, &pa.x, &pb.x, C.get(), D.get()));
    EXPECT_TRUE(vectorNear(v, CVector(0.5f, 0, 0), 1e-5f));
}

TEST(GjkTest, LineAndTriangleSimplicesGrowToATetrahedron) {
    // Two coincident cubes: A - B is the cube of half size 2 about the origin.
    std::vector<CVector> a = cube(CVector(0, 0, 0), 1.0f);
    PointMesh A(a), B(a);
    auto gjk = std::make_unique<CCollide_GJK>();
    // A segment of A - B through the origin, between opposite corners.
    gjk->y[0] = CVector(2, 2, 2);
    gjk->y[1] = CVector(-2, -2, -2);
    ASSERT_TRUE(gjk->expandLineToTetrahedron(A.get(), B.get()));
    EXPECT_TRUE(isOriginContained(&gjk->y[0].x, &gjk->y[1].x, &gjk->y[2].x, &gjk->y[3].x));
    for (int s = 2; s < 4; ++s) {
        EXPECT_TRUE(vectorNear(gjk->y[s], gjk->pA[s] - gjk->pB[s], 0)) << s;
    }

    // A triangle of A - B with the origin inside it.
    gjk->y[0] = CVector(2, -2, 2);
    gjk->y[1] = CVector(-2, 2, 2);
    gjk->y[2] = CVector(0, 0, -2);
    ASSERT_TRUE(gjk->expandTriangleToTetrahedron(A.get(), B.get()));
    EXPECT_TRUE(isOriginContained(&gjk->y[0].x, &gjk->y[1].x, &gjk->y[2].x, &gjk->y[3].x));

    // A flat difference (both shapes in one plane) cannot enclose the origin.
    std::vector<CVector> flatA = {CVector(-1, 0, -1), CVector(1, 0, -1), CVector(1, 0, 1), CVector(-1, 0, 1)};
    PointMesh FA(flatA), FB(flatA);
    auto flat = std::make_unique<CCollide_GJK>();
    flat->y[0] = CVector(1, 0, 0);
    flat->y[1] = CVector(-0.5f, 0, 1);
    flat->y[2] = CVector(-0.5f, 0, -1);
    EXPECT_FALSE(flat->expandTriangleToTetrahedron(FA.get(), FB.get()));
    flat->y[1] = CVector(-1, 0, 0);
    EXPECT_FALSE(flat->expandLineToTetrahedron(FA.get(), FB.get()));
}

TEST(GjkTest, OriginContainment) {
    const CVector p0(-1, -1, -1), p1(3, -1, -1), p2(-1, 3, -1), p3(-1, -1, 3);
    struct Case {
        const char* name;
        CVector shift;
        bool inside;
    } cases[] = {
        {"inside", CVector(0, 0, 0), true},
        {"outside", CVector(3, 0, 0), false},
        {"at a corner", CVector(1, 1, 1), false},
    };
    for (const Case& k : cases) {
        CVector q0 = p0 + k.shift, q1 = p1 + k.shift, q2 = p2 + k.shift, q3 = p3 + k.shift;
        EXPECT_EQ(isOriginContained(&q0.x, &q1.x, &q2.x, &q3.x), k.inside) << k.name;
        EXPECT_EQ(isOriginContained(&q3.x, &q2.x, &q1.x, &q0.x), k.inside) << k.name << " reversed";
    }
    CVector z(0, 0, 0);
    EXPECT_FALSE(isOriginContained(&z.x, &z.x, &z.x, &z.x));
}

TEST(GjkTest, DegenerateInputNeverGivesNaN) {
    std::mt19937 rng(9);
    std::vector<CVector> box = cube(CVector(0, 0, 0), 0.5f);
    std::vector<CVector> flat = {CVector(-1, 0, -1), CVector(1, 0, -1), CVector(1, 0, 1), CVector(-1, 0, 1)};
    std::vector<CVector> sliver = {CVector(0, -1, 0), CVector(0, 1, 0), CVector(1e-6f, 0, 0)};
    std::vector<CVector> point = {CVector(0.1f, 0.17f, 0.05f)};
    struct Case {
        const char* name;
        std::vector<CVector> a, b;
        CVector start;
    } cases[] = {
        {"coincident boxes", box, box, CVector(1, 0, 0)},
        {"coincident, zero start axis", box, box, CVector(0, 0, 0)},
        {"flat against flat", flat, flat, CVector(0, 1, 0)},
        {"flat through a box", flat, box, CVector(1, 0, 0)},
        {"sliver through a box", sliver, box, CVector(0, 1, 0)},
        {"point inside a box", point, box, CVector(0, 0, 1)},
        {"point against itself", point, point, CVector(1, 0, 0)},
        {"NaN start axis", box, box, CVector(NAN, 0, 0)},
    };
    for (const Case& k : cases) {
        Outcome o = penetrate(k.a, k.b, k.start);
        if (o.hit) {
            EXPECT_TRUE(finite(&o.v.x) && finite(&o.pointA.x) && finite(&o.pointB.x)) << k.name;
        }
        CVector v = k.start;
        PointMesh A(k.a), B(k.b);
        auto gjk = std::make_unique<CCollide_GJK>();
        if (gjk->intersect(&v.x, A.get(), B.get())) {
            EXPECT_TRUE(finite(&v.x)) << k.name;
        }
    }
    // A flat difference has no volume: the polytope cannot be built, so no penetration.
    EXPECT_FALSE(penetrate(flat, flat, CVector(0, 1, 0)).hit);
    // A point inside a box does penetrate: depth to the nearest face.
    Outcome p = penetrate(point, box, CVector(0, 0, 1));
    ASSERT_TRUE(p.hit);
    EXPECT_NEAR(p.v.length(), 0.33f, 1e-4f);
}

TEST(GjkTest, SupportCloudsGiveTheMeshesOwnSupportPoints) {
    // The cloud keeps each vertex once, in the order the face scan first meets it, so the first
    // farthest vertex is the scan's: axis directions tie corners of a cube, a point named as +0
    // and as -0 ties with itself, and a mesh with more vertices than a cloud holds is searched
    // through its faces.
    std::mt19937 rng(0x5EED);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<std::vector<CVector>> shapes = {cube(CVector(0, 0, 0), 0.5f), cube(CVector(3, -2, 1), 0.25f)};
    shapes.push_back({CVector(0.0f, 1, 0), CVector(-0.0f, 1, 0), CVector(1, 0, 0), CVector(0, 0, -0.0f),
                      CVector(0, 0, 0.0f), CVector(-1, 0, 0)});
    std::vector<CVector> many;
    for (int i = 0; i < SSupportCloud::kCapacity + 12; ++i) {
        many.push_back(CVector(u(rng), u(rng), u(rng)));
    }
    shapes.push_back(many);
    std::vector<CVector> directions;
    for (const CVector& a : kUnitAxes) {
        directions.push_back(a);
        directions.push_back(-a);
        directions.push_back(a + kUnitAxes[(&a - kUnitAxes + 1) % 3]);
    }
    directions.push_back(CVector(0, 0, 0));
    directions.push_back(CVector(NAN, 0, 1));
    for (int i = 0; i < 200; ++i) {
        directions.push_back(CVector(u(rng), u(rng), u(rng)));
    }
    auto compare = [&](const SCollisionCollideMesh& mesh, const char* what, bool searchesFaces) {
        const SSupportCloud cloud(mesh);
        EXPECT_EQ(cloud.mesh != nullptr, searchesFaces) << what;
        for (const CVector& d : directions) {
            CVector fromMesh(-7, -7, -7), fromCloud(-7, -7, -7);
            mesh.getSupportPoint(&fromMesh.x, &d.x);
            cloud.support(&fromCloud.x, d);
            ASSERT_EQ(std::memcmp(&fromMesh, &fromCloud, sizeof(CVector)), 0)
                << what << " along " << d.x << " " << d.y << " " << d.z;
        }
    };
    for (size_t s = 0; s < shapes.size(); ++s) {
        PointMesh mesh(shapes[s]);
        compare(*mesh.get(), ("points " + std::to_string(s)).c_str(), s == shapes.size() - 1);
    }
    // The oriented box's mesh: twelve faces over eight corners, each corner met several times.
    SCollisionCollideMesh box;
    box.constructor();
    const SCollisionCollideMesh::SMeshSetup setup(CBoundingBox3D(CVector(-0.5f, -0.25f, -1), CVector(0.5f, 0.25f, 1)));
    box.resize(setup.triCount, false);
    box.initStart(setup, kXFormIdentity);
    compare(box, "box", false);
    box.reset();
    // No faces: the output is left as it was.
    SCollisionCollideMesh empty;
    empty.constructor();
    CVector out(-7, -7, -7);
    SSupportCloud(empty).support(&out.x, CVector(1, 0, 0));
    EXPECT_EQ(out, CVector(-7, -7, -7));
}
