// Convex hull pair kernels: the query's hull against another hull, a box, a sphere and a
// capsule, reached through the contact entry points.
#include "engine/collision/collide_main.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"
#include "tests/support/hull_shapes.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

const CVector kWorldAxes[3] = {CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1)};

std::vector<CVector> alignedBox(const CVector& centre, float hx, float hy, float hz) {
    const float half[3] = {hx, hy, hz};
    return boxPoints(centre, kWorldAxes, half);
}

SCollisionBox makeHullPairBox(const CVector& centre, const CVector* axes, const float* half) {
    SCollisionBox b;
    for (int i = 0; i < 3; ++i) {
        b.rows[i].axis = axes[i];
        b.rows[i].half = half[i];
    }
    b.centre = centre;
    return b;
}

// A contact query whose primitive is the given hull (borrowed).
struct HullQuery {
    CCollisionInfo q;
    SCollisionResult list[12];
    explicit HullQuery(const SCollisionConvexHull& h) {
        q.setResultList(list, 0, 12);
        q.setPrimitiveType(eCollisionPrimitiveConvexHull);
        q.hull.setupConvexHull(h.centre, h.vertices, h.vertexCount, h.faceLists, h.faceCount, h.edges, h.edgeCount);
        h.calcBoundingBox(q.queryBox);
    }
    int count() const { return q.resultCount; }
    bool sound() const {
        for (int i = 0; i < q.resultCount; ++i) {
            const SCollisionResult& r = list[i];
            if (!std::isfinite(r.point.x + r.point.y + r.point.z + r.depth) || r.depth < 0.0f ||
                std::fabs(r.normal.length() - 1.0f) > 1e-3f) {
                return false;
            }
        }
        return true;
    }
};

} // namespace

TEST(ConvexHullPairTest, BoxesFaceToFaceClipOrAverageWhenDeep) {
    // H spans x, z in [-20, 20] and y in [-12, 12]; B spans x in [-30, 10], z in [-15, 15] and
    // sits on H's top face. B's first bottom corner overhangs H, so a deep contact cannot be
    // taken at it and the clipped face's average is used.
    HullShape H(alignedBox(CVector(0, 0, 0), 20, 12, 20));
    struct Case {
        float penetration;
        int expected;
    } cases[] = {{0.05f, 4}, {11.0f, 1}};
    for (const Case& k : cases) {
        HullShape B(alignedBox(CVector(-10, 24.0f - k.penetration, 0), 20, 12, 15));
        HullQuery c(H.hull());
        EXPECT_TRUE(c.q.penetrateConvexHull(B.hull())) << k.penetration;
        ASSERT_EQ(c.count(), k.expected) << k.penetration;
        for (int i = 0; i < k.expected; ++i) {
            const SCollisionResult& r = c.list[i];
            EXPECT_TRUE(vectorNear(r.normal, CVector(0, -1, 0), 1e-6f)) << "from B toward H";
            EXPECT_NEAR(r.depth, k.penetration, 1e-4f);
            // On one face of the overlap or the other: the face axes and the edge pairs along
            // the same normal tie, and rounding picks which face gets clipped.
            EXPECT_TRUE(std::fabs(r.point.y - (12.0f - k.penetration)) < 1e-4f ||
                        (k.expected == 4 && std::fabs(r.point.y - 12.0f) < 1e-4f))
                << r.point.y;
            if (k.expected == 4) {
                EXPECT_TRUE(std::fabs(r.point.x + 20) < 1e-4f || std::fabs(r.point.x - 10) < 1e-4f) << r.point.x;
                EXPECT_NEAR(std::fabs(r.point.z), 15.0f, 1e-4f);
            }
        }
        if (k.expected == 1) {
            EXPECT_TRUE(vectorNear(c.list[0].point, CVector(-5, 1, 0), 1e-4f));
        }
    }
}

TEST(ConvexHullPairTest, ApartOrOnlyTheCentreAxisGivesNothing) {
    HullShape H(alignedBox(CVector(0, 0, 0), 1, 1, 1));
    HullShape far(alignedBox(CVector(0, 2.5f, 0), 1, 1, 1));
    HullShape same(alignedBox(CVector(0, 0, 0), 1, 1, 1));
    HullQuery a(H.hull());
    EXPECT_FALSE(a.q.penetrateConvexHull(far.hull()));
    EXPECT_EQ(a.count(), 0);
    // Coincident shapes: no centre axis, every face filtered out, and the edge pairs decide.
    HullQuery b(H.hull());
    b.q.penetrateConvexHull(same.hull());
    EXPECT_TRUE(b.sound());

    // The other kinds of query have no hull kernel.
    CCollisionInfo sphereQuery;
    sphereQuery.setupSphere(CVector(0, 0, 0), 1);
    EXPECT_FALSE(sphereQuery.penetrateConvexHull(H.hull()));
}

TEST(ConvexHullPairTest, RandomHullPairsAgreeWithTheReference) {
    // Hulls of up to 32 vertices (up to 90 edges as the other hull: more than a 48-entry edge
    // table could hold) against each other: overlap exactly when the reference finds no
    // separating axis, and shallow contacts no deeper than the reference depth.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-1.8f, 1.8f);
    int overlaps = 0, manyEdges = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<CVector> pa = spherePoints(rng, 4 + i % 9, CVector(0, 0, 0), 1.0f);
        std::vector<CVector> pb = spherePoints(rng, i % 3 == 0 ? 32 : 5 + i % 7, CVector(u(rng), u(rng), u(rng)),
                                               0.4f + 0.8f * float(i % 5) / 4);
        double ref = refHullPenetration(pa, pb);
        if (std::fabs(ref) < 1e-3) {
            continue;
        }
        HullShape A(pa), B(pb);
        manyEdges += B.hull().edgeCount > 48;
        HullQuery c(A.hull());
        bool hit = c.q.penetrateConvexHull(B.hull());
        ASSERT_TRUE(c.sound()) << i;
        if (ref < 0) {
            ASSERT_FALSE(hit) << i << " apart by the reference";
            ASSERT_EQ(c.count(), 0) << i;
            continue;
        }
        ++overlaps;
        if (hit) {
            ASSERT_GT(c.count(), 0) << i;
        }
        if (ref < 0.2) {
            for (int r = 0; r < c.count(); ++r) {
                ASSERT_LE(c.list[r].depth, ref + 0.02) << i;
            }
        }
    }
    EXPECT_GT(overlaps, 60);
    EXPECT_GT(manyEdges, 50);
}

TEST(ConvexHullPairTest, HullClaimingMoreEdgesThanAnyHullCanHaveIsRefused) {
    // One-byte vertex indices allow at most 3·256 - 6 edges; a record claiming more is refused
    // with a message instead of overrunning the edge table.
    HullShape H(alignedBox(CVector(0, 0, 0), 1, 1, 1));
    HullShape B(alignedBox(CVector(0, 1.5f, 0), 1, 1, 1));
    std::vector<SCollisionConvexHull::SEdge> edges(800, SCollisionConvexHull::SEdge{{0, 1}});
    SCollisionConvexHull bogus = B.hull();
    bogus.edges = edges.data();
    bogus.edgeCount = int(edges.size());
    bogus.planes = nullptr; // a shallow copy must not share the plane array
    bogus.planeCapacity = 0;
    bogus.planesValid = 0;
    HullQuery c(H.hull());
    CReportCapture capture;
    EXPECT_FALSE(c.q.penetrateConvexHull(bogus));
    EXPECT_EQ(c.count(), 0);
    EXPECT_NE(capture.text().find("800 edges refused"), std::string::npos) << capture.text();
    bogus.destructorConvexHull();

    // The real hull, with its 12 edges, is handled.
    HullQuery ok(H.hull());
    EXPECT_TRUE(ok.q.penetrateConvexHull(B.hull()));
}

TEST(ConvexHullPairTest, EdgePairWithoutAParallelHullEdgeGivesNoContact) {
    // Found by search: the winning edge pair's extreme vertex of B has no edge parallel to B's
    // winning edge, and no single-vertex contact applies, so there is no segment pair to place
    // a contact on: false, nothing created.
    const std::vector<CVector> pa = {
        CVector(0.790360451f, -0.526787519f, -0.312770426f),  CVector(0.0665905401f, -0.938711226f, 0.338211477f),
        CVector(-0.702675343f, -0.533768952f, -0.470465779f), CVector(0.75468415f, -0.498232007f, 0.426868439f),
        CVector(-0.936060786f, 0.184904516f, 0.299333572f),   CVector(0.905304909f, 0.387535691f, 0.173893839f),
        CVector(0.686300099f, -0.621611893f, 0.377612144f),   CVector(0.0588029474f, 0.990025282f, 0.128032133f)};
    const std::vector<CVector> pb = {
        CVector(0.148802936f, -0.0105388165f, 0.840054452f),  CVector(-0.568071961f, -1.11757994f, 0.321077615f),
        CVector(-0.465171039f, 0.659808099f, -0.48902756f),   CVector(-1.03678274f, 0.459050536f, -0.501076043f),
        CVector(0.0734596252f, -0.922343135f, -0.101003647f), CVector(-1.0510397f, -0.909632921f, -0.249516308f),
        CVector(0.27015239f, 0.453976512f, -0.0507777184f)};
    ASSERT_GT(refHullPenetration(pa, pb), 0.0) << "the hulls overlap";
    HullShape A(pa), B(pb);
    HullQuery c(A.hull());
    EXPECT_FALSE(c.q.penetrateConvexHull(B.hull()));
    EXPECT_EQ(c.count(), 0);

    // The same for the box kernel: the hull's extreme vertex has no edge parallel to its
    // winning edge.
    const std::vector<CVector> ph = {
        CVector(0.729650557f, -0.389059693f, -0.562354505f),  CVector(-0.847449064f, 0.180847764f, -0.499123424f),
        CVector(-0.90571028f, 0.260667801f, 0.334277064f),    CVector(-0.719239235f, 0.642261505f, 0.26494357f),
        CVector(-0.451839179f, -0.333225518f, -0.827527702f), CVector(-0.815743864f, 0.141391635f, -0.56086576f),
        CVector(0.32234171f, 0.85597223f, -0.404236674f)};
    const CVector axes[3] = {CVector(-0.39262557f, -0.2528584f, 0.884255528f),
                             CVector(0.819692969f, -0.532220006f, 0.211766958f),
                             CVector(0.417071432f, 0.807963133f, 0.416229427f)};
    const float half[3] = {0.716515303f, 0.418363124f, 0.587732613f};
    const CVector centre(-0.509110689f, -0.0103735924f, -0.2157197f);
    ASSERT_GT(refHullPenetration(ph, boxPoints(centre, axes, half)), 0.0);
    HullShape Hb(ph);
    HullQuery b(Hb.hull());
    EXPECT_FALSE(b.q.penetrateBox(makeHullPairBox(centre, axes, half)));
    EXPECT_EQ(b.count(), 0);
}

TEST(ConvexHullPairTest, SphereInsideOnAnEdgeAndApart) {
    HullShape H(alignedBox(CVector(0, 0, 0), 1, 1, 1));
    struct Case {
        const char* name;
        CVector centre;
        float radius;
        bool hit;
        CVector point, normal;
        float depth;
    } cases[] = {
        {"centre inside", CVector(0.2f, 0.7f, 0.1f), 0.5f, true, CVector(0.2f, 1, 0.1f), CVector(0, -1, 0), 0.8f},
        {"on a face", CVector(0.2f, 1.3f, 0.1f), 0.5f, true, CVector(0.2f, 1, 0.1f), CVector(0, -1, 0), 0.2f},
        {"touching an edge", CVector(1.3f, 1.3f, 0), 0.5f, true, CVector(1, 1, 0),
         CVector(-0.70710677f, -0.70710677f, 0), 0.5f - 0.3f * 1.41421356f},
        {"beside the edge", CVector(1.4f, 1.4f, 0), 0.5f, false, CVector(), CVector(), 0},
        {"apart", CVector(0, 3, 0), 0.5f, false, CVector(), CVector(), 0},
    };
    for (const Case& k : cases) {
        HullQuery c(H.hull());
        SCollisionSphere s;
        s.setup(&k.centre.x, k.radius);
        ASSERT_EQ(c.q.penetrateSphere(s), k.hit) << k.name;
        if (!k.hit) {
            EXPECT_EQ(c.count(), 0) << k.name;
            continue;
        }
        ASSERT_EQ(c.count(), 1) << k.name;
        EXPECT_TRUE(vectorNear(c.list[0].point, k.point, 1e-5f)) << k.name;
        EXPECT_TRUE(vectorNear(c.list[0].normal, k.normal, 1e-5f)) << k.name;
        EXPECT_NEAR(c.list[0].depth, k.depth, 1e-5f) << k.name;
    }
}

TEST(ConvexHullPairTest, CapsuleLyingFlatStandingAndApart) {
    HullShape H(alignedBox(CVector(0, 0, 0), 1, 1, 1));
    struct Case {
        const char* name;
        CVector a, b;
        int expected;
        float depth;
    } cases[] = {
        {"lying flat on the top face", CVector(-0.5f, 1.2f, 0), CVector(0.5f, 1.2f, 0), 2, 0.1f},
        {"lying flat past the face's edge", CVector(0.5f, 1.2f, 0), CVector(3, 1.2f, 0), 2, 0.1f},
        {"standing on its end", CVector(0.1f, 1.2f, 0.2f), CVector(0.1f, 3, 0.2f), 1, 0.1f},
        {"above", CVector(-0.5f, 1.35f, 0), CVector(0.5f, 1.35f, 0), 0, 0},
    };
    for (const Case& k : cases) {
        HullQuery c(H.hull());
        SCollisionCapsule cap;
        cap.setup(&k.a.x, &k.b.x, 0.3f);
        EXPECT_EQ(c.q.penetrateCapsule(cap), k.expected > 0) << k.name;
        ASSERT_EQ(c.count(), k.expected) << k.name;
        for (int i = 0; i < k.expected; ++i) {
            EXPECT_TRUE(vectorNear(c.list[i].normal, CVector(0, -1, 0), 1e-5f)) << k.name;
            EXPECT_NEAR(c.list[i].depth, k.depth, 1e-4f) << k.name;
            EXPECT_NEAR(c.list[i].point.y, 0.9f, 1e-4f) << k.name;
            EXPECT_LE(c.list[i].point.x, 1.01f) << k.name;
        }
    }
}

TEST(ConvexHullPairTest, BoxCornerEdgeAndFaceIntoAHullFace) {
    HullShape H(alignedBox(CVector(0, 0, 0), 1, 1, 1));
    // Turned so that one corner points straight down: the corner alone touches.
    CVector down[3];
    {
        // Axes of a cube standing on a corner: the body diagonal along y.
        CVector d = CVector(1, 1, 1) * (1.0f / std::sqrt(3.0f));
        CVector e0 = CVector(1, -1, 0) * (1.0f / std::sqrt(2.0f));
        CVector e1 = d.crossProduct(e0);
        // Rotate (e0, e1, d) onto (x, z, y): the box axis i is row i of that rotation.
        for (int i = 0; i < 3; ++i) {
            CVector a = kWorldAxes[i];
            down[i] = CVector(a * e0, a * d, a * e1);
        }
    }
    const float half[3] = {0.5f, 0.5f, 0.5f};
    const float cornerHeight = 0.5f * std::sqrt(3.0f);
    {
        HullQuery c(H.hull());
        EXPECT_TRUE(c.q.penetrateBox(makeHullPairBox(CVector(0.1f, 0.9f + cornerHeight, 0.2f), down, half)));
        ASSERT_EQ(c.count(), 1);
        EXPECT_TRUE(vectorNear(c.list[0].point, CVector(0.1f, 0.9f, 0.2f), 1e-4f));
        EXPECT_TRUE(vectorNear(c.list[0].normal, CVector(0, -1, 0), 1e-5f));
        EXPECT_NEAR(c.list[0].depth, 0.1f, 1e-4f);
    }
    {
        // Face down on the top face: the box face wins the tie, and the hull's top face clipped
        // to the box's footprint gives its four corners, each with its depth below the box.
        HullQuery c(H.hull());
        EXPECT_TRUE(c.q.penetrateBox(makeHullPairBox(CVector(0.2f, 1.4f, -0.1f), kWorldAxes, half)));
        ASSERT_EQ(c.count(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(c.list[i].point.y, 1.0f, 1e-5f);
            EXPECT_NEAR(std::fabs(c.list[i].point.x - 0.2f), 0.5f, 1e-5f);
            EXPECT_NEAR(c.list[i].depth, 0.1f, 1e-5f);
            EXPECT_TRUE(vectorNear(c.list[i].normal, CVector(0, -1, 0), 1e-6f));
        }
    }
    {
        HullQuery c(H.hull());
        EXPECT_FALSE(c.q.penetrateBox(makeHullPairBox(CVector(0, 1.6f, 0), kWorldAxes, half)));
        EXPECT_EQ(c.count(), 0);
    }
}

TEST(ConvexHullPairTest, RandomBoxesAgreeWithTheReference) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-1.6f, 1.6f), h(0.2f, 0.9f);
    int overlaps = 0;
    for (int i = 0; i < 400; ++i) {
        std::vector<CVector> ph = spherePoints(rng, 5 + i % 12, CVector(0, 0, 0), 1.0f);
        CVector axes[3];
        randomAxes(rng, axes);
        const float half[3] = {h(rng), h(rng), h(rng)};
        CVector centre(u(rng), u(rng), u(rng));
        double ref = refHullPenetration(ph, boxPoints(centre, axes, half));
        if (std::fabs(ref) < 1e-3) {
            continue;
        }
        HullShape H(ph);
        HullQuery c(H.hull());
        bool hit = c.q.penetrateBox(makeHullPairBox(centre, axes, half));
        ASSERT_TRUE(c.sound()) << i;
        if (ref < 0) {
            ASSERT_FALSE(hit) << i;
            ASSERT_EQ(c.count(), 0) << i;
        } else {
            ++overlaps;
        }
    }
    EXPECT_GT(overlaps, 100);
}

TEST(ConvexHullPairTest, DegenerateShapesGiveNoNaN) {
    HullShape H(alignedBox(CVector(0, 0, 0), 1, 1, 1));
    HullShape thin(alignedBox(CVector(0.3f, 0.5f, 0), 1e-4f, 1, 1)); // a sliver of a box
    // Zero-radius sphere at a vertex, zero-length capsule, zero-extent box, coincident hulls.
    for (int kind = 0; kind < 5; ++kind) {
        HullQuery c(H.hull());
        switch (kind) {
        case 0: {
            SCollisionSphere s;
            CVector p(1, 1, 1);
            s.setup(&p.x, 0.0f);
            c.q.penetrateSphere(s);
            break;
        }
        case 1: {
            SCollisionCapsule cap;
            CVector p(0.2f, 0.9f, 0);
            cap.setup(&p.x, &p.x, 0.2f);
            c.q.penetrateCapsule(cap);
            break;
        }
        case 2: {
            const float zero[3] = {0, 0, 0};
            c.q.penetrateBox(makeHullPairBox(CVector(0.5f, 0.5f, 0.5f), kWorldAxes, zero));
            break;
        }
        case 3:
            c.q.penetrateConvexHull(H.hull());
            break;
        default:
            c.q.penetrateConvexHull(thin.hull());
            break;
        }
        EXPECT_TRUE(c.sound()) << kind;
    }
}
