// The cylinder geom: its prism, bounds, parameters and the sphere, plane and capsule generators.
#include "engine/physics/collision_std.h"
#include "engine/physics/primitive_convex.h"
#include "engine/physics/primitive_cylinder.h"
#include "tests/support/physics_constants.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Rotation about an axis (0 x, 1 y, 2 z) by angle.
void primitiveCylinderRotation(float* R, int axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    float M[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    M[i * 4 + i] = c;
    M[i * 4 + j] = -s;
    M[j * 4 + i] = s;
    M[j * 4 + j] = c;
    for (int k = 0; k < 12; ++k) {
        R[k] = M[k];
    }
}

struct Cyl : ::testing::Test {
    std::vector<dxGeom*> made;
    ContactGeom c[16] = {};
    ~Cyl() override {
        for (dxGeom* g : made) {
            GeomDestroy(g);
        }
    }
    dxGeom* keep(dxGeom* g) {
        made.push_back(g);
        return g;
    }
    dxGeom* cylinder(float r, float l, float x, float y, float z, int axis = 0, float angle = 0) {
        dxGeom* g = keep(CreateCylinder(nullptr, r, l));
        GeomSetPosition(g, x, y, z);
        float R[12];
        primitiveCylinderRotation(R, axis, angle);
        GeomSetRotation(g, R);
        return g;
    }
};

int prismVertexCount(dxGeom* cyl, float* radiusOut) {
    float r, l;
    dxGeom* prism = nullptr;
    GeomCylinderGetParams(cyl, &r, &l, &prism);
    CVector* v;
    int nv, nf, ne;
    unsigned char(*f)[16];
    SCollisionConvexHull::SEdge* e;
    CVector centre;
    GeomConvexGetParamsLocal(prism, &v, &nv, &f, &nf, &e, &ne, &centre);
    if (!v) {
        return 0;
    }
    *radiusOut = std::sqrt(v[0].x * v[0].x + v[0].z * v[0].z);
    // N sides: N side quads plus two caps; the prism's 4N - 4 triangles merge into N + 2 faces.
    EXPECT_EQ(nf, nv / 2 + 2);
    return nv;
}

TEST_F(Cyl, PrismSidesFollowTheRadius) {
    const struct {
        float radius;
        int sides;
    } cases[] = {{0.99f, 4},  {1, 6},  {1.99f, 6},  {2, 8},  {3.99f, 8},   {4, 10},
                 {5.99f, 10}, {6, 12}, {7.99f, 12}, {8, 14}, {15.99f, 14}, {16, 16}};
    for (const auto& k : cases) {
        EXPECT_EQ(cylinderPrismSides(k.radius), k.sides) << k.radius;
        float r;
        EXPECT_EQ(prismVertexCount(cylinder(k.radius, 2, 0, 0, 0), &r), 2 * k.sides) << k.radius;
        EXPECT_NEAR(r, k.radius, 1e-4f);
    }
}

TEST_F(Cyl, SetParamsRebuildsThePrism) {
    dxGeom* g = cylinder(0.5f, 2, 0, 0, 0);
    GeomCylinderSetParams(g, 3.0f, 4.0f);
    float r, l;
    GeomCylinderGetParams(g, &r, &l, nullptr);
    EXPECT_EQ(r, 3.0f);
    EXPECT_EQ(l, 4.0f);
    float pr;
    EXPECT_EQ(prismVertexCount(g, &pr), 16);
    EXPECT_NEAR(pr, 3.0f, 1e-5f);
}

TEST_F(Cyl, BoundsOfTheEnclosingSquarePrism) {
    dxGeom* g = cylinder(1, 4, 10, 0, 0, 2, 0.5f);
    g->computeAABB();
    const float* b = GeomGetAABB(g);
    const float e = 2 * std::sin(0.5f) + 1 * (std::cos(0.5f) + 0);
    EXPECT_NEAR(b[1] - 10, e, 1e-5f);
    EXPECT_NEAR(b[3], 2 * std::cos(0.5f) + std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(b[5], 1.0f, 1e-6f);
}

TEST_F(Cyl, PlaneContacts) {
    dxGeom* ground = keep(CreatePlane(nullptr, 0, 1, 0, 0));
    // Upright, 0.1 into the ground: three contacts of equal depth at the cap centre.
    ASSERT_EQ(CollideCylPlane(cylinder(1, 2, 0, 0.9f, 0), ground, 3, c, kStride), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c[i].depth, 0.1f, 1e-5f);
        EXPECT_NEAR(c[i].normal[1], 1.0f, 1e-6f);
        EXPECT_NEAR(c[i].pos[0], 0.0f, 1e-5f);
    }
    // Tilted slightly: three points spread on the lower rim.
    ASSERT_EQ(CollideCylPlane(cylinder(1, 2, 0, 0.9f, 0, 2, 0.05f), ground, 3, c, kStride), 3);
    EXPECT_GT(std::fabs(c[0].pos[0] - c[1].pos[0]) + std::fabs(c[0].pos[2] - c[1].pos[2]), 0.5f);
    // Lying: two contacts at the ends of the lowest line.
    ASSERT_EQ(CollideCylPlane(cylinder(1, 2, 0, 0.9f, 0, 2, 1.5707964f), ground, 3, c, kStride), 2);
    EXPECT_NEAR(std::fabs(c[0].pos[0] - c[1].pos[0]), 2.0f, 1e-4f);
    EXPECT_NEAR(c[1].depth, 0.1f, 1e-4f);
    // Just touching: one contact of depth 0; lifted: none.
    ASSERT_EQ(CollideCylPlane(cylinder(1, 2, 0, 1, 0), ground, 3, c, kStride), 1);
    EXPECT_EQ(c[0].depth, 0.0f);
    EXPECT_EQ(CollideCylPlane(cylinder(1, 2, 0, 1.01f, 0), ground, 3, c, kStride), 0);
}

TEST_F(Cyl, SphereContacts) {
    const struct {
        float x, y; // sphere centre (z 0), radius 0.5, cylinder r 1, L 2 upright at origin
        int count;
        float nx, ny; // expected contact normal (toward the cylinder)
        float depth;
    } cases[] = {
        {0, 1.4f, 1, 0, -1, 0.1f},                                              // above the cap: axis
        {1.4f, 0, 1, -1, 0, 0.1f},                                              // beside: radial
        {1.3f, 1.3f, 1, -0.70710677f, -0.70710677f, 0.5f - 0.3f * 1.41421356f}, // beyond the rim
        {1.4f, 1.4f, 0, 0, 0, 0},                                               // clear of the rim
        {0, 0.1f, 1, 0, -1, 1.4f},                                              // centre inside on the axis
    };
    for (const auto& k : cases) {
        dxGeom* s = keep(CreateSphere(nullptr, 0.5f));
        GeomSetPosition(s, k.x, k.y, 0);
        ASSERT_EQ(CollideCylS(cylinder(1, 2, 0, 0, 0), s, 1, c, kStride), k.count) << k.x << " " << k.y;
        if (k.count) {
            EXPECT_NEAR(c[0].normal[0], k.nx, 1e-4f);
            EXPECT_NEAR(c[0].normal[1], k.ny, 1e-4f);
            EXPECT_NEAR(c[0].depth, k.depth, 1e-4f);
        }
    }
}

TEST_F(Cyl, CapsuleContacts) {
    // A capsule (axis along z) crossing the side at right angles.
    dxGeom* cap = keep(CreateCapsule(nullptr, 0.5f, 4));
    GeomSetPosition(cap, 1.4f, 0, 0);
    ASSERT_EQ(CollideCylCapsule(cylinder(1, 2, 0, 0, 0), cap, 1, c, kStride), 1);
    EXPECT_NEAR(c[0].depth, 0.1f, 1e-4f);
    EXPECT_NEAR(c[0].normal[0], -1.0f, 1e-4f);
    EXPECT_NEAR(c[0].pos[0], 1.0f, 1e-4f);
    // Lying across the cap.
    GeomSetPosition(cap, 0, 1.4f, 0);
    ASSERT_EQ(CollideCylCapsule(cylinder(1, 2, 0, 0, 0), cap, 1, c, kStride), 1);
    EXPECT_NEAR(c[0].depth, 0.1f, 1e-4f);
    EXPECT_NEAR(c[0].normal[1], -1.0f, 1e-4f);
    // Clear beyond the rim.
    GeomSetPosition(cap, 1.5f, 1.5f, 0);
    EXPECT_EQ(CollideCylCapsule(cylinder(1, 2, 0, 0, 0), cap, 1, c, kStride), 0);
    // Through the table with the cylinder first or second.
    GeomSetPosition(cap, 1.4f, 0, 0);
    dxGeom* cyl = cylinder(1, 2, 0, 0, 0);
    ASSERT_EQ(Collide(cap, cyl, 1, c, kStride), 1);
    EXPECT_NEAR(c[0].normal[0], 1.0f, 1e-4f);
}

} // namespace
