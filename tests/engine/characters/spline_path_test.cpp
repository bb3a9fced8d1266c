// Spline paths: set-up (re-basing, end keys, tangents, follow-path angles), the key time table,
// evaluation with its loop types and orientation blends, velocity, the closest-time search on
// random paths, and refused durations.
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "tests/support/degrees.h"
#include "tests/support/spline_path_fixture.h"
#include "tests/support/xorshift.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Camera paths are built from short key lists through the fixture's helpers, and times, positions,
// velocities and angles read back from them are checked. Most tests place a path, which already
// sets it up, then query it. A test that edits tangents or flags, or writes durations directly
// into the keys, has to run setupPath again before it queries, because the key time table and the
// follow-path angles come from that step. Expected values are either small enough to work out by
// hand or computed a second way, by a plain table search or by dense sampling. The static helpers
// hold no state, so each test depends only on the paths it places itself.
class SplinePathTest : public PathActorTest {
  protected:
    // Compares axis by axis, so the tolerance bounds each component and not the distance. A
    // tolerance of 0 demands equal values.
    static void expectNear(const CVector& a, const CVector& b, float tolerance, const char* what) {
        EXPECT_NEAR(a.x, b.x, tolerance) << what;
        EXPECT_NEAR(a.y, b.y, tolerance) << what;
        EXPECT_NEAR(a.z, b.z, tolerance) << what;
    }
    // An entry belongs to the segment its key truncates to: 1.0 and 1.9 both count for segment 1,
    // and the entry at exactly 3.0 counts for key 3.
    static int entriesOfSegment(const CSplinePath& path, int segment) {
        int n = 0;
        for (int i = 0; i < path.keyTimeCount; ++i) {
            n += int(path.keyTimes[i].key) == segment ? 1 : 0;
        }
        return n;
    }
    // The time-to-key conversion as the table defines it: the textbook halving between its ends.
    static float referenceKeyForTime(const CSplinePath& path, float t) {
        const CSplinePath::SKeyTimeEntry* e = path.keyTimes;
        const int n = path.keyTimeCount;
        // Written as a negated comparison so that a NaN time also takes this exit, since every
        // comparison with NaN is false.
        if (n <= 0 || !(t > 0.0f)) {
            return 0.0f;
        }
        if (t >= e[n - 1].time) {
            return e[n - 1].key;
        }
        int lo = 0;
        int hi = n - 1;
        // The halving keeps e[lo].time <= t < e[hi].time. A t equal to an entry's time moves lo,
        // so among entries that share a time the last one wins.
        while (lo + 1 < hi) {
            const int mid = (lo + hi) / 2;
            (t < e[mid].time ? hi : lo) = mid;
        }
        // Guards the division below against a zero span. A one-entry table that gets this far ends
        // here too, with lo and hi both 0.
        if (e[hi].time - e[lo].time <= 0.0f) {
            return e[lo].key;
        }
        // The random test compares this with exact equality, so the order of the operations
        // matters: an algebraically equal form could round differently.
        return e[lo].key + (t - e[lo].time) / (e[hi].time - e[lo].time) * (e[hi].key - e[lo].key);
    }
    // Equal neighbours are allowed, because keys of zero duration put several entries at the same
    // time. A NaN in the table fails either comparison.
    static void expectMonotonicTable(const CSplinePath& path) {
        for (int i = 1; i < path.keyTimeCount; ++i) {
            EXPECT_GE(path.keyTimes[i].time, path.keyTimes[i - 1].time) << i;
            EXPECT_GE(path.keyTimes[i].key, path.keyTimes[i - 1].key) << i;
        }
    }
};

TEST_F(SplinePathTest, TheKeyTimeTableConvertsBothWaysAndClampsAtTheEnds) {
    // Keys lie 10 apart along x and take 1 second each, so time and key number coincide and both
    // conversions can be read off directly. The actor's offset of 5 appears only in world
    // positions.
    CCameraPathActor* path = placeCameraPath(straightKeys(4, 10.0f, 1.0f), 0, CVector(5.0f, 0.0f, 0.0f));
    ASSERT_NE(path, nullptr);
    const float T = path->getTotalTime();
    // Four keys make three timed segments; the last key adds nothing to the total.
    EXPECT_EQ(T, 3.0f);
    EXPECT_EQ(path->keyTimeCount, 4) << "straight segments take one entry each";
    const struct {
        float t, key;
    } times[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {1.5f, 1.5f}, {2.25f, 2.25f}, {3.0f, 3.0f}, {40.0f, 3.0f}};
    for (const auto& c : times) {
        EXPECT_FLOAT_EQ(path->getKeyForTime(c.t), c.key) << c.t;
    }
    const struct {
        float key, t;
    } keys[] = {{-2.0f, 0.0f}, {0.0f, 0.0f}, {1.25f, 1.25f}, {3.0f, 3.0f}, {4.0f + 5.0f, 3.0f}};
    for (const auto& c : keys) {
        EXPECT_FLOAT_EQ(path->getTimeForKey(c.key), c.t) << c.key;
    }
    // Key 1.5 lies at 1.5 * 10 = 15 along the path, plus the offset of 5.
    expectNear(path->getWPosForTime(1.5f), CVector(20.0f, 0.0f, 0.0f), 1e-4f, "halfway along the second segment");
    expectNear(path->getVelocity(1.0f, true), CVector(10.0f, 0.0f, 0.0f), 1e-2f, "forward velocity");
    expectNear(path->getVelocity(1.0f, false), CVector(-10.0f, 0.0f, 0.0f), 1e-2f, "backward velocity");
    // Velocity comes from two position samples. Looking backward from time 0, the second sample
    // would fall before the start, so the two coincide and the difference is exactly zero.
    expectNear(path->getVelocity(0.0f, false), CVector(0.0f, 0.0f, 0.0f), 0.0f, "both samples clamp to the start");
}

TEST_F(SplinePathTest, EachKeyGetsTableStepsByDurationLengthAndShape) {
    // Curved segments: ceil(10 d + 0.1) steps, at most 16; the last key one.
    CCameraPathActor* curved = placeCameraPath({{CVector(0, 0, 0), 1.0f},
                                                {CVector(10, 0, 10), 2.0f},
                                                {CVector(20, 0, 0), 0.05f},
                                                {CVector(20.05f, 0, 0), 1.0f}},
                                               0);
    ASSERT_NE(curved, nullptr);
    // Duration 1 gives ceil(10.1) = 11 steps.
    EXPECT_EQ(entriesOfSegment(*curved, 0), 11);
    // Duration 2 gives ceil(20.1) = 21 before the cap of 16 applies.
    EXPECT_EQ(entriesOfSegment(*curved, 1), 16) << "not 21";
    EXPECT_EQ(entriesOfSegment(*curved, 2), 1) << "a segment shorter than 0.1 ft";
    EXPECT_EQ(entriesOfSegment(*curved, 3), 1) << "the last key";
    expectMonotonicTable(*curved);
    const CSplinePath::SKeyTimeEntry& last = curved->keyTimes[curved->keyTimeCount - 1];
    // The final entry must equal the total exactly, since lookups clamp against it.
    EXPECT_EQ(last.time, curved->getTotalTime());
    EXPECT_EQ(last.key, 3.0f);

    // A key of mode 3 or 5 into one of mode 3 or 4 is a straight line.
    CCameraPathActor* lines = placeCameraPath({{CVector(0, 0, 0), 1.0f, 2},
                                               {CVector(0, 0, 10), 1.0f, 5},
                                               {CVector(10, 0, 10), 1.0f, 4},
                                               {CVector(10, 0, 20), 1.0f, 2}},
                                              0);
    ASSERT_NE(lines, nullptr);
    // Mode 2 into mode 5 does not qualify as straight, so the full 11 steps remain; the same holds
    // for mode 4 into mode 2 in segment 2.
    EXPECT_EQ(entriesOfSegment(*lines, 0), 11);
    EXPECT_EQ(entriesOfSegment(*lines, 1), 1);
    EXPECT_EQ(entriesOfSegment(*lines, 2), 11);
    // Time 1.5 is half a second into segment 1, halfway from (0,0,10) to (10,0,10).
    expectNear(lines->getWPosForTime(1.5f), CVector(5.0f, 0.0f, 10.0f), 1e-4f, "midway on the straight segment");
}

TEST_F(SplinePathTest, AOneKeyPathIsThatKeyAtEveryTime) {
    // Loop type 1 repeats, so this also covers wrapping a time over a path whose total is zero.
    CCameraPathActor* path = placeCameraPath({{CVector(3, 4, 5), 2.0f}}, 1, CVector(1, 1, 1));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->getTotalTime(), 0.0f);
    // The only key is also the last one, so set-up clears the 2 seconds it was given.
    EXPECT_EQ(path->getKey(0)->duration, 0.0f);
    for (float t : {-1.0f, 0.0f, 0.5f, 7.0f}) {
        expectNear(path->getWPosForTime(t), CVector(4, 5, 6), 0.0f, "the key");
        expectNear(path->getVelocity(t, true), CVector(0, 0, 0), 0.0f, "no velocity");
        EXPECT_EQ(path->getKeyForTime(t), 0.0f);
        CSplinePath::SSplineKey key;
        CSplinePath::SEvalResult result{};
        path->bEval(t, &key, &result);
        // With no second key to blend towards, both ends of the result point at the same key.
        EXPECT_EQ(result.keyA, path->getKey(0));
        EXPECT_EQ(result.keyB, path->getKey(0));
    }
}

TEST_F(SplinePathTest, AnEmptyPathGivesTheDefaultsAndLeavesTheActorAlone) {
    // Actors live on the engine heap, whose addresses scripts can hold.
    std::unique_ptr<CSplinePath> owned(new CSplinePath(int(sizeof(CSplinePath::SSplineKey))));
    CSplinePath& path = *owned;
    const CVector at(7, 8, 9);
    path.setPos(&at, &kMatrixIdentity);
    path.setupPath();
    EXPECT_EQ(path.pos, at);
    CSplinePath::SSplineKey key;
    // Filled with values that differ from the defaults, so the checks below prove that bEval wrote
    // the key and did not merely leave it alone.
    key.position = CVector(1, 2, 3);
    key.duration = 5.0f;
    CSplinePath::SEvalResult result{1.0f, 2.0f, 3.0f, nullptr, nullptr};
    path.bEval(2.0f, &key, &result);
    EXPECT_EQ(key.position, CVector(0, 0, 0));
    EXPECT_EQ(key.duration, 1.0f);
    EXPECT_EQ(key.tangentMode, 2);
    EXPECT_EQ(result.weightB, 3.0f) << "the result is left untouched";
    // With no keys to place it, the world position falls back to the actor's own.
    EXPECT_EQ(path.getWPosForTime(3.0f), at);
    EXPECT_EQ(path.getKeyForTime(3.0f), 0.0f);
    EXPECT_EQ(path.getTimeForKey(3.0f), 0.0f);
    EXPECT_EQ(path.findClosestTimeToPoint(CVector(0, 0, 0), nullptr, nullptr), 0.0f);
    EXPECT_EQ(path.getKey(0), nullptr);
    path.setKeyDuration(0, 4.0f); // ignored
}

TEST_F(SplinePathTest, SetUpRebasesTheKeysOnTheFirstOneAndFixesTheEnds) {
    // Created by hand instead of through placeCameraPath, because the actor must be moved and
    // turned first and the world places recorded before set-up runs.
    auto* path = static_cast<CCameraPathActor*>(newPathActor("CCameraPathActor"));
    ASSERT_NE(path, nullptr);
    const CEulerAngles turned(0.0f, 90.0f * kDeg, 0.0f);
    path->warpToEulerAngles(CVector(10, 0, 0), turned);
    setPathKeys(*path, {{CVector(2, 0, 0), 1.0f, 5}, {CVector(4, 1, 0), 1.0f, 4}, {CVector(4, 0, 3), 3.0f, 4}});
    std::vector<CVector> world;
    for (int i = 0; i < 3; ++i) {
        // Taken before set-up, which changes both the actor's position and the stored key
        // positions. Only the sum of the two, with the keys rotated into world axes, is meant to
        // survive.
        world.push_back(path->pos + path->bodyMatrix.xformB2I(path->getKey(i)->position));
    }
    String error;
    CStrList warnings;
    ASSERT_TRUE(path->setupGracefully(error, warnings)) << static_cast<const char*>(error);
    EXPECT_EQ(path->getKey(0)->position, CVector(0, 0, 0));
    expectNear(path->pos, world[0], 1e-5f, "the actor stands on the first key");
    for (int i = 0; i < 3; ++i) {
        expectNear(path->kelvo_getWKeyPos(i), world[size_t(i)], 1e-5f, "keys keep their world places");
    }
    EXPECT_EQ(path->getKey(0)->tangentMode, 2);
    EXPECT_EQ(path->getKey(1)->tangentMode, 4) << "only the end keys change";
    EXPECT_EQ(path->getKey(2)->tangentMode, 2);
    EXPECT_EQ(path->getKey(2)->duration, 0.0f);
    // The last key's 3 seconds are dropped, leaving 1 + 1.
    EXPECT_EQ(path->getTotalTime(), 2.0f);
    EXPECT_EQ(path->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate), 0u);
    // The bounds hold every key with half a foot to spare.
    const CBoundingBox3D& box = path->getBoundingBox();
    for (int i = 0; i < 3; ++i) {
        const CVector p = path->getKey(i)->position;
        EXPECT_LE(box.min.x, p.x - 0.5f + 1e-5f);
        EXPECT_GE(box.max.y, p.y + 0.5f - 1e-5f);
    }
    // Mode 4 in the middle: tanIn from the previous key, tanOut keeps its length along it.
    const CSplinePath::SSplineKey* middle = path->getKey(1);
    // Here that is (4,1,0) - (2,0,0) = (2,1,0). The difference is unaffected by re-basing, which
    // shifts both keys alike.
    expectNear(middle->tanIn, middle->position - path->getKey(0)->position, 1e-5f, "line-in tangent");
    EXPECT_NEAR(middle->tanOut.length(), 0.0f, 1e-6f) << "the stored tanOut had no length";
}

TEST_F(SplinePathTest, LoopTypesWrapRepeatOrStopAtTheEnd) {
    const std::vector<SPathKeySpec> keys = {{CVector(0, 0, 0), 1.0f}, {CVector(10, 0, 10), 1.0f}, {CVector(20, 0, 0)}};
    auto posAt = [](const CSplinePath& p, float t) { return p.getWPosForTime(t); };
    // Types 0 and 3 share the last branch: both hold the end of the path.
    for (int loop : {0, 1, 2, 3}) {
        CCameraPathActor* path = placeCameraPath(keys, loop);
        ASSERT_NE(path, nullptr);
        const float T = path->getTotalTime();
        ASSERT_EQ(T, 2.0f);
        if (loop == 1) {
            expectNear(posAt(*path, T + 0.5f), posAt(*path, 0.5f), 1e-5f, "repeat");
            // 3 * 2 + 1.25 = 7.25, which wraps to 1.25. The tolerance is wider than above because
            // the larger time loses some precision.
            expectNear(posAt(*path, 3.0f * T + 1.25f), posAt(*path, 1.25f), 1e-4f, "repeat, third pass");
        } else if (loop == 2) {
            // Time 2.5 is half a second into the way back, so it mirrors to 1.5. A full cycle
            // takes 2T = 4, and 4.5 is therefore 0.5 again.
            expectNear(posAt(*path, T + 0.5f), posAt(*path, T - 0.5f), 1e-5f, "ping-pong back");
            expectNear(posAt(*path, 2.0f * T + 0.5f), posAt(*path, 0.5f), 1e-5f, "ping-pong forth");
        } else {
            for (float t : {T, T + 0.5f, 10.0f * T}) {
                EXPECT_EQ(posAt(*path, t), CVector(20, 0, 0)) << loop << " " << t;
                // Holds at t == T as well: the forward velocity is already zero on the last key,
                // not just beyond it.
                EXPECT_EQ(path->getVelocity(t, true), CVector(0, 0, 0)) << loop << " " << t;
                CSplinePath::SSplineKey key;
                CSplinePath::SEvalResult result{};
                path->bEval(t, &key, &result);
                EXPECT_EQ(result.keyA, path->getKey(2));
                EXPECT_EQ(result.weightA, T);
            }
        }
    }
}

TEST_F(SplinePathTest, OrientationsBlendTheShortWayInEveryInterpolation) {
    // Headings 170 and -170 degrees: halfway, every blend faces backwards (±180), not forwards.
    for (int interpolation : {0, 1, 2, 3, 7}) {
        CCameraPathActor* path = placeCameraPath({{CVector(0, 0, 0), 1.0f, 3, CEulerAngles(0, 170.0f * kDeg, 0)},
                                                  {CVector(0, 0, 10), 1.0f, 3, CEulerAngles(0, -170.0f * kDeg, 0)}},
                                                 0);
        ASSERT_NE(path, nullptr);
        path->orientInterpolation = interpolation;
        CSplinePath::SSplineKey key;
        path->bEval(0.5f, &key, nullptr);
        // The blend may come out as +180 or -180 degrees, which are the same direction, so the
        // sign is removed after wrapping.
        EXPECT_NEAR(std::fabs(wrapPi(key.orient.heading)), 3.14159265f, 1e-3f) << interpolation;
        EXPECT_NEAR(key.orient.pitch, 0.0f, 1e-4f) << interpolation;
        const CEulerAngles world = path->getWOrientForTime(0.25f);
        // A quarter of the 20 degree short arc from 170 is 175. Interpolations 0 and 2 must hit
        // that closely, while the others may run ahead or behind by up to 0.05 radians, about 3
        // degrees.
        EXPECT_NEAR(std::fabs(wrapPi(world.heading - 175.0f * kDeg)), 0.0f,
                    interpolation == 0 || interpolation == 2 ? 1e-3f : 0.05f)
            << interpolation;
    }
}

TEST_F(SplinePathTest, FollowPathKeysFaceAlongTheCurveWhenItHasADirection) {
    CCameraPathActor* path = placeCameraPath({{CVector(0, 0, 0), 1.0f, 3, CEulerAngles(0.2f, 0.3f, 0.4f)},
                                              {CVector(10, 0, 0), 1.0f, 3, CEulerAngles(0.2f, 0.3f, 0.4f)}},
                                             0);
    ASSERT_NE(path, nullptr);
    // Only the first key carries the flag, yet the loop below expects both ends of its segment to
    // be turned. The flag is set after placement, hence the second set-up.
    path->getKey(0)->orientationFollowPath = true;
    path->setupPath();
    for (int i = 0; i < 2; ++i) {
        // Heading 90 degrees points along +x, the direction of this path; the stored 0.3 and 0.2
        // are replaced.
        EXPECT_NEAR(path->getKey(i)->orient.heading, 90.0f * kDeg, 1e-5f) << i;
        EXPECT_NEAR(path->getKey(i)->orient.pitch, 0.0f, 1e-5f) << i;
        EXPECT_EQ(path->getKey(i)->orient.bank, 0.4f) << "bank never follows";
    }
    CSplinePath::SSplineKey key;
    path->bEval(0.5f, &key, nullptr);
    EXPECT_TRUE(key.orientationFollowPath);
    EXPECT_NEAR(key.orient.heading, 90.0f * kDeg, 1e-5f);

    // A tangent of 0.001 ft or less gives no direction: the stored angles stay.
    CCameraPathActor* tiny = placeCameraPath({{CVector(0, 0, 0), 1.0f, 3, CEulerAngles(0.2f, 0.3f, 0.4f)},
                                              {CVector(0.0005f, 0, 0), 1.0f, 3, CEulerAngles(0.2f, 0.3f, 0.4f)}},
                                             0);
    ASSERT_NE(tiny, nullptr);
    tiny->getKey(0)->orientationFollowPath = true;
    tiny->setupPath();
    EXPECT_EQ(tiny->getKey(0)->orient.heading, 0.3f);
    EXPECT_EQ(tiny->getKey(0)->orient.pitch, 0.2f);
}

TEST_F(SplinePathTest, RandomPathsEvaluateTheirSegmentsAndFindTheClosestTime) {
    // The fixed seed repeats the same sequence on each run, so a failing trial number can be
    // reproduced.
    SXorShift32 random{0x5EED1234u};
    auto frand = [&](float lo, float hi) { return lo + (hi - lo) * float(random.below(10001)) / 10000.0f; };
    for (int trial = 0; trial < 12; ++trial) {
        std::vector<SPathKeySpec> keys;
        const int n = 2 + random.below(7);
        for (int i = 0; i < n; ++i) {
            keys.push_back({CVector(frand(-30, 30), frand(-5, 5), frand(-30, 30)), frand(0.2f, 2.0f), random.below(6),
                            CEulerAngles(frand(-1, 1), frand(-3, 3), frand(-1, 1))});
        }
        CCameraPathActor* path = placeCameraPath(keys, random.below(3));
        ASSERT_NE(path, nullptr);
        path->orientInterpolation = random.below(4);
        for (int i = 0; i < n; ++i) {
            path->getKey(i)->tanIn = CVector(frand(-9, 9), frand(-2, 2), frand(-9, 9));
            path->getKey(i)->tanOut = CVector(frand(-9, 9), frand(-2, 2), frand(-9, 9));
        }
        // Modes and tangents shape the curve, so the table has to be rebuilt after the tangents
        // are overwritten.
        path->setupPath();
        expectMonotonicTable(*path);
        // The table's index finds what a search of the whole table finds, at and between entries.
        const float total = path->getTotalTime();
        for (int e = 0; e < path->keyTimeCount; ++e) {
            const float at = path->keyTimes[e].time;
            // The neighbouring floats on either side of an entry catch a lookup that picks the
            // wrong side of a boundary; the last probe lands away from the entry.
            for (float t : {at, std::nextafter(at, 0.0f), std::nextafter(at, 1e9f), at + 0.37f * (total / float(n))}) {
                EXPECT_EQ(path->getKeyForTime(t), referenceKeyForTime(*path, t)) << "trial " << trial << " t " << t;
            }
        }
        for (int q = 0; q < 200; ++q) {
            const float t = frand(-0.5f, total + 0.5f);
            EXPECT_EQ(path->getKeyForTime(t), referenceKeyForTime(*path, t)) << "trial " << trial << " t " << t;
        }
        // At every table time the path is the segment of the entry at the entry's parameter.
        for (int e = 0; e < path->keyTimeCount; ++e) {
            const CSplinePath::SKeyTimeEntry& entry = path->keyTimes[e];
            const int segment = int(entry.key);
            // The last key starts no segment, and in a segment of zero duration several entries
            // share one time, so that time does not identify a single parameter.
            if (segment >= n - 1 || path->getKey(segment)->duration <= 0.0f) {
                continue;
            }
            CSplinePath::SSplineKey key;
            path->bEval(entry.time, &key, nullptr);
            // The whole part of the entry's key is the segment and the rest is the parameter: 2.4
            // means segment 2 at 0.4.
            const CVector direct = path->getSplineFromKey(segment)->value(entry.key - float(segment));
            expectNear(key.position, direct, 2e-3f, "segment at a table time");
        }
        // The closest time matches a fine sampling of the path.
        const float T = path->getTotalTime();
        for (int q = 0; q < 6; ++q) {
            const CVector point(frand(-40, 40), frand(-10, 10), frand(-40, 40));
            float sampled = 1e30f;
            for (int s = 0; s <= 4000; ++s) {
                sampled = std::fmin(sampled, (path->getWPosForTime(T * float(s) / 4000.0f) - point).length());
            }
            const float t = path->findClosestTimeToPoint(point, nullptr, nullptr);
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(t, T);
            const float found = (path->getWPosForTime(t) - point).length();
            // Only an upper bound, because the search may land between two samples and come closer
            // than any of them. The slack allows for a slightly worse answer.
            EXPECT_LE(found, sampled + 0.05f) << "trial " << trial << " query " << q;
            // Hints from the answer lead to the same place.
            int segment = -1;
            float parameter = -1.0f;
            // The first call starts from -1 for both and writes its answer into them; the next
            // call then takes that answer as its starting hint.
            path->findClosestTimeToPoint(point, &segment, &parameter);
            EXPECT_GE(segment, 0);
            const float again = path->findClosestTimeToPoint(point, &segment, &parameter);
            EXPECT_LE((path->getWPosForTime(again) - point).length(), sampled + 0.05f);
        }
    }
}

TEST_F(SplinePathTest, NegativeDurationsAreStoredAsZeroAndTheTableStaysInOrder) {
    CCameraPathActor* path = placeCameraPath(
        {{CVector(0, 0, 0), 1.0f}, {CVector(10, 0, 10), 1.0f}, {CVector(20, 0, 0), 1.0f}, {CVector(30, 0, 5)}}, 0);
    ASSERT_NE(path, nullptr);
    path->setKeyDuration(1, -2.0f);
    EXPECT_EQ(path->getKey(1)->duration, 0.0f);
    // NaN is neither negative nor positive, so a plain test for less than zero would let it
    // through.
    path->setKeyDuration(1, std::nanf(""));
    EXPECT_EQ(path->getKey(1)->duration, 0.0f);
    // Written past the setter, as a subclass or a script might: set-up still refuses it.
    path->getKey(0)->duration = -5.0f;
    path->getKey(2)->duration = -1e30f;
    path->setupPath();
    EXPECT_EQ(path->getKey(0)->duration, 0.0f);
    EXPECT_EQ(path->getKey(2)->duration, 0.0f);
    // Keys 0, 1 and 2 are now all zero and the last key never counts, so no time is left.
    EXPECT_EQ(path->getTotalTime(), 0.0f);
    expectMonotonicTable(*path);
    EXPECT_GE(path->keyTimeCount, 4) << "every key keeps its entry";
    // Time 3 lies past the end, but with a total of zero the path stays on its first key and does
    // not jump to the last, as a timed path would.
    expectNear(path->getWPosForTime(3.0f), path->pos, 0.0f, "a path of no time stays on its first key");
}

TEST(SplinePathDeathTest, AKeyRecordSmallerThanTheSplineKeyIsFatal) {
    // The size of 4 bytes cannot hold a spline key, and the constructor must stop the process with
    // this message. The death test runs the statement in a child process, so the remaining tests
    // carry on.
    EXPECT_DEATH(delete new CSplinePath(4), "Invalid key size");
}

} // namespace
