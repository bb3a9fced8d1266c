// Collision primitives: the normaliser, triangle tests, set-ups, query boxes, the moving mesh
// and the convex hull.
#include "engine/collision/collide_primitive.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/support/collision_shapes.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// -0.0f == 0.0f is true, so the comparison alone can't tell the two zeros apart; the sign bit has
// to be looked at as well.
bool isPositiveZero(float v) {
    return v == 0.0f && !std::signbit(v);
}

} // namespace

// The rows with extreme values show why the vector is scaled by its largest component first.
// Squaring 1e-30 gives 1e-60, which underflows to zero in float, and squaring 3e38 overflows.
// After scaling, both directions come out right. The last length is about 4.24e38, above FLT_MAX,
// so infinity is expected for it while the direction stays finite.
TEST(CollidePrimitiveTest, NormaliseScalesByTheDominantComponent) {
    struct Case {
        CVector in;
        CVector out;
        float length;
    } cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}, 5},
        {{-2, 2, 1}, {-2.0f / 3, 2.0f / 3, 1.0f / 3}, 3},
        {{0, 0, -7}, {0, 0, -1}, 7},
        {{0, 1e-30f, 0}, {0, 1, 0}, 1e-30f},
        {{3e38f, 3e38f, 0}, {0.70710677f, 0.70710677f, 0}, INFINITY}, // |v| beyond float, no NaN
    };
    for (const Case& c : cases) {
        // collide_Normalize works in place and returns the old length, so the const case is copied
        // and its input stays available for the failure message.
        CVector v = c.in;
        float len = collide_Normalize(v);
        EXPECT_TRUE(vectorNear(v, c.out, 1e-6f)) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_FLOAT_EQ(len, c.length);
    }
}

TEST(CollidePrimitiveTest, NormaliseOfZeroGivesPositiveZeros) {
    for (CVector v : {CVector(0, 0, 0), CVector(-0.0f, 0.0f, -0.0f)}) {
        EXPECT_EQ(collide_Normalize(v), 0.0f);
        EXPECT_TRUE(isPositiveZero(v.x) && isPositiveZero(v.y) && isPositiveZero(v.z));
    }
}

// The edges from V0 are (0, 0, 1) and (1, 0, 0), and their cross product is (0, 1, 0). Each vertex
// takes three words and is followed by one normal component, so the normal sits in words 3, 7 and
// 11 and the flags in word 12.
TEST(CollidePrimitiveTest, TriangleIsThirteenWordsWithNormalInTheFourthFloats) {
    SCollisionTri t = makeTri(CVector(0, 0, 0), CVector(0, 0, 1), CVector(1, 0, 0), 0x15);
    float words[13];
    static_assert(sizeof(words) == sizeof(t));
    std::memcpy(words, &t, sizeof(t));
    EXPECT_EQ(words[3], 0.0f);
    EXPECT_EQ(words[7], 1.0f);
    EXPECT_EQ(words[11], 0.0f);
    uint32_t flags;
    // The flags are an integer stored among floats. Copying the four bytes keeps the bit pattern,
    // where converting words[12] would change it.
    std::memcpy(&flags, &words[12], 4);
    EXPECT_EQ(flags, 0x15u);
}

// V1 and V2 coincide, so the two edges from V0 are parallel and their cross product is zero.
// computeNormal reports this by returning false, and the stored normal stays zero rather than
// becoming NaN. The point tested lies on the segment, yet a triangle without a normal contains
// nothing.
TEST(CollidePrimitiveTest, DegenerateTriangleHasNoNormalAndIsSuspicious) {
    SCollisionTri t = makeTri(CVector(0, 0, 0), CVector(1, 0, 0), CVector(1, 0, 0));
    EXPECT_FALSE(t.computeNormal());
    EXPECT_EQ(t.normal(), CVector(0, 0, 0));
    EXPECT_TRUE(t.isSuspicious());
    EXPECT_FALSE(t.containsPoint(CVector(0.5f, 0, 0)));
    // A sliver whose first two edges are nearly parallel fails the relative test at any size.
    SCollisionTri sliver = makeTri(CVector(0, 0, 0), CVector(1000, 0, 0), CVector(2000, 1e-5f, 0));
    // The edges (1000, 0, 0) and (2000, 1e-5, 0) have a cross product of length 0.01, which is not
    // tiny by itself. Against the product of the edge lengths, 2,000,000, it is only 5e-9, so the
    // test has to be relative to size.
    EXPECT_FALSE(sliver.computeNormal());
}

// The bad rows differ in what is wrong with them. The short edge is 0.04 long but the area is
// still 0.02, while the last row has legs of 0.05 and 0.1 and an area of only 0.0025.
TEST(CollidePrimitiveTest, SuspiciousTriangles) {
    struct Case {
        const char* name;
        SCollisionTri tri;
        bool suspicious;
    } cases[] = {
        {"good", makeTri(CVector(0, 0, 0), CVector(0, 0, 1), CVector(1, 0, 0)), false},
        {"short edge", makeTri(CVector(0, 0, 0), CVector(0, 0, 0.04f), CVector(1, 0, 0)), true},
        {"small area", makeTri(CVector(0, 0, 0), CVector(0, 0, 0.05f), CVector(0.1f, 0, 0)), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tri.isSuspicious(), c.suspicious) << c.name;
    }
    // The corners stay those of the good triangle and only the stored normal shrinks from length 1
    // to 0.5. The check therefore has to read the stored normal as well as the geometry.
    SCollisionTri badNormal = cases[0].tri;
    badNormal.ny = 0.5f;
    EXPECT_TRUE(badNormal.isSuspicious());
}

// The floor's long side is the line x + z = 2. The point (1.5, 1.5) sums to 3 and is outside,
// while a point on a border counts as inside.
TEST(CollidePrimitiveTest, TriangleContainsPointOnItsBorderAndProjectsOnTheRightPlane) {
    SCollisionTri floor = makeTri(CVector(0, 0, 0), CVector(0, 0, 2), CVector(2, 0, 0));
    EXPECT_TRUE(floor.containsPoint(CVector(1, 0, 0)));       // on the edge
    EXPECT_TRUE(floor.containsPoint(CVector(0.5f, 5, 0.5f))); // height is ignored
    EXPECT_FALSE(floor.containsPoint(CVector(1.5f, 0, 1.5f)));
    // A normal with equal components projects on (x, y): z is ignored.
    SCollisionTri diag = makeTri(CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1));
    ASSERT_NEAR(std::fabs(diag.nx), std::fabs(diag.nz), 1e-7f);
    // Seen on (x, y) the triangle is the area below x + y = 1, so 0.4 is inside and 1.8 is
    // outside. With a tie between the normal's components, projecting on another plane would bring
    // in z = 40 and turn the first answer round.
    EXPECT_TRUE(diag.containsPoint(CVector(0.2f, 0.2f, 40)));
    EXPECT_FALSE(diag.containsPoint(CVector(0.9f, 0.9f, -40)));
}

TEST(CollidePrimitiveTest, RayAndTubeSetUp) {
    SCollisionRay ray;
    CVector s(1, 2, 3), e(1, 2, 7);
    ray.setup(&s.x, &e.x);
    EXPECT_EQ(ray.delta, CVector(0, 0, 4));
    EXPECT_EQ(ray.dir, CVector(0, 0, 1));
    EXPECT_EQ(ray.length, 4.0f);
    // A ray of no length gets a zero direction instead of a division by zero.
    ray.setup(&s.x, &s.x);
    EXPECT_EQ(ray.dir, CVector(0, 0, 0));

    SCollisionCapsule cap;
    CVector p0(0, 0, 0), p1(0, 0, 6);
    // The ends are 6 apart, so half the length is 3. The right and up vectors complete a
    // right-handed frame with the axis: right × up gives the axis back, not its opposite.
    cap.setup(&p0.x, &p1.x, 0.5f);
    EXPECT_EQ(cap.halfLength, 3.0f);
    EXPECT_EQ(cap.unitAxis, CVector(0, 0, 1));
    EXPECT_EQ(cap.radiusSq, 0.25f);
    EXPECT_NEAR(cap.right * cap.unitAxis, 0.0f, 1e-7f);
    EXPECT_NEAR(cap.up * cap.unitAxis, 0.0f, 1e-7f);
    EXPECT_TRUE(vectorNear(cap.right.crossProduct(cap.up), cap.unitAxis, 1e-5f));

    // Motion along the axis leaves the delta fields zero.
    cap.setupDeltaNormal(0, 0, 3);
    // An axis and a motion that are parallel have a zero cross product, so no normal can be made
    // from them.
    EXPECT_EQ(cap.deltaNormal, CVector(0, 0, 0));
    cap.setupDeltaNormal(2, 0, 0);
    // Axis (0, 0, 6) × motion (2, 0, 0) is (0, 12, 0), which normalises to (0, 1, 0). The next two
    // values match deltaNormal × axis = (6, 0, 0) and motion × deltaNormal = (0, 0, 2), so both
    // keep the length of the vector they come from.
    EXPECT_TRUE(vectorNear(cap.deltaNormal, CVector(0, 1, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(cap.axisPerp, CVector(6, 0, 0), 1e-5f));
    EXPECT_TRUE(vectorNear(cap.deltaPerp, CVector(0, 0, 2), 1e-5f));
}

TEST(CollidePrimitiveTest, RigidGeomTubesTakeTheirAxisFromTheRightColumn) {
    // Columns: x' = (0, 1, 0), y' = (0, 0, 1), z' = (1, 0, 0).
    const float R[12] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    const float centre[3] = {10, 0, 0};
    SCollisionCapsule cap;
    // R is stored in rows of four floats with the fourth unused, so a column is read with a stride
    // of four. The capsule lies along the third column, (1, 0, 0), and starts half of its length 4
    // before the centre: 10 - 2 = 8.
    cap.setupODE(centre, R, 4, 1);
    EXPECT_EQ(cap.unitAxis, CVector(1, 0, 0));
    EXPECT_EQ(cap.start, CVector(8, 0, 0));
    EXPECT_EQ(cap.axis, CVector(4, 0, 0));
    SCollisionCylinder cyl;
    // The same rotation gives the cylinder another axis: it lies along the second column, (0, 0,
    // 1), and takes the third as its up vector. Its start is therefore 2 below the centre in z.
    cyl.setupODE(centre, R, 4, 1);
    EXPECT_EQ(cyl.unitAxis, CVector(0, 0, 1));
    EXPECT_EQ(cyl.up, CVector(1, 0, 0));
    EXPECT_EQ(cyl.start, CVector(10, 0, -2));
}

// The sides are full lengths, not half ones, so the box runs from (0, 0, 0) to (2, 4, 6). Each bit
// of a vertex index picks the high side of one axis, which makes vertex 0 the low corner and
// vertex 7, at v[21], the high one.
TEST(CollidePrimitiveTest, BoxVerticesPointTestAndFaceSearch) {
    const float R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float centre[3] = {1, 2, 3}, sides[3] = {2, 4, 6};
    SCollisionBox box;
    box.setupODE(centre, R, sides);
    float v[24];
    box.computeVertices(v);
    EXPECT_EQ(CVector(v[0], v[1], v[2]), CVector(0, 0, 0));
    EXPECT_EQ(CVector(v[21], v[22], v[23]), CVector(2, 4, 6));
    EXPECT_EQ(CVector(v[3], v[4], v[5]), CVector(2, 0, 0)); // bit 0: +x

    // The point test answers with a sign: -1 inside, 0 on the surface within a small tolerance, 1
    // outside. At 0.011 beyond the face x = 2 the tolerance is already used up.
    EXPECT_EQ(box.containsPoint(CVector(2, 2, 3)), 0);      // on a face
    EXPECT_EQ(box.containsPoint(CVector(2.011f, 2, 3)), 1); // just outside
    EXPECT_EQ(box.containsPoint(CVector(1, 2, 3)), -1);

    float best;
    CVector n;
    // The face chosen is the one whose outward normal points most against the direction, so moving
    // down finds the top face with a dot product of -1. The normal is an optional output and may
    // be null.
    EXPECT_EQ(box.mostParallelFace(CVector(0, -1, 0), best, &n), 3);
    EXPECT_EQ(n, CVector(0, 1, 0));
    EXPECT_EQ(best, -1.0f);
    EXPECT_EQ(box.mostParallelFace(CVector(0, 0, 1), best, nullptr), 4);
    // No face normal points against a zero direction.
    EXPECT_EQ(box.mostParallelFace(CVector(0, 0, 0), best, &n), -1);
}

TEST(CollidePrimitiveTest, QueryBoxesOfSphereTubeAndParticle) {
    SCollisionSphere s;
    CVector c(1, 1, 1);
    s.setup(&c.x, 2);
    CBoundingBox3D box;
    // At time 0 the motion of 10 adds nothing: 1 + 2 plus a margin of 0.05 gives 3.05. At 0.5 the
    // high x grows by 5 to 8.05, while the low side still covers the start position.
    s.calcBoundingBox(box, 0.0f, 10, 0, 0);
    EXPECT_TRUE(vectorNear(box.max, CVector(3.05f, 3.05f, 3.05f), 1e-5f));
    s.calcBoundingBox(box, 0.5f, 10, 0, 0);
    EXPECT_TRUE(vectorNear(box.max, CVector(8.05f, 3.05f, 3.05f), 1e-5f));
    EXPECT_TRUE(vectorNear(box.min, CVector(-1.05f, -1.05f, -1.05f), 1e-5f));

    // The height is 32t - 16t², with its top at t = 1. At T = 2 the particle is back at 0, so the
    // maximum of 16 has to come from the top of the arc and not from the end points. At T = 0.5 it
    // is still rising and the end gives 16 - 4 = 12.
    struct Case {
        float T;
        float maxY;
    } cases[] = {{2.0f, 16.0f}, {0.5f, 12.0f}};
    for (const Case& k : cases) {
        SCollisionParticle p;
        p.setup(CVector(0, 0, 0), CVector(1, 32, 0), CVector(0, -32, 0));
        p.calcBoundingBox(box, k.T);
        EXPECT_FLOAT_EQ(box.max.y, k.maxY) << k.T;
        EXPECT_FLOAT_EQ(box.max.x, k.T);
    }
}

TEST(CollidePrimitiveTest, BoxMeshFacesPointOutAndCarryEveryFlag) {
    CBoundingBox3D unit(CVector(0, 0, 0), CVector(1, 1, 1));
    SCollisionCollideMesh::SMeshSetup setup(unit);
    SCollisionCollideMesh mesh;
    mesh.constructor();
    mesh.mode = 0;
    // The mesh is sized for the set-up's triangles before initStart fills them in.
    mesh.resize(setup.triCount, false);
    mesh.initStart(setup, kXFormIdentity);
    ASSERT_EQ(mesh.faceCount, 12);
    EXPECT_TRUE(vectorNear(mesh.centroid, CVector(0.5f, 0.5f, 0.5f), 1e-5f));
    for (int i = 0; i < 12; ++i) {
        const SCollisionCollideMesh::SFaceStart& f = mesh.faces[i];
        CVector centre = (f.V0 + f.V1 + f.V2) * (1.0f / 3.0f);
        // A face points outwards when its normal has a positive dot product with the vector from
        // the cube's centre to the face's centre.
        EXPECT_GT(f.normal() * (centre - CVector(0.5f, 0.5f, 0.5f)), 0.0f) << i;
        EXPECT_NEAR(f.normal().length(), 1.0f, 1e-6f);
        EXPECT_EQ(f.flags, 63u) << i;
        EXPECT_EQ(f.E1, f.V2 - f.V1);
    }
    float out[3] = {-1, -1, -1};
    const float dir[3] = {1, 0, 0};
    // All four corners with x = 1 are equally far along the direction. The test fixes which of
    // them is returned, so a change in scan order would show up here.
    mesh.getSupportPoint(out, dir);
    EXPECT_EQ(CVector(out[0], out[1], out[2]), CVector(1, 1, 0));
    mesh.getSupportPoint(nullptr, dir); // no output: nothing happens
    mesh.reset();
    EXPECT_EQ(mesh.faces, nullptr);
    EXPECT_EQ(mesh.mode, -1);
}

TEST(CollidePrimitiveTest, MovingMeshBoxesAndInterpolation) {
    CBoundingBox3D unit(CVector(0, 0, 0), CVector(1, 1, 1));
    SCollisionCollideMesh::SMeshSetup setup(unit);
    SCollisionCollideMesh mesh;
    mesh.constructor();
    mesh.resize(12, false);
    mesh.initStart(setup, kXFormIdentity);
    mesh.mode = 1;
    mesh.displacement = CVector(4, 0, -2);
    CBoundingBox3D box;
    // Half of the displacement is (2, 0, -1). The box covers both the start and the moved
    // position, so only max x and min z grow, each with the 0.05 margin on top: 1 + 2 + 0.05 and 0
    // - 1 - 0.05.
    mesh.calcBoundingBox(box, 0.5f);
    EXPECT_TRUE(vectorNear(box.min, CVector(-0.05f, -0.05f, -1.05f), 1e-5f));
    EXPECT_TRUE(vectorNear(box.max, CVector(3.05f, 1.05f, 1.05f), 1e-5f));
    SCollisionTri tri;
    mesh.interpolateTri(tri, 0, 0.5f, false);
    // The mesh only translates, so the triangle at time 0.5 is the start triangle shifted by half
    // the displacement and its normal doesn't turn.
    EXPECT_EQ(tri.V0, mesh.faces[0].V0 + CVector(2, 0, -1));
    EXPECT_TRUE(vectorNear(tri.normal(), mesh.faces[0].normal(), 1e-5f));

    SCollisionCollideMesh copy;
    copy.constructor();
    copy.copy(mesh);
    EXPECT_EQ(copy.faceCount, 12);
    // The copy has a face array of its own, so each mesh is reset separately.
    EXPECT_NE(copy.faces, mesh.faces);
    EXPECT_EQ(copy.faces[5].V2, mesh.faces[5].V2);
    copy.reset();
    mesh.reset();
}

TEST(CollidePrimitiveDeathTest, UnknownMeshModeStops) {
    // The statement ends the process, so it runs in a child process. The test passes only if that
    // child exits with code 1 and its error output matches the message.
    EXPECT_EXIT(
        {
            SCollisionCollideMesh mesh;
            mesh.constructor();
            mesh.resize(1, false);
            mesh.mode = 5;
            CBoundingBox3D box;
            mesh.calcBoundingBox(box, 1.0f);
        },
        ::testing::ExitedWithCode(1), "Unknown mesh type");
}

namespace {

// A unit cube hull: 8 vertices, 6 faces listed counter-clockwise from outside, 12 edges.
struct CubeHull {
    // These arrays have to live as long as the hull, which reads the face lists in place: a list
    // changed after setupConvexHull still alters the planes made later.
    CVector vertices[8];
    unsigned char faces[6][16];
    SCollisionConvexHull::SEdge edges[12];
    SCollisionConvexHull hull;

    explicit CubeHull(float half = 1.0f) {
        for (int k = 0; k < 8; ++k) {
            // Bits 0, 1 and 2 of the index choose the high side in x, y and z, so vertex 5 is
            // (half, -half, half).
            vertices[k] = CVector(k & 1 ? half : -half, k & 2 ? half : -half, k & 4 ? half : -half);
        }
        const unsigned char lists[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        // A list shorter than sixteen entries ends at the first 255, so the unused bytes have to
        // be filled before the four indices are copied in.
        std::memset(faces, 255, sizeof(faces));
        for (int f = 0; f < 6; ++f) {
            std::memcpy(faces[f], lists[f], 4);
        }
        int e = 0;
        for (int a = 0; a < 8; ++a) {
            // An edge joins two vertices that differ in one bit. Taking it only from the end where
            // the bit is clear lists each edge once: 8 · 3 / 2 = 12, beginning with 0 to 1, 0 to 2
            // and 0 to 4.
            for (int bit = 1; bit < 8; bit <<= 1) {
                if (!(a & bit)) {
                    edges[e++] = {{(unsigned char)a, (unsigned char)(a | bit)}};
                }
            }
        }
        hull.constructorConvexHull();
        hull.setupConvexHull(CVector(0, 0, 0), vertices, 8, faces, 6, edges, 12);
    }
    ~CubeHull() { hull.destructorConvexHull(); }
};

} // namespace

TEST(CollidePrimitiveTest, HullPlanesAndPointTest) {
    CubeHull cube;
    // The planes are filled in here, so this comes before they are read. For a point on a plane,
    // normal · point equals d: on the face x = -1 that is (-1)(-1) = 1.
    ASSERT_TRUE(cube.hull.setupConvexHullFaces());
    EXPECT_TRUE(vectorNear(cube.hull.planes[0].normal, CVector(-1, 0, 0), 1e-5f));
    EXPECT_FLOAT_EQ(cube.hull.planes[0].d, 1.0f);
    EXPECT_EQ(cube.hull.planes[0].vertexCount, 4);
    CVector onFace(1, 0, 0), outside(1.02f, 0, 0), inside(0, 0, 0);
    EXPECT_EQ(cube.hull.containsPointCH(&onFace), 0);
    EXPECT_EQ(cube.hull.containsPointCH(&outside), 1);
    EXPECT_EQ(cube.hull.containsPointCH(&inside), -1);
    EXPECT_TRUE(cube.hull.planes[1].containsPointCH(&onFace, cube.faces[1], cube.vertices));
    // The outside point projects onto the middle of face 1 but lies 0.02 off its plane, so the
    // face test checks the distance as well as the outline.
    EXPECT_FALSE(cube.hull.planes[1].containsPointCH(&outside, cube.faces[1], cube.vertices));

    float best;
    CVector n;
    EXPECT_EQ(cube.hull.mostParallelFace(CVector(0, 0, -1), best, &n), 5);
    EXPECT_TRUE(vectorNear(n, CVector(0, 0, 1), 1e-5f));
    EXPECT_EQ(cube.hull.mostParallelFace(CVector(0, 0, 0), best, &n), -1);

    int index;
    EXPECT_FLOAT_EQ(cube.hull.computeIntervalMaxVert(1, 1, 1, index), 3.0f);
    EXPECT_EQ(index, 7);
    EXPECT_FLOAT_EQ(cube.hull.computeIntervalMinVert(1, 0, 0, index), -1.0f);
    EXPECT_EQ(index, 0); // the first of four equal vertices
    EXPECT_EQ(cube.hull.findEdgeVert(0, CVector(0, 5, 0)), 2);
    // A neighbour is found by the line of its edge. The direction's length doesn't matter, as the
    // 5 above shows, nor does its sign, since edge 0 to 1 leads from 7 back to 6. When no edge is
    // parallel the answer is 255, which no vertex index here can equal.
    EXPECT_EQ(cube.hull.findEdgeVert(0, CVector(1, 1, 0)), 255);
    EXPECT_EQ(cube.hull.findEdgeVert(7, cube.edges[0]), 6); // along 0 -> 1, i.e. x
    EXPECT_TRUE(cube.hull.faceHasVert(1, 7));
    EXPECT_FALSE(cube.hull.faceHasVert(0, 7));
    EXPECT_EQ(cube.hull.getEdgeVertPerp(0, CVector(1, 0, 0), best), 2); // first of y and z
    EXPECT_FLOAT_EQ(best, 1.0f);
}

TEST(CollidePrimitiveTest, HullWithADegenerateFaceKeepsItOutOfEveryTest) {
    CubeHull cube;
    // Face 5 folds onto one edge: its Newell sum is zero.
    const unsigned char folded[4] = {4, 5, 4, 5};
    // The list is overwritten after the hull was set up but before its planes are computed, so the
    // plane pass is the first to meet the folded face. A vertex count of 0 is what marks the face
    // as left out.
    std::memcpy(cube.faces[5], folded, 4);
    EXPECT_FALSE(cube.hull.setupConvexHullFaces());
    EXPECT_EQ(cube.hull.planes[5].vertexCount, 0);
    EXPECT_FALSE(std::isnan(cube.hull.planes[5].normal.x));
    CVector p(0, 0, 1);
    EXPECT_FALSE(cube.hull.planes[5].containsPointCH(&p, cube.faces[5], cube.vertices));
    float best;
    // On a whole cube this direction picks face 5. Without it the side faces give a dot product of
    // 0 and the bottom face gives 1, so nothing points against the direction.
    EXPECT_EQ(cube.hull.mostParallelFace(CVector(0, 0, -1), best, nullptr), -1);
}

TEST(CollidePrimitiveTest, HullFaceListOfSixteenHasNoTerminator) {
    CVector ring[16];
    for (int i = 0; i < 16; ++i) {
        float a = 6.2831853f * i / 16;
        ring[i] = CVector(std::cos(a), std::sin(a), 0);
    }
    unsigned char faces[1][16];
    // All sixteen bytes hold indices, leaving no room for a 255. Counting has to stop at the
    // list's size or it would run past the row.
    for (int i = 0; i < 16; ++i) {
        faces[0][i] = (unsigned char)i;
    }
    SCollisionConvexHull::SEdge edge = {{0, 1}};
    SCollisionConvexHull hull;
    hull.constructorConvexHull();
    hull.setupConvexHull(CVector(0, 0, 0), ring, 16, faces, 1, &edge, 1);
    EXPECT_EQ(hull.faceListCount(0), 16);
    hull.setupConvexHullFaces();
    EXPECT_EQ(hull.planes[0].vertexCount, 16);
    EXPECT_TRUE(vectorNear(hull.planes[0].normal, CVector(0, 0, 1), 1e-5f));
    hull.destructorConvexHull();
}

TEST(CollidePrimitiveTest, HullToleranceGrowsWithDistance) {
    CubeHull cube(50000.0f);
    // Floats near 50000 are 1/256 apart, so 50000.02 is stored as five steps (0.0195) and 50000.01
    // as three (0.0117). Those stored distances are what the tolerance is compared with.
    CVector justOutside(50000.02f, 0, 0);
    // The tolerance here is 2·(0.0001 + FLT_EPSILON·50000) ≈ 0.0121: 0.0195 beyond the face is
    // outside, 0.0117 beyond it (outside the fixed 0.01) is on the surface.
    EXPECT_EQ(cube.hull.containsPointCH(&justOutside), 1);
    CVector within(50000.01f, 0, 0);
    EXPECT_EQ(cube.hull.containsPointCH(&within), 0);
}

TEST(CollidePrimitiveTest, InstancedHullOwnsMovedVertices) {
    CubeHull cube;
    SCollisionConvexHull local;
    local.constructorConvexHull();
    CMatrix quarter(0, 0, 1, 0, 1, 0, -1, 0, 0); // columns: right (0,0,-1), up (0,1,0), forward (1,0,0)
    // This takes world points into the frame given by the position and the matrix. The centre
    // becomes (-10, 0, 0) less nothing else, and its dot products with the three columns are 0, 0
    // and -10. The planes are marked invalid because the source's planes don't hold in the new
    // frame.
    local.instanceConvexHull(cube.hull, CVector(10, 0, 0), quarter);
    EXPECT_TRUE(local.ownsVertices);
    EXPECT_FALSE(local.planesValid);
    EXPECT_NE(local.vertices, cube.vertices);
    // Only the vertices are the instance's own. The face lists are shared with the source hull,
    // which therefore has to outlive the instance.
    EXPECT_EQ(local.faceLists, cube.hull.faceLists);
    // World (1, 1, 1) less (10, 0, 0), dotted with the columns: (-1, 1, -9).
    EXPECT_TRUE(vectorNear(local.vertices[7], CVector(-1, 1, -9), 1e-5f));
    EXPECT_TRUE(vectorNear(local.centre, CVector(0, 0, -10), 1e-5f));
    local.destructorConvexHull();
    EXPECT_EQ(local.vertices, nullptr);
}
