// World collision through the set's BSP: the point and box descents, collisionDetection's
// shortcuts and walks against a double-precision brute force, actors filed in the BSP, and the
// level-wide tree the rigid geoms use.
#include "engine/actors/actor.h"
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/physics/geom.h"
#include "tests/support/temp_disc.h"
#include "tests/support/threadsafe_death_fixture.h"
#include "tools/content/level_set_writer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers each query put to it with a hit and tallies the call, so a test can tell whether a query
// reached the actor at all; notices of changed geometry are tallied apart from that.
class CCollideCountingActor : public CActor {
  public:
    bool collideWithMe(CCollisionInfo&) override {
        ++calls;
        return true;
    }
    void notifySetGeometryChanged(const CVector&, float) override { ++notices; }
    int calls = 0;
    int notices = 0;
};

class WorldCollision : public ::testing::Test {
  protected:
    // Fixture members are destroyed only after TearDown returns, so without the explicit clear the
    // actors would outlive the set whose BSP they were filed in.
    void TearDown() override {
        actors.clear();
        gPortalSet->unload();
    }
    // The ASSERT inside a helper returns from the helper only: after a failed load the calling
    // test runs on, and its later checks fail too.
    void load(const SLevelSetDesc& d) {
        mDisc.add("sets/world.bst", writeLevelSet(d));
        mDisc.mount();
        String error;
        CStrList messages;
        ASSERT_TRUE(gPortalSet->load("world", error, messages)) << static_cast<const char*>(error);
    }
    // Builds an actor by hand, with no actor setup run: the box is centred on the actor's own
    // origin, and the identity matrix and pos place it in the world. Filing comes last because it
    // needs the finished bounds. The returned pointer stays good when the vector grows, since the
    // vector moves only the unique_ptrs; TearDown frees the actor.
    CCollideCountingActor* actorAt(const CVector& p, float radius) {
        actors.emplace_back(new CCollideCountingActor);
        CCollideCountingActor* a = actors.back().get();
        a->actorFlags |= kActorFlag_Collidable;
        a->pos = p;
        a->wBoundsCenter = p;
        a->boundingSphereRadius = radius;
        a->bodyMatrix.identity();
        a->boundingBox = CBoundingBox3D(CVector(-radius, -radius, -radius), CVector(radius, radius, radius));
        a->setupState = 2;
        gPortalSet->putActorIntoBsp(a);
        return a;
    }
    CTempDisc mDisc;
    std::vector<std::unique_ptr<CCollideCountingActor>> actors;
};

// Double-precision one-sided ray against every triangle: the nearest fraction, or 2.
double bruteRay(const std::vector<SSetTriangle>& tris, const CVector& s, const CVector& e) {
    // Fractions of the segment run from 0 to 1, so 2 cannot be a hit and callers test for one with
    // ref <= 1.
    double best = 2.0;
    const double d[3] = {double(e.x) - s.x, double(e.y) - s.y, double(e.z) - s.z};
    for (const SSetTriangle& t : tris) {
        const double A[3] = {t.a.x, t.a.y, t.a.z};
        // Mind the names: e2 is the edge a to b and e1 the edge a to c. Swapping them turns the
        // sign of det and would make the ray hit back faces instead of front ones.
        const double e2[3] = {double(t.b.x) - A[0], double(t.b.y) - A[1], double(t.b.z) - A[2]};
        const double e1[3] = {double(t.c.x) - A[0], double(t.c.y) - A[1], double(t.c.z) - A[2]};
        auto cross = [](const double* a, const double* b, double* o) {
            o[0] = a[1] * b[2] - a[2] * b[1];
            o[1] = a[2] * b[0] - a[0] * b[2];
            o[2] = a[0] * b[1] - a[1] * b[0];
        };
        auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        double p[3], q[3];
        cross(d, e1, p);
        double det = dot(e2, p);
        // det is minus the dot product of d and the normal (b - a) x (c - a), so it is positive
        // only when the ray runs against the normal. This one test drops back faces, parallel rays
        // and triangles without area, and keeps the division below away from zero.
        if (det < 1e-9) {
            continue;
        }
        const double so[3] = {double(s.x) - A[0], double(s.y) - A[1], double(s.z) - A[2]};
        // u and v are still multiplied by det, hence the comparison with det instead of 1. With a
        // (0,0,0), b (0,0,1), c (1,0,0) and a ray from (0.25,1,0.25) to (0.25,-1,0.25), det is 2,
        // u and v are both 0.5, and tt comes out as 1/2, halfway down.
        double u = dot(so, p);
        if (u < 0 || u > det) {
            continue;
        }
        cross(so, e2, q);
        double v = dot(d, q);
        if (v < 0 || u + v > det) {
            continue;
        }
        // d is the whole segment and is not normalized, so tt is a fraction of its length, the
        // same measure as nearestT.
        double tt = dot(e1, q) / det;
        if (tt >= 0 && tt <= 1 && tt < best) {
            best = tt;
        }
    }
    return best;
}

// Double-precision distance from p to the triangle, and the height of p above its plane. The
// closest point is found region by region (a corner, an edge or the face), exactly: a sampled
// search of the triangle took most of the test's time and was only as good as its grid.
double pointTriangleDistance(const SSetTriangle& t, const CVector& p, double* height) {
    struct SDouble3 {
        double x, y, z;
    };
    auto of = [](const CVector& v) { return SDouble3{v.x, v.y, v.z}; };
    auto sub = [](const SDouble3& a, const SDouble3& b) { return SDouble3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](const SDouble3& a, const SDouble3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto along = [](const SDouble3& a, const SDouble3& d, double s) {
        return SDouble3{a.x + s * d.x, a.y + s * d.y, a.z + s * d.z};
    };
    // Widened to double before any subtraction, so the differences carry no single-precision
    // rounding.
    const SDouble3 a = of(t.a), b = of(t.b), c = of(t.c), q = of(p);
    const SDouble3 ab = sub(b, a), ac = sub(c, a), ap = sub(q, a);
    // Not unit length, so the height is divided by its length. The triangle must have area, or
    // that is a division by zero. The height is written before the first return, so each path
    // delivers it.
    const SDouble3 n = {ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
    *height = dot(n, ap) / std::sqrt(dot(n, n));
    auto distanceTo = [&](const SDouble3& closest) { return std::sqrt(dot(sub(q, closest), sub(q, closest))); };
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    // p lies behind a along both edges, so a is the closest point. The corners and edges are ruled
    // out in turn, and the later formulas rely on the earlier returns having been taken.
    if (d1 <= 0.0 && d2 <= 0.0) {
        return distanceTo(a);
    }
    const SDouble3 bp = sub(q, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        return distanceTo(b);
    }
    // vc, vb and va are the unscaled weights of c, b and a for p projected onto the plane. A
    // weight that is zero or less puts p on or beyond the edge opposite that corner.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        // d3 equals d1 minus the squared length of ab, so the divisor is that squared length. For
        // an edge 4 long and p 1 along it, d1 is 4 and d3 is -12, which gives 4 / 16 = 0.25 of the
        // edge.
        return distanceTo(along(a, ab, d1 / (d1 - d3)));
    }
    const SDouble3 cp = sub(q, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        return distanceTo(c);
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        return distanceTo(along(a, ac, d2 / (d2 - d6)));
    }
    const double va = d3 * d6 - d5 * d4;
    // The edge from b to c: d4 - d3 and d5 - d6 are how far p projects past b and short of c, and
    // their sum is the squared length of the edge.
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        return distanceTo(along(b, sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    }
    // Only the face is left, where all three weights are positive. Dividing by their sum makes
    // them add up to 1, so a needs no term of its own.
    const double denom = 1.0 / (va + vb + vc);
    return distanceTo(along(along(a, ab, vb * denom), ac, vc * denom));
}

// A seeded generator, so that a failing index comes back on the next run. Dropping the low 8 bits
// leaves 24, which a float holds exactly; the result is at least 0 and always below 1.
struct SRandom {
    unsigned s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    }
};

TEST_F(WorldCollision, RaysAgreeWithADoublePrecisionBruteForce) {
    SLevelSetDesc d = generatedLevel(3, 2, 30.0f, 40, 7);
    load(d);
    const std::vector<SSetTriangle> tris = allTriangles(d);
    SRandom rnd{99};
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        // Each end keeps at least half a unit away from the outer bounds of 90, 12 and 60, so both
        // ends start inside the level.
        CVector s(0.5f + 89 * rnd.next(), 0.5f + 11 * rnd.next(), 0.5f + 59 * rnd.next());
        CVector e(0.5f + 89 * rnd.next(), 0.5f + 11 * rnd.next(), 0.5f + 59 * rnd.next());
        CCollisionInfo q;
        q.setupRay(s, e);
        bool hit = gPortalSet->collisionDetection(q);
        double ref = bruteRay(tris, s, e);
        // An ASSERT, since a fraction compared after a disagreement about the hit itself would
        // mean nothing.
        ASSERT_EQ(hit, ref <= 1.0) << i;
        if (hit) {
            ++hits;
            // The tolerance is on the fraction, so a part of it shrinks as the segment grows. At
            // length 50 it is about 1.02e-4, or some 0.005 units along the ray; the fmax keeps
            // very short segments from loosening it without limit.
            EXPECT_NEAR(q.nearestT, ref, 1e-4 + 1e-4 / std::fmax(1.0, (e - s).length())) << i;
        }
    }
    // Keeps the test from passing on rays that mostly miss, where no fraction would be compared.
    EXPECT_GT(hits, 300);
}

TEST_F(WorldCollision, SpheresAgreeWithADoublePrecisionBruteForce) {
    SLevelSetDesc d = generatedLevel(3, 2, 30.0f, 40, 11);
    load(d);
    const std::vector<SSetTriangle> tris = allTriangles(d);
    SRandom rnd{5};
    int hits = 0, misses = 0;
    for (int i = 0; i < 300; ++i) {
        CVector c(0.5f + 89 * rnd.next(), 0.5f + 11 * rnd.next(), 0.5f + 59 * rnd.next());
        float r = 0.2f + 1.5f * rnd.next();
        // The kernel touches a triangle from its front side within the radius.
        double nearest = 1e30;
        for (const SSetTriangle& t : tris) {
            double h;
            double dist = pointTriangleDistance(t, c, &h);
            // Triangles seen from behind or edge-on do not count. If none faces the centre,
            // nearest stays at 1e30 and a miss is expected.
            if (h > 0.0) {
                nearest = std::fmin(nearest, dist);
            }
        }
        if (std::fabs(nearest - r) < 0.05) {
            continue; // too close to call in single precision
        }
        CCollisionInfo q;
        SCollisionResult results[12];
        // Room for 12 results from index 0. The array must outlive the query, which is why it is
        // declared beside it in the loop.
        q.setResultList(results, 0, 12);
        q.setupSphere(c, r);
        bool hit = gPortalSet->collisionDetection(q);
        EXPECT_EQ(hit, nearest < r) << i << " nearest " << nearest << " radius " << r;
        (hit ? hits : misses) += 1;
    }
    // Both outcomes must turn up often enough, or a query that always gave the same answer could
    // pass.
    EXPECT_GT(hits, 20);
    EXPECT_GT(misses, 20);
}

// The reference runs the same sphere kernel over the full triangle list without the BSP. What is
// tested is therefore the walk: a leaf wrongly skipped shows up as a later time or a lost hit.
// Errors in the kernel itself would agree on both sides and go unseen.
TEST_F(WorldCollision, MovingSpheresFindTheSameTimeAsEveryTriangle) {
    SLevelSetDesc d = generatedLevel(2, 2, 20.0f, 30, 3);
    load(d);
    std::vector<SCollisionTri> all;
    for (const SSetTriangle& t : allTriangles(d)) {
        SCollisionTri c;
        c.V0 = t.a;
        c.V1 = t.b;
        c.V2 = t.c;
        // The same winding as the brute-force helpers use: the front side is the one (b - a) x (c
        // - a) points to.
        CVector n = (t.b - t.a).crossProduct(t.c - t.a);
        n.normalize();
        c.setNormal(n);
        c.flags = t.features;
        all.push_back(c);
    }
    SRandom rnd{17};
    for (int i = 0; i < 200; ++i) {
        CVector s(1 + 38 * rnd.next(), 1 + 10 * rnd.next(), 1 + 38 * rnd.next());
        CVector move(20 * rnd.next() - 10, 8 * rnd.next() - 4, 20 * rnd.next() - 10);
        float r = 0.1f + 0.6f * rnd.next();
        CCollisionInfo walk;
        walk.setupMovingSphere(s, r, move);
        bool hit = gPortalSet->collisionDetection(walk);
        // A second query with identical setup, because nearestT is written by the query that runs.
        CCollisionInfo every;
        every.setupMovingSphere(s, r, move);
        bool ref = every.intersectTriList(all.data(), int(all.size()));
        ASSERT_EQ(hit, ref) << i;
        if (hit) {
            // Both sides do the same arithmetic on the winning triangle, so they must agree to
            // within float rounding and no wider tolerance is needed.
            EXPECT_FLOAT_EQ(walk.nearestT, every.nearestT) << i;
        }
    }
}

TEST_F(WorldCollision, PointDescentAndBoxDescent) {
    SLevelSetDesc d = generatedLevel(2, 1, 10.0f, 0, 1);
    load(d);
    // The two rooms lie side by side along x, room 0 from 0 to 10 and room 1 from 10 to 20.
    EXPECT_EQ(gPortalSet->findRoomForPoint(CVector(5, 5, 5)), 0);
    // On the splitting plane x = 10: the front, room 1.
    EXPECT_EQ(gPortalSet->findRoomForPoint(CVector(10, 5, 5)), 1);
    EXPECT_EQ(gPortalSet->findRoomForPoint(CVector(5, 50, 5)), -1);
    // Comparisons with NaN are false, so a descent could end up in some room by default; the
    // answer has to be -1.
    EXPECT_EQ(gPortalSet->findRoomForPoint(CVector(NAN, 5, 5)), -1);
    int rooms[4];
    EXPECT_EQ(gPortalSet->findRoomsForBoundingBox(CBoundingBox3D(CVector(8, 1, 1), CVector(12, 2, 2)), rooms, 4), 2);
    // The box spans both rooms, but the count is capped at the size of the array passed in, so it
    // never runs past what was written.
    EXPECT_EQ(gPortalSet->findRoomsForBoundingBox(CBoundingBox3D(CVector(8, 1, 1), CVector(12, 2, 2)), rooms, 1), 1);
    EXPECT_EQ(gPortalSet->findRoomsForBoundingBox(CBoundingBox3D(CVector(1, 1, 1), CVector(2, 2, 2)), rooms, 4), 1);
    EXPECT_EQ(rooms[0], 0);
}

TEST_F(WorldCollision, KindsWithoutAWalkAndTheLineOfSightShortcut) {
    SLevelSetDesc d = generatedLevel(3, 1, 10.0f, 0, 1);
    d.rooms[0].pvs = {1}; // room 2 is not visible from room 0
    load(d);
    for (int kind : {0, 20, 21, 22}) {
        CCollisionInfo q;
        // This ray goes straight through the floor and would hit as a ray, so the false answer
        // comes from the kind alone. The kind is set after setupRay so that the setup cannot
        // replace it.
        q.setupRay(CVector(5, 5, 5), CVector(5, -5, 5));
        q.setPrimitiveType(ECollisionPrimitiveType(kind));
        EXPECT_FALSE(gPortalSet->collisionDetection(q)) << kind;
        EXPECT_EQ(q.stats[0], 0) << kind;
    }
    struct SCase {
        CVector from, to;
        bool blocked;
    } cases[] = {
        {CVector(5, 5, 5), CVector(25, 5, 5), true},   // room 2 outside room 0's list
        {CVector(5, 50, 5), CVector(5, 5, 5), true},   // from outside every room
        {CVector(15, 5, 5), CVector(12, 5, 5), false}, // one room, nothing between
    };
    for (const SCase& c : cases) {
        CCollisionInfo q;
        q.setupRay(c.from, c.to);
        // The shortcut is asked for by purpose 1 together with stopAtFirstHit.
        q.purpose = 1;
        q.stopAtFirstHit = true;
        EXPECT_EQ(gPortalSet->collisionDetection(q), c.blocked);
        if (c.blocked) {
            // A blocked answer from the shortcut is true with no result recorded, so a caller must
            // not look for a contact point after such a hit.
            EXPECT_EQ(q.resultCount, 0);
            EXPECT_EQ(q.stats[0], 0); // no walk
        }
    }
}

TEST_F(WorldCollision, ActorsAreAskedUnlessEveryActorIsIgnoredOrThePurposeIs3) {
    load(generatedLevel(2, 1, 10.0f, 0, 1));
    CCollideCountingActor* a = actorAt(CVector(5, 5, 5), 1.0f);
    // At radius 1 the actor spans 4 to 6 on each axis, wholly within room 0, hence a single room.
    EXPECT_EQ(a->bspRoom, 0);
    EXPECT_EQ(a->bspRoomCount, 1);
    struct SCase {
        int purpose;
        bool ignoreAll;
        int calls;
    } cases[] = {{0, false, 1}, {3, false, 0}, {0, true, 0}};
    for (const SCase& c : cases) {
        // One actor serves all the cases, so its tally starts afresh for each.
        a->calls = 0;
        CCollisionInfo q;
        q.setupSphere(CVector(5, 5, 5), 0.5f);
        q.purpose = c.purpose;
        if (c.ignoreAll) {
            q.ignoreAllActors();
        }
        gPortalSet->collisionDetection(q);
        EXPECT_EQ(a->calls, c.calls) << c.purpose << c.ignoreAll;
    }
}

TEST_F(WorldCollision, ActorFilingKeepsEntryOrderAndTheEightNearestRooms) {
    SLevelSetDesc d = generatedLevel(10, 1, 10.0f, 0, 1);
    load(d);
    CCollideCountingActor* small = actorAt(CVector(5, 5, 5), 1.0f);
    CCollideCountingActor* other = actorAt(CVector(6, 5, 5), 1.0f);
    int node = small->bspNode;
    ASSERT_EQ(other->bspNode, node);
    // Moving the actor does not refile it; putActorIntoBsp has to be called again. Both positions
    // lie in the same node, so the actor's entry must be updated in place: still two entries, the
    // moved actor still first, and the entry's own copy of the position renewed.
    small->wBoundsCenter = small->pos = CVector(4, 5, 5);
    gPortalSet->putActorIntoBsp(small);
    const SBspNode* n = bspNodeForDebug(node);
    ASSERT_EQ(n->actorCount, 2);
    EXPECT_EQ(n->actors[0].actor, small);
    EXPECT_EQ(n->actors[0].pos, CVector(4, 5, 5));
    // A long actor over all ten rooms keeps the eight nearest to play.
    for (int i = 0; i < 10; ++i) {
        // The distances run from 100 for room 0 down to 91 for room 9. They must be set before the
        // long actor is filed, as filing chooses rooms by them.
        gPortalSet->mRooms[i]->mSimDistance = float(100 - i); // room 9 is nearest
    }
    CCollideCountingActor* big = actorAt(CVector(50, 5, 5), 49.0f);
    // actorAt has already filed the actor with a cube 98 wide; the box is then thinned to a rod
    // from x = 1 to x = 99 and filed again.
    big->boundingBox = CBoundingBox3D(CVector(-49, -1, -1), CVector(49, 1, 1));
    gPortalSet->putActorIntoBsp(big);
    ASSERT_EQ(big->bspRoomCount, 8);
    for (int i = 0; i < 8; ++i) {
        // Rooms 0 and 1 are the farthest, so they are the two dropped.
        EXPECT_GE(big->bspRooms[i], 2) << i;
    }
    CActor* found[8];
    // The long actor is found although its centre is 45 away, because its bounds reach the query
    // point.
    EXPECT_EQ(gPortalSet->findActorsInVicinity(CVector(5, 5, 5), 2.0f, found, 8, nullptr, 0xffffffffu), 3);
    // Geometry changes reach only actors wholly inside radius + 50.
    gPortalSet->notifyActorsGeometryChanged(CVector(5, 5, 5), 1.0f);
    // The reach here is 1 + 50 = 51. The small actor's far side is 1 + 1 = 2 away, well inside;
    // the long one's is 45 + 49 = 94, so it is left out although it overlaps the changed spot.
    EXPECT_EQ(small->notices, 1);
    EXPECT_EQ(big->notices, 0);
}

TEST_F(WorldCollision, LevelWideTreeSplitsOnZAndGathersLeaves) {
    SLevelSetDesc d;
    for (int i = 0; i < 3; ++i) {
        SSetRoom r;
        r.box = CBoundingBox3D(CVector(0, 0, float(i) * 10), CVector(4, 4, float(i + 1) * 10));
        r.collisionParts.resize(1);
        r.triangles = boxTriangles(r.box, 0, true);
        d.rooms.push_back(r);
    }
    load(d);
    CBoundingVolumeNode* root = CBoundingVolumeNode::root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CBoundingVolumeNode::maxDepth, 1);
    EXPECT_EQ(CBoundingVolumeNode::leafCount, 3);
    // Centres 5, 15 and 25 against the mean 15: room 0 alone below, rooms 1 and 2 at depth 1.
    ASSERT_NE(root->second(), nullptr);
    EXPECT_TRUE(root->second()->mSetNode);
    // The level-wide tree joins the rooms' own trees instead of copying them, and links their
    // roots back to it through mParent. Its leaves are therefore valid only as long as the rooms'
    // trees are.
    EXPECT_EQ(root->mFirstChild, gPortalSet->mRooms[0]->mTriangleTree->getTree());
    EXPECT_EQ(root->mFirstChild->mParent, root);
    EXPECT_EQ(root->second()->second(), gPortalSet->mRooms[2]->mTriangleTree->getTree());
    EXPECT_EQ(root->second()->second()->mRoom, gPortalSet->mRooms[2]);
    CBoundingVolumeNode* leaves[CBoundingVolumeNode::kMaxGatheredLeaves];
    CBoundingVolumeNode** end =
        root->intersectAABBCreateTriListList(CBoundingBox3D(CVector(1, 1, 9), CVector(2, 2, 11)), leaves);
    ASSERT_GT(end - leaves, 0);
    for (CBoundingVolumeNode** it = leaves; it < end; ++it) {
        EXPECT_TRUE((*it)->isLeafNode());
        EXPECT_TRUE((*it)->mRoom == gPortalSet->mRooms[0] || (*it)->mRoom == gPortalSet->mRooms[1]);
    }
}

TEST_F(WorldCollision, RoomsWithTheSameCentreAreSplitByCount) {
    SLevelSetDesc d;
    for (int i = 0; i < 2; ++i) {
        SSetRoom r;
        // Both centres equal their mean, so no room falls below it and a split on the mean would
        // leave one side empty; halving by count still gives one leaf a side.
        r.box = CBoundingBox3D(CVector(0, 0, 0), CVector(4, 4, 4));
        r.collisionParts.resize(1);
        r.triangles = boxTriangles(r.box, 0, true);
        d.rooms.push_back(r);
    }
    // Only the level-wide tree is looked at here, and no plane could part two identical boxes.
    d.buildBsp = false;
    load(d);
    EXPECT_EQ(CBoundingVolumeNode::leafCount, 2);
    ASSERT_NE(CBoundingVolumeNode::root->mFirstChild, nullptr);
    EXPECT_EQ(CBoundingVolumeNode::root->mFirstChild->mRoom, gPortalSet->mRooms[0]);
}

TEST_F(WorldCollision, RigidGeomContactsCarryTheirPart) {
    SLevelSetDesc d = generatedLevel(1, 1, 10.0f, 0, 1);
    // The contact reports this id as its groundType, while context.part is the index of the part
    // within the room, here 0.
    d.rooms[0].collisionParts[0].partId = 9;
    load(d);
    bvt_setRoomPartFlagsToIgnore(ignoreRoomPartFlagsForPurposeTable[10]);
    CCollisionInfo q;
    SCollisionResult results[12];
    q.setResultList(results, 0, 12);
    // At height 0.3 with radius 0.5 the sphere dips 0.2 below the floor at y = 0 and is far from
    // the walls, so each contact normal must point straight up.
    const float centre[3] = {5, 0.3f, 5};
    q.setupSphereODE(centre, 0.5f);
    CBoundingVolumeNode* leaves[CBoundingVolumeNode::kMaxGatheredLeaves];
    // Contacts take two steps: gather the leaves the query's box touches, then test their
    // triangles. The end pointer from the first step bounds the second.
    CBoundingVolumeNode** end = CBoundingVolumeNode::root->intersectAABBCreateTriListList(q.queryBox, leaves);
    CBoundingVolumeNode::intersectTriListODE(&q, leaves, end);
    ASSERT_GT(q.resultCount, 0);
    for (int i = 0; i < q.resultCount; ++i) {
        EXPECT_EQ(results[i].context.part, 0);
        EXPECT_EQ(results[i].context.groundType, 9);
        EXPECT_NEAR(results[i].normal.y, 1.0f, 1e-5f);
    }
}

namespace {

// The least a geom can be: it belongs to no space and has no bounds to compute. The tests use only
// its identity and its mCacheSlot.
class CTestGeom : public dxGeom {
  public:
    CTestGeom() : dxGeom(nullptr, 0) {}
    void computeAABB() override {}
};

// Names a geom for the gatherings of its lifetime, and puts the static back however it ends.
struct SGatherFor {
    explicit SGatherFor(dxGeom* geom) { CBoundingVolumeNode::geom = geom; }
    // Puts back null and not the geom named before, so these must not be nested.
    ~SGatherFor() { CBoundingVolumeNode::geom = nullptr; }
};

// Empties the level-wide root's box while it lives, so that no walk reaches any leaf.
struct SBlindRoot {
    SBlindRoot() : saved(CBoundingVolumeNode::root->mBox) { CBoundingVolumeNode::root->mBox.empty(); }
    // Writes through the current root, so the tree must not be freed or rebuilt while one of these
    // lives.
    ~SBlindRoot() { CBoundingVolumeNode::root->mBox = saved; }
    CBoundingBox3D saved;
};

std::vector<CBoundingVolumeNode*> gather(const CBoundingBox3D& box) {
    // The walk writes straight into this buffer, so it is given the full limit first and cut down
    // to the leaves found afterwards.
    std::vector<CBoundingVolumeNode*> leaves(CBoundingVolumeNode::kMaxGatheredLeaves);
    CBoundingVolumeNode** end = CBoundingVolumeNode::root->intersectAABBCreateTriListList(box, leaves.data());
    leaves.resize(size_t(end - leaves.data()));
    // Sorted by address, so that two gatherings compare equal whatever order their leaves came in.
    std::sort(leaves.begin(), leaves.end());
    return leaves;
}

} // namespace

TEST_F(WorldCollision, AGeomsCachedLeavesAnswerBoxesInsideItsEntryUntilReleased) {
    load(generatedLevel(3, 3, 10.0f, 20, 7));
    ASSERT_NE(CBoundingVolumeNode::root, nullptr);
    const CBoundingBox3D onFloor(CVector(14.5f, -0.1f, 14.5f), CVector(15.5f, 0.1f, 15.5f));
    const CBoundingBox3D nearer(CVector(14.6f, -0.05f, 14.6f), CVector(15.0f, 0.05f, 15.0f));
    const CBoundingBox3D everything(CVector(-1, -1, -1), CVector(31, 13, 31));
    // Taken before any geom is named, so these are plain walks for the cached answers to be
    // compared with.
    const std::vector<CBoundingVolumeNode*> walked = gather(onFloor);
    const std::vector<CBoundingVolumeNode*> walkedNearer = gather(nearer);
    ASSERT_GE(walked.size(), 1u);
    // An entry holds no more than 8 leaves, so this box must stay within that and the large one
    // must exceed it for the cases below to mean anything.
    ASSERT_LE(walked.size(), 8u);
    ASSERT_GT(gather(everything).size(), 8u);
    {
        SBlindRoot blind;
        EXPECT_TRUE(gather(onFloor).empty()); // no geom named: the walk finds nothing
    }

    CTestGeom geom;
    // Declared after the geom and so destroyed before it, which keeps the static from pointing at
    // a dead geom.
    SGatherFor named(&geom);
    // The first gathering for the geom walks the tree and fills its entry.
    EXPECT_EQ(gather(onFloor), walked);
    ASSERT_GE(geom.mCacheSlot, 0);
    {
        // A box inside the entry is answered from it: the blinded walk would find nothing.
        SBlindRoot blind;
        EXPECT_EQ(gather(onFloor), walked);
        EXPECT_EQ(gather(nearer), walkedNearer);
        // A box reaching past the entry walks.
        EXPECT_TRUE(gather(CBoundingBox3D(CVector(4, 5, 4), CVector(6, 7, 6))).empty());
    }
    // That walk cached what the blinded tree gave.
    EXPECT_TRUE(gather(onFloor).empty());
    // An entry covers more than the box that made it: the last walk was for a box ending at x = 6,
    // yet its empty answer served onFloor, which reaches 15.5. Unless it is released, the loop
    // below would start from that empty answer.
    CBoundingVolumeNode::releaseGeom(&geom);

    // Each way of losing the entry: afterwards the blinded walk is all there is.
    struct SCase {
        const char* what;
        void (*drop)(CTestGeom& geom);
        // False only means the slot is not checked; it does not demand that the index be kept.
        bool slotCleared; // the geom forgets its entry's index too
    } drops[] = {
        {"reset", [](CTestGeom&) { CBoundingVolumeNode::resetGeomCache(); }, false},
        {"release", [](CTestGeom& g) { CBoundingVolumeNode::releaseGeom(&g); }, true},
        {"more than 8 leaves", [](CTestGeom&) { gather(CBoundingBox3D(CVector(-1, -1, -1), CVector(31, 13, 31))); },
         true},
        // The cached leaves belong to the trees the level-wide tree joined.
        {"tree rebuilt",
         [](CTestGeom&) {
             // Runs before the blinding below, which then takes hold of the new root.
             CBoundingVolumeNode::freeSetBVT();
             CBoundingVolumeNode::buildSetBVT();
         },
         false},
    };
    for (const SCase& c : drops) {
        // Each round starts with a true walk that fills the entry, so there is something to lose.
        EXPECT_EQ(gather(onFloor), walked) << c.what;
        ASSERT_GE(geom.mCacheSlot, 0) << c.what;
        c.drop(geom);
        if (c.slotCleared) {
            EXPECT_EQ(geom.mCacheSlot, -1) << c.what;
        }
        {
            SBlindRoot blind;
            // Any leaf returned here could only have come from an entry that survived the drop.
            EXPECT_TRUE(gather(onFloor).empty()) << c.what;
        }
        CBoundingVolumeNode::releaseGeom(&geom); // that gathering cached the blinded answer
    }
}

TEST(WorldCollisionDeathTest, ShortBspNodeRecordStops) {
    SThreadsafeDeathTests threadsafe;
    // The file is cut 20 bytes into the fourth 48-byte record, so nodes 0 to 2 read whole and node
    // 3 runs short. Loading then ends the process with code 1 instead of returning an error, hence
    // the child process with a disc of its own.
    EXPECT_EXIT(
        {
            CTempDisc disc;
            SLevelSetDesc d = generatedLevel(2, 1, 10.0f, 0, 1);
            std::string bytes = writeLevelSet(d);
            bytes.resize(lastLevelSetOffsets().bsp + 8 + 48 * 3 + 20);
            disc.add("sets/short.bst", bytes);
            disc.mount();
            String error;
            CStrList messages;
            gPortalSet->load("short", error, messages);
        },
        ::testing::ExitedWithCode(1), "Corrupt reading BSP node 3");
}

TEST_F(WorldCollision, BspChildrenAndRoomsAreChecked) {
    struct SCase {
        // Each function breaks one thing in an otherwise good tree. Pointing node 0's front at 0,
        // for one, makes it its own child, which a descent would follow for ever.
        void (*damage)(SLevelSetDesc&);
        const char* expected;
    } cases[] = {
        {[](SLevelSetDesc& d) { d.bspNodes[0].front = 0; }, "BSP node 0 is reached twice"},
        {[](SLevelSetDesc& d) { d.bspNodes[1].back = 200; }, "BSP node 1 has children"},
        {[](SLevelSetDesc& d) { d.bspNodes.back().room = 5; }, "names room 5 of 2"},
        {[](SLevelSetDesc& d) { d.bspRoot = 99; }, "BSP root 99"},
    };
    for (const SCase& c : cases) {
        SLevelSetDesc d = generatedLevel(2, 1, 10.0f, 0, 1);
        // The nodes are built here and the flag then cleared, so that the writer stores them as
        // damaged instead of building good ones over them.
        buildBspFromRooms(d);
        d.buildBsp = false;
        c.damage(d);
        mDisc.add("sets/bad.bst", writeLevelSet(d));
        mDisc.mount();
        String error;
        CStrList messages;
        // Unlike a short record, a bad link is reported through the error string and leaves the
        // process running.
        EXPECT_FALSE(gPortalSet->load("bad", error, messages)) << c.expected;
        EXPECT_NE(std::string(error).find(c.expected), std::string::npos) << static_cast<const char*>(error);
    }
}

} // namespace

namespace {

TEST_F(WorldCollision, SimulationDistancesFollowNearRoomsAndStopWhereTheyEnd) {
    SLevelSetDesc d = generatedLevel(3, 1, 10.0f, 0, 1);
    d.rooms[0].nearRooms = {1};
    d.rooms[1].nearRooms = {0}; // room 2 is not reachable
    load(d);
    gPortalSet->resetSimDistances();
    gPortalSet->updateSimDistancesFromPoint(CVector(2, 5, 5));
    EXPECT_FLOAT_EQ(gPortalSet->mRooms[0]->mSimDistance, 0.0f);
    // Room 1 begins at x = 10 and the point is at 2, so the distance is 8, measured to the nearest
    // point of the room, which mSimPoint keeps.
    EXPECT_FLOAT_EQ(gPortalSet->mRooms[1]->mSimDistance, 8.0f);
    EXPECT_EQ(gPortalSet->mRooms[1]->mSimPoint, CVector(10, 5, 5));
    // Room 2 is only 18 away in a straight line, but no nearRooms list leads to it, so it stays at
    // 9000.
    EXPECT_FLOAT_EQ(gPortalSet->mRooms[2]->mSimDistance, 9000.0f);
}

TEST_F(WorldCollision, HidingAPartByNameStopsQueriesFromHittingIt) {
    SLevelSetDesc d = generatedLevel(1, 1, 10.0f, 0, 1);
    d.rooms[0].collisionParts[0].flags = kPartFlagByName;
    d.rooms[0].collisionParts[0].name = "Walls";
    load(d);
    // Builds a new query for each call, so no earlier hit carries over between the checks.
    auto floorHit = [] {
        CCollisionInfo q;
        q.setupRay(CVector(5, 5, 5), CVector(5, -5, 5));
        return gPortalSet->collisionDetection(q);
    };
    ASSERT_TRUE(floorHit());
    CRoom* room = gPortalSet->mRooms[0];
    // The return value counts the parts that matched, so an unknown name gives 0.
    EXPECT_EQ(room->enableParts("nothing", 0), 0);
    EXPECT_EQ(room->enableParts("WALLS", 0), 1);
    // Names match whatever their case. The room's one part holds the floor along with the walls,
    // so the downward ray now passes through.
    EXPECT_FALSE(floorHit());
    EXPECT_EQ(room->enableParts("walls", 1), 1);
    EXPECT_TRUE(floorHit());
}

} // namespace
