// The box-box and capsule-box contact generators: resting and touching boxes, the budget and
// its culling, the separation tolerance, edge contacts, a double-precision brute-force
// reference over random poses, and a capsule lying, standing and grazing on a box.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/box_box.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/float3.h"
#include "tests/support/physics_constants.h"
#include "tests/support/xorshift.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Pose {
    float p[3];
    float R[12];
};

void rotation(float* R, float x, float y, float z, float angle) {
    const float l = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(0.5f * angle) / l;
    const float q[4] = {std::cos(0.5f * angle), x * s, y * s, z * s};
    dRSetIdentity(R);
    dQtoR(q, R);
}

struct Colliders : ::testing::Test {
    ContactGeom c[16] = {};
    std::vector<dxGeom*> made;
    ~Colliders() override {
        for (dxGeom* g : made) {
            GeomDestroy(g);
        }
    }
    dxGeom* place(dxGeom* g, float x, float y, float z) {
        made.push_back(g);
        GeomSetPosition(g, x, y, z);
        return g;
    }
    dxGeom* box(float lx, float ly, float lz, float x, float y, float z) {
        return place(CreateBox(nullptr, lx, ly, lz), x, y, z);
    }
    // Axis along world x, y or z (0, 1, 2).
    dxGeom* capsule(float r, float length, int axis, float x, float y, float z) {
        dxGeom* g = place(CreateCapsule(nullptr, r, length), x, y, z);
        float R[12];
        if (axis == 0) {
            rotation(R, 0, 1, 0, 1.5707964f);
        } else if (axis == 1) {
            rotation(R, 1, 0, 0, -1.5707964f);
        } else {
            dRSetIdentity(R);
        }
        GeomSetRotation(g, R);
        return g;
    }
    static void turn(dxGeom* g, float x, float y, float z, float angle) {
        float R[12];
        rotation(R, x, y, z, angle);
        GeomSetRotation(g, R);
    }
};

bool isCorner(const ContactGeom& k, float x, float z) {
    return std::fabs(k.pos[0] - x) < 1e-4f && std::fabs(k.pos[2] - z) < 1e-4f;
}

} // namespace

TEST_F(Colliders, BoxFaceDownOnABiggerBoxAndItsBudget) {
    dxGeom* big = box(4, 1, 4, 0, 0, 0);
    dxGeom* small = box(1, 1, 1, 0.2f, 0.95f, -0.3f); // 0.05 deep
    ASSERT_EQ(CollideBoxBox(small, big, 5, c, kStride), 4);
    const float corners[4][2] = {{-0.3f, -0.8f}, {0.7f, -0.8f}, {-0.3f, 0.2f}, {0.7f, 0.2f}};
    for (const auto& k : corners) {
        EXPECT_TRUE(std::any_of(c, c + 4, [&](const ContactGeom& g) { return isCorner(g, k[0], k[1]); }))
            << k[0] << ", " << k[1];
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].depth, 0.05f, 1e-5f);
        EXPECT_NEAR(c[i].pos[1], 0.5f, 1e-5f);
        EXPECT_NEAR(c[i].normal[1], 1.0f, 1e-6f); // from the big box toward the small one
    }

    // Budget 2: the deepest corner, then the one farthest round from it (the opposite corner).
    turn(small, 1, 0, 0.3f, 0.02f);
    ASSERT_EQ(CollideBoxBox(small, big, 5, c, kStride), 4);
    const ContactGeom* deepest = std::max_element(c, c + 4, [](auto& a, auto& b) { return a.depth < b.depth; });
    const float dx = deepest->pos[0], dz = deepest->pos[2];
    ASSERT_EQ(CollideBoxBox(small, big, 2, c, kStride), 2);
    EXPECT_NEAR(c[0].pos[0], dx, 1e-5f);
    EXPECT_NEAR(c[0].pos[2], dz, 1e-5f);
    EXPECT_NEAR(c[1].pos[0] + c[0].pos[0], 0.4f, 0.05f); // diagonal: mirrored about the centre
    EXPECT_NEAR(c[1].pos[2] + c[0].pos[2], -0.6f, 0.05f);
    // A budget of 0 behaves as 1.
    EXPECT_EQ(CollideBoxBox(small, big, 0, c, kStride), 1);
    // Through the table with the big box first: normals point the other way.
    ASSERT_EQ(Collide(big, small, 5, c, kStride), 4);
    EXPECT_NEAR(c[0].normal[1], -1.0f, 1e-4f);
}

TEST_F(Colliders, BoxSeparationTolerances) {
    dxGeom* big = box(4, 1, 4, 0, 0, 0);
    struct Case {
        const char* name;
        float y;    // small box's centre
        float tilt; // about z
        int count;  // contacts with budget 5
        int zeroed; // of which with depth exactly 0
    };
    const Case cases[] = {
        {"touching faces are not apart", 1.0f, 0.0f, 4, 4},
        {"a hair apart", 1.001f, 0.0f, 0, 0},
        // Tilted 0.01: the raised side floats 0.006 above, within the 0.01 kept as touching.
        {"shallow side kept at depth 0", 0.5f + 0.5f * std::cos(0.01f) + 0.5f * std::sin(0.01f) - 0.004f, 0.01f, 4, 2},
        // Tilted 0.03: the raised side floats 0.026 above and is dropped.
        {"raised side dropped", 0.5f + 0.5f * std::cos(0.03f) + 0.5f * std::sin(0.03f) - 0.004f, 0.03f, 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dxGeom* small = box(1, 1, 1, 0, k.y, 0);
        if (k.tilt != 0.0f) {
            turn(small, 0, 0, 1, k.tilt);
        }
        const int n = CollideBoxBox(small, big, 5, c, kStride);
        ASSERT_EQ(n, k.count);
        EXPECT_EQ(std::count_if(c, c + n, [](const ContactGeom& g) { return g.depth == 0.0f; }), k.zeroed);
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(c[i].depth, 0.0f);
            EXPECT_LE(c[i].depth, 0.0041f);
        }
    }
}

TEST_F(Colliders, BoxEdgeAcrossEdgeGivesOnePointBetweenThem) {
    const float h = 0.70710677f;
    dxGeom* low = box(1, 1, 1, 0, 0, 0);
    turn(low, 0, 0, 1, 0.7853982f); // top edge along z at y = h
    dxGeom* high = box(1, 1, 1, 0, 2 * h - 0.02f, 0);
    turn(high, 1, 0, 0, 0.7853982f); // bottom edge along x at y = h - 0.02
    float normal[3], depth;
    int code;
    ASSERT_EQ(BoxBox(high->mPos, high->mR, static_cast<dxBox*>(high)->mSide, low->mPos, low->mR,
                     static_cast<dxBox*>(low)->mSide, normal, &depth, &code, 5, c, kStride),
              1);
    EXPECT_GE(code, 7);
    EXPECT_NEAR(depth, 0.02f, 1e-5f);
    EXPECT_NEAR(normal[1], -1.0f, 1e-5f); // from the first box toward the second
    EXPECT_NEAR(c[0].pos[0], 0.0f, 1e-5f);
    EXPECT_NEAR(c[0].pos[1], h - 0.01f, 1e-5f);
    EXPECT_NEAR(c[0].pos[2], 0.0f, 1e-5f);
}

TEST(BoxBoxParts, ClippingAndCulling) {
    // A quad wholly inside keeps its corners; one that overlaps a corner of the rectangle is cut.
    const float h[2] = {1.0f, 1.0f};
    const float inside[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    float ret[16];
    EXPECT_EQ(intersectRectQuad(h, inside, ret), 4);
    EXPECT_EQ(ret[0], -0.5f);
    const float diamond[8] = {0.0f, -1.4f, 1.4f, 0.0f, 0.0f, 1.4f, -1.4f, 0.0f};
    EXPECT_EQ(intersectRectQuad(h, diamond, ret), 8); // every corner of the square cuts it
    for (int i = 0; i < 8; ++i) {
        EXPECT_LE(std::fabs(ret[2 * i]), 1.0f);
        EXPECT_LE(std::fabs(ret[2 * i + 1]), 1.0f);
    }
    const float outside[8] = {2.0f, 2.0f, 3.0f, 2.0f, 3.0f, 3.0f, 2.0f, 3.0f};
    EXPECT_EQ(intersectRectQuad(h, outside, ret), 0);

    // Culling spreads by angle; points on one line still give distinct valid indices.
    const float square[8] = {1, 1, -1, 1, -1, -1, 1, -1};
    int iret[4];
    cullPoints(4, square, 2, 1, iret);
    EXPECT_EQ(iret[0], 1);
    EXPECT_EQ(iret[1], 3);
    const float line[8] = {0, 0, 1, 0, 2, 0, 3, 0};
    cullPoints(4, line, 3, 0, iret);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(iret[i], 0);
        EXPECT_LT(iret[i], 4);
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(iret[i], iret[j]);
        }
    }
}

namespace {

// Double-precision reference: project every corner of both boxes on each of the fifteen
// candidate axes; a gap on any axis separates them, else the axis of least overlap is the
// contact normal.
struct SReference {
    bool apart;
    double depth;     // least overlap
    double second;    // the next least, on an axis not parallel to the first
    double normal[3]; // from box 1 toward box 2
    double gap;       // the largest gap (negative: overlap) over all axes
};

void corners(const float* p, const float* R, const float* side, double out[8][3]) {
    for (int k = 0; k < 8; ++k) {
        for (int i = 0; i < 3; ++i) {
            double v = p[i];
            for (int a = 0; a < 3; ++a) {
                const double s = (k >> a & 1) ? 0.5 : -0.5;
                v += s * side[a] * R[i * 4 + a];
            }
            out[k][i] = v;
        }
    }
}

SReference reference(const float* p1, const float* R1, const float* s1, const float* p2, const float* R2,
                     const float* s2) {
    double c1[8][3], c2[8][3];
    corners(p1, R1, s1, c1);
    corners(p2, R2, s2, c2);
    std::vector<std::array<double, 3>> axes;
    for (int i = 0; i < 3; ++i) {
        axes.push_back({R1[i], R1[4 + i], R1[8 + i]});
        axes.push_back({R2[i], R2[4 + i], R2[8 + i]});
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const std::array<double, 3>& u = axes[2 * i];
            const std::array<double, 3>& v = axes[2 * j + 1];
            std::array<double, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (l > 1e-3) {
                axes.push_back({n[0] / l, n[1] / l, n[2] / l});
            }
        }
    }
    SReference r{false, 1e30, 1e30, {0, 0, 0}, -1e30};
    const double d[3] = {double(p2[0]) - p1[0], double(p2[1]) - p1[1], double(p2[2]) - p1[2]};
    for (const auto& n : axes) {
        double lo1 = 1e30, hi1 = -1e30, lo2 = 1e30, hi2 = -1e30;
        for (int k = 0; k < 8; ++k) {
            const double a = c1[k][0] * n[0] + c1[k][1] * n[1] + c1[k][2] * n[2];
            const double b = c2[k][0] * n[0] + c2[k][1] * n[1] + c2[k][2] * n[2];
            lo1 = std::min(lo1, a);
            hi1 = std::max(hi1, a);
            lo2 = std::min(lo2, b);
            hi2 = std::max(hi2, b);
        }
        const double overlap = std::min(hi1 - lo2, hi2 - lo1);
        r.gap = std::max(r.gap, -overlap);
        if (overlap < r.depth) {
            const double sign = d[0] * n[0] + d[1] * n[1] + d[2] * n[2] < 0.0 ? -1.0 : 1.0;
            const double dot = r.normal[0] * n[0] + r.normal[1] * n[1] + r.normal[2] * n[2];
            if (std::fabs(dot) < 0.999) {
                r.second = r.depth;
            }
            r.depth = overlap;
            for (int i = 0; i < 3; ++i) {
                r.normal[i] = sign * n[i];
            }
        } else if (overlap < r.second) {
            const double dot = r.normal[0] * n[0] + r.normal[1] * n[1] + r.normal[2] * n[2];
            if (std::fabs(dot) < 0.999) {
                r.second = overlap;
            }
        }
    }
    r.apart = r.gap > 0.0;
    return r;
}

// How far p lies outside the box (0 inside).
double outside(const float* p, const float* c, const float* R, const float* side) {
    double sum = 0.0;
    for (int a = 0; a < 3; ++a) {
        double t = 0.0;
        for (int i = 0; i < 3; ++i) {
            t += (double(p[i]) - c[i]) * R[i * 4 + a];
        }
        const double e = std::fabs(t) - 0.5 * side[a];
        if (e > 0.0) {
            sum += e * e;
        }
    }
    return std::sqrt(sum);
}

void randomRotation(SXorShift32& rng, float* R) {
    auto unit = [&] { return float(rng.next() % 20001) / 10000.0f - 1.0f; };
    float x = unit(), y = unit(), z = unit();
    if (x * x + y * y + z * z < 1e-4f) {
        x = 1.0f;
    }
    rotation(R, x, y, z, 3.1415927f * unit());
}

} // namespace

TEST(BoxBoxReference, RandomPosesAgreeWithBruteForce) {
    struct Case {
        const char* name;
        float size1[2]; // side range of box 1
        float size2[2];
        float push;        // deepest push together, in units of the smallest side
        bool axisAligned2; // box 2 keeps the identity rotation (face to face more often)
    };
    const Case cases[] = {
        {"cubes", {1.0f, 1.0f}, {1.0f, 1.0f}, 0.3f, false},
        {"mixed sizes", {0.2f, 3.0f}, {0.2f, 3.0f}, 0.3f, false},
        {"slab and rods", {0.1f, 4.0f}, {0.1f, 0.5f}, 0.3f, false},
        {"against an aligned ground box", {0.5f, 1.5f}, {4.0f, 4.0f}, 0.3f, true},
    };
    SXorShift32 rng{0x2545f491u};
    auto in = [&](const float* r) { return r[0] + (r[1] - r[0]) * float(rng.next() % 10001) / 10000.0f; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int overlapping = 0, apart = 0, normalsCompared = 0;
        for (int n = 0; n < 1500; ++n) {
            float s1[3], s2[3], p1[3] = {0, 0, 0}, p2[3], R1[12], R2[12];
            for (int i = 0; i < 3; ++i) {
                s1[i] = in(k.size1);
                s2[i] = in(k.size2);
            }
            randomRotation(rng, R1);
            if (k.axisAligned2) {
                dRSetIdentity(R2);
            } else {
                randomRotation(rng, R2);
            }
            // Along a random direction, find where the boxes just touch, then push them
            // together or pull them apart by up to a fraction of the smaller box.
            float dir[3] = {float(rng.next() % 2001) / 1000.0f - 1.0f, float(rng.next() % 2001) / 1000.0f - 1.0f,
                            float(rng.next() % 2001) / 1000.0f - 1.0f};
            Normalize3(dir);
            auto at = [&](double t) {
                for (int i = 0; i < 3; ++i) {
                    p2[i] = float(t * dir[i]);
                }
            };
            double lo = 0.0, hi = 2.0 * (s1[0] + s1[1] + s1[2] + s2[0] + s2[1] + s2[2]);
            for (int it = 0; it < 30; ++it) {
                at(0.5 * (lo + hi));
                (reference(p1, R1, s1, p2, R2, s2).apart ? hi : lo) = 0.5 * (lo + hi);
            }
            const float smaller = std::min({s1[0], s1[1], s1[2], s2[0], s2[1], s2[2]});
            const float shift[2] = {-k.push * smaller, 0.1f * smaller};
            at(std::max(0.0, lo + in(shift)));
            const SReference ref = reference(p1, R1, s1, p2, R2, s2);
            float normal[3], depth;
            int code;
            ContactGeom out[8];
            const int got = BoxBox(p1, R1, s1, p2, R2, s2, normal, &depth, &code, 8, out, kStride);
            if (std::fabs(ref.gap) < 1e-4) {
                continue; // too close to touching for single precision to be held to it
            }
            if (ref.apart) {
                ++apart;
                EXPECT_EQ(got, 0) << "case " << n;
                continue;
            }
            ++overlapping;
            ASSERT_GE(got, 1) << "case " << n;
            EXPECT_NEAR(depth, ref.depth, 2e-3 + 0.05 * ref.depth) << "case " << n;
            // Points clipped on a face axis lie in both boxes, up to the 0.01 kept as touching.
            // On an edge axis the single point sits between the edges' lines, which may pass
            // their ends, and a face clipping is measured along the edge normal: both only
            // stay near the boxes.
            const double slack = code <= 6 ? 0.011 + 2e-4 : 0.3;
            for (int i = 0; i < got; ++i) {
                EXPECT_LE(outside(out[i].pos, p1, R1, s1), slack) << "case " << n;
                EXPECT_LE(outside(out[i].pos, p2, R2, s2), slack) << "case " << n;
                EXPECT_GE(out[i].depth, 0.0f);
                EXPECT_LE(out[i].depth, depth + 1e-4f);
            }
            // The direction is held only where the least overlap is clear of the next one by
            // more than the 5 % an edge axis is handicapped by.
            if (ref.second > 1.1 * ref.depth + 1e-3) {
                ++normalsCompared;
                const double dot = normal[0] * ref.normal[0] + normal[1] * ref.normal[1] + normal[2] * ref.normal[2];
                EXPECT_GT(dot, 0.999) << "case " << n;
            }
        }
        // The table's ranges must exercise both outcomes and the normal check.
        EXPECT_GT(overlapping, 200);
        EXPECT_GT(apart, 100);
        EXPECT_GT(normalsCompared, 100);
    }
}

TEST_F(Colliders, CapsuleOnABox) {
    dxGeom* top = box(4, 1, 4, 0, 0, 0);
    struct Case {
        const char* name;
        int axis;
        float x, y;
        int count;
        float ends[2]; // x of the contacts (lying) or y (standing)
        float depth;
    };
    const Case cases[] = {
        {"lying across the top", 0, 0.0f, 0.95f, 2, {-1.0f, 1.0f}, 0.05f},
        {"lying past the edge", 0, 1.5f, 0.95f, 2, {0.5f, 2.0f}, 0.05f},
        {"standing on the top", 1, 0.0f, 1.95f, 1, {0.45f, 0.45f}, 0.05f},
        {"hovering", 0, 0.0f, 1.01f, 0, {0, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dxGeom* cap = capsule(0.5f, 2.0f, k.axis, k.x, k.y, 0.0f);
        const int n = CollideCapsuleBox(cap, top, 1, c, kStride); // the budget is not read
        ASSERT_EQ(n, k.count);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(c[i].normal[1], 1.0f, 1e-6f);
            EXPECT_NEAR(c[i].depth, k.depth, 1e-5f);
            if (k.axis == 0) {
                EXPECT_NEAR(c[i].pos[0], k.ends[i], 1e-5f);
                EXPECT_NEAR(c[i].pos[1], 0.45f, 1e-5f);
            } else {
                EXPECT_NEAR(c[i].pos[1], k.ends[i], 1e-5f);
            }
        }
        // Through the table with the box first: the same points, normals reversed.
        ContactGeom d[4];
        ASSERT_EQ(Collide(top, cap, 5, d, kStride), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(d[i].normal[1], -1.0f, 1e-6f);
            EXPECT_EQ(d[i].pos[1], c[i].pos[1]);
        }
    }
}

TEST_F(Colliders, CapsuleNearABoxEdgeSwitchesToTheClosestPoints) {
    dxGeom* top = box(4, 1, 4, 0, 0, 0);
    struct Case {
        float gap; // from the end of the axis segment to the box's top edge, diagonally
        float nx, ny;
    };
    for (const Case& k : {Case{0.0005f, 1.0f, 0.0f}, Case{0.002f, 0.70710677f, 0.70710677f}}) {
        SCOPED_TRACE(k.gap);
        const float d = k.gap * 0.70710677f;
        dxGeom* cap = capsule(0.5f, 2.0f, 1, 2.0f + d, 0.5f + d + 1.0f, 0.0f);
        ASSERT_EQ(CollideCapsuleBox(cap, top, 0, c, kStride), 1);
        EXPECT_NEAR(c[0].normal[0], k.nx, 1e-3f);
        EXPECT_NEAR(c[0].normal[1], k.ny, 1e-3f);
        EXPECT_NEAR(c[0].depth, 0.5f - k.gap, 1e-3f);
    }
}
