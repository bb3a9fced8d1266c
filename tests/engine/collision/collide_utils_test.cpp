// Separating axes, clipping and contact sets.
#include "engine/collision/collide_utils.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

// Checks the helpers that turn overlapping shapes into contact points: polygon clipping,
// projection of shapes onto an axis, swept interval tests, and the triangle, box and segment
// contacts built from such steps. The clips edit a point list in place, so the tests refill
// points, count and mask before using a list again. The square tags each normal with its vertex
// index, which lets a test see which vertex a clipped point took its normal from. The contact
// tests move one shape against the other and check the first touching time together with the
// points. The closing tests cover full lists and compare three ways of clipping by a triangle bit
// for bit.
SCollidePointList square() {
    SCollidePointList l;
    l.count = 4;
    const CVector pts[4] = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(1, 1, 0), CVector(0, 1, 0)};
    for (int i = 0; i < 4; ++i) {
        l.points[i] = pts[i];
        l.normals[i] = CVector(float(i), 0, 0); // tags to follow the normals
    }
    return l;
}

// Each row pairs an axis with a half extent of 1, so the box is 2 units wide: centred at x = 1, it
// spans 0 to 2.
SBaseBox unitBox(const CVector& centre) {
    SBaseBox b;
    b.rows[0] = {CVector(1, 0, 0), 1};
    b.rows[1] = {CVector(0, 1, 0), 1};
    b.rows[2] = {CVector(0, 0, 1), 1};
    b.centre = centre;
    return b;
}

} // namespace

// A point is kept when n * p >= d. Points on the plane count as kept and still produce crossings,
// so the list can hold coincident points. For x + y <= 1, three corners stay and two crossings
// land on (1,0) and (0,1), giving 5; for x >= 1, two corners and two crossings give 4.
TEST(ClipTest, PlaneClipsOfASquare) {
    struct Case {
        const char* name;
        CVector n;
        float d;
        int count;
    } cases[] = {
        {"keeps all", CVector(1, 0, 0), -1, 4},
        {"removes all", CVector(1, 0, 0), 2, 0},
        {"cuts one corner", CVector(-1, -1, 0), -1.5f, 5},
        {"through two corners", CVector(-1, -1, 0), -1, 5},
        {"half", CVector(1, 0, 0), 0.5f, 4},
        {"points on the plane are kept", CVector(1, 0, 0), 1, 4},
    };
    for (const Case& c : cases) {
        SCollidePointList l = square();
        clipPolyPln(l, &c.n.x, c.d);
        EXPECT_EQ(l.count, c.count) << c.name;
        for (int i = 0; i < l.count; ++i) {
            EXPECT_GE(c.n * l.points[i], c.d - 1e-5f) << c.name;
        }
    }
    // The corner cut: the crossing after the kept run takes the later vertex's normal.
    SCollidePointList l = square();
    CVector n(-1, -1, 0);
    clipPolyPln(l, &n.x, -1.5f);
    EXPECT_TRUE(vectorNear(l.points[0], CVector(0, 0, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(l.points[2], CVector(1, 0.5f, 0), 1e-5f));
    // The tags show the rule for both crossings: the one between vertices 1 and 2 carries tag 2,
    // and the one between 2 and 3 carries tag 3.
    EXPECT_EQ(l.normals[2].x, 2.0f);
    EXPECT_TRUE(vectorNear(l.points[3], CVector(0.5f, 1, 0), 1e-5f));
    EXPECT_EQ(l.normals[3].x, 3.0f);
}

// Two points are clipped as an open segment. Treated as a closed ring, the list would cross the
// plane x = 1 twice and come back with three points. The end that is cut moves from x = 3 to x = 1
// and keeps its own normal.
TEST(ClipTest, SegmentKeepsItsOrderAndNormals) {
    SCollidePointList l;
    l.count = 2;
    l.points[0] = CVector(-1, 0, 0);
    l.points[1] = CVector(3, 0, 0);
    l.normals[0] = CVector(0, 1, 0);
    l.normals[1] = CVector(0, 0, 1);
    CVector n(-1, 0, 0);
    clipPolyPln(l, &n.x, -1);
    ASSERT_EQ(l.count, 2);
    EXPECT_EQ(l.points[0], CVector(-1, 0, 0));
    EXPECT_TRUE(vectorNear(l.points[1], CVector(1, 0, 0), 1e-5f));
    EXPECT_EQ(l.normals[1], CVector(0, 0, 1));
}

TEST(ClipTest, MarkedClipMarksPointsMadeByUnflaggedPlanes) {
    SEdgeTri tri = makeEdgeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0), 0x1);
    SCollidePointListValid l;
    l.count = 4;
    l.mask = 0;
    // The quad spans x from -1 to 1 and z from 1 to 2, so only edge 0 cuts it: x + z is at most 3,
    // inside the hypotenuse at 4. The two new points at x = 0 are therefore the only ones that
    // could be marked.
    const CVector pts[4] = {CVector(-1, 0, 1), CVector(1, 0, 1), CVector(1, 0, 2), CVector(-1, 0, 2)};
    for (int i = 0; i < 4; ++i) {
        l.points[i] = pts[i];
    }
    clipTriValid(l, tri); // edge 0 (x = 0) is flagged: its crossings stay unmarked
    ASSERT_EQ(l.count, 4);
    EXPECT_EQ(l.mask, 0u);
    SEdgeTri unflagged = tri;
    unflagged.flags = 0;
    // The first clip moved the points in place, so the positions, the count and the mask are all
    // restored before the second run.
    for (int i = 0; i < 4; ++i) {
        l.points[i] = pts[i];
    }
    l.count = 4;
    l.mask = 0;
    clipTriValid(l, unflagged);
    ASSERT_EQ(l.count, 4);
    int marked = 0;
    for (int i = 0; i < 4; ++i) {
        if (l.mask & (1u << i)) {
            ++marked;
            EXPECT_NEAR(l.points[i].x, 0.0f, 1e-6f);
        }
    }
    EXPECT_EQ(marked, 2);
}

// These clips work on the prism over a shape and ignore height along its normal: the segment at y
// = 5 is still cut by the triangle at y = 0. At z = 1 the triangle reaches from x = 0 to x = 3.
TEST(ClipTest, TriangleRectangleAndBoxPrisms) {
    SEdgeTri tri = makeEdgeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0));
    SCollidePointList l;
    l.count = 2;
    l.points[0] = CVector(-2, 5, 1);
    l.points[1] = CVector(6, 5, 1);
    clipTri(l, tri);
    ASSERT_EQ(l.count, 2);
    EXPECT_TRUE(vectorNear(l.points[0], CVector(0, 5, 1), 1e-5f));
    EXPECT_TRUE(vectorNear(l.points[1], CVector(3, 5, 1), 1e-5f));

    SBaseRect rect{{CVector(0, 0, 0), CVector(2, 0, 0), CVector(2, 0, 2), CVector(0, 0, 2)}};
    l = square();
    for (int i = 0; i < 4; ++i) {
        l.points[i] = CVector(l.points[i].x * 4 - 1, 0, l.points[i].y * 4 - 1);
    }
    clipRect(l, rect);
    ASSERT_EQ(l.count, 4);
    // Only the bounds are compared, so the test does not depend on which corner the clipped
    // polygon starts from. The scaled square spans -1 to 3 and covers the rectangle, which leaves
    // the rectangle itself.
    CBoundingBox3D b;
    for (int i = 0; i < 4; ++i) {
        b.add(l.points[i]);
    }
    EXPECT_TRUE(vectorNear(b.min, CVector(0, 0, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(b.max, CVector(2, 0, 2), 1e-5f));

    SBaseBox box = unitBox(CVector(0, 0, 0));
    l.count = 2;
    l.points[0] = CVector(-3, 0.5f, 5);
    l.points[1] = CVector(3, 0.5f, 5);
    // Index 2 names the axis whose slab is left out. The points lie at z = 5, outside the box's z
    // range, and would be removed if that slab were clipped as well.
    clipBoxFace2(l, box, 2); // slabs of x and y only
    ASSERT_EQ(l.count, 2);
    EXPECT_TRUE(vectorNear(l.points[0], CVector(-1, 0.5f, 5), 1e-5f));
    EXPECT_TRUE(vectorNear(l.points[1], CVector(1, 0.5f, 5), 1e-5f));
}

// The type tells how the three projections group: 2 when all are equal, 3 when two share the
// minimum, 4 when two share the maximum, 5 when all differ. Along (1, 0, 2) they are 0, 2 and 1,
// hence 5. In the last case, 0.005 is below 1/128, about 0.0078, so it counts as equal to 0.
TEST(ConfigTest, TriangleConfigurations) {
    SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 1), CVector(1, 0, 0));
    struct Case {
        const char* name;
        CVector axis;
        int type;
    } cases[] = {
        {"face across the axis", CVector(0, 1, 0), 2},
        {"edge at the minimum", CVector(0, 0, 1), 3}, // V0, V2 at 0, V1 at 1
        {"edge at the maximum", CVector(0, 0, -1), 4},
        {"vertex to vertex", CVector(1, 0, 2), 5},
        {"within 1/128", CVector(0.005f, 0, 1), 3},
    };
    for (const Case& c : cases) {
        SContactConfig cfg;
        getTriConfig(cfg, tri, c.axis.x, c.axis.y, c.axis.z);
        EXPECT_EQ(cfg.type, c.type) << c.name;
        EXPECT_LE(cfg.min, cfg.mid);
        EXPECT_LE(cfg.mid, cfg.max);
    }
}

// Types 6, 7 and 8 stand for a face, an edge and a single vertex at each end of the axis. The
// vertices nearest the minimum come first in idx and those at the maximum last. The expected
// numbers fit one bit per axis, 1 for +x, 2 for +y and 4 for +z, so opposite corners add up to 7.
TEST(ConfigTest, BoxConfigurations) {
    SBaseBox box = unitBox(CVector(1, 0, 0));
    SContactConfig cfg;
    getBoxConfig(cfg, box, 1, 0, 0);
    EXPECT_EQ(cfg.type, 6);
    EXPECT_EQ(cfg.idx[0], 0);
    EXPECT_EQ(cfg.idx[4], 5);
    EXPECT_EQ(cfg.min, 0.0f);
    EXPECT_EQ(cfg.max, 2.0f);
    // FLT_MIN is the smallest positive normal float, not a large negative number, so mid lies near
    // zero here and is not a projection between min and max.
    EXPECT_EQ(cfg.mid, FLT_MIN);
    getBoxConfig(cfg, box, -1, 0, 0);
    EXPECT_EQ(cfg.idx[0], 5); // faces swap
    getBoxConfig(cfg, box, 1, 1, 0);
    EXPECT_EQ(cfg.type, 7);
    EXPECT_EQ(cfg.idx[0], 0);
    EXPECT_EQ(cfg.idx[1], 4);
    EXPECT_EQ(cfg.idx[6], 3);
    EXPECT_EQ(cfg.idx[7], 7);
    getBoxConfig(cfg, box, 1, -1, 0);
    EXPECT_EQ(cfg.idx[0], 2);
    EXPECT_EQ(cfg.idx[1], 6);
    for (CVector diag : {CVector(1, 1, 1), CVector(-1, 1, -1), CVector(1, -1, 1)}) {
        getBoxConfig(cfg, box, diag.x, diag.y, diag.z);
        EXPECT_EQ(cfg.type, 8);
        EXPECT_EQ(cfg.idx[0] + cfg.idx[7], 7);
        CVector lo, hi;
        getBoxVertex(lo.x, lo.y, lo.z, box, cfg.idx[0]);
        getBoxVertex(hi.x, hi.y, hi.z, box, cfg.idx[7]);
        EXPECT_FLOAT_EQ(lo * diag, cfg.min);
        EXPECT_FLOAT_EQ(hi * diag, cfg.max);
    }
}

TEST(AxisTest, SweptIntervals) {
    float tFirst = 0, tLast = FLT_MAX;
    // B below A and not approaching.
    EXPECT_FALSE(axisTest(tFirst, tLast, 0, 0, 0, 1, 0, 0, 2, 3, 0, 1, 1));
    EXPECT_FALSE(axisTest(tFirst, tLast, -1, 0, 0, 1, 0, 0, 2, 3, 0, 1, 1));
    // Approaching at 2 per unit: meets at 0.5, leaves at 1.5.
    EXPECT_TRUE(axisTest(tFirst, tLast, 2, 0, 0, 1, 0, 0, 2, 3, 0, 1, 1));
    EXPECT_EQ(tFirst, 0.5f);
    EXPECT_EQ(tLast, 1.5f);
    // Overlapping and still: passes without touching the window.
    EXPECT_TRUE(axisTest(tFirst, tLast, 0, 0, 0, 1, 0, 0, 0, 2, 1, 3, 1));
    EXPECT_EQ(tFirst, 0.5f);
    EXPECT_EQ(tLast, 1.5f);
    // Too slow to arrive within tMax.
    float f2 = 0, l2 = FLT_MAX;
    // At 0.5 per unit the gap of 1 would take until t = 2, beyond the limit of 1. Fresh times are
    // used so that the window left by the earlier calls plays no part.
    EXPECT_FALSE(axisTest(f2, l2, 0.5f, 0, 0, 1, 0, 0, 2, 3, 0, 1, 1));
}

TEST(TriTriTest, InterpenetratingAndCoplanarPairs) {
    SEdgeTri a = makeEdgeTri(CVector(0, 0, 0), CVector(0, 0, 4), CVector(4, 0, 0));
    SEdgeTri b = makeEdgeTri(CVector(1, -1, 1), CVector(1, 1, 1), CVector(2, -1, 1));
    const float d[3] = {0, 0, 0};
    // Starting both times at -1 makes the write visible: a pair that already overlaps has to
    // report 0. Triangle b stands in the plane z = 1 and is cut along y = 0 from x = 1 to x = 1.5,
    // which gives the two points.
    float tFirst = -1, tLast = -1;
    EXPECT_TRUE(testTriTri(a, b, d, 1, &tFirst, &tLast));
    EXPECT_EQ(tFirst, 0.0f);
    SCollidePointList l;
    EXPECT_TRUE(intersectTriTri(a, b, d, 1, l, &tFirst, nullptr));
    ASSERT_EQ(l.count, 2); // b cut by a's plane
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(l.points[i].y, 0.0f, 1e-6f);
    }
    EXPECT_TRUE(testTriTri(a, b));

    // Coplanar neighbours sharing an edge: touching intervals separate.
    SEdgeTri c = makeEdgeTri(CVector(0, 0, 4), CVector(4, 0, 4), CVector(4, 0, 0));
    // Along (1, 0, 1), triangle a projects to 0 to 4 and c to 4 to 8. The intervals meet only at
    // 4, and that counts as separated, so neighbours in a mesh do not report each other.
    EXPECT_FALSE(testTriTri(a, c));
}

TEST(TriTriTest, FallingTriangleLandsOnAFloor) {
    SEdgeTri floor = makeEdgeTri(CVector(-4, 0, -4), CVector(-4, 0, 4), CVector(4, 0, -4));
    SEdgeTri falling = makeEdgeTri(CVector(-1, 2, -1), CVector(-1, 1, 0), CVector(0, 2, -1));
    // The motion belongs to the first triangle. Its lowest vertex is at y = 1 and falls 2 per
    // unit, so it lands at 0.5 with only that vertex touching. At half a unit per unit of time it
    // gets no lower than y = 0.5 and misses.
    const float d[3] = {0, -2, 0};
    float tFirst, tLast;
    SCollidePointList l;
    ASSERT_TRUE(intersectTriTri(falling, floor, d, 1, l, &tFirst, &tLast));
    EXPECT_FLOAT_EQ(tFirst, 0.5f);
    ASSERT_EQ(l.count, 1); // its lowest vertex
    EXPECT_TRUE(vectorNear(l.points[0], CVector(-1, 0, 0), 1e-5f));
    const float slow[3] = {0, -0.5f, 0};
    EXPECT_FALSE(testTriTri(falling, floor, slow, 1, nullptr, nullptr));
}

TEST(TriBoxTest, BoxLandsOnATriangleFaceDown) {
    SEdgeTri floor = makeEdgeTri(CVector(-4, 0, -4), CVector(-4, 0, 4), CVector(4, 0, -4));
    SBaseBox box = unitBox(CVector(-1.5f, 3, -1.5f));
    // Here the motion belongs to the box, the second shape, unlike the triangle pair, where it
    // moves the first. The underside starts at y = 2 and falls at 4, so it lands at 0.5. Its
    // footprint stays inside the triangle, so all four corners become contact points.
    const float v[3] = {0, -4, 0};
    float tFirst, tLast;
    SCollidePointList l;
    ASSERT_EQ(intersectTriBox(floor, box, v, 1, l, &tFirst, &tLast), 1);
    EXPECT_FLOAT_EQ(tFirst, 0.5f);
    ASSERT_EQ(l.count, 4);
    for (int i = 0; i < l.count; ++i) {
        EXPECT_NEAR(l.points[i].y, 0.0f, 1e-5f);
        EXPECT_TRUE(vectorNear(l.normals[i], CVector(0, 1, 0), 1e-5f)) << i; // pushes the box up
    }
    // Resting on the plane from the start: 2, list untouched.
    SBaseBox resting = unitBox(CVector(-1, 0.5f, -1));
    // The count of -7 is a marker that shows whether the list was written. The answer has three
    // values, 0 for none, 1 for a contact with points and 2 for a box that already cuts the plane,
    // so the list may be read only after a 1.
    l.count = -7;
    EXPECT_EQ(intersectTriBox(floor, resting, v, 1, l, &tFirst, nullptr), 2);
    EXPECT_EQ(l.count, -7);
    // Moving away: no contact.
    const float up[3] = {0, 4, 0};
    EXPECT_EQ(intersectTriBox(floor, box, up, 1, l, nullptr, nullptr), 0);
}

TEST(SegmentContactTest, CrossingParallelAndShortSegments) {
    SCollidePointList l;
    // A segment is a start and an offset, not two end points. These two pass each other one unit
    // apart in y and still give a contact, so the function does not test distance; the point it
    // returns lies on the second segment.
    contactSgSg(l, SBaseSeg{CVector(-1, 0, 0), CVector(2, 0, 0)}, SBaseSeg{CVector(0, 1, -1), CVector(0, 0, 2)});
    ASSERT_EQ(l.count, 1);
    EXPECT_TRUE(vectorNear(l.points[0], CVector(0, 1, 0), 1e-5f));
    EXPECT_NEAR(std::fabs(l.normals[0].y), 1.0f, 1e-6f);

    // The second segment runs from x = 1 to x = 3, since (2, 0, 0) is its offset, and the contact
    // is the two ends of the shared stretch.
    contactSgSg(l, SBaseSeg{CVector(0, 0, 0), CVector(4, 0, 0)}, SBaseSeg{CVector(1, 0, 0), CVector(2, 0, 0)});
    ASSERT_EQ(l.count, 2);
    EXPECT_TRUE(vectorNear(l.points[0], CVector(1, 0, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(l.points[1], CVector(3, 0, 0), 1e-5f));

    // So short that no crossing can be placed: never a counted point without a position.
    SBaseSeg a{CVector(0, 0, 0), CVector(1e-4f, 0, 0)}, b{CVector(0, 0, 0), CVector(0, 1e-4f, 0)};
    l.count = 0;
    // The normal's length of 1e-8 is what the cross product of two offsets of 1e-4 comes to. The
    // list may stay empty, in which case the loop has nothing to check.
    contactSgPln(l, a, b, 0, 0, 1e-8f);
    for (int i = 0; i < l.count; ++i) {
        EXPECT_TRUE(std::isfinite(l.points[i].x));
        EXPECT_LT(l.points[i].length(), 1e-3f);
    }
}

TEST(ProjectionTest, TubeAndBoxIntervals) {
    SBaseTube tube{CVector(0, 0, 0), 1, CVector(0, 4, 0)};
    float mn, mx;
    // The tube has flat ends: along its own axis the interval is 0 to 4 with no radius added,
    // while across it the radius alone gives -1 to 1.
    projectTube(tube, 0, 1, 0, mn, mx);
    EXPECT_FLOAT_EQ(mn, 0);
    EXPECT_FLOAT_EQ(mx, 4);
    projectTube(tube, 1, 0, 0, mn, mx);
    EXPECT_FLOAT_EQ(mn, -1);
    EXPECT_FLOAT_EQ(mx, 1);
    // A tube without length has no axis direction, and the result is an inverted interval, with
    // the minimum above the maximum. A caller has to expect this before comparing it with another
    // interval.
    SBaseTube flat{CVector(0, 0, 0), 1, CVector(0, 0, 0)};
    projectTube(flat, 1, 0, 0, mn, mx);
    EXPECT_EQ(mn, FLT_MAX);
    EXPECT_EQ(mx, FLT_MIN);
    SBaseBox box = unitBox(CVector(1, 0, 0));
    // The axis is not normalised: the centre projects to 1 and the two half extents add 1 each,
    // giving -1 to 3.
    projectBoxMin(box, CVector(1, 1, 0), mn);
    projectBoxMax(box, CVector(1, 1, 0), mx);
    EXPECT_FLOAT_EQ(mn, -1);
    EXPECT_FLOAT_EQ(mx, 3);
    EXPECT_TRUE(isAxisSeperatingTriTri(0, 1, 0, makeTri(CVector(0, 0, 0), CVector(0, 0, 1), CVector(1, 0, 0)),
                                       makeTri(CVector(0, 0, 0), CVector(0, 1, 1), CVector(1, 1, 0))));
    // With a zero axis every projection is 0, which would look like touching intervals and so like
    // separation. It has to answer false even for triangles far apart, because such an axis proves
    // nothing.
    EXPECT_FALSE(isAxisSeperatingTriTri(0, 0, 0, makeTri(CVector(0, 0, 0), CVector(0, 0, 1), CVector(1, 0, 0)),
                                        makeTri(CVector(5, 5, 5), CVector(5, 6, 6), CVector(6, 6, 5))));
}

TEST(ClipTest, FullListsStayWithinTheirCapacity) {
    // A clip adds a point: a full list is cut first instead of growing past its array (where
    // the plain list's normals follow the points).
    SCollidePointList l;
    l.count = SCollidePointList::kCapacity;
    for (int i = 0; i < l.count; ++i) {
        float a = 6.2831853f * float(i) / float(l.count);
        l.points[i] = CVector(std::cos(a), std::sin(a), 0);
        // All normals are the same, so a point written past the end of its array into the normals
        // would show up as a value other than 7. This is also why the check below allows no
        // tolerance.
        l.normals[i] = CVector(7, 7, 7);
    }
    // Cutting off the one corner at x = 1 trades one point for two.
    const CVector n(-1, 0, 0);
    clipPolyPln(l, &n.x, -0.99f);
    EXPECT_GT(l.count, 2);
    EXPECT_LE(l.count, SCollidePointList::kCapacity);
    for (int i = 0; i < l.count; ++i) {
        EXPECT_LE(l.points[i].x, 0.99f + 1e-5f);
        EXPECT_TRUE(vectorNear(l.normals[i], CVector(7, 7, 7), 0)) << i;
    }

    SCollidePointListValid v;
    v.count = SCollidePointListValid::kCapacity;
    v.mask = 0;
    for (int i = 0; i < v.count; ++i) {
        float a = 6.2831853f * float(i) / float(v.count);
        v.points[i] = CVector(std::cos(a), std::sin(a), 0);
    }
    clipPolyPlnValid(v, &n.x, -0.99f, false);
    EXPECT_GT(v.count, 2);
    EXPECT_LE(v.count, 32) << "one mark bit per point";
    for (int i = 0; i < v.count; ++i) {
        EXPECT_LE(v.points[i].x, 0.99f + 1e-5f);
    }
}

TEST(ClipTest, TrianglePlanesMadeOnceClipAsClipTriDoes) {
    // The planes made once and the points-only clip against clipTri, on random polygons about
    // random triangles: the same count and the same bits.
    std::mt19937 rng(91);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int round = 0; round < 2000; ++round) {
        const SEdgeTri tri = makeEdgeTri(CVector(u(rng), u(rng), u(rng)), CVector(u(rng), u(rng), u(rng)),
                                         CVector(u(rng), u(rng), u(rng)));
        SCollidePointList list;
        // The count runs from 2 to 7, so open segments are covered as well as polygons.
        const int n = 2 + round % 6;
        list.count = n;
        for (int i = 0; i < list.count; ++i) {
            list.points[i] = CVector(u(rng), u(rng), u(rng));
            list.normals[i] = CVector(0, 1, 0);
        }
        // The copies are taken before the first clip because each variant edits its input in
        // place, and all three have to start from the same points.
        SCollidePointList planesList = list;
        CVector points[SCollidePointList::kCapacity];
        std::copy(list.points, list.points + list.count, points);
        const STriClipPlanes planes(tri);
        clipTri(list, tri);
        clipTri(planesList, planes);
        const int count = clipTriPoints(points, n, planes);
        ASSERT_EQ(planesList.count, list.count) << "round " << round;
        ASSERT_EQ(count, list.count) << "round " << round;
        for (int i = 0; i < list.count; ++i) {
            // Comparing bytes is stricter than comparing values: it tells -0 from +0, so the
            // variants have to round in the same way at each step and not merely come close.
            ASSERT_EQ(std::memcmp(&planesList.points[i], &list.points[i], sizeof(CVector)), 0) << "round " << round;
            ASSERT_EQ(std::memcmp(&points[i], &list.points[i], sizeof(CVector)), 0) << "round " << round;
        }
    }
}
