// Spline paths: evaluating a 100-key camera path (bEval: the key time table's lookup, the
// segment, its tangent and the Catmull-Rom orientation) beside a plain cubic Bezier evaluation
// of the same segments at the same times (the segment found by its start time, then the
// Bernstein form), and beside the same plain evaluation giving what bEval gives (the position,
// the derivative and the orientation blended per angle from the four neighbouring keys); the
// closest-time search (findClosestTimeToPoint, key scan and box culling)
// beside the plain search of every segment's Bezier with the same subdivision; and one frame of
// a camera path moving 32 followers, against its budget of 0.05 ms in a 16.7 ms frame.
#include "engine/ground/math/spline.h"
#include "engine/objects/paths/camera_path_actor.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kKeys = 100;
constexpr int kSamples = 1024;

class CBenchRider : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &CActor::registryEntry; }
};

// A winding path of 100 smooth keys, 0.5 to 1.5 s apart, and its segments as plain Beziers.
struct SPathScene {
    CCameraPathActor* path = nullptr;
    std::vector<float> start, duration;
    std::vector<CVector> bezier;      // four control points per segment
    std::vector<CEulerAngles> orient; // per key
    std::vector<float> times;
    std::vector<CVector> points;
};

const SPathScene& scene() {
    static SPathScene* theScene = nullptr;
    if (theScene) {
        return *theScene;
    }
    theScene = new SPathScene;
    SPathScene& s = *theScene;
    unsigned seed = 4242;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    s.path = new CCameraPathActor;
    s.path->setKeyCount(kKeys);
    CVector at(0, 0, 0);
    for (int i = 0; i < kKeys; ++i) {
        CSplinePath::SSplineKey* key = s.path->getKey(i);
        key->position = at;
        key->orient = CEulerAngles(next(-0.3f, 0.3f), next(-3.0f, 3.0f), next(-0.2f, 0.2f));
        key->duration = next(0.5f, 1.5f);
        at += CVector(next(-8, 8), next(-1, 1), next(4, 12));
    }
    s.path->setupPath();
    for (int i = 0; i < kKeys - 1; ++i) {
        const CSplinePath::SSplineKey* key = s.path->getKey(i);
        s.start.push_back(key->time);
        s.duration.push_back(key->duration);
        CVector b[4];
        key->spline.extractBezier(&b[0], &b[1], &b[2], &b[3]);
        s.bezier.insert(s.bezier.end(), b, b + 4);
    }
    for (int i = 0; i < kKeys; ++i) {
        s.orient.push_back(s.path->getKey(i)->orient);
    }
    const float T = s.path->getTotalTime();
    for (int i = 0; i < kSamples; ++i) {
        const float t = T * next(0.0f, 1.0f);
        s.times.push_back(t);
        s.points.push_back(s.path->getWPosForTime(t) + CVector(next(-6, 6), next(-3, 3), next(-6, 6)));
    }
    return s;
}

// The segment whose start time is the last not after t, and t's fraction of its duration.
int plainSegment(const SPathScene& s, float t, float* u) {
    int lo = 0;
    int hi = int(s.start.size());
    while (lo + 1 < hi) {
        const int mid = (lo + hi) / 2;
        if (t < s.start[size_t(mid)]) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    *u = (t - s.start[size_t(lo)]) / s.duration[size_t(lo)];
    return lo;
}

CVector bernstein(const CVector* b, float u) {
    const float v = 1.0f - u;
    return b[0] * (v * v * v) + b[1] * (3.0f * v * v * u) + b[2] * (3.0f * v * u * u) + b[3] * (u * u * u);
}

// The plain evaluation: the segment, then the Bernstein form at the time fraction.
CVector plainBezier(const SPathScene& s, float t) {
    float u;
    const int lo = plainSegment(s, t, &u);
    return bernstein(&s.bezier[size_t(lo) * 4], u);
}

// The plain evaluation of everything bEval gives: the position and the derivative in Bernstein
// form, and each angle blended through the Catmull-Rom weights of the segment's neighbouring keys
// (P, A, B, Q, the scene's keys being smooth) at the time fraction.
struct SPlainFrame {
    CVector position, slope;
    CEulerAngles orient;
};

SPlainFrame plainBezierFrame(const SPathScene& s, float t) {
    float u;
    const int lo = plainSegment(s, t, &u);
    const float v = 1.0f - u;
    const CVector* b = &s.bezier[size_t(lo) * 4];
    SPlainFrame f;
    f.position = bernstein(b, u);
    f.slope = ((b[1] - b[0]) * (v * v) + (b[2] - b[1]) * (2.0f * u * v) + (b[3] - b[2]) * (u * u)) * 3.0f;
    const float u2 = u * u;
    const float u3 = u2 * u;
    CSpline basis;
    basis.mWeight[0] = -0.5f * u + u2 - 0.5f * u3;
    basis.mWeight[1] = 1.0f - 2.5f * u2 + 1.5f * u3;
    basis.mWeight[2] = 0.5f * u + 2.0f * u2 - 1.5f * u3;
    basis.mWeight[3] = -0.5f * u2 + 0.5f * u3;
    const CEulerAngles& P = s.orient[size_t(lo > 0 ? lo - 1 : lo)];
    const CEulerAngles& A = s.orient[size_t(lo)];
    const CEulerAngles& B = s.orient[size_t(lo + 1)];
    const CEulerAngles& Q = s.orient[size_t(lo + 2 < kKeys ? lo + 2 : lo + 1)];
    f.orient = CEulerAngles(basis.angleRadians(P.pitch, A.pitch, B.pitch, Q.pitch),
                            basis.angleRadians(P.heading, A.heading, B.heading, Q.heading),
                            basis.angleRadians(P.bank, A.bank, B.bank, Q.bank));
    return f;
}

void BM_PathBEval(benchmark::State& state) {
    const SPathScene& s = scene();
    size_t i = 0;
    CSplinePath::SSplineKey key; // a caller's record serves every evaluation
    for (auto _ : state) {
        s.path->bEval(s.times[i], &key, nullptr);
        benchmark::DoNotOptimize(key.position);
        benchmark::DoNotOptimize(key.orient);
        i = (i + 1) % s.times.size();
    }
}
BENCHMARK(BM_PathBEval);

// The same with the orientation blended linearly between the segment's two keys (no neighbours).
void BM_PathBEvalLinearOrient(benchmark::State& state) {
    const SPathScene& s = scene();
    s.path->orientInterpolation = 0;
    size_t i = 0;
    CSplinePath::SSplineKey key;
    for (auto _ : state) {
        s.path->bEval(s.times[i], &key, nullptr);
        benchmark::DoNotOptimize(key.position);
        benchmark::DoNotOptimize(key.orient);
        i = (i + 1) % s.times.size();
    }
    s.path->orientInterpolation = 1;
}
BENCHMARK(BM_PathBEvalLinearOrient);

// The time lookup alone: the fractional key of the time through the key time table.
void BM_PathKeyForTime(benchmark::State& state) {
    const SPathScene& s = scene();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.path->getKeyForTime(s.times[i]));
        i = (i + 1) % s.times.size();
    }
}
BENCHMARK(BM_PathKeyForTime);

void BM_PlainBezierEval(benchmark::State& state) {
    const SPathScene& s = scene();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plainBezier(s, s.times[i]));
        i = (i + 1) % s.times.size();
    }
}
BENCHMARK(BM_PlainBezierEval);

void BM_PlainBezierEvalWithFrame(benchmark::State& state) {
    const SPathScene& s = scene();
    size_t i = 0;
    for (auto _ : state) {
        const SPlainFrame f = plainBezierFrame(s, s.times[i]);
        benchmark::DoNotOptimize(f.position);
        benchmark::DoNotOptimize(f.slope);
        benchmark::DoNotOptimize(f.orient);
        i = (i + 1) % s.times.size();
    }
}
BENCHMARK(BM_PlainBezierEvalWithFrame);

void BM_PathClosestTime(benchmark::State& state) {
    const SPathScene& s = scene();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.path->findClosestTimeToPoint(s.points[i], nullptr, nullptr));
        i = (i + 1) % s.points.size();
    }
}
BENCHMARK(BM_PathClosestTime);

// The same answer without the path's shortcuts: every segment's Bezier searched in turn.
void BM_PlainBezierClosest(benchmark::State& state) {
    const SPathScene& s = scene();
    size_t i = 0;
    for (auto _ : state) {
        float best = 1e30f;
        float bestParameter = 0.0f;
        for (size_t seg = 0; seg < s.start.size(); ++seg) {
            const CVector* b = &s.bezier[seg * 4];
            const C3DCubicSpline& spline = s.path->getKey(int(seg))->spline;
            const float u = spline.findClosestTimeOnSegment(s.points[i], best, b[0], b[1], b[2], b[3], 0.0f, 1.0f);
            if (u >= 0.0f) {
                bestParameter = float(seg) + u;
            }
        }
        benchmark::DoNotOptimize(bestParameter);
        i = (i + 1) % s.points.size();
    }
}
BENCHMARK(BM_PlainBezierClosest);

void BM_ThirtyTwoFollowersMoved(benchmark::State& state) {
    const SPathScene& s = scene();
    s.path->loopType = 1;
    std::vector<CBenchRider*> riders;
    for (int i = 0; i < CCameraPathActor::kMaxFollowers; ++i) {
        riders.push_back(new CBenchRider);
        s.path->addFollower(riders.back());
        s.path->setFollowerTime(riders.back(), s.times[size_t(i)]);
    }
    for (auto _ : state) {
        s.path->process(1.0f / 60.0f);
    }
    for (CBenchRider* r : riders) {
        delete r;
    }
    state.counters["followers"] = float(riders.size());
}
BENCHMARK(BM_ThirtyTwoFollowersMoved)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
