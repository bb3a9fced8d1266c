// The cylinder-box generator: the resting poses its three generators are built for, the
// segment clip, and random poses against a double-precision separation reference.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/cylinder_box.h"
#include "engine/physics/primitive_cylinder.h"
#include "tests/support/physics_constants.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Owns both geoms: the constructor creates them with a null first argument and the destructor
// destroys them, so a test that leaves early through a failed ASSERT still releases its pair.
struct Pair {
    dxGeom* cyl;
    dxGeom* box;
    Pair(float r, float l, const float* cp, const float* cR, const float* sides, const float* bp, const float* bR) {
        cyl = CreateCylinder(nullptr, r, l);
        GeomSetPosition(cyl, cp[0], cp[1], cp[2]);
        // A null rotation keeps the orientation the geom was created with. The upright cases
        // depend on that being the cylinder axis along y.
        if (cR) {
            GeomSetRotation(cyl, cR);
        }
        box = CreateBox(nullptr, sides[0], sides[1], sides[2]);
        GeomSetPosition(box, bp[0], bp[1], bp[2]);
        if (bR) {
            GeomSetRotation(box, bR);
        }
    }
    ~Pair() {
        GeomDestroy(cyl);
        GeomDestroy(box);
    }
    // The cylinder goes first, and the tests rely on that order for the normal's sign: +y when the
    // cylinder stands on the box, -y when the box rests on the cylinder. The callers pass room for
    // 12 contacts.
    int collide(ContactGeom* c) { return CollideCylBox(cyl, box, 5, c, kStride); }
};

// Builds the 3x4 matrix from an axis and an angle through a quaternion stored w first. The
// division by l means the axis need not be unit length, but it must not be zero. A quarter turn
// about z gives q = (0.707, 0, 0, 0.707).
void cylinderBoxRotation(float ax, float ay, float az, float angle, float* R) {
    const float l = std::sqrt(ax * ax + ay * ay + az * az);
    const float s = std::sin(0.5f * angle) / l;
    const float q[4] = {std::cos(0.5f * angle), s * ax, s * ay, s * az};
    dRSetIdentity(R);
    dQtoR(q, R);
}

TEST(CylBoxTest, StandingOnAFaceGivesTheDeepestRimPointAndTwoAt120Degrees) {
    // Upright cylinder (axis y) of radius 1 sunk 0.05 into the top of a wide box.
    const float cp[3] = {0.3f, 0.95f, -0.2f}, sides[3] = {10, 1, 10}, bp[3] = {0, -0.5f, 0};
    // The lower cap lies at 0.95 - 1 = -0.05 and the box top at -0.5 + 0.5 = 0, which gives the
    // expected depth of 0.05 and contact height of -0.05.
    Pair p(1.0f, 2.0f, cp, nullptr, sides, bp, nullptr);
    ContactGeom c[12];
    ASSERT_EQ(p.collide(c), 3);
    float angles[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c[i].depth, 0.05f, 1e-5f);
        EXPECT_NEAR(c[i].normal[1], 1.0f, 1e-6f);
        EXPECT_NEAR(c[i].pos[1], -0.05f, 1e-5f);
        const float dx = c[i].pos[0] - cp[0], dz = c[i].pos[2] - cp[2];
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 1.0f, 1e-5f) << "on the rim";
        angles[i] = std::atan2(dz, dx);
        EXPECT_EQ(c[i].groundType, 0);
    }
    for (int i = 1; i < 3; ++i) {
        // atan2 returns angles between -pi and pi, so two rim points 120 degrees apart can differ
        // by 240 when the pair straddles the wrap. Folding with 2 pi - diff brings 240 back to
        // 120.
        float diff = std::fabs(angles[i] - angles[0]);
        if (diff > float(M_PI)) {
            diff = 2.0f * float(M_PI) - diff;
        }
        EXPECT_NEAR(diff, 2.0f * float(M_PI) / 3.0f, 1e-4f);
    }
}

TEST(CylBoxTest, CapOverAFaceEdgeKeepsItsContactsOnTheFace) {
    // The cap hangs 0.5 over the box's +x edge: every contact lies on the face, some on the
    // crossing of the rim with that edge.
    const float cp[3] = {4.5f, 0.95f, 0}, sides[3] = {10, 1, 10}, bp[3] = {0, -0.5f, 0};
    // The cap is centred at x = 4.5 and would reach 5.5, while the box ends at 5. The rim crosses
    // that edge at z = ±sqrt(1 - 0.25), about ±0.866, which is where the edge contacts are
    // expected.
    Pair p(1.0f, 2.0f, cp, nullptr, sides, bp, nullptr);
    ContactGeom c[12];
    const int n = p.collide(c);
    ASSERT_GE(n, 3);
    bool onEdge = false;
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(c[i].pos[0], 5.0f + 1e-4f);
        EXPECT_NEAR(c[i].depth, 0.05f, 1e-4f);
        onEdge = onEdge || std::fabs(c[i].pos[0] - 5.0f) < 1e-4f;
    }
    EXPECT_TRUE(onEdge);
}

TEST(CylBoxTest, LyingOnAFaceGivesTheEndsOfItsLowestLineClippedToTheFace) {
    float R[12];
    cylinderBoxRotation(0, 0, 1, float(M_PI) / 2, R); // axis along x
    struct Case {
        const char* name;
        float cx;
        int count;
        float lowX, highX;
    } cases[] = {
        {"wholly on the face", 0.0f, 2, -2.0f, 2.0f},
        {"half beyond the +x edge", 3.0f, 2, 1.0f, 3.0f},
        {"beside the face", 20.0f, 0, 0, 0},
    };
    // The cylinder spans cx - 2 to cx + 2 and the face spans -3 to 3. With cx = 3 the line from 1
    // to 5 is cut to 1 to 3; with cx = 20 it starts at 18 and nothing is left. The lowest line
    // sits at 0.9 - 1 = -0.1, hence the depth of 0.1.
    for (const Case& k : cases) {
        const float cp[3] = {k.cx, 0.9f, 0}, sides[3] = {6, 1, 6}, bp[3] = {0, -0.5f, 0};
        Pair p(1.0f, 4.0f, cp, R, sides, bp, nullptr);
        ContactGeom c[12];
        const int n = p.collide(c);
        ASSERT_EQ(n, k.count) << k.name;
        if (n == 2) {
            // The order of the two contacts is not part of the expectation, so the ends are sorted
            // by x before they are compared.
            const float lo = std::fmin(c[0].pos[0], c[1].pos[0]), hi = std::fmax(c[0].pos[0], c[1].pos[0]);
            EXPECT_NEAR(lo, k.lowX, 1e-4f) << k.name;
            EXPECT_NEAR(hi, k.highX, 1e-4f) << k.name;
            for (int i = 0; i < 2; ++i) {
                EXPECT_NEAR(c[i].depth, 0.1f, 1e-4f) << k.name;
                EXPECT_NEAR(c[i].normal[1], 1.0f, 1e-5f) << k.name;
            }
        }
    }
}

TEST(CylBoxTest, BoxCornerDownOnTheCapTouchesAtTheCorner) {
    // A unit cube tipped onto a corner (body diagonal along y) sunk 0.05 into a wide flat cap.
    float R1[12], R2[12], R[12];
    // The first turn takes the diagonal (1, 1, -1) to (1, sqrt 2, 0). The second, about 35.26
    // degrees around z, takes that to (0, sqrt 3, 0), so the opposite corner points straight down.
    // Swapping the two turns would not put this diagonal on y.
    cylinderBoxRotation(1, 0, 0, float(M_PI) / 4, R1);
    cylinderBoxRotation(0, 0, 1, std::atan(1.0f / std::sqrt(2.0f)), R2);
    // R = R2 · R1
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Rows are four floats apart, so column j of R1 is read at j, 4 + j and 8 + j. The
            // fourth entry of each row is padding and is set to zero below.
            R[4 * i + j] = R2[4 * i] * R1[j] + R2[4 * i + 1] * R1[4 + j] + R2[4 * i + 2] * R1[8 + j];
        }
        R[4 * i + 3] = 0;
    }
    // Half the body diagonal of a unit cube, about 0.866, is the distance from its centre to the
    // lowest corner. A centre at half - 0.05 puts that corner at y = -0.05, under the cap at y =
    // 0.
    const float half = 0.5f * std::sqrt(3.0f);
    const float cp[3] = {0, -1, 0}, sides[3] = {1, 1, 1}, bp[3] = {0, half - 0.05f, 0};
    Pair p(3.0f, 2.0f, cp, nullptr, sides, bp, R);
    ContactGeom c[12];
    const int n = p.collide(c);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(c[0].pos[0], 0.0f, 1e-3f);
    EXPECT_NEAR(c[0].pos[1], -0.05f, 1e-3f);
    EXPECT_NEAR(c[0].depth, 0.05f, 1e-3f);
    EXPECT_NEAR(c[0].normal[1], -1.0f, 1e-4f) << "from the box toward the cylinder below it";
}

TEST(CylBoxTest, AnySeparationGivesNoContact) {
    const float sides[3] = {2, 2, 2}, bp[3] = {0, 0, 0};
    float tilt[12];
    cylinderBoxRotation(1, 1, 0, 0.6f, tilt);
    struct Case {
        float cp[3];
        const float* R;
    } cases[] = {
        // Upright, the gap is 0.001 ft.
        {{0, 2.001f, 0}, nullptr},
        {{2.001f, 0, 0}, nullptr},
        {{0, 0, -2.001f}, nullptr},
        {{2.0f + 0.001f / std::sqrt(2.0f) + 1.0f, 2.001f, 0}, nullptr},
        // Tilted, the cylinder reaches at most sqrt(2) from its centre.
        {{0, 2.42f, 0}, tilt},
        {{2.42f, 0, 0}, tilt},
        {{2.42f, 2.42f, 0}, tilt},
    };
    // Both shapes reach 1 from their centres along the axes, so upright poses touch at 2. For the
    // tilted ones, 1 + sqrt 2 is about 2.4142, still short of 2.42, so the gap exists whatever the
    // tilt angle is.
    for (const Case& k : cases) {
        Pair p(1.0f, 2.0f, k.cp, k.R, sides, bp, nullptr);
        ContactGeom c[12];
        EXPECT_EQ(p.collide(c), 0) << k.cp[0] << " " << k.cp[1] << " " << k.cp[2];
    }
}

// t0 and t1 are fractions of the way from s to e. From x = -2 to 2 the unit radius is crossed at
// -1 and 1, giving 0.25 and 0.75. A segment from y = -3 to 3 keeps 0 to 1, so the caps do not
// clip. The plane keeps the part whose dot product with it is at most offset: y from -1 to 1 cut
// at 0.5 ends at t = 0.75.
TEST(CylBoxTest, ClipSegToCylinder) {
    const float pos[3] = {0, 0, 0};
    float R[12];
    dRSetIdentity(R);
    const SLocalContact_BaseCylinder cyl = {pos, R, 1.0f, 1.0f, 1.0f};
    const float up[3] = {0, 1, 0};
    struct Case {
        const char* name;
        float s[3], e[3];
        const float* plane;
        float offset;
        bool hit;
        float t0, t1;
    } cases[] = {
        {"through the axis", {-2, 0, 0}, {2, 0, 0}, nullptr, 0, true, 0.25f, 0.75f},
        {"wholly inside", {-0.5f, 0, 0}, {0.5f, 0, 0}, nullptr, 0, true, 0, 1},
        {"beside the radius", {-2, 0, 1.5f}, {2, 0, 1.5f}, nullptr, 0, false, 0, 0},
        {"pointing away", {2, 0, 0}, {4, 0, 0}, nullptr, 0, false, 0, 0},
        {"along the axis only", {0.2f, -3, 0}, {0.2f, 3, 0}, nullptr, 0, true, 0, 1},
        {"cut by the plane", {0, -1, 0}, {0, 1, 0}, up, 0.5f, true, 0, 0.75f},
        {"wholly above the plane", {-2, 1, 0}, {2, 1, 0}, up, 0.5f, false, 0, 0},
    };
    for (const Case& k : cases) {
        float t[2];
        ASSERT_EQ(clipSegToCylinder(t, k.s, k.e, cyl, k.plane, k.offset), k.hit) << k.name;
        // On a miss the contents of t are not checked, so callers should not take a meaning for
        // them from this test.
        if (k.hit) {
            EXPECT_NEAR(t[0], k.t0, 1e-6f) << k.name;
            EXPECT_NEAR(t[1], k.t1, 1e-6f) << k.name;
        }
    }
}

// ---- Random poses against a reference ----------------------------------------------------

double ddot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The pose in doubles for the reference: p1, a, h and r are the cylinder's centre, unit axis, half
// length and radius; p2, b and k are the box's centre, unit axes (b[j] is axis j) and half
// extents.
struct DShapes {
    double p1[3], a[3], h, r;
    double p2[3], b[3][3], k[3];
};

// Separation along unit g with the box on g's positive side.
double separation(const DShapes& s, const double* g) {
    const double ga = ddot(g, s.a);
    // Reach of the cylinder along g: the half length times the cosine plus the radius times the
    // sine. The fmax stops rounding from handing sqrt a tiny negative number when g is parallel to
    // the axis.
    const double cyl = s.h * std::fabs(ga) + s.r * std::sqrt(std::fmax(0.0, 1.0 - ga * ga));
    double box = 0;
    for (int i = 0; i < 3; ++i) {
        box += s.k[i] * std::fabs(ddot(g, s.b[i]));
    }
    return (ddot(s.p2, g) - box) - (ddot(s.p1, g) + cyl);
}

// For convex shapes the greatest separation over directions is the distance when they are apart
// and minus the penetration depth when they overlap. A grid of 2.5 degree steps finds the best
// region, then a shrinking search refines it.
double cylinderBoxReference(const DShapes& s) {
    double best = -1e300, bt = 0, bp = 0;
    auto tryDir = [&](double th, double ph) {
        const double g[3] = {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
        const double v = separation(s, g);
        if (v > best) {
            best = v;
            bt = th;
            bp = ph;
        }
    };
    const int N = 72;
    for (int i = 0; i <= N; ++i) {
        for (int j = 0; j < 2 * N; ++j) {
            tryDir(M_PI * i / N, M_PI * j / N);
        }
    }
    for (double step = M_PI / N; step > 1e-7; step *= 0.5) {
        // tryDir moves bt and bp as it finds better directions, so the centre is copied first to
        // keep the 5 by 5 pattern fixed during a pass. Angles that stray outside the grid's range
        // still give unit vectors.
        const double th = bt, ph = bp;
        for (int di = -2; di <= 2; ++di) {
            for (int dj = -2; dj <= 2; ++dj) {
                tryDir(th + di * step, ph + dj * step);
            }
        }
    }
    return best;
}

// Axes shorter than 0.1 are drawn again, because cylinderBoxRotation divides by the axis length.
void randomCylinderBoxRotation(std::mt19937& rng, float* R) {
    std::uniform_real_distribution<float> u(-1, 1);
    float ax[3];
    do {
        for (float& x : ax) {
            x = u(rng);
        }
    } while (ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2] < 0.01f);
    cylinderBoxRotation(ax[0], ax[1], ax[2], float(M_PI) * u(rng), R);
}

// Adds up the squared excess beyond each pair of faces, so a point inside gives 0 and one that is
// 3 past one face and 4 past another gives 5.
double distanceToBox(const DShapes& s, const float* P) {
    double q = 0;
    for (int i = 0; i < 3; ++i) {
        double d[3] = {P[0] - s.p2[0], P[1] - s.p2[1], P[2] - s.p2[2]};
        const double x = std::fabs(ddot(d, s.b[i])) - s.k[i];
        q += x > 0 ? x * x : 0;
    }
    return std::sqrt(q);
}

// Splits the offset into a part y along the axis and a radial part rho, then combines what exceeds
// h and r. A point inside gives 0.
double distanceToCylinder(const DShapes& s, const float* P) {
    const double d[3] = {P[0] - s.p1[0], P[1] - s.p1[1], P[2] - s.p1[2]};
    const double y = ddot(d, s.a);
    const double rho = std::sqrt(std::fmax(0.0, ddot(d, d) - y * y));
    const double er = std::fmax(0.0, rho - s.r), ey = std::fmax(0.0, std::fabs(y) - s.h);
    return std::sqrt(er * er + ey * ey);
}

TEST(CylBoxTest, RandomPosesTouchExactlyWhenTheShapesOverlap) {
    struct Family {
        const char* name;
        float r, l, sides[3], spread;
    } families[] = {
        {"cube and cylinder alike", 1, 2, {2, 2, 2}, 2.8f},
        {"flat disc and long beam", 1.5f, 0.4f, {6, 0.5f, 0.5f}, 3.5f},
        {"thin rod and wide slab", 0.2f, 3, {5, 0.6f, 5}, 3.0f},
    };
    // A fixed seed repeats the same poses from run to run. Drawing an extra number anywhere in the
    // loop shifts the poses that follow.
    std::mt19937 rng(142);
    for (const Family& f : families) {
        std::uniform_real_distribution<float> off(-f.spread, f.spread);
        int overlapping = 0;
        for (int trial = 0; trial < 300; ++trial) {
            float R1[12], R2[12];
            randomCylinderBoxRotation(rng, R1);
            randomCylinderBoxRotation(rng, R2);
            const float cp[3] = {0, 0, 0}, bp[3] = {off(rng), off(rng), off(rng)};
            Pair p(f.r, f.l, cp, R1, f.sides, bp, R2);
            DShapes s;
            // The rotations are read back from the geoms, so the reference works from the matrices
            // the geoms hold. Column 1 is the cylinder axis, and column j is box axis j.
            const float* Rc = GeomGetRotation(p.cyl);
            const float* Rb = GeomGetRotation(p.box);
            for (int i = 0; i < 3; ++i) {
                s.p1[i] = 0;
                s.p2[i] = bp[i];
                s.a[i] = Rc[4 * i + 1];
                s.k[i] = 0.5 * f.sides[i];
                for (int j = 0; j < 3; ++j) {
                    s.b[j][i] = Rb[4 * i + j];
                }
            }
            s.h = 0.5 * f.l;
            s.r = f.r;
            const double sep = cylinderBoxReference(s);
            ContactGeom c[12];
            const int n = p.collide(c);
            ASSERT_LE(n, 12);
            // Results within 0.02 of touching may go either way, so neither a contact nor its
            // absence is demanded there. Overlaps deeper than 0.3 are not required to give a
            // contact either, but the checks on returned contacts still apply to them.
            if (sep > 0.02) {
                EXPECT_EQ(n, 0) << f.name << " trial " << trial << " sep " << sep;
            }
            if (sep < -0.02 && sep > -0.3) {
                ++overlapping;
                EXPECT_GT(n, 0) << f.name << " trial " << trial << " sep " << sep;
            }
            for (int i = 0; i < n; ++i) {
                const float* nn = c[i].normal;
                EXPECT_NEAR(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2], 1.0f, 1e-4f);
                EXPECT_GE(c[i].depth, 0.0f);
                EXPECT_TRUE(std::isfinite(c[i].pos[0] + c[i].pos[1] + c[i].pos[2]));
                // A contact lies in both shapes, up to its depth.
                const double slack = c[i].depth + 0.02;
                EXPECT_LE(distanceToBox(s, c[i].pos), slack) << f.name << " trial " << trial;
                EXPECT_LE(distanceToCylinder(s, c[i].pos), slack) << f.name << " trial " << trial;
            }
        }
        // Without this count a family whose offsets rarely produce a shallow overlap would pass
        // without testing the contact side.
        EXPECT_GT(overlapping, 10) << f.name;
    }
}

} // namespace
