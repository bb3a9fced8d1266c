// The curve segment (straight, curved, a point), queries by parameter, by distance and the
// closest parameter; the colour blend and the giant box.
#include "game/core/spline_segment.h"

#include <gtest/gtest.h>

namespace {

// Each axis is checked by itself, so the distance between the points may be somewhat larger than
// the tolerance. A tolerance of 0 asks for equal components.
void expectNear(const CVector& a, const CVector& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A quarter turn from (0, 0, 0) up to (10, 10, 0).
VelbinSplineSegment curved() {
    // The fourth vector points from the end back into the curve, so (0, -1, 0) means that the
    // curve arrives at (10, 10, 0) heading up +y.
    VelbinSplineSegment segment;
    segment.init(CVector(0, 0, 0), CVector(10, 10, 0), CVector(1, 0, 0), CVector(0, -1, 0), 3.3f, 3.3f);
    return segment;
}

TEST(SplineSegmentTest, AStraightSegmentRunsAlongItsChord) {
    VelbinSplineSegment segment;
    const CVector p0(1, 2, 3);
    const CVector u(0.6f, 0.0f, 0.8f);
    // u has length 1 (0.36 + 0.64), so the end lies exactly 10 units away. With u at the start and
    // -u at the end, both tangents lie on the chord, which makes the segment straight.
    segment.init(p0, p0 + u * 10.0f, u, -u, 3.3f, 3.3f);
    EXPECT_TRUE(segment.mStraight);
    EXPECT_FLOAT_EQ(segment.getLength(), 10.0f);
    CVector pos, tangent;
    segment.getPosAndTangent(2.5f, pos, tangent);
    expectNear(pos, p0 + u * 2.5f, 1e-4f, "at 2.5");
    expectNear(tangent, u, 1e-5f, "tangent");
    // The parameter is not clamped: 1.5 times the length of 10 gives 15 units from p0.
    segment.getPosAndTangentFromT(1.5f, pos, tangent);
    expectNear(pos, p0 + u * 15.0f, 1e-4f, "past the end");
    EXPECT_NEAR(segment.mCoarseDist[8], 10.0f, 1e-4f);
}

TEST(SplineSegmentTest, ACurvedSegmentIsSampledAndContinuesPastItsEnds) {
    const VelbinSplineSegment segment = curved();
    EXPECT_FALSE(segment.mStraight);
    EXPECT_EQ(segment.mTableCount, 256);
    // The chord is about 14.14 long and the two legs of the corner are 20 together; a curve that
    // cuts the corner must lie between them.
    EXPECT_GT(segment.getLength(), (CVector(10, 10, 0) - CVector(0, 0, 0)).length()) << "longer than its chord";
    EXPECT_LT(segment.getLength(), 20.0f);
    CVector pos, tangent;
    segment.getPosAndTangentFromT(0.0f, pos, tangent);
    expectNear(pos, CVector(0, 0, 0), 1e-4f, "t 0");
    segment.getPosAndTangentFromT(1.0f, pos, tangent);
    expectNear(pos, CVector(10, 10, 0), 1e-3f, "t 1");

    // Two units past the end along the end tangent, by distance and by parameter.
    const float length = segment.getLength();
    // Past the end the segment follows the direction of its last table step, from entry 254 to
    // 255, so the expected tangent is built from the table and not from the vector given to init.
    const CVector last = segment.mTable[255].pos;
    CVector endTangent = last - segment.mTable[254].pos;
    endTangent.normalize();
    segment.getPosAndTangent(length + 2.0f, pos, tangent);
    expectNear(pos, last + endTangent * 2.0f, 1e-3f, "2 past the end");
    expectNear(tangent, endTangent, 1e-5f, "end tangent");
    CVector byT;
    segment.getPosAndTangentFromT((length + 2.0f) / length, byT, tangent);
    expectNear(byT, pos, 1e-3f, "by parameter");

    // Halfway along the curve lies halfway along the table's distances.
    segment.getPosAndTangent(length / 2.0f, pos, tangent);
    // Half the distance and parameter 0.5 meet only because this curve mirrors itself, with equal
    // 3.3 values at both ends. A lopsided curve would fail this check.
    CVector centre;
    segment.getPosAndTangentFromT(0.5f, centre, tangent);
    expectNear(pos, centre, 0.05f, "a symmetric curve's middle");
}

TEST(SplineSegmentTest, TheClosestParameterOfTheEndsAndOfAPointNearTheCurve) {
    const VelbinSplineSegment segment = curved();
    EXPECT_EQ(segment.findClosestTime(CVector(0, 0, 0)), 0.0f);
    EXPECT_NEAR(segment.findClosestTime(CVector(10, 10, 0)), 1.0f, 0.01f);
    CVector pos, tangent;
    segment.getPosAndTangentFromT(0.3f, pos, tangent);
    // The curve lies in the plane z = 0, so moving the point 0.5 along z leaves its closest
    // parameter at about 0.3.
    EXPECT_NEAR(segment.findClosestTime(pos + CVector(0, 0, 0.5f)), 0.3f, 0.02f);
}

TEST(SplineSegmentTest, EndPointsTogetherMakeAPoint) {
    VelbinSplineSegment segment;
    // The ends are 0.0005 apart, close enough to count as one point. The zero tolerances below
    // show that the start is what is returned, since the end differs in z, and that the given
    // tangents are ignored in favour of +y.
    segment.init(CVector(4, 5, 6), CVector(4, 5, 6.0005f), CVector(1, 0, 0), CVector(-1, 0, 0), 3.3f, 3.3f);
    EXPECT_EQ(segment.getLength(), 0.0f);
    for (float at : {-1.0f, 0.0f, 0.5f, 3.0f}) {
        CVector pos, tangent;
        segment.getPosAndTangent(at, pos, tangent);
        expectNear(pos, CVector(4, 5, 6), 0.0f, "by distance");
        expectNear(tangent, CVector(0, 1, 0), 0.0f, "up");
        segment.getPosAndTangentFromT(at, pos, tangent);
        expectNear(pos, CVector(4, 5, 6), 0.0f, "by parameter");
    }
    EXPECT_EQ(segment.findClosestTime(CVector(0, 0, 0)), 0.0f);
}

TEST(SplineSegmentTest, ColoursBlendPerChannelTruncatedAndSaturated) {
    struct Case {
        unsigned a, b;
        float t;
        unsigned expected;
    };
    // Half of 255 is 127.5 and truncates to 0x7F. The factor itself is not clamped, only the
    // result: at t = 2, green goes from 16 to 16 + 2 * 224 = 464 and saturates at 255, where a
    // clamped factor would give 0xF0.
    for (const Case& c :
         {Case{0xFF000000u, 0xFFFFFFFFu, 0.5f, 0xFF7F7F7Fu}, Case{0x10203040u, 0x20406080u, 0.0f, 0x10203040u},
          Case{0x10203040u, 0x20406080u, 1.0f, 0x20406080u}, Case{0x00FF10F0u, 0xFF00F010u, 2.0f, 0xFF00FF00u},
          Case{0x00FF10F0u, 0xFF00F010u, -1.0f, 0x00FF00FFu}}) {
        EXPECT_EQ(LerpARGB(c.a, c.b, c.t), c.expected) << std::hex << c.a << " " << c.b << " at " << c.t;
    }
}

TEST(SplineSegmentTest, TheGiantBoxIsRewrittenOnEveryCall) {
    // The cast lets the test spoil the box behind the const reference; the next call has to
    // restore min.
    CBoundingBox3D& box = const_cast<CBoundingBox3D&>(GetGiantBox());
    box.min = CVector(0, 0, 0);
    const CBoundingBox3D& again = GetGiantBox();
    EXPECT_EQ(again.min, CVector(-9999, -9999, -9999));
    EXPECT_EQ(again.max, CVector(9999, 9999, 9999));
}

} // namespace
