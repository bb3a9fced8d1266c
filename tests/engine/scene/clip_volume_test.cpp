// Clip volumes: slabs around polyhedra, the empty volume, and the box tests checked against a
// brute-force test on the corners.
#include "engine/visibility/clip_volume.h"
#include "engine/visibility/convex_polyhedron.h"
#include "tests/support/report_capture.h"
#include "tests/support/xorshift.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
// The draw is divided by 100000, so values fall on a grid of 100001 steps across lo to hi. A draw
// of 50000 over -30 to 30 gives 0.
float clipRange(SXorShift32& rng, float lo, float hi) {
    return lo + (hi - lo) * float(rng.below(100001)) / 100000.0f;
}

// The second corner is the first plus sizes of 0 to 15, so the box is never inverted, though an
// axis may have zero thickness.
CBoundingBox3D randomBox(SXorShift32& rng) {
    const CVector a(clipRange(rng, -30, 30), clipRange(rng, -30, 30), clipRange(rng, -30, 30));
    const CVector s(clipRange(rng, 0, 15), clipRange(rng, 0, 15), clipRange(rng, 0, 15));
    return CBoundingBox3D(a, a + s);
}

// The classification from the eight corners themselves.
int bruteClassify(const CClipVolume& v, const CBoundingBox3D& box) {
    // Starts as fully inside. A slab can only lower it to 0, and the first slab that excludes the
    // box ends the search.
    int result = 1;
    for (int s = 0; s < v.numSlabs; ++s) {
        float lo = 1e30f, hi = -1e30f;
        for (int i = 0; i < 8; ++i) {
            const float d = box.corner(i) * v.slabs[s].direction;
            lo = std::fmin(lo, d);
            hi = std::fmax(hi, d);
        }
        // The comparisons include equality, so a box that only touches a bound is outside. With a
        // slab from -1 to 4, a box from 4 to 6 has lo equal to upper and gives -1.
        if (lo >= v.slabs[s].upper || hi <= v.slabs[s].lower) {
            return -1;
        }
        // Crossing a bound is not final: a later slab may still exclude the box, so the loop goes
        // on.
        if (lo < v.slabs[s].lower || hi > v.slabs[s].upper) {
            result = 0;
        }
    }
    return result;
}
} // namespace

TEST(ClipVolume, ABoxPolyhedronGivesThreeSlabs) {
    CConvexPolyhedron box;
    // The sides are 5, 3 and 10 long, so the y pair, 2 to 5, is the thinnest slab and must come
    // first.
    box.setToBox(CBoundingBox3D(CVector(-1, 2, 3), CVector(4, 5, 13)));
    CClipVolume volume;
    ASSERT_TRUE(volume.setup(box));
    ASSERT_EQ(volume.numSlabs, 3);
    EXPECT_EQ(volume.slabs[0].upper - volume.slabs[0].lower, 3.0f) << "the thinnest first";
    EXPECT_EQ(volume.classifyBox(CBoundingBox3D(CVector(0, 3, 4), CVector(1, 4, 5))), 1);
    // This box spans x 3 to 6 and so crosses the bound at x 4, while its y and z stay inside.
    EXPECT_EQ(volume.classifyBox(CBoundingBox3D(CVector(3, 3, 4), CVector(6, 4, 5))), 0);
    EXPECT_EQ(volume.classifyBox(CBoundingBox3D(CVector(4, 3, 4), CVector(6, 4, 5))), -1) << "touching is outside";
    box.reset();
}

TEST(ClipVolume, AFlatPolyhedronGivesTheEmptyVolume) {
    CConvexPolyhedron flat;
    // Both corners have z 1, so the polyhedron has no thickness and encloses nothing.
    flat.setToBox(CBoundingBox3D(CVector(0, 0, 1), CVector(4, 4, 1)));
    CClipVolume volume;
    EXPECT_FALSE(volume.setup(flat));
    ASSERT_EQ(volume.numSlabs, 1);
    // An empty volume is kept as one slab whose bounds are reversed. It must not have zero slabs,
    // because that is the open volume.
    EXPECT_GT(volume.slabs[0].lower, volume.slabs[0].upper);
    EXPECT_EQ(volume.classifyBox(CBoundingBox3D(CVector(-1e6f, -1e6f, -1e6f), CVector(1e6f, 1e6f, 1e6f))), -1);
    flat.reset();
    // A polyhedron that was never filled must leave the volume empty too, again with its single
    // reversed slab.
    CConvexPolyhedron none;
    EXPECT_FALSE(volume.setup(none));
    EXPECT_EQ(volume.numSlabs, 1);
}

TEST(ClipVolume, MoreThan48DirectionsWarnAndKeepSixteenSlabs) {
    // Five rings of twelve directions, 13 degrees apart in elevation: more than 48 distinct
    // directions even after the equator's opposite pairs merge.
    CVector normals[60], points[60];
    // Index 13 is ring 1, step 1: 13 degrees up and 30 degrees round. The equator's twelve normals
    // form six opposite pairs, which leaves 54 directions out of 60.
    for (int i = 0; i < 60; ++i) {
        const float e = 0.2268928f * float(i / 12), a = 0.5235988f * float(i % 12);
        normals[i] = CVector(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e));
        points[i] = normals[i] * 10.0f;
    }
    CReportCapture report;
    CClipVolume volume;
    EXPECT_TRUE(volume.setupFromFaces(60, normals, 60, points));
    EXPECT_NE(report.text().find("**WARNING** Clip volume has too many faces.\n"), std::string::npos);
    EXPECT_EQ(volume.numSlabs, CClipVolume::kMaxSlabs);
    report.clear();
    // The first 40 normals give 34 directions once the equator's pairs merge, which is under the
    // limit, so no warning may appear.
    EXPECT_TRUE(volume.setupFromFaces(40, normals, 60, points));
    EXPECT_EQ(report.text().find("too many faces"), std::string::npos);
}

TEST(ClipVolume, OpenAndEmptyVolumes) {
    CClipVolume open;
    SXorShift32 rng{11};
    for (int i = 0; i < 50; ++i) {
        const CBoundingBox3D box = randomBox(rng);
        EXPECT_EQ(open.classifyBox(box), 1);
        EXPECT_FALSE(open.trivialRejectOrientedBox(CVector(0, 0, 0), kMatrixIdentity, box));
    }
    CClipVolume inverted;
    // The x bounds are 1 and 0, the wrong way round, so each sampled box must be classified
    // outside.
    inverted.setToBox(CBoundingBox3D(CVector(1, 0, 0), CVector(0, 1, 1)));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(inverted.classifyBox(randomBox(rng)), -1);
    }
}

// classifyBox picks the near and far corner per slab by the signs of its direction; the
// oriented-box test places the corners itself. Both agree with the corners tested one by one.
TEST(ClipVolume, BoxTestsMatchABruteForceTest) {
    SXorShift32 rng{29};
    for (int round = 0; round < 20; ++round) {
        CConvexPolyhedron poly;
        poly.setToBox(CBoundingBox3D(CVector(-20, -20, -20), CVector(20, 20, 20)));
        for (int cut = 0; cut < 5; ++cut) {
            CVector n(clipRange(rng, -1, 1), clipRange(rng, -1, 1), clipRange(rng, -1, 1));
            n.normalize();
            // A vector too short to normalize does not come out with unit length. Such a cut is
            // dropped, and the round goes on with fewer planes.
            if (n.length() < 0.5f) {
                continue;
            }
            // The cube's faces lie 20 from the origin, so a plane 5 to 15 away cuts into it.
            poly.intersectHalfSpace(n, clipRange(rng, 5, 15));
        }
        CClipVolume volume;
        ASSERT_TRUE(volume.setup(poly));
        int seen[3] = {0, 0, 0};
        for (int i = 0; i < 300; ++i) {
            const CBoundingBox3D box = randomBox(rng);
            const int c = volume.classifyBox(box);
            ASSERT_EQ(c, bruteClassify(volume, box));
            // Shifts the classes -1, 0 and 1 to the indices 0, 1 and 2.
            ++seen[c + 1];
            CMatrix turn;
            turn.genMatrix(CEulerAngles(clipRange(rng, -3, 3), clipRange(rng, -3, 3), clipRange(rng, -3, 3)));
            const CVector at(clipRange(rng, -20, 20), clipRange(rng, -20, 20), clipRange(rng, -20, 20));
            CVector corners[8];
            for (int k = 0; k < 8; ++k) {
                corners[k] = turn.xformB2I(box.corner(k)) + at;
            }
            bool brute = false;
            for (int s = 0; s < volume.numSlabs && !brute; ++s) {
                int above = 0, below = 0;
                for (const CVector& p : corners) {
                    // Strict here, unlike bruteClassify: a corner on the bound is not beyond it,
                    // so a box that only touches is not rejected.
                    above += p * volume.slabs[s].direction > volume.slabs[s].upper;
                    below += p * volume.slabs[s].direction < volume.slabs[s].lower;
                }
                // All eight corners must lie beyond the same side of one slab. A box outside the
                // volume but not past any single slab is therefore kept.
                brute = above == 8 || below == 8;
            }
            ASSERT_EQ(volume.trivialRejectOrientedBox(at, turn, box), brute);
        }
        EXPECT_GT(seen[0] + seen[1] + seen[2], 0);
        poly.reset();
    }
}
