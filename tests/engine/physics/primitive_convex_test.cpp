// The convex-hull geom: merging triangles into faces, edge directions, the corner check, the
// capacity checks, the centre search, bounds, mass and the query-backed generators.
#include "engine/ground/memory/scratch_memory.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/mass.h"
#include "engine/physics/primitive_convex.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A box mesh of 12 outward triangles around (cx, cy, cz) with half sides hx, hy, hz.
struct BoxMesh {
    float v[24];
    unsigned short t[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                            2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    BoxMesh(float cx, float cy, float cz, float hx, float hy, float hz) {
        const float s[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        for (int i = 0; i < 8; ++i) {
            v[3 * i] = cx + s[i][0] * hx;
            v[3 * i + 1] = cy + s[i][1] * hy;
            v[3 * i + 2] = cz + s[i][2] * hz;
        }
    }
};

struct Built {
    dxGeom* g;
    bool warning = false;
    char message[200] = {};
    Built(const float* v, int nv, const unsigned short* t, int nt) {
        g = CreateConvex(nullptr, v, nv, t, nt, message, &warning);
    }
    ~Built() { GeomDestroy(g); }
    dxConvex* hull() const { return static_cast<dxConvex*>(g); }
};

TEST(ConvexTest, CubeMergesIntoSixQuadsAndThreeDirections) {
    BoxMesh m(0, 0, 0, 0.5f, 0.5f, 0.5f);
    Built b(m.v, 8, m.t, 12);
    EXPECT_FALSE(b.warning);
    ASSERT_EQ(b.hull()->mFaceCount, 6);
    EXPECT_EQ(b.hull()->mEdgeCount, 3);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(b.hull()->mFaces[f][4], 255) << f;
        // Four distinct corners lying on one face plane, in loop order (consecutive corners share an edge).
        for (int k = 0; k < 4; ++k) {
            const CVector& p = b.hull()->mLocalVertices[b.hull()->mFaces[f][k]];
            const CVector& q = b.hull()->mLocalVertices[b.hull()->mFaces[f][(k + 1) % 4]];
            EXPECT_NEAR((p - q).length(), 1.0f, 1e-6f) << f;
        }
    }
    // Centred on its own origin: the centre stays put and the inner distance is the half side.
    EXPECT_NEAR(b.hull()->mLocalCentre.length(), 0.0f, 1e-6f);
    EXPECT_NEAR(GeomConvexMinDistOut(b.g), 0.5f, 1e-6f);
}

TEST(ConvexTest, CentreSearchAndBoundsOfAnOffsetHull) {
    // Origin at a corner: centred between the first face and its opposite only.
    BoxMesh m(1, 1, 1, 1, 1, 1);
    Built b(m.v, 8, m.t, 12);
    EXPECT_NEAR(GeomConvexMinDistOut(b.g), 0.0f, 1e-6f);
    // Bounds always include the position, even with every vertex on one side.
    BoxMesh far(5, 5, 5, 1, 1, 1);
    Built c(far.v, 8, far.t, 12);
    GeomSetPosition(c.g, 1, 2, 3);
    c.g->computeAABB();
    const float* box = GeomGetAABB(c.g);
    EXPECT_FLOAT_EQ(box[0], 1.0f);
    EXPECT_FLOAT_EQ(box[1], 7.0f);
    EXPECT_FLOAT_EQ(box[2], 2.0f);
    EXPECT_FLOAT_EQ(box[5], 9.0f);
    EXPECT_FLOAT_EQ(c.hull()->mVertices[0].x, 5.0f);
}

// A flat-topped wedge whose top face has a corner of the given angle (degrees) at vertex 1.
void cornerMesh(float angleDeg, std::vector<float>& v, std::vector<unsigned short>& t) {
    const float a = (180.0f - angleDeg) * 3.14159265f / 180.0f;
    // Top polygon: p0 (-1,0,0), p1 (0,0,0), p2 (cos a, 0, sin a)... build a prism over the triangle
    // p0 p1 p2 plus a far corner so that the top face is a quad with the near-straight corner at p1.
    const float top[4][2] = {{-1, 0}, {0, 0}, {std::cos(a), std::sin(a)}, {-1, 2}};
    for (int layer = 0; layer < 2; ++layer) {
        for (const auto& p : top) {
            v.insert(v.end(), {p[0], layer ? 1.0f : 0.0f, p[1]});
        }
    }
    // Top (y = 1) seen from above is counter-clockwise when listed 4 7 6 5 ... choose by winding test.
    const unsigned short tris[] = {4, 7, 6, 4, 6, 5, 0, 1, 2, 0, 2, 3, 0, 4, 5, 0, 5, 1,
                                   1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    t.assign(std::begin(tris), std::end(tris));
}

TEST(ConvexTest, NearlyStraightCornerSetsTheWarning) {
    struct Case {
        float angle;
        bool warns;
    } cases[] = {{179.9f, true}, {179.7f, false}, {150.0f, false}};
    for (const Case& c : cases) {
        std::vector<float> v;
        std::vector<unsigned short> t;
        cornerMesh(c.angle, v, t);
        Built b(v.data(), 8, t.data(), 12);
        EXPECT_EQ(b.warning, c.warns) << c.angle;
        if (c.warns) {
            EXPECT_STREQ(b.message, "Two edges are nearly co-linear, must be less than 179.77 deg, is 179.90\n");
        }
    }
}

// A fan-shaped prism of n sides: more faces, directions and corners per face than a build holds.
TEST(ConvexTest, CapacitiesAreCheckedAgainstTheMesh) {
    struct Case {
        int sides;
        const char* what;
    } cases[] = {{40, "faces"}, {29, "edges per face"}, {17, "edges per direction"}};
    for (const Case& c : cases) {
        std::vector<float> v;
        std::vector<unsigned short> t;
        for (int layer = 0; layer < 2; ++layer) {
            for (int i = 0; i < c.sides; ++i) {
                float th = 6.2831855f * i / c.sides;
                v.insert(v.end(), {std::sin(th), layer ? -1.0f : 1.0f, std::cos(th)});
            }
        }
        const int n = c.sides;
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            t.insert(t.end(), {(unsigned short)i, (unsigned short)(n + i), (unsigned short)(n + j)});
            t.insert(t.end(), {(unsigned short)(n + j), (unsigned short)j, (unsigned short)i});
        }
        for (int j = 1; j <= n - 2; ++j) {
            t.insert(t.end(), {0, (unsigned short)j, (unsigned short)(j + 1)});
            t.insert(t.end(), {(unsigned short)n, (unsigned short)(n + j + 1), (unsigned short)(n + j)});
        }
        Built b(v.data(), 2 * n, t.data(), int(t.size() / 3));
        EXPECT_TRUE(b.warning) << c.sides;
        EXPECT_NE(std::string(b.message).find(c.what), std::string::npos) << b.message;
        EXPECT_EQ(b.hull()->mFaceCount, 0);
        EXPECT_EQ(b.hull()->mVertices, nullptr);
    }
    std::vector<float> many(3 * 256, 0.0f);
    BoxMesh m(0, 0, 0, 1, 1, 1);
    std::memcpy(many.data(), m.v, sizeof(m.v));
    Built b(many.data(), 256, m.t, 12);
    EXPECT_TRUE(b.warning);
    EXPECT_NE(std::string(b.message).find("vertices"), std::string::npos) << b.message;
}

TEST(ConvexTest, BuildFailuresStop) {
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const unsigned short t[3] = {0, 1, 2};
    char msg[200];
    bool warn = false;
    EXPECT_DEATH(CreateConvex(nullptr, v, 3, t, 0, msg, &warn), "ConvexHull with no faces, and 0 tri faces");
    const float line[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    EXPECT_DEATH(CreateConvex(nullptr, line, 3, t, 1, msg, &warn), "not at least 3 edges");
}

TEST(ConvexTest, MassOfAUnitCube) {
    BoxMesh m(1, 0, 0, 0.5f, 0.5f, 0.5f);
    Mass mass;
    MassSetConvexTotal(&mass, 5.0f, m.v, 8, m.t, 12);
    EXPECT_NEAR(mass.mass, 5.0f, 1e-5f);
    EXPECT_NEAR(mass.c[0], 1.0f, 1e-5f);
    EXPECT_NEAR(mass.c[1], 0.0f, 1e-5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mass.I[5 * i], 5.0f / 6.0f, 1e-4f);
    }
    EXPECT_NEAR(mass.I[1], 0.0f, 1e-5f);
    MassSetConvex(&mass, 2.0f, m.v, 8, m.t, 12);
    EXPECT_NEAR(mass.mass, 2.0f, 1e-5f);
    EXPECT_NEAR(mass.I[0], 2.0f / 6.0f, 1e-4f);
    EXPECT_DEATH(MassSetConvex(&mass, 0.0f, m.v, 8, m.t, 12), "Non-Positive");
    EXPECT_DEATH(MassSetConvexTotal(&mass, 1.0f, m.v, 0, m.t, 12), "Non-Positive");
}

TEST(ConvexTest, GeneratorsGoThroughTheQueryKernels) {
    initScratchMemory();
    BoxMesh m(0, 0, 0, 0.5f, 0.5f, 0.5f);
    Built b(m.v, 8, m.t, 12);
    b.g->computeAABB();
    ContactGeom c[16];
    dxGeom* sphere = CreateSphere(nullptr, 0.5f);
    GeomSetPosition(sphere, 0, 0.9f, 0);
    ASSERT_GE(CollideConvexSphere(b.g, sphere, 1, c, sizeof(ContactGeom)), 1);
    EXPECT_NEAR(c[0].depth, 0.1f, 1e-3f);
    EXPECT_NEAR(std::fabs(c[0].normal[1]), 1.0f, 1e-3f);
    GeomSetPosition(sphere, 0, 1.2f, 0);
    EXPECT_EQ(CollideConvexSphere(b.g, sphere, 1, c, sizeof(ContactGeom)), 0);
    GeomDestroy(sphere);
    // A hull without edges gives nothing.
    dxConvex empty(nullptr);
    EXPECT_EQ(CollideConvexConvex(b.g, &empty, 5, c, sizeof(ContactGeom)), 0);
    EXPECT_EQ(gScratchMemoryStackPtr, gScratchMemory); // every query's block popped
    killScratchMemory();
}

} // namespace
