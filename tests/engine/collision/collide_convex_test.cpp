// Convex hull kernels against triangles, rays and planes, the segment distance they share,
// and the entry points that hand a hull query to them.
#include "engine/collision/collide_main.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"
#include "tests/support/hull_shapes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

const CVector kAxes[3] = {CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1)};

std::vector<CVector> box(const CVector& centre, float hx, float hy, float hz) {
    const float half[3] = {hx, hy, hz};
    return boxPoints(centre, kAxes, half);
}

// The query holds a pointer to the list beside it. Pass this struct by reference: the query in a
// copy would still write to the original's list.
struct ContactQuery {
    CCollisionInfo q;
    SCollisionResult list[12];
    ContactQuery() { q.setResultList(list, 0, 12); }
};

// A hull query over a borrowed hull, its query box the hull's bounds.
void loadHull(CCollisionInfo& q, const SCollisionConvexHull& h) {
    q.setPrimitiveType(eCollisionPrimitiveConvexHull);
    // The query is given the hull's own vertex, face and edge arrays, so the hull has to outlive
    // the query. Tests that enter through the query's dispatch need this setup; those calling a
    // hull kernel directly pass the hull as an argument.
    q.hull.setupConvexHull(h.centre, h.vertices, h.vertexCount, h.faceLists, h.faceCount, h.edges, h.edgeCount);
    // The bounds must match the hull just loaded, because the list entry point skips triangles
    // outside them.
    h.calcBoundingBox(q.queryBox);
}

bool allFinite(const ContactQuery& c) {
    for (int i = 0; i < c.q.resultCount; ++i) {
        const SCollisionResult& r = c.list[i];
        // A NaN depth would pass the sign test, since NaN < 0 is false, so finiteness is checked
        // for it as well.
        if (!std::isfinite(r.point.x) || !std::isfinite(r.point.y) || !std::isfinite(r.point.z) ||
            !std::isfinite(r.normal.x) || !std::isfinite(r.normal.y) || !std::isfinite(r.normal.z) ||
            !std::isfinite(r.depth) || r.depth < 0.0f) {
            return false;
        }
    }
    return true;
}

// Up-facing and large; its edge 0 runs along x = -14.5, so a 30 × 30 hull footprint centred on
// the origin straddles it with its first corner off the triangle, yet every sideways way out is
// longer than the depths tested.
SCollisionTri straddledFloor(uint32_t flags) {
    // Only edge 0 cuts the footprint. The other two edges close in toward x = 100, but at x = 15
    // they are still at z = ±60 · 85 / 114.5 = ±44.5, well outside the hull's ±15. The shortest
    // way out sideways is 15 + 14.5 = 29.5, against a largest depth of 11.
    return makeTri(CVector(-14.5f, 0, -60), CVector(-14.5f, 0, 60), CVector(100, 0, 0), flags);
}

} // namespace

TEST(ConvexHullTriangleTest, RestingFlatClipsTheFaceOrAveragesItWhenDeep) {
    // A tall box (so its centre stays above the plane at either depth) whose first bottom
    // corner lies off the triangle: the bottom face is clipped at x = -14.5.
    struct Case {
        const char* name;
        float penetration;
        uint32_t flags;
        int expected;
    } cases[] = {
        {"shallow, every feature flagged", 0.05f, kTriAllFlags, 4},
        {"shallow, clipping edge unflagged", 0.05f, kTriAllFlags & ~1u, 2},
        {"deep", 11.0f, kTriAllFlags, 1},
    };
    for (const Case& k : cases) {
        // The half height is 12, so the bottom is at -penetration and the centre at 12 -
        // penetration. Even at 11 deep the centre is 1 above the plane; a centre on or behind it
        // would give no contact at all.
        HullShape shape(box(CVector(0, 12.0f - k.penetration, 0), 15, 12, 15));
        ContactQuery c;
        EXPECT_TRUE(c.q.convexHullPenetrateTriangle(shape.hull(), straddledFloor(k.flags))) << k.name;
        ASSERT_EQ(c.q.resultCount, k.expected) << k.name;
        for (int i = 0; i < k.expected; ++i) {
            const SCollisionResult& r = c.list[i];
            EXPECT_TRUE(vectorNear(r.normal, CVector(0, 1, 0), 1e-6f)) << k.name;
            EXPECT_NEAR(r.depth, k.penetration, 1e-4f) << k.name;
            EXPECT_NEAR(r.point.y, -k.penetration, 1e-4f) << k.name;
            EXPECT_GE(r.point.x, -14.5f - 1e-5f) << k.name;
            if (k.expected == 2) {
                // Clipping leaves two points at x = -14.5 and two at x = 15. With edge 0 unflagged
                // the first pair is dropped and the two real hull corners stay.
                EXPECT_NEAR(r.point.x, 15.0f, 1e-5f) << "points on the unflagged edge are dropped";
            }
        }
        if (k.expected == 1) {
            // In the deep case the four clipped corners become one contact: x is (-14.5 + 15) / 2
            // = 0.25, z cancels to 0, and the depth is still the full 11.
            EXPECT_TRUE(vectorNear(c.list[0].point, CVector(0.25f, -11.0f, 0), 1e-4f)) << "the clipped face's average";
        }
    }
}

TEST(ConvexHullTriangleTest, NoContactWhereTheShapesDoNotMeet) {
    SCollisionTri floor = makeTri(CVector(-10, 0, -10), CVector(-10, 0, 20), CVector(20, 0, -10));
    struct Case {
        const char* name;
        CVector centre;
    } cases[] = {
        {"centre exactly in the plane", CVector(0, 0, 0)},
        {"centre behind the plane", CVector(0, -0.5f, 0)},
        {"above the plane", CVector(0, 1.01f, 0)},
        {"beside the triangle", CVector(30, 0.5f, 0)},
    };
    // Each case fails for its own reason. The first two have the centre not strictly in front,
    // although the box cuts the plane. The third has its bottom at 0.01. The fourth dips 0.5 below
    // the plane, but spans x from 29 to 31 where the triangle ends at 20.
    for (const Case& k : cases) {
        HullShape shape(box(k.centre, 1, 1, 1));
        ContactQuery c;
        EXPECT_FALSE(c.q.convexHullPenetrateTriangle(shape.hull(), floor)) << k.name;
        EXPECT_EQ(c.q.resultCount, 0) << k.name;
    }
}

TEST(ConvexHullTriangleTest, TriangleCornerPokingIntoAHullFace) {
    // A steep triangle whose top corner rises 0.1 into the bottom face of a box hull above it:
    // the hull face wins and the contact is the corner pushed onto that face.
    HullShape shape(box(CVector(0, 1.0f, 0), 1, 1, 1));
    SCollisionTri tri = makeTri(CVector(-3, -3, 0.2f), CVector(3, -3, 0.2f), CVector(0.1f, 0.1f, 0));
    // The triangle is nearly upright, with a normal along (0, 1.2, 18.6). Its small upward part
    // puts the box centre about 0.058 in front of the plane. Facing the other way, the centre
    // would be behind and the kernel would report nothing.
    ASSERT_GT(tri.normal().y, 0.0f);
    ContactQuery c;
    EXPECT_TRUE(c.q.convexHullPenetrateTriangle(shape.hull(), tri));
    ASSERT_EQ(c.q.resultCount, 1);
    EXPECT_TRUE(vectorNear(c.list[0].normal, CVector(0, 1, 0), 1e-6f)) << "from the triangle toward the hull";
    EXPECT_NEAR(c.list[0].depth, 0.1f, 1e-5f);
    // The corner at y = 0.1 is moved down to the box's bottom face at y = 0, so the point lies on
    // the hull and the distance moved is the depth.
    EXPECT_TRUE(vectorNear(c.list[0].point, CVector(0.1f, 0, 0), 1e-5f));
}

TEST(ConvexHullTriangleTest, RandomPosesGiveSoundContacts) {
    // Every contact is finite, unit, not negative, and a false return creates nothing.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    std::vector<SCollisionTri> tris = triangleSoup(5, 40, 3.0f);
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        // Point counts run from 6 to 15. The generator's seed is fixed, so a failing pose comes
        // back on the next run.
        HullShape shape(spherePoints(rng, 6 + i % 10, CVector(u(rng), u(rng), u(rng)), 1.0f));
        for (const SCollisionTri& t : tris) {
            ContactQuery c;
            bool hit = c.q.convexHullPenetrateTriangle(shape.hull(), t);
            // Only a false return is tied to the count. A true return is not required to have
            // produced a contact, which is why hits are counted from resultCount.
            if (!hit) {
                ASSERT_EQ(c.q.resultCount, 0);
            }
            hits += c.q.resultCount > 0;
            ASSERT_TRUE(allFinite(c));
            for (int r = 0; r < c.q.resultCount; ++r) {
                ASSERT_NEAR(c.list[r].normal.length(), 1.0f, 1e-3f);
            }
        }
    }
    // Without this the test would still pass if the kernel never found anything.
    EXPECT_GT(hits, 100);
}

TEST(ConvexHullTriangleTest, DegenerateHullsGiveNoNaN) {
    SCollisionTri floor = makeTri(CVector(-10, 0, -10), CVector(-10, 0, 20), CVector(20, 0, -10));
    // A flat hull: a square with two opposite faces on one plane (no volume).
    CVector flat[4] = {CVector(-1, 0.5f, -1), CVector(1, 0.5f, -1), CVector(1, 0.5f, 1), CVector(-1, 0.5f, 1)};
    unsigned char faces[2][16];
    // Each face row has 16 slots and only four are used; the rest stay at 255. The fill has to
    // come before the indices are copied in.
    std::fill(&faces[0][0], &faces[0][0] + 32, 255);
    // The two faces list the same four vertices in opposite order, so their normals oppose each
    // other: 0, 3, 2 turns up and 0, 1, 2 turns down.
    const unsigned char up[4] = {0, 3, 2, 1}, down[4] = {0, 1, 2, 3};
    std::copy(up, up + 4, faces[0]);
    std::copy(down, down + 4, faces[1]);
    SCollisionConvexHull::SEdge edges[4] = {{{0, 1}}, {{1, 2}}, {{2, 3}}, {{3, 0}}};
    // A sliver: all vertices on one line; its faces have no area.
    CVector sliver[4] = {CVector(0, -0.2f, 0), CVector(0, 0.3f, 0), CVector(0, 0.6f, 0), CVector(0, 1, 0)};
    struct Case {
        const char* name;
        CVector* vertices;
        CVector centre;
    } cases[] = {{"flat", flat, CVector(0, 0.5f, 0)}, {"sliver", sliver, CVector(0, 0.4f, 0)}};
    for (const Case& k : cases) {
        SCollisionConvexHull h;
        h.constructorConvexHull();
        h.setupConvexHull(k.centre, k.vertices, 4, faces, 2, edges, 4);
        for (float drop : {0.0f, 0.4f, 0.6f}) {
            // The hull keeps its centre apart from the vertices, so both are lowered by the same
            // amount. The drops put the flat hull above, near and below the plane (0.5, 0.1,
            // -0.1), and bring the sliver's centre to 0.4, 0 and -0.2.
            h.centre = k.centre - CVector(0, drop, 0);
            for (int v = 0; v < 4; ++v) {
                k.vertices[v].y -= drop;
            }
            ContactQuery c;
            // The return value is ignored on purpose of the check: a hull without volume may or
            // may not report a contact, but what it reports has to be finite.
            c.q.convexHullPenetrateTriangle(h, floor);
            EXPECT_TRUE(allFinite(c)) << k.name << " " << drop;
            ContactQuery p;
            p.q.convexHullPenetratePlane(h, CVector(0, 1, 0), 0.0f);
            EXPECT_TRUE(allFinite(p)) << k.name << " " << drop;
            for (int v = 0; v < 4; ++v) {
                // The drop is undone before the next one. Otherwise 0.4 and 0.6 would add up to
                // 1.0, and the vertices would no longer match the centre.
                k.vertices[v].y += drop;
            }
        }
        h.destructorConvexHull();
    }
}

TEST(ConvexHullRayTest, EntryFaceStartsAndMisses) {
    HullShape shape(box(CVector(0, 0, 0), 1, 1, 1));
    struct Case {
        const char* name;
        CVector start, end;
        bool hit;
        float t;
        CVector normal;
    } cases[] = {
        {"from above", CVector(0.2f, 3, 0.1f), CVector(0.2f, -1, 0.1f), true, 0.5f, CVector(0, 1, 0)},
        {"starting on the front face", CVector(0.2f, 1, 0.1f), CVector(0.2f, -1, 0.1f), true, 0.0f, CVector(0, 1, 0)},
        {"from the side", CVector(-5, 0.5f, 0), CVector(5, 0.5f, 0), true, 0.4f, CVector(-1, 0, 0)},
        {"starting inside", CVector(0, 0, 0), CVector(0, -5, 0), false, 0, CVector()},
        {"passing beside", CVector(-5, 1.5f, 0), CVector(5, 1.5f, 0), false, 0, CVector()},
        {"pointing away", CVector(0, 3, 0), CVector(0, 5, 0), false, 0, CVector()},
        {"stopping short", CVector(0, 3, 0), CVector(0, 1.5f, 0), false, 0, CVector()},
        {"zero length", CVector(0, 3, 0), CVector(0, 3, 0), false, 0, CVector()},
    };
    // The time is a fraction of the ray. From y = 3 to -1 the top face at 1 is reached after 2 of
    // 4, so 0.5; from x = -5 to 5 the side at -1 after 4 of 10, so 0.4. Only entering counts: a
    // start on the front face hits at 0, while a start inside has no entry and misses.
    for (const Case& k : cases) {
        CCollisionInfo q;
        SCollisionResult slot[1];
        q.setupRay(k.start, k.end);
        q.setResultList(slot, 0, 1);
        ASSERT_EQ(q.rayIntersectConvexHull(q.ray, shape.hull()), k.hit) << k.name;
        if (!k.hit) {
            EXPECT_EQ(q.resultCount, 0) << k.name;
            // A miss must leave the time limit as it was, because later tests of the same query
            // compare against it.
            EXPECT_FLOAT_EQ(q.nearestT, kCollisionNoHitTime) << k.name;
            continue;
        }
        EXPECT_NEAR(q.nearestT, k.t, 1e-6f) << k.name;
        ASSERT_EQ(q.resultCount, 1) << k.name;
        EXPECT_TRUE(vectorNear(slot[0].normal, k.normal, 1e-6f)) << k.name;
        EXPECT_TRUE(vectorNear(slot[0].point, k.start + (k.end - k.start) * k.t, 1e-5f)) << k.name;
    }
}

TEST(ConvexHullRayTest, OnlyACloserHitReplacesTheNearest) {
    HullShape shape(box(CVector(0, 0, 0), 1, 1, 1));
    CCollisionInfo q;
    SCollisionResult slot[1];
    q.setupRay(CVector(0, 3, 0), CVector(0, -1, 0));
    q.setResultList(slot, 0, 1);
    // The box is entered at 0.5. A limit of 0.4 stands for a nearer hit already found, so the
    // kernel must refuse; with 0.6 it accepts and lowers the limit to 0.5.
    q.nearestT = 0.4f;
    EXPECT_FALSE(q.rayIntersectConvexHull(q.ray, shape.hull()));
    q.nearestT = 0.6f;
    EXPECT_TRUE(q.rayIntersectConvexHull(q.ray, shape.hull()));
    EXPECT_FLOAT_EQ(q.nearestT, 0.5f);
}

TEST(ConvexHullRayDeathTest, NoResultSlotStops) {
    // EXPECT_EXIT runs the block in a child process, so the exit does not end the test run. The
    // ray really enters the box, at a third of its length, which brings the kernel to the point
    // where it needs a result slot and the capacity is 0.
    EXPECT_EXIT(
        {
            HullShape shape(box(CVector(0, 0, 0), 1, 1, 1));
            CCollisionInfo q;
            q.setupRay(CVector(0, 3, 0), CVector(0, -3, 0));
            q.setResultList(nullptr, 0, 0);
            q.rayIntersectConvexHull(q.ray, shape.hull());
        },
        ::testing::ExitedWithCode(1), "Ray nextResult");
}

TEST(ConvexHullPlaneTest, DeepestVertexFaceOnPlaneAndDeep) {
    // Turned about z by 0.5 and then about x by 0.4: one corner alone lowest, no edge flat.
    const float cz = std::cos(0.5f), sz = std::sin(0.5f), cx = std::cos(0.4f), sx = std::sin(0.4f);
    // These are the unit axes after both turns. With half sizes of 1 the box reaches 0.442 + 0.808
    // + 0.389 = 1.639 below its centre, so at height 1.4 the lowest corner is 0.239 under the
    // plane. The next corner is 0.779 higher and clear of it, hence one contact.
    const CVector tilted[3] = {CVector(cz, sz * cx, sz * sx), CVector(-sz, cz * cx, cz * sx), CVector(0, -sx, cx)};
    struct Case {
        const char* name;
        const CVector* axes;
        float centreY, halfY;
        int expected;
    } cases[] = {
        {"face below the plane", kAxes, 0.9f, 1.0f, 4},
        {"tilted corner", tilted, 1.4f, 1.0f, 1},
        {"deep", kAxes, 0.5f, 11.0f, 1},
        {"clear of the plane", kAxes, 1.5f, 1.0f, 0},
    };
    for (const Case& k : cases) {
        const float half[3] = {1, k.halfY, 1};
        std::vector<CVector> pts = boxPoints(CVector(0, k.centreY, 0), k.axes, half);
        HullShape shape(pts);
        float lowest = 1e9f;
        for (const CVector& p : pts) {
            // The expected depth comes from the corner points themselves, independent of the hull:
            // 0.1 for the first case, 0.9 - 1, and 10.5 for the deep one, 0.5 - 11.
            lowest = std::fmin(lowest, p.y);
        }
        ContactQuery q;
        loadHull(q.q, shape.hull());
        bool hit = q.q.penetratePlane(0, 1, 0, 0); // y = 0, free side up
        EXPECT_EQ(hit, k.expected > 0) << k.name;
        ASSERT_EQ(q.q.resultCount, k.expected) << k.name;
        for (int i = 0; i < k.expected; ++i) {
            EXPECT_TRUE(vectorNear(q.list[i].normal, CVector(0, 1, 0), 1e-6f)) << k.name;
            EXPECT_NEAR(q.list[i].depth, -lowest, 1e-4f) << k.name;
            EXPECT_LE(q.list[i].point.y, 1e-5f) << k.name;
        }
    }
}

TEST(SegmentDistanceTest, CrossingParallelAndRandomAgainstReference) {
    // Starting both at -1, outside the valid range, exposes a call that does not write them.
    float s = -1, t = -1;
    EXPECT_FLOAT_EQ(
        sqDistSegmentSegment(CVector(-1, 0, 0), CVector(2, 0, 0), CVector(0.5f, -1, 0), CVector(0, 2, 0), &s, &t),
        0.0f);
    // Segments are given as start and direction, not as two ends. The first is at -1 + 2s and
    // crosses x = 0.5 at s = 0.75; the second is at -1 + 2t and crosses y = 0 at t = 0.5.
    EXPECT_FLOAT_EQ(s, 0.75f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // Parallel and overlapping: the pair comes from a segment end.
    float d = sqDistSegmentSegment(CVector(0, 0, 0), CVector(4, 0, 0), CVector(1, 1, 0), CVector(4, 0, 0), &s, &t);
    EXPECT_FLOAT_EQ(d, 1.0f);
    EXPECT_TRUE(s == 0.0f || s == 1.0f || t == 0.0f || t == 1.0f);
    // Parallel segments have many closest pairs, so no fixed s and t are expected. Instead the
    // distance is worked out again from the returned pair.
    EXPECT_FLOAT_EQ(d, (CVector(0, 0, 0) + CVector(4, 0, 0) * s - CVector(1, 1, 0) - CVector(4, 0, 0) * t).lengthSq());

    // A point segment and null outputs.
    EXPECT_FLOAT_EQ(
        sqDistSegmentSegment(CVector(0, 2, 0), CVector(0, 0, 0), CVector(-1, 0, 0), CVector(2, 0, 0), nullptr, nullptr),
        4.0f);

    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        CVector p0 = randomPoint(rng, 3), d0 = randomPoint(rng, 3), p1 = randomPoint(rng, 3), d1 = randomPoint(rng, 3);
        // Every fourth pair is parallel, half of those pointing the opposite way. Random
        // directions would almost never reach that case, where the usual two-line solution has no
        // unique answer.
        if (i % 4 == 0) {
            d1 = d0 * (i % 8 == 0 ? -0.5f : 1.5f); // parallel
        }
        double ref = refSegSegDist2(p0, d0, p1, d1);
        float got = sqDistSegmentSegment(p0, d0, p1, d1, &s, &t);
        // The tolerance grows with the squared distance, and the added 1 keeps it from shrinking
        // to nothing for segments that touch.
        ASSERT_NEAR(got, ref, 1e-4 * (1.0 + ref)) << i;
        ASSERT_GE(s, 0.0f);
        ASSERT_LE(s, 1.0f);
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(t, 1.0f);
    }
}

TEST(ConvexHullEntryTest, TriangleListsReachTheHullKernel) {
    HullShape shape(box(CVector(0.3f, 0.95f, 0.2f), 1, 1, 1));
    std::vector<SCollisionTri> floor = gridFloor(-4, 0, -4, 4, 2, kTriAllFlags);
    {
        ContactQuery c;
        loadHull(c.q, shape.hull());
        // 99 is a marker: the -1 expected afterwards can then only come from the call itself.
        c.q.context.triIndex = 99;
        EXPECT_TRUE(c.q.intersectTriList(floor.data(), int(floor.size())));
        EXPECT_EQ(c.q.context.triIndex, -1);
        // The bottom is at 0.95 - 1 = -0.05. Four is only a lower bound, as the footprint can
        // spread over several triangles that each add clipped points.
        EXPECT_GE(c.q.resultCount, 4);
        for (int i = 0; i < c.q.resultCount; ++i) {
            EXPECT_NEAR(c.list[i].depth, 0.05f, 1e-4f);
            EXPECT_TRUE(vectorNear(c.list[i].normal, CVector(0, 1, 0), 1e-6f));
        }
        EXPECT_FALSE(c.q.intersectTriangle(floor[0])) << "single triangles do not dispatch a hull";
    }
    {
        ContactQuery c;
        loadHull(c.q, shape.hull());
        EXPECT_TRUE(c.q.intersectTriListODE(floor.data(), int(floor.size())));
        EXPECT_GE(c.q.resultCount, 4);
        // Unlike intersectTriList, this form leaves the index at a triangle instead of setting it
        // back to -1.
        EXPECT_GE(c.q.context.triIndex, 0);
    }
    {
        // Lifted clear of the floor: nothing, and the bounds test skips every triangle.
        HullShape high(box(CVector(0.3f, 1.5f, 0.2f), 1, 1, 1));
        ContactQuery c;
        loadHull(c.q, high.hull());
        EXPECT_FALSE(c.q.intersectTriListODE(floor.data(), int(floor.size())));
        EXPECT_EQ(c.q.resultCount, 0);
    }
}
