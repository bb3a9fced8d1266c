// Box kernels: a box resting on a face, on a triangle's vertex or edge, across an edge, the
// triangle-list form, and the sweep of a moving box.
#include "engine/collision/collide_main.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const CVector kUp(0, 1, 0);

SCollisionTri bigFloor(uint32_t flags = kTriAllFlags) {
    return makeTri(CVector(-20, 0, -20), CVector(-20, 0, 40), CVector(40, 0, -20), flags);
}

// Rotation rows (three of four floats) turning about y by angle.
void yawRotation(float angle, float* R) {
    float c = std::cos(angle), s = std::sin(angle);
    const float rows[12] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0};
    for (int i = 0; i < 12; ++i) {
        R[i] = rows[i];
    }
}

SCollisionBox makeBox(const CVector& centre, const float* R, const CVector& sides) {
    SCollisionBox b;
    b.setupODE(&centre.x, R, &sides.x);
    return b;
}

const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

bool hasPoint(const SCollisionResult* list, int count, const CVector& p) {
    for (int i = 0; i < count; ++i) {
        if (vectorNear(list[i].point, p, 1e-4f)) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(BoxKernelTest, FaceDownOnALargeTriangleGivesTheBottomCorners) {
    const SCollisionTri floor = bigFloor();
    for (float yaw : {0.0f, 0.4f, 0.7853982f}) {
        float R[12];
        yawRotation(yaw, R);
        const float sunk = 0.1f;
        SCollisionBox box = makeBox(CVector(1, 0.5f - sunk, 2), R, CVector(2, 1, 3));
        ContactListQuery k;
        ASSERT_TRUE(k.q.boxPenetrateTriangle(box, floor)) << yaw;
        ASSERT_EQ(k.q.resultCount, 4) << yaw;
        for (int c = 0; c < 8; ++c) {
            CVector v;
            getBoxVertex(v.x, v.y, v.z, box, c);
            if (v.y < 0.0f) {
                EXPECT_TRUE(hasPoint(k.list, 4, v)) << yaw << " corner " << c;
            }
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(vectorNear(k.list[i].normal, kUp, 1e-6f)) << yaw;
            EXPECT_NEAR(k.list[i].depth, sunk, 1e-5f) << yaw;
            EXPECT_EQ(k.list[i].sourceTri, &floor) << yaw;
        }
    }
}

TEST(BoxKernelTest, NothingBehindOrClearOfTheFace) {
    struct Case {
        const char* name;
        CVector centre;
    } cases[] = {
        {"centre behind the plane", CVector(0, -0.1f, 0)},
        {"clear above", CVector(0, 0.51f, 0)},
        {"beside a small triangle", CVector(5, 0.3f, 5)},
    };
    SCollisionTri small = makeTri(CVector(0, 0, 0), CVector(0, 0, 1), CVector(1, 0, 0));
    for (const Case& c : cases) {
        ContactListQuery k;
        SCollisionBox box = makeBox(c.centre, kIdentity, CVector(1, 1, 1));
        EXPECT_FALSE(k.q.boxPenetrateTriangle(box, small)) << c.name;
        EXPECT_EQ(k.q.resultCount, 0) << c.name;
    }
}

TEST(BoxKernelTest, ATriangleEdgeInTheBottomFaceAndWhoOwnsItsVertices) {
    // A steep triangle whose top edge pokes 0.1 into the bottom face of the unit-half box.
    const CVector V0(-0.5f, -0.9f, 0), V1(0.5f, -0.9f, 0), V2(0, -3, -2);
    SCollisionBox box = makeBox(CVector(0, 0, 0), kIdentity, CVector(2, 2, 2));

    // Its vertices owned: the box is pushed up out of the edge, both ends 0.1 deep.
    ContactListQuery owned;
    SCollisionTri tri = makeTri(V0, V1, V2);
    ASSERT_TRUE(owned.q.boxPenetrateTriangle(box, tri));
    ASSERT_EQ(owned.q.resultCount, 2);
    EXPECT_TRUE(hasPoint(owned.list, 2, V0));
    EXPECT_TRUE(hasPoint(owned.list, 2, V1));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(vectorNear(owned.list[i].normal, kUp, 1e-6f));
        EXPECT_NEAR(owned.list[i].depth, 0.1f, 1e-5f);
    }

    // Its deepest vertices not owned: the push goes along the triangle's normal instead.
    ContactListQuery unowned;
    SCollisionTri bare = makeTri(V0, V1, V2, kTriEdgeFlags);
    ASSERT_TRUE(unowned.q.boxPenetrateTriangle(box, bare));
    ASSERT_GE(unowned.q.resultCount, 1);
    for (int i = 0; i < unowned.q.resultCount; ++i) {
        EXPECT_TRUE(vectorNear(unowned.list[i].normal, bare.normal(), 1e-5f));
        EXPECT_GE(unowned.list[i].depth, 0.0f);
        EXPECT_LE(unowned.list[i].depth, 0.1f + 1e-5f);
    }
}

TEST(BoxKernelTest, ABoxEdgeAcrossAnUnownedEdgeTakesTheTriangleNormal) {
    // The box turned 45° about z rests its bottom edge (along z) across the triangle's top
    // edge (along x), 0.114 deep.
    const float c = 0.70710677f;
    const float R[12] = {c, -c, 0, 0, c, c, 0, 0, 0, 0, 1, 0};
    SCollisionBox box = makeBox(CVector(0, 0, 0), R, CVector(2, 2, 2));
    SCollisionTri tri = makeTri(CVector(-3, -1.3f, 0), CVector(3, -1.3f, 0), CVector(0, -4, -3), kTriAllFlags & ~1u);
    ContactListQuery k;
    ASSERT_TRUE(k.q.boxPenetrateTriangle(box, tri));
    ASSERT_GE(k.q.resultCount, 1);
    for (int i = 0; i < k.q.resultCount; ++i) {
        EXPECT_TRUE(vectorNear(k.list[i].normal, tri.normal(), 1e-5f));
        EXPECT_GE(k.list[i].depth, 0.0f);
        EXPECT_LE(k.list[i].depth, 0.11422f);
    }
}

TEST(BoxKernelTest, FaceClipKeepsOnlyOwnedPointsBelowThePlane) {
    // The bottom face (face 2) of a box over the corner of a triangle whose edges are not owned:
    // the clipped points on those edges drop out, except at an owned vertex.
    SCollisionBox box = makeBox(CVector(0, 0.4f, 0), kIdentity, CVector(2, 1, 2));
    struct Case {
        const char* name;
        uint32_t flags;
        int count;
    } cases[] = {
        {"everything owned", kTriAllFlags, 4},
        {"edges not owned", kTriVertexFlags, 2},
        {"nothing owned", 0, 1},
    };
    // Corner at the origin, edges along +x and +z; the face covers [-1, 1]² over it.
    SCollisionTri tri = makeTri(CVector(0, 0, 0), CVector(0, 0, 5), CVector(5, 0, 0));
    for (const Case& c : cases) {
        tri.flags = c.flags;
        ContactListQuery k;
        EXPECT_TRUE(k.q.boxClipFaceReportResults(box, 2, tri, CVector(0, 0, 0), 0.05f)) << c.name;
        ASSERT_EQ(k.q.resultCount, c.count) << c.name;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_TRUE(vectorNear(k.list[i].normal, kUp, 1e-6f)) << c.name;
            EXPECT_FLOAT_EQ(k.list[i].depth, 0.05f) << c.name << ": limited by the depth given";
        }
        EXPECT_TRUE(hasPoint(k.list, c.count, CVector(1, -0.1f, 1))) << c.name;
    }
    ContactListQuery away;
    SCollisionTri far = makeTri(CVector(3, 0, 3), CVector(3, 0, 5), CVector(5, 0, 3));
    EXPECT_FALSE(away.q.boxClipFaceReportResults(box, 2, far, kUp, 1.0f));
}

TEST(BoxKernelTest, ListsRunTheBoxKernel) {
    SCollisionTri floor[3] = {makeTri(CVector(-5, 0, -5), CVector(-5, 0, 5), CVector(5, 0, -5)),
                              makeTri(CVector(5, 0, -5), CVector(-5, 0, 5), CVector(5, 0, 5)),
                              makeTri(CVector(20, 0, 20), CVector(20, 0, 21), CVector(21, 0, 20))};
    const CVector sides(1, 1, 1);
    CVector centre(-2, 0.45f, -2);
    for (int form = 0; form < 3; ++form) {
        ContactListQuery k;
        k.q.setupBoxODE(&centre.x, kIdentity, &sides.x);
        bool hit = form == 0
                       ? k.q.intersectTriListODE(floor, 3)
                       : (form == 1 ? k.q.intersectTriList(floor, 3) : k.q.boxPenetrateTriList(k.q.box, floor, 3));
        EXPECT_TRUE(hit) << form;
        EXPECT_EQ(k.q.resultCount, 4) << form;
        for (int i = 0; i < k.q.resultCount; ++i) {
            EXPECT_NEAR(k.list[i].depth, 0.05f, 1e-5f) << form;
            EXPECT_EQ(k.list[i].sourceTri, &floor[0]) << form;
        }
    }
    // An axis-aligned box hands its faces to the box kernel too.
    ContactListQuery onTop;
    onTop.q.setupBoxODE(&centre.x, kIdentity, &sides.x);
    ASSERT_TRUE(onTop.q.intersectBox(CBoundingBox3D(CVector(-4, -1, -4), CVector(0, 0, 0))));
    ASSERT_GE(onTop.q.resultCount, 4);
    for (int i = 0; i < onTop.q.resultCount; ++i) {
        EXPECT_TRUE(vectorNear(onTop.list[i].normal, kUp, 1e-6f));
        EXPECT_NEAR(onTop.list[i].depth, 0.05f, 1e-5f);
    }
    for (float x : {-2.5f, -1.5f}) {
        for (float z : {-2.5f, -1.5f}) {
            EXPECT_TRUE(hasPoint(onTop.list, onTop.q.resultCount, CVector(x, -0.05f, z))) << x << " " << z;
        }
    }

    // The list form without a box test stops at the first hit when asked and leaves the index
    // at the triangle that hit.
    CVector across(0, 0.45f, 0);
    ContactListQuery s;
    s.q.setupBoxODE(&across.x, kIdentity, &sides.x);
    s.q.stopAtFirstHit = true;
    EXPECT_TRUE(s.q.boxPenetrateTriList(s.q.box, floor, 3));
    EXPECT_EQ(s.q.context.triIndex, 0);
    s.q.stopAtFirstHit = false;
    EXPECT_TRUE(s.q.boxPenetrateTriList(s.q.box, floor, 3));
    EXPECT_EQ(s.q.context.triIndex, 2);
}

// ---- Sweep ------------------------------------------------------------------------------------

TEST(BoxSweepTest, FirstContactWithAFace) {
    SCollisionTri floor = bigFloor();
    const CVector sides(1, 1, 1);
    CVector centre(0.2f, 1.0f, 0.3f);
    ContactListQuery k;
    k.q.setupBoxHintODE(&centre.x, kIdentity, &sides.x, 0, -2, 0);
    ASSERT_TRUE(k.q.boxSweepTriangle(k.q.box, floor));
    ASSERT_GE(k.q.resultCount, 1);
    for (int i = 0; i < k.q.resultCount; ++i) {
        EXPECT_TRUE(vectorNear(k.list[i].normal, kUp, 1e-5f));
        EXPECT_NEAR(k.list[i].firstTime, 0.25f, 1e-5f);
        // The rest of the motion along the normal: 0.75 of 2.
        EXPECT_NEAR(k.list[i].depth, 1.5f, 1e-4f);
        EXPECT_NEAR(k.list[i].point.y, 0.0f, 1e-5f);
    }

    ContactListQuery away;
    away.q.setupBoxHintODE(&centre.x, kIdentity, &sides.x, 0, 2, 0);
    EXPECT_FALSE(away.q.boxSweepTriangle(away.q.box, floor));
    ContactListQuery shortOf;
    shortOf.q.setupBoxHintODE(&centre.x, kIdentity, &sides.x, 0, -0.4f, 0);
    EXPECT_FALSE(shortOf.q.boxSweepTriangle(shortOf.q.box, floor));
    EXPECT_EQ(shortOf.q.resultCount, 0);
}

TEST(BoxSweepTest, TouchingFromTheStartTakesThePenetrationContacts) {
    // Resting 0.05 deep and sliding along the face.
    SCollisionTri floor = bigFloor();
    const CVector sides(1, 1, 1);
    CVector centre(0.2f, 0.45f, 0.3f);
    ContactListQuery k;
    k.q.setupBoxHintODE(&centre.x, kIdentity, &sides.x, 1, 0, 0);
    const float nearest = k.q.nearestT;
    ASSERT_TRUE(k.q.boxSweepTriangle(k.q.box, floor));
    EXPECT_EQ(k.q.resultCount, 4);
    for (int i = 0; i < k.q.resultCount; ++i) {
        EXPECT_NEAR(k.list[i].depth, 0.05f, 1e-5f);
        EXPECT_TRUE(vectorNear(k.list[i].normal, kUp, 1e-6f));
    }
    EXPECT_EQ(k.q.nearestT, nearest) << "the time limit is given back";
}

// Edges of a turned box meeting the triangle go through the hull kernels' edge builders.
TEST(BoxKernelTest, EdgesMeetingTheHullEdgeBuilders) {
    const float c = 0.70710677f;
    const float R[12] = {c, -c, 0, 0, c, c, 0, 0, 0, 0, 1, 0};
    SCollisionBox box = makeBox(CVector(0, 0, 0), R, CVector(2, 2, 2));
    // The bottom edge (along z) across an owned triangle edge (along x), 0.114 deep: one
    // contact midway between the two edges.
    SCollisionTri ridge = makeTri(CVector(-3, -1.3f, 0), CVector(3, -1.3f, 0), CVector(0, -4, -3));
    ContactListQuery k;
    ASSERT_TRUE(k.q.boxPenetrateTriangle(box, ridge));
    ASSERT_EQ(k.q.resultCount, 1);
    EXPECT_TRUE(vectorNear(k.list[0].normal, kUp, 1e-5f));
    EXPECT_NEAR(k.list[0].depth, 0.11421356f, 1e-5f);
    EXPECT_TRUE(vectorNear(k.list[0].point, CVector(0, -1.3571068f, 0), 1e-4f));

    // The bottom edge lying on a large face, 0.1 deep: both of its ends.
    SCollisionBox onEdge = makeBox(CVector(1, 1.31421356f, 2), R, CVector(2, 2, 2));
    ContactListQuery e;
    ASSERT_TRUE(e.q.boxPenetrateTriangle(onEdge, bigFloor()));
    ASSERT_EQ(e.q.resultCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(vectorNear(e.list[i].normal, kUp, 1e-5f));
        EXPECT_NEAR(e.list[i].depth, 0.1f, 1e-4f);
    }
    EXPECT_TRUE(hasPoint(e.list, 2, CVector(1, -0.1f, 1)));
    EXPECT_TRUE(hasPoint(e.list, 2, CVector(1, -0.1f, 3)));
}
