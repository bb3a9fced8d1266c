// The cylinder-cylinder generator against a double-precision reference: for convex shapes the
// least penetration over all directions is the true one, found here by a dense direction
// search with local refinement.
#include "engine/physics/collision_std.h"
#include "engine/physics/primitive_cylinder.h"
#include "tests/support/physics_constants.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Centre, unit axis, half length and radius in doubles, filled by place from the geom itself.
struct DCyl {
    double p[3], a[3];
    double h, r;
};

double dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Farthest reach of the cylinder from its centre along unit g. With h = r = 1 and g at 45 degrees
// to the axis it is 0.707 + 0.707 = 1.414, the distance to the rim. The fmax guards sqrt against
// rounding when g is parallel to the axis.
double support(const DCyl& c, const double* g) {
    const double ga = dot(g, c.a);
    return c.h * std::fabs(ga) + c.r * std::sqrt(std::fmax(0.0, 1.0 - ga * ga));
}

// Separation along unit g with cylinder 2 on g's positive side.
double cylinderPairSeparation(const DCyl& c1, const DCyl& c2, const double* g) {
    // Two upright cylinders of radius 1 with centres 1.9 apart give (1.9 - 1) - (0 + 1) = -0.1
    // along x, an overlap of 0.1.
    return (dot(c2.p, g) - support(c2, g)) - (dot(c1.p, g) + support(c1, g));
}

// The greatest separation over all directions and its direction (from 1 toward 2).
double cylinderPairReference(const DCyl& c1, const DCyl& c2, double* best) {
    double bestV = -1e300;
    auto tryDir = [&](double th, double ph) {
        const double g[3] = {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
        const double v = cylinderPairSeparation(c1, c2, g);
        if (v > bestV) {
            bestV = v;
            best[0] = th;
            best[1] = ph;
        }
    };
    const int N = 90;
    for (int i = 0; i <= N; ++i) {
        for (int j = 0; j < 2 * N; ++j) {
            tryDir(M_PI * i / N, M_PI * j / N);
        }
    }
    for (double step = M_PI / N; step > 1e-7; step *= 0.5) {
        // The centre is copied because tryDir overwrites best within the pass. Each pass halves
        // the step, starting from the 2 degree grid spacing, and reaches two steps to either side
        // so the maximum can still drift.
        const double th = best[0], ph = best[1];
        for (int di = -2; di <= 2; ++di) {
            for (int dj = -2; dj <= 2; ++dj) {
                tryDir(th + di * step, ph + dj * step);
            }
        }
    }
    // Both angles are saved before the vector is written, since best[0] and best[1] are inputs as
    // well as outputs here.
    const double th = best[0], ph = best[1];
    best[0] = std::sin(th) * std::cos(ph);
    best[1] = std::cos(th);
    best[2] = std::sin(th) * std::sin(ph);
    return bestV;
}

// Four normal deviates scaled to unit length give a quaternion spread evenly over all rotations,
// so no orientation is favoured. The matrix is worked out in double and rounded to float only when
// it is stored.
void randomQuatRotation(std::mt19937& rng, float* R) {
    std::normal_distribution<double> n(0, 1);
    double q[4] = {n(rng), n(rng), n(rng), n(rng)};
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& x : q) {
        x /= l;
    }
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double M[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                         2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                         2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[4 * i + j] = float(M[3 * i + j]);
        }
        R[4 * i + 3] = 0;
    }
}

// Creates the geom and fills d with the matching reference shape. The caller owns the result and
// must destroy it. l is the full length, so d.h is half of it, and the axis is column 1 of the
// rotation read back from the geom.
dxGeom* place(float r, float l, const float* pos, const float* R, DCyl& d) {
    dxGeom* g = CreateCylinder(nullptr, r, l);
    GeomSetPosition(g, pos[0], pos[1], pos[2]);
    GeomSetRotation(g, R);
    const float* Rg = GeomGetRotation(g);
    for (int k = 0; k < 3; ++k) {
        d.p[k] = GeomGetPosition(g)[k];
        d.a[k] = Rg[4 * k + 1];
    }
    d.h = 0.5 * l;
    d.r = r;
    return g;
}

TEST(CylCylTest, RandomPosesAgreeWithTheReference) {
    struct Family {
        const char* name;
        float r1, l1, r2, l2;
        float spread; // centre offsets up to this on each axis
    } families[] = {
        {"equal", 1, 2, 1, 2, 2.6f},
        {"thin long vs short wide", 0.3f, 4, 1.5f, 0.8f, 2.8f},
        {"small vs large", 0.5f, 1, 3, 3, 4.0f},
    };
    std::mt19937 rng(143);
    for (const Family& f : families) {
        std::uniform_real_distribution<float> off(-f.spread, f.spread);
        int overlaps = 0, checked = 0;
        for (int trial = 0; trial < 400; ++trial) {
            float R1[12], R2[12];
            randomQuatRotation(rng, R1);
            randomQuatRotation(rng, R2);
            const float p1[3] = {0, 0, 0};
            const float p2[3] = {off(rng), off(rng), off(rng)};
            DCyl d1, d2;
            dxGeom* g1 = place(f.r1, f.l1, p1, R1, d1);
            dxGeom* g2 = place(f.r2, f.l2, p2, R2, d2);
            double dir[3];
            const double sep = cylinderPairReference(d1, d2, dir);
            ContactGeom c[16];
            const int n = CollideCylCyl(g1, g2, 5, c, kStride);
            EXPECT_LE(n, 5);
            // The generator is built for resting contact: compare shallow overlaps (up to a
            // quarter of the thinner radius) and clear gaps, away from the tolerance band.
            const double shallow = 0.25 * std::fmin(f.r1, f.r2);
            // For the thin family the limit is 0.25 * 0.3 = 0.075, so overlaps between 0.01 and
            // 0.075 are compared. Gaps up to 0.05 are left out, as are deeper overlaps, where only
            // the limit on the count is checked.
            if ((sep < -0.01 && sep > -shallow) || sep > 0.05) {
                ++checked;
                EXPECT_EQ(n > 0, sep < 0) << f.name << " trial " << trial << " sep " << sep;
                if (n > 0 && sep < 0) {
                    ++overlaps;
                    for (int i = 0; i < n; ++i) {
                        // Normals point from cylinder 2 toward cylinder 1.
                        const double nd =
                            -(c[i].normal[0] * dir[0] + c[i].normal[1] * dir[1] + c[i].normal[2] * dir[2]);
                        // dir runs from cylinder 1 to cylinder 2, against the normals, hence the
                        // minus sign above. For a unit normal, 0.5 allows up to 60 degrees between
                        // it and the reference direction.
                        EXPECT_GT(nd, 0.5) << f.name << " trial " << trial;
                        EXPECT_GE(c[i].depth, 0.0f);
                    }
                }
            }
            GeomDestroy(g1);
            GeomDestroy(g2);
        }
        // These floors keep the comparison meaningful: if a changed spread left few poses inside
        // the compared bands, the loop would otherwise pass almost empty.
        EXPECT_GT(overlaps, 10) << f.name;
        EXPECT_GT(checked, 100) << f.name;
    }
}

struct CylinderPose {
    float x, y, z;
    int axis; // rotation about x (0) or z (2) by a right angle, -1 upright
};

// Writes right-angle poses from exact zeros and ones, so parallel and perpendicular axes carry no
// rounding from sines. X turns the cylinder axis from y to z, and Z turns it to -x. A non-negative
// axis other than 0 selects Z.
void poseOf(const CylinderPose& p, float* pos, float* R) {
    pos[0] = p.x;
    pos[1] = p.y;
    pos[2] = p.z;
    const float I[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float X[12] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0};
    const float Z[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const float* src = p.axis < 0 ? I : (p.axis == 0 ? X : Z);
    for (int i = 0; i < 12; ++i) {
        R[i] = src[i];
    }
}

TEST(CylCylTest, NamedArrangements) {
    struct Case {
        const char* name;
        CylinderPose a, b;
        int count;
        float depth;
    } cases[] = {
        {"stacked equal caps", {0, 0, 0, -1}, {0, 1.9f, 0, -1}, 4, 0.1f},
        {"side by side upright", {0, 0, 0, -1}, {1.9f, 0, 0, -1}, 2, 0.1f},
        {"lying across a cap", {0, 0, 0, -1}, {0, 1.9f, 0, 2}, 2, 0.1f},
        {"crossed sides", {0, 0, 0, 0}, {0, 1.9f, 0, 2}, 1, 0.1f},
        {"apart", {0, 0, 0, -1}, {2.1f, 0, 0, -1}, 0, 0},
    };
    // Both cylinders have radius 1 and length 2, so they reach 1 from the centre along their axis
    // and across it. Centres 1.9 apart therefore overlap by 2 - 1.9 = 0.1 in each touching case,
    // and 2.1 leaves a gap of 0.1. With a count of 0 the depth loop has nothing to compare.
    for (const Case& k : cases) {
        float p1[3], R1[12], p2[3], R2[12];
        poseOf(k.a, p1, R1);
        poseOf(k.b, p2, R2);
        DCyl d1, d2;
        dxGeom* g1 = place(1, 2, p1, R1, d1);
        dxGeom* g2 = place(1, 2, p2, R2, d2);
        ContactGeom c[16];
        const int n = CollideCylCyl(g1, g2, 5, c, kStride);
        EXPECT_EQ(n, k.count) << k.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(c[i].depth, k.depth, 1e-4f) << k.name;
        }
        GeomDestroy(g1);
        GeomDestroy(g2);
    }
}

} // namespace
