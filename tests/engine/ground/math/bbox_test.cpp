// CBoundingBox3D: the empty convention, growing, corners, outcodes, ray and plane tests,
// transformed boxes, shrinking, random points and the oriented-box overlap test.
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "tests/engine/ground/math/math_test_util.h"

#include <gtest/gtest.h>

namespace {

// Checks the box operations in two ways: small tables of cases worked out by hand, many of them
// right at a boundary, and random boxes compared with a slower, more obvious calculation. Touching
// counts as contact in the point, ray, sphere and box overlap tests, whereas a plane that only
// touches the box does not cut it. The shared constant is a cube from -1 to 1, so its side is 2
// and its half extent 1. RandomPointDrawsZThenYThenX overwrites the global random seed.
const CBoundingBox3D kUnitBox(CVector(-1, -1, -1), CVector(1, 1, 1));

// An empty box has its bounds inverted, min at 1e37 and max at -1e37. Growing by plain minimum and
// maximum then makes the first point replace both bounds, and adding an empty box changes nothing.
TEST(BoxTest, EmptyBoxBecomesTheFirstPointAndAbsorbsNothing) {
    CBoundingBox3D b;
    EXPECT_EQ(b.min, CVector(1e37f, 1e37f, 1e37f)); // default-constructed boxes are empty
    EXPECT_EQ(b.max, CVector(-1e37f, -1e37f, -1e37f));
    b.add(CVector(1, -2, 3));
    EXPECT_EQ(b.min, CVector(1, -2, 3));
    EXPECT_EQ(b.max, CVector(1, -2, 3));
    b.add(CVector(-4, 5, 0));
    EXPECT_EQ(b.min, CVector(-4, -2, 0));
    EXPECT_EQ(b.max, CVector(1, 5, 3));

    CBoundingBox3D before = b, nothing;
    nothing.empty();
    b.add(nothing);
    EXPECT_EQ(b.min, before.min);
    EXPECT_EQ(b.max, before.max);
    nothing.add(b);
    EXPECT_EQ(nothing.min, b.min);

    // The second argument is a radius: the sphere spans 8 to 12 in x and -2 to 2 in y and z, so
    // only max x and min z move.
    b.add(CVector(10, 0, 0), 2);
    EXPECT_EQ(b.min, CVector(-4, -2, -2));
    EXPECT_EQ(b.max, CVector(12, 5, 3));
    b.setToPoint(CVector(7, 7, 7));
    EXPECT_EQ(b.min, CVector(7, 7, 7));
    EXPECT_EQ(b.max, CVector(7, 7, 7));
}

// The radius from the centre is half the diagonal. The one from the origin reaches to the farthest
// corner, here (3, 4, 6), which gives sqrt(61).
TEST(BoxTest, InlineMeasures) {
    CBoundingBox3D b(CVector(-1, 0, 2), CVector(3, 4, 6));
    EXPECT_EQ(b.center(), CVector(1, 2, 4));
    EXPECT_EQ(b.size(), CVector(4, 4, 4));
    EXPECT_EQ(b.ySize(), 4.0f);
    EXPECT_FLOAT_EQ(b.computeBoundingSphereRadiusFromCenter(), 0.5f * std::sqrt(48.0f));
    EXPECT_FLOAT_EQ(b.computeBoundingSphereRadiusFromOrigin(), std::sqrt(9.0f + 16.0f + 36.0f));
}

// Bit 0 of the index picks max over min for x, bit 1 for y and bit 2 for z. Index 5 is binary 101,
// hence (4, 2, 6).
TEST(BoxTest, CornersFollowTheIndexBits) {
    CBoundingBox3D b(CVector(1, 2, 3), CVector(4, 5, 6));
    const CVector expected[8] = {CVector(1, 2, 3), CVector(4, 2, 3), CVector(1, 5, 3), CVector(4, 5, 3),
                                 CVector(1, 2, 6), CVector(4, 2, 6), CVector(1, 5, 6), CVector(4, 5, 6)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.corner(i), expected[i]) << i;
}

// The code has one bit per face: 1 and 2 for below and above in x, 4 and 8 in y, 16 and 32 in z.
// The point (-2, 3, 0) is 1 below in x and 2 above in y, so its code is 1 | 8 and its squared
// distance 1 + 4. A point on a face or corner has code 0.
TEST(BoxTest, OutcodesAndDistance) {
    struct Case {
        CVector p;
        int code;
        float distSq;
    } cases[] = {
        {CVector(0, 0, 0), 0, 0},      {CVector(1, 1, 1), 0, 0},   {CVector(-2, 3, 0), 1 | 8, 1 + 4},
        {CVector(2, -2, 0), 2 | 4, 2}, {CVector(0, 0, -3), 16, 4}, {CVector(0, 0, 1.5f), 32, 0.25f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kUnitBox.codePoint(c.p), c.code);
        EXPECT_FLOAT_EQ(kUnitBox.distanceSqToPoint(c.p), c.distSq);
    }
}

// The result is the fraction of delta travelled at entry, or 1e37 for a miss. From x = -10 with a
// delta of 20, the face at -1 is reached after 9 / 20 = 0.45. A start inside gives 0 and the
// reversed direction as normal, so (0, 3, 4) yields (0, -0.6, -0.8); without motion there is no
// direction and the normal is zero.
TEST(BoxTest, RayIntersect) {
    struct Case {
        const char* name;
        CVector origin, delta;
        float t;
        CVector normal;
    } cases[] = {
        {"enters min x face", CVector(-10, 0, 0), CVector(20, 0, 0), 0.45f, CVector(-1, 0, 0)},
        {"enters max y face", CVector(0.5f, 5, 0), CVector(0, -8, 0), 0.5f, CVector(0, 1, 0)},
        {"stops short", CVector(-10, 0, 0), CVector(5, 0, 0), 1e37f, vzero},
        {"points away", CVector(-10, 0, 0), CVector(-5, 0, 0), 1e37f, vzero},
        {"passes beside", CVector(-10, 3, 0), CVector(20, 0, 0), 1e37f, vzero},
        {"inside", CVector(0, 0, 0), CVector(0, 3, 4), 0, CVector(0, -0.6f, -0.8f)},
        {"inside, no motion", CVector(0.5f, 0, 0), CVector(0, 0, 0), 0, vzero},
        {"edge graze counts", CVector(-3, 1, 0), CVector(4, 0, 0), 0.5f, CVector(-1, 0, 0)},
        {"corner, tie prefers x", CVector(-2, -2, 0), CVector(2, 2, 0), 0.5f, CVector(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        CVector n(9, 9, 9);
        float t = kUnitBox.rayIntersect(c.origin, c.delta, &n);
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
        // The normal is compared only on a hit; the zero vectors in the rows for misses are
        // fillers.
        if (t < 1e37f) {
            EXPECT_TRUE(vectorNear(n, c.normal, 1e-7f)) << c.name;
        }
        // The normal is optional: passing null must give the same fraction.
        EXPECT_EQ(kUnitBox.rayIntersect(c.origin, c.delta, nullptr), t) << c.name;
    }
}

// What counts is the distance to the nearest point of the box. From (2, 2, 0) that is the edge at
// (1, 1, 0), sqrt(2) or about 1.414 away, so radius 1.4 misses and 1.5 hits, though each axis
// alone is only 1 away. For (2, 2, 2) the limit is sqrt(3), about 1.732.
TEST(BoxTest, SphereIntersection) {
    struct Case {
        CVector c;
        float r;
        bool hit;
    } cases[] = {
        {CVector(0, 0, 0), 0.1f, true},  {CVector(3, 0, 0), 2, true},     {CVector(3.5f, 0, 0), 2, false},
        {CVector(2, 2, 0), 1.4f, false}, {CVector(2, 2, 0), 1.5f, true},  {CVector(0, 0, -4), 3, true},
        {CVector(2, 2, 2), 1.7f, false}, {CVector(2, 2, 2), 1.75f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kUnitBox.intersectsSphere(c.c, c.r), c.hit) << c.c.x << "," << c.c.y << "," << c.c.z << " r" << c.r;
}

// The reference result is the box around the eight corners, each transformed on its own. The small
// tolerance allows for the two ways rounding differently.
TEST(BoxTest, TransformedBoxEnclosesTheTransformedCorners) {
    CTestInputs in;
    for (int i = 0; i < 200; ++i) {
        CBoundingBox3D src;
        src.empty();
        src.add(in.vector(5));
        src.add(in.vector(5));
        CXForm x;
        x.setupLocalToParent(in.vector(20), in.angles(3.1f));
        CBoundingBox3D dst;
        dst.setToTransformedBox(src, x);
        CBoundingBox3D corners;
        corners.empty();
        for (int c = 0; c < 8; ++c)
            corners.add(src.corner(c) * x);
        EXPECT_TRUE(vectorNear(dst.min, corners.min, 1e-4f));
        EXPECT_TRUE(vectorNear(dst.max, corners.max, 1e-4f));
        // In place.
        CBoundingBox3D self = src;
        // Source and destination are the same object here, so the source bounds must be used
        // before they are overwritten. The result has to match the separate destination exactly.
        self.setToTransformedBox(self, x);
        EXPECT_EQ(self.min, dst.min);
        EXPECT_EQ(self.max, dst.max);
    }
}

// Both calls move each face by the given amount. The second argument of shrink is the least width
// an axis may keep: y goes from 4 to 2 and z from 10 to 8, so only x falls back on it.
TEST(BoxTest, ExpandAndShrink) {
    CBoundingBox3D b(CVector(0, 0, 0), CVector(1, 4, 10));
    b.expand(1);
    EXPECT_EQ(b.min, CVector(-1, -1, -1));
    EXPECT_EQ(b.max, CVector(2, 5, 11));
    CBoundingBox3D s(CVector(0, 0, 0), CVector(1, 4, 10));
    s.shrink(1, 0.5f);
    EXPECT_EQ(s.min, CVector(0.25f, 1, 1)); // x would be -1 wide: reset to 0.5, centred
    EXPECT_EQ(s.max, CVector(0.75f, 3, 9));
}

// The plane holds the points whose dot product with n equals d. Along (0.6, 0.8, 0) the cube
// reaches 0.6 + 0.8 = 1.4 either way, so d = 1.0 cuts it and d = 1.5 leaves it wholly behind.
TEST(BoxTest, ClassifyPlane) {
    struct Case {
        const char* name;
        CVector n;
        float d;
        int side;
    } cases[] = {
        {"touching from the front", CVector(1, 0, 0), -1, 1},
        {"touching from behind", CVector(1, 0, 0), 1, -1},
        {"cut", CVector(1, 0, 0), 0, 0},
        {"far in front", CVector(0, 0, -1), -5, 1},
        {"diagonal cut", CVector(0.6f, 0.8f, 0), 1.0f, 0},
        {"diagonal behind", CVector(0.6f, 0.8f, 0), 1.5f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kUnitBox.classifyPlane(c.n, c.d), c.side) << c.name;
}

TEST(BoxTest, RandomPointDrawsZThenYThenX) {
    CBoundingBox3D b(CVector(0, 10, 100), CVector(2, 20, 200));
    gRandomNumber = 0;
    CVector p = b.randomPoint();
    // One over 2 to the power 31 turns a seed into a fraction of the box's size on that axis.
    const float k = 1.0f / 2147483648.0f;
    // Seeds after 0: 12345, then 1406932606, then 654583775.
    EXPECT_EQ(p.z, 100.0f + (100.0f * 12345.0f) * k);
    // Size 10 times 1406932606 / 2147483648 is about 6.55, which puts y near 16.55.
    EXPECT_EQ(p.y, 10.0f + (10.0f * 1406932606.0f) * k);
    EXPECT_EQ(p.x, 0.0f + (2.0f * 654583775.0f) * k);
    // The seed left behind is the third after 0, so a point costs exactly three draws.
    EXPECT_EQ(gRandomNumber, 654583775u);
    for (int i = 0; i < 200; ++i) {
        CVector r = b.randomPoint();
        EXPECT_EQ(b.codePoint(r), 0);
    }
}

// Boxes at the same position share their centre and must overlap whatever their rotations, which
// the random loop checks before the exact limits below.
TEST(BoxTest, OrientedBoxesIntersect) {
    CTestInputs in;
    const CBoundingBox3D unit(CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < 100; ++i) {
        CVector pos = in.vector(10);
        EXPECT_TRUE(boxesIntersect(unit, pos, GenMatrix(in.angles(3.1f)), unit, pos, GenMatrix(in.angles(3.1f))));
    }
    // Touching faces intersect; a gap separates.
    EXPECT_TRUE(boxesIntersect(unit, vzero, kMatrixIdentity, unit, CVector(1, 0, 0), kMatrixIdentity));
    EXPECT_FALSE(boxesIntersect(unit, vzero, kMatrixIdentity, unit, CVector(1.01f, 0, 0), kMatrixIdentity));
    // Boxes given off-centre in their own frames.
    const CBoundingBox3D shifted(CVector(2, 0, 0), CVector(3, 1, 1));
    // The shifted box has its centre at (2.5, 0.5, 0.5), and this position brings it back to the
    // origin. Treating the position as the box's centre would put the two 2.5 apart in x and miss
    // the overlap.
    EXPECT_TRUE(boxesIntersect(shifted, CVector(-2.5f, -0.5f, -0.5f), kMatrixIdentity, unit, vzero, kMatrixIdentity));
    // A 45° turned box reaches sqrt(0.5) along x.
    CMatrix turned = GenMatrix(CEulerAngles(0, kPi / 4, 0));
    // The reaches add up to 0.5 + 0.707 = 1.207, so a centre distance of 1.2 overlaps and 1.25
    // does not.
    EXPECT_TRUE(boxesIntersect(unit, vzero, kMatrixIdentity, unit, CVector(1.2f, 0, 0), turned));
    EXPECT_FALSE(boxesIntersect(unit, vzero, kMatrixIdentity, unit, CVector(1.25f, 0, 0), turned));
    // A's top edge runs along z, B's bottom edge along x: only their cross product (y) can
    // separate them (each reaches sqrt(0.5) along y).
    CMatrix edgeA = GenMatrix(CEulerAngles(0, 0, kPi / 4));
    CMatrix edgeB = GenMatrix(CEulerAngles(kPi / 4, 0, 0));
    // The two reaches along y add up to about 1.414, so 1.464 leaves a gap of 0.05 and 1.364
    // overlaps by as much. A test of the face directions alone would report a hit in the first
    // case.
    EXPECT_FALSE(boxesIntersect(unit, vzero, edgeA, unit, CVector(0, 1.464f, 0), edgeB));
    EXPECT_TRUE(boxesIntersect(unit, vzero, edgeA, unit, CVector(0, 1.364f, 0), edgeB));
}

TEST(BoxTest, OrientedBoxesAgreeWithSampledPoints) {
    // Where a point sampled inside B lies inside A, the boxes must intersect.
    CTestInputs in;
    const CBoundingBox3D a(CVector(-1, -0.5f, -2), CVector(1, 0.5f, 2));
    const CBoundingBox3D b(CVector(-0.3f, -0.3f, -1), CVector(0.3f, 0.3f, 1));
    for (int i = 0; i < 300; ++i) {
        CMatrix ra = GenMatrix(in.angles(3.1f)), rb = GenMatrix(in.angles(3.1f));
        CVector pa = in.vector(1), pb = pa + in.vector(3);
        bool sampled = false;
        for (int k = 0; k < 200 && !sampled; ++k) {
            CVector local(in.uniform(-0.3f, 0.3f), in.uniform(-0.3f, 0.3f), in.uniform(-1, 1));
            // The point goes from B's frame out to the world and then into A's frame, where A is
            // axis-aligned and codePoint can tell whether it is inside.
            CVector world = rb.xformB2I(local) + pb;
            CVector inA = ra.xformI2B(world - pa);
            sampled = a.codePoint(inA) == 0;
        }
        // The check runs one way only: 200 points can miss a thin overlap, so finding none does
        // not prove the boxes apart.
        if (sampled) {
            EXPECT_TRUE(boxesIntersect(a, pa, ra, b, pb, rb)) << i;
        }
    }
}

} // namespace
