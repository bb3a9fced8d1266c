// Triangle lists filtered in vector lanes: a list query gives what its kernel gives triangle by
// triangle in list order, bit for bit, whatever the list's length and wherever the hits fall.
#include "engine/collision/collide_main.h"
#include "engine/collision/collide_tri_lanes.h"
#include "engine/collision/vector_lanes.h"
#include "tests/support/collision_shapes.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Floors with shared edges and corners, a copy of part of one (hits at the same time, the first
// in the list keeping it), back faces, slopes whose normals tie on their two largest components
// (the containment test's projection choice), walls facing x and z, a sliver whose corners lie
// on one line under a stored normal, and a soup of tilted triangles.
std::vector<SCollisionTri> rayTargets() {
    std::vector<SCollisionTri> t = gridFloor(-4, 0, -4, 8, 1.0f, kTriAllFlags);
    for (const SCollisionTri& c : gridFloor(-2, 0, -2, 4, 1.0f, kTriAllFlags)) {
        t.push_back(c);
    }
    for (const SCollisionTri& c : gridFloor(-4, -1, -4, 4, 2.0f, kTriAllFlags)) {
        t.push_back(makeTri(c.V0, c.V2, c.V1)); // facing down
    }
    for (int i = 0; i < 4; ++i) {
        const float z = float(i) - 2.0f;
        // y = x + 1 (|nx| = |ny|) and y = z + 0.5 (|ny| = |nz|)
        t.push_back(makeTri(CVector(-1, 0, z), CVector(-1, 0, z + 1), CVector(0, 1, z)));
        t.push_back(makeTri(CVector(z, 0, -0.5f), CVector(z + 1, 1, 0.5f), CVector(z + 1, 0, -0.5f)));
    }
    t.push_back(makeTri(CVector(3, -1, -3), CVector(3, 2, -3), CVector(3, -1, 3)));         // facing -x
    t.push_back(makeTri(CVector(-3, -1, 3.5f), CVector(3, -1, 3.5f), CVector(0, 2, 3.5f))); // facing -z
    SCollisionTri sliver = makeTri(CVector(-1, 0.25f, -1), CVector(1, 0.25f, 1), CVector(0.5f, 1.25f, 0.5f));
    sliver.V2 = CVector(0, 0.25f, 0);
    t.push_back(sliver);
    for (const SCollisionTri& c : triangleSoup(11, 40, 3.0f)) {
        t.push_back(c);
    }
    return t;
}

struct SRayCase {
    CVector start, end;
};

// Straight down and straight up on a quarter-foot grid (through corners, along shared edges and
// the cells' diagonals), and seeded rays in every direction. The soup is the last 40 targets.
std::vector<SRayCase> rayCases(const std::vector<SCollisionTri>& targets) {
    std::vector<SRayCase> rays;
    for (int i = -14; i <= 14; i += 3) {
        for (int k = -14; k <= 14; k += 2) {
            const float x = 0.25f * float(i), z = 0.25f * float(k);
            rays.push_back({CVector(x, 3, z), CVector(x, -3, z)});
            rays.push_back({CVector(x, -3, z), CVector(x, 3, z)});
        }
    }
    // Straight down onto the floor cells' diagonals and the slopes' sloping edges at tenths,
    // where a containment coordinate comes out a rounding either side of zero.
    for (int k = 1; k < 10; ++k) {
        const float f = 0.1f * float(k);
        for (int c = -4; c < 4; ++c) {
            rays.push_back({CVector(float(c) + f, 3, f - 1.0f), CVector(float(c) + f, -3, f - 1.0f)});
        }
        for (int i = 0; i < 4; ++i) {
            const float z = float(i) - 2.0f;
            rays.push_back({CVector(f - 1.0f, 3, z + 1.0f - f), CVector(f - 1.0f, -3, z + 1.0f - f)});
            rays.push_back({CVector(z + f, 3, f - 0.5f), CVector(z + f, -3, f - 0.5f)});
        }
    }
    // Head on at points of the tilted triangles' edges, where the containment test's sums come
    // out a rounding either side of zero.
    for (size_t i = targets.size() - 40; i < targets.size(); ++i) {
        const SCollisionTri& t = targets[i];
        for (int e = 0; e < 3; ++e) {
            for (float along : {0.3f, 0.5f, 0.7f}) {
                const CVector p = t.vertex(e) + (t.vertex((e + 1) % 3) - t.vertex(e)) * along;
                rays.push_back({p + t.normal() * 2.0f, p - t.normal() * 2.0f});
            }
        }
    }
    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i) {
        const CVector from = randomPoint(rng, 4.0f);
        rays.push_back({from, from + randomUnit(rng) * 6.0f});
    }
    return rays;
}

// What the query keeps: the answer, the nearest time and its result, with the result's triangle
// as its place in the list.
std::string outcome(bool hit, const CCollisionInfo& q, const SCollisionTri* list) {
    std::string s = std::to_string(hit) + " t " + std::to_string(std::bit_cast<uint32_t>(q.nearestT)) + " n " +
                    std::to_string(q.resultCount) + " index " + std::to_string(q.context.triIndex);
    if (const SCollisionResult* r = q.getResult()) {
        for (float f : {r->point.x, r->point.y, r->point.z, r->normal.x, r->normal.y, r->normal.z}) {
            s += " " + std::to_string(std::bit_cast<uint32_t>(f));
        }
        s += " tri " + std::to_string(r->sourceTri ? r->sourceTri - list : -1);
        s += " at " + std::to_string(r->context.triIndex);
    }
    return s;
}

} // namespace

TEST(TriListLanesTest, RaysGiveWhatTheKernelGivesTriangleByTriangle) {
    const std::vector<SCollisionTri> tris = rayTargets();
    ASSERT_GT(tris.size(), 200u);
    // Fewer than a lane group, one group, a group and a part, one span, a span and a part, more.
    const int lengths[] = {0, 5, 8, 13, 64, 70, 129, int(tris.size())};
    int hits = 0, compared = 0;
    for (const SRayCase& ray : rayCases(tris)) {
        for (int n : lengths) {
            for (bool stop : {false, true}) {
                CCollisionInfo list, each;
                list.setupRay(ray.start, ray.end);
                each.setupRay(ray.start, ray.end);
                list.stopAtFirstHit = each.stopAtFirstHit = stop;
                const bool listHit = list.intersectTriList(tris.data(), n);
                bool eachHit = false;
                for (int i = 0; i < n; ++i) {
                    each.context.triIndex = i;
                    if (each.intersectTriangle(tris[i])) {
                        eachHit = true;
                        if (stop) {
                            break;
                        }
                    }
                }
                each.context.triIndex = -1;
                ASSERT_EQ(outcome(listHit, list, tris.data()), outcome(eachHit, each, tris.data()))
                    << "ray (" << ray.start.x << ", " << ray.start.y << ", " << ray.start.z << ") to (" << ray.end.x
                    << ", " << ray.end.y << ", " << ray.end.z << "), " << n << " triangles, stop " << stop;
                hits += eachHit ? 1 : 0;
                ++compared;
            }
        }
    }
    // The cases reach hits as well as misses.
    EXPECT_GT(hits, compared / 8);
    EXPECT_LT(hits, compared - compared / 8);
}

TEST(TriListLanesTest, RayFilterKeepsEveryTriangleTheKernelHits) {
    const std::vector<SCollisionTri> tris = rayTargets();
    // Spans of the list: below a lane group, groups with a part, a whole span; from the start
    // and from odd places.
    const int spans[][2] = {{0, 7}, {3, 13}, {0, 64}, {40, 64}, {int(tris.size()) - 29, 29}};
    int kept = 0, left = 0;
    for (const SRayCase& ray : rayCases(tris)) {
        CCollisionInfo q;
        q.setupRay(ray.start, ray.end);
        for (const auto& span : spans) {
            const SCollisionTri* first = tris.data() + span[0];
            const uint64_t bits = rayTriangleCandidates(q.getRay(), q.nearestT, first, span[1]);
            for (int i = 0; i < span[1]; ++i) {
                CCollisionInfo one;
                one.setupRay(ray.start, ray.end);
                const bool hit = one.rayIntersectTriangle(one.getRay(), first[i]);
                const bool candidate = (bits >> i) & 1;
                ASSERT_TRUE(candidate || !hit) << "triangle " << span[0] + i << " hit but filtered out";
                kept += candidate ? 1 : 0;
                left += candidate ? 0 : 1;
            }
            if (span[1] < 64) {
                EXPECT_EQ(bits >> span[1], 0u) << "bits past the span";
            }
        }
    }
    // Where the lanes run they leave most triangles out: the kernel is not simply run on all.
    if (avx2LanesAvailable()) {
        EXPECT_GT(left, 3 * kept);
    }
}
