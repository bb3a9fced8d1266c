// Primitive geoms and their generators: boxes, parameters, and each generator's contacts,
// budgets and edge cases.
#include "engine/physics/collision_std.h"
#include "engine/physics/space.h"
#include "tests/support/physics_constants.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Calls the contact generators for pairs of primitive geoms directly and checks how many contacts
// come back, with their depth, normal and position. The fixture builds geoms outside any space,
// remembers them in a list and destroys them when the test ends. The tests on this fixture write
// into one shared contact array, so each generator call overwrites the last result and has to be
// checked before the next call. Normals point from the second geom towards the first, which fixes
// the expected signs. The last test works without the fixture and goes through the general Collide
// entry point in both argument orders.
struct Geoms : ::testing::Test {
    ContactGeom c[16] = {};
    std::vector<dxGeom*> made;
    ~Geoms() override {
        for (dxGeom* g : made) {
            GeomDestroy(g);
        }
    }
    // Hands the geom straight back so that creation and registration fit in one expression. A geom
    // made without this call would not be destroyed by the fixture.
    dxGeom* keep(dxGeom* g) {
        made.push_back(g);
        return g;
    }
    dxGeom* sphere(float r, float x, float y, float z) {
        dxGeom* g = keep(CreateSphere(nullptr, r));
        GeomSetPosition(g, x, y, z);
        return g;
    }
    dxGeom* box(float lx, float ly, float lz, float x, float y, float z) {
        dxGeom* g = keep(CreateBox(nullptr, lx, ly, lz));
        GeomSetPosition(g, x, y, z);
        return g;
    }
    dxGeom* capsule(float r, float l, float x, float y, float z) {
        dxGeom* g = keep(CreateCapsule(nullptr, r, l));
        GeomSetPosition(g, x, y, z);
        return g;
    }
    // The plane y = 0 with its normal up, so a geom's depth is how far its lowest point lies below
    // zero.
    dxGeom* ground() { return keep(CreatePlane(nullptr, 0, 1, 0, 0)); }
};

using GeneratorTest = Geoms;

// Fills a 3x4 row-major matrix, where element (row, column) sits at row * 4 + column and the
// fourth column is padding. A positive angle carries axisA towards axisB, so swapping the two axes
// reverses the turn.
void turn(dxGeom* g, float angle, int axisA, int axisB) {
    float R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    R[axisA * 4 + axisA] = std::cos(angle);
    R[axisA * 4 + axisB] = -std::sin(angle);
    R[axisB * 4 + axisA] = std::sin(angle);
    R[axisB * 4 + axisB] = std::cos(angle);
    GeomSetRotation(g, R);
}

} // namespace

TEST_F(GeneratorTest, BoundingBoxesAndParameters) {
    dxGeom* b = box(2, 4, 6, 1, 1, 1);
    turn(b, 1.5707964f, 0, 1); // quarter turn about z swaps x and y extents
    b->computeAABB();
    // The box array holds min and max per axis in turn: x in 0 and 1, y in 2 and 3, z in 4 and 5.
    // After the quarter turn the x half extent is 4 / 2 = 2, so min x is 1 - 2 = -1, and max y is
    // 1 + 1 = 2.
    EXPECT_NEAR(b->mAABB[0], -1.0f, 1e-5f);
    EXPECT_NEAR(b->mAABB[3], 2.0f, 1e-5f);
    dxGeom* c = capsule(0.5f, 2, 0, 0, 0);
    c->computeAABB();
    // The capsule lies along z: half its length plus the radius is 1 + 0.5 = 1.5, while across the
    // axis only the radius 0.5 counts.
    EXPECT_EQ(c->mAABB[4], -1.5f);
    EXPECT_EQ(c->mAABB[1], 0.5f);
    dxGeom* p = ground();
    p->computeAABB();
    // A plane has no finite extent, so these bounds are large fixed values.
    EXPECT_EQ(p->mAABB[0], -999999.0f);
    EXPECT_EQ(p->mAABB[5], 999999.0f);
    float params[4];
    GeomPlaneGetParams(p, params);
    EXPECT_EQ(params[1], 1.0f);

    GeomBoxSetLengths(b, 1, 2, 3);
    float sides[3];
    GeomBoxGetLengths(b, sides);
    EXPECT_EQ(sides[2], 3.0f);
    // Resizing only marks the stored bounds as stale; the box computed above still belongs to the
    // old lengths.
    EXPECT_TRUE(b->mFlags & kGeomBoxStale);
    GeomSphereSetRadius(sphere(1, 0, 0, 0), 2);
    GeomCapsuleSetParams(c, 1, 3);
    float r, l;
    GeomCapsuleGetParams(c, &r, &l);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(l, 3.0f);
    // The capsule's size counts 16 floats on top of its own struct, while the plane's is the bare
    // struct.
    EXPECT_EQ(GeomGetSizeInBytes(c), int(sizeof(dxCapsule) + 16 * sizeof(float)));
    EXPECT_EQ(GeomGetSizeInBytes(p), int(sizeof(dxPlane)));
}

TEST_F(GeneratorTest, SphereSphere) {
    EXPECT_EQ(CollideSphereSphere(sphere(1, 0, 0, 0), sphere(1, 2.01f, 0, 0), 5, c, kStride), 0);
    // Centres exactly 2 apart with radii summing to 2 still count as a touch, with depth 0. At
    // 2.01 above there was no contact.
    ASSERT_EQ(CollideSphereSphere(sphere(1, 0, 0, 0), sphere(1, 2, 0, 0), 5, c, kStride), 1);
    EXPECT_EQ(c[0].depth, 0.0f);
    EXPECT_EQ(c[0].normal[0], -1.0f);
    // Coincident centres give no direction, so the normal falls back to +x and the depth is the
    // sum of the radii, 1 + 2 = 3.
    ASSERT_EQ(CollideSphereSphere(sphere(1, 0, 0, 0), sphere(2, 0, 0, 0), 5, c, kStride), 1);
    EXPECT_EQ(c[0].normal[0], 1.0f);
    EXPECT_EQ(c[0].depth, 3.0f);
    ASSERT_EQ(CollideSphereSphere(sphere(1, 0, 1.5f, 0), sphere(1, 0, 0, 0), 5, c, kStride), 1);
    EXPECT_EQ(c[0].normal[1], 1.0f);
    EXPECT_FLOAT_EQ(c[0].depth, 0.5f);
    // The surfaces facing each other lie at y = 0.5 and y = 1, so the midpoint is 0.75.
    EXPECT_FLOAT_EQ(c[0].pos[1], 0.75f); // middle of the overlap
}

TEST_F(GeneratorTest, SphereBox) {
    dxGeom* cube = box(2, 2, 2, 0, 0, 0);
    ASSERT_EQ(CollideSphereBox(sphere(0.5f, 0, 0, 0), cube, 5, c, kStride), 1);
    EXPECT_EQ(c[0].normal[0], -1.0f); // ties keep x, t = 0 gives the negative axis
    // With the centre inside, the depth is the distance out to the nearest face plus the radius: 1
    // + 0.5.
    EXPECT_EQ(c[0].depth, 1.5f);
    ASSERT_EQ(CollideSphereBox(sphere(0.5f, 0, 1, 0), cube, 5, c, kStride), 1); // on a face: inside
    EXPECT_EQ(c[0].normal[1], 1.0f);
    EXPECT_EQ(c[0].depth, 0.5f);
    ASSERT_EQ(CollideSphereBox(sphere(0.5f, 0, 0, 1.25f), cube, 5, c, kStride), 1);
    EXPECT_EQ(c[0].normal[2], 1.0f);
    // With the centre outside, the gap of 0.25 to the face is taken off the radius, and the
    // contact point lies on the face itself.
    EXPECT_FLOAT_EQ(c[0].depth, 0.25f);
    EXPECT_FLOAT_EQ(c[0].pos[2], 1.0f);
    EXPECT_EQ(CollideSphereBox(sphere(0.5f, 1.5f, 1.5f, 0), cube, 5, c, kStride), 0); // corner gap 0.707
    // A turned box: the normal follows its axes.
    dxGeom* turned = box(2, 2, 2, 0, 0, 0);
    turn(turned, 0.7853982f, 0, 1);
    ASSERT_EQ(CollideSphereBox(sphere(0.5f, 1.5f, 0, 0), turned, 5, c, kStride), 1);
    EXPECT_NEAR(c[0].normal[0], 1.0f, 1e-5f);
    // Turned by 45 degrees, the cube reaches √2 along x, so the gap is 1.5 - 1.414 = 0.086 and the
    // depth about 0.414.
    EXPECT_NEAR(c[0].depth, 0.5f - (1.5f - std::sqrt(2.0f)), 1e-5f);
}

TEST_F(GeneratorTest, SpherePlane) {
    EXPECT_EQ(CollideSpherePlane(sphere(1, 0, 1.01f, 0), ground(), 5, c, kStride), 0);
    ASSERT_EQ(CollideSpherePlane(sphere(1, 3, 0.5f, 0), ground(), 5, c, kStride), 1);
    EXPECT_EQ(c[0].depth, 0.5f);
    // The contact is the sphere's lowest point, 0.5 - 1 = -0.5, and not its projection onto the
    // plane.
    EXPECT_EQ(c[0].pos[1], -0.5f);
    EXPECT_EQ(c[0].pos[0], 3.0f);
    EXPECT_EQ(c[0].normal[1], 1.0f);
}

TEST_F(GeneratorTest, BoxPlaneBudgetsAndTilt) {
    dxGeom* flat = box(1, 2, 3, 0, 0.9f, 0);
    // A budget of 0 behaves like 1, and 3 is the ceiling even though all four bottom corners are
    // under the plane. Setting a bit above the low 16, as in 0x10005, gives the same count as 5.
    struct Case {
        int budget, contacts;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {5, 3}, {0x10005, 3}};
    for (const Case& k : cases) {
        EXPECT_EQ(CollideBoxPlane(flat, ground(), k.budget, c, kStride), k.contacts) << k.budget;
    }
    CollideBoxPlane(flat, ground(), 5, c, kStride);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c[i].depth, 0.1f, 1e-6f);
        EXPECT_NEAR(c[i].pos[1], -0.1f, 1e-6f);
        EXPECT_EQ(c[i].normal[1], 1.0f);
    }
    // Three distinct corners of the bottom face.
    EXPECT_FALSE(c[0].pos[0] == c[1].pos[0] && c[0].pos[2] == c[1].pos[2]);
    EXPECT_FALSE(c[0].pos[0] == c[2].pos[0] && c[0].pos[2] == c[2].pos[2]);
    EXPECT_EQ(CollideBoxPlane(box(1, 2, 3, 0, 1.01f, 0), ground(), 5, c, kStride), 0);

    // Tilted about z: one edge down, the far corners lifted out of the plane.
    dxGeom* tilted = box(2, 2, 2, 0, 0, 0);
    turn(tilted, 0.3f, 0, 1);
    const float lowest = std::sin(0.3f) + std::cos(0.3f); // the deepest corner's depth below the centre
    // The lowest corners end up 0.05 under the plane. The next pair is at sin - cos = -0.66 from
    // the centre, about 0.54 above the plane, so exactly two contacts remain.
    GeomSetPosition(tilted, 0, lowest - 0.05f, 0);
    EXPECT_EQ(CollideBoxPlane(tilted, ground(), 5, c, kStride), 2);
    EXPECT_NEAR(c[0].depth, 0.05f, 1e-5f);
    EXPECT_NEAR(c[1].depth, 0.05f, 1e-5f); // along z, the edge that stays level
}

TEST_F(GeneratorTest, CapsuleSphere) {
    dxGeom* cap = capsule(0.5f, 2, 0, 0, 0); // axis z from -1 to 1
    // The nearest axis point is (0, 0, 0.5), at distance 0.8, which leaves 0.5 + 0.5 - 0.8 = 0.2.
    ASSERT_EQ(CollideCapsuleSphere(cap, sphere(0.5f, 0.8f, 0, 0.5f), 5, c, kStride), 1);
    EXPECT_FLOAT_EQ(c[0].depth, 0.2f);
    EXPECT_FLOAT_EQ(c[0].normal[0], -1.0f);
    // Beyond the axis end the nearest point is clamped to z = 1, so the distance is 0.9 and the
    // depth 0.1.
    ASSERT_EQ(CollideCapsuleSphere(cap, sphere(0.5f, 0, 0, 1.9f), 5, c, kStride), 1); // past the cap
    EXPECT_FLOAT_EQ(c[0].depth, 0.1f);
    EXPECT_FLOAT_EQ(c[0].normal[2], -1.0f);
    EXPECT_EQ(CollideCapsuleSphere(cap, sphere(0.5f, 0, 0, 2.01f), 5, c, kStride), 0);
}

TEST_F(GeneratorTest, CapsuleCapsule) {
    dxGeom* a = capsule(0.5f, 2, 0, 0, 0);
    dxGeom* side = capsule(0.5f, 2, 0.9f, 0, 0.5f); // parallel, overlap z in [-0.5, 1]
    ASSERT_EQ(CollideCapsuleCapsule(a, side, 5, c, kStride), 2);
    EXPECT_FLOAT_EQ(c[0].pos[2], -0.5f);
    EXPECT_FLOAT_EQ(c[1].pos[2], 1.0f);
    EXPECT_FLOAT_EQ(c[0].depth, 0.1f);
    // With room for one contact only, it goes to the middle of the overlap: (-0.5 + 1) / 2 = 0.25.
    ASSERT_EQ(CollideCapsuleCapsule(a, side, 1, c, kStride), 1);
    EXPECT_FLOAT_EQ(c[0].pos[2], 0.25f);
    // Antiparallel is the same line.
    turn(side, 3.1415927f, 1, 2);
    ASSERT_EQ(CollideCapsuleCapsule(a, side, 5, c, kStride), 2);
    // End to end: no axis overlap, the general case joins the nearest ends.
    dxGeom* end = capsule(0.5f, 2, 0, 0, 2.9f);
    ASSERT_EQ(CollideCapsuleCapsule(a, end, 5, c, kStride), 1);
    // The facing axis ends are at z = 1 and z = 1.9, so the depth is 1 - 0.9.
    EXPECT_NEAR(c[0].depth, 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(c[0].normal[2], -1.0f);
    // Crossing at right angles.
    dxGeom* cross = capsule(0.5f, 2, 0, 0.8f, 0);
    turn(cross, 1.5707964f, 0, 2);
    ASSERT_EQ(CollideCapsuleCapsule(a, cross, 5, c, kStride), 1);
    EXPECT_NEAR(c[0].depth, 0.2f, 1e-5f);
    EXPECT_NEAR(c[0].normal[1], -1.0f, 1e-5f);
}

TEST_F(GeneratorTest, CapsulePlane) {
    dxGeom* upright = capsule(0.5f, 2, 0, 1.4f, 0);
    turn(upright, -1.5707964f, 1, 2); // axis z to world y
    ASSERT_EQ(CollideCapsulePlane(upright, ground(), 5, c, kStride), 1);
    // The lower axis end is at 1.4 - 1 = 0.4, and the radius takes it to -0.1. The upper end is
    // far above, hence a single contact.
    EXPECT_NEAR(c[0].depth, 0.1f, 1e-5f);
    EXPECT_NEAR(c[0].pos[1], -0.1f, 1e-5f);
    dxGeom* lying = capsule(0.5f, 2, 0, 0.4f, 0);
    // Lying flat, both ends are 0.1 deep and each gives a contact if the budget allows it.
    EXPECT_EQ(CollideCapsulePlane(lying, ground(), 5, c, kStride), 2);
    EXPECT_EQ(CollideCapsulePlane(lying, ground(), 1, c, kStride), 1);
    EXPECT_NEAR(c[0].depth, 0.1f, 1e-6f);
    EXPECT_EQ(CollideCapsulePlane(capsule(0.5f, 2, 0, 0.6f, 0), ground(), 5, c, kStride), 0);
}

TEST(LaterCollidersTest, BoxCylinderThroughTheTableFlipsTheNormals) {
    // The cylinder-box generator may write up to 12 contacts whatever the budget.
    ContactGeom c[12], d[12];
    dxGeom* a = CreateBox(nullptr, 4, 1, 4);
    dxGeom* cyl = new dxCylinder(nullptr, 1, 1);
    GeomSetPosition(cyl, 0, 0.9f, 0);
    const int n = Collide(cyl, a, 5, c, sizeof(ContactGeom));
    ASSERT_EQ(n, 3);
    ASSERT_EQ(Collide(a, cyl, 5, d, sizeof(ContactGeom)), n);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(c[i].normal[1], 1.0f, 1e-6f);
        EXPECT_NEAR(d[i].normal[1], -1.0f, 1e-6f);
        // Comparing index by index means that swapping the arguments must keep the order of the
        // contacts as well as their depths.
        EXPECT_FLOAT_EQ(c[i].depth, d[i].depth);
    }
    GeomDestroy(a);
    GeomDestroy(cyl);
}
