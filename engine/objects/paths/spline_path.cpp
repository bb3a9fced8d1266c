// Spline paths: keys, set-up, the key time table and evaluation (see spline_path.h). The key
// text, registration and script natives are in spline_path_text.cpp.
#include "engine/objects/paths/spline_path.h"

#include "engine/console/editor/editor_tools.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Colours here are packed with alpha in the top byte: renderEditor shifts right by 24 and skips
// the step markers when that byte is zero.
constexpr unsigned kDefaultStepColor = 0x647D7D9Bu;
constexpr unsigned kDefaultKeyColor = 0x6437FFFFu;
constexpr unsigned kDefaultLineColor = 0xC037FFFFu;
constexpr float kBoundsMargin = 0.5f;
// A tangent no longer than this has no dependable direction, so setupPath won't aim a
// path-following key along it.
constexpr float kFollowPathMinTangent = 0.001f;
constexpr float kTableLengthTolerance = 0.001f;
constexpr float kShortSegment = 0.1f; // feet: one table step
constexpr int kMaxTableSteps = 16;
constexpr float kVelocityStep = 0.05f; // seconds between the two samples of a velocity
constexpr float kNoDistance = 1e30f;
constexpr float kEditorSplineTolerance = 4.0f;
constexpr int kEditorConeSides = 8;
constexpr int kEditorNodeFlags = 82;

// The Catmull-Rom weights at s for the neighbours P, A, B, Q.
void catmullRomWeights(float s, CSpline& basis) {
    // The four weights sum to 1. At s = 0 they are 0, 1, 0, 0 and at s = 1 they are 0, 0, 1, 0, so
    // the blend passes exactly through A and B; at s = 0.5 they are -0.0625, 0.5625, 0.5625,
    // -0.0625.
    const float s2 = s * s;
    const float s3 = s2 * s;
    basis.mWeight[0] = -0.5f * s + s2 - 0.5f * s3;
    basis.mWeight[1] = 1.0f - 2.5f * s2 + 1.5f * s3;
    basis.mWeight[2] = 0.5f * s + 2.0f * s2 - 1.5f * s3;
    basis.mWeight[3] = -0.5f * s2 + 0.5f * s3;
}

// The segment's point and derivative at u in one pass over its coefficients (evaluation's hot
// path: the point alone is C3DCubicSpline::value).
void pointAndDerivative(const C3DCubicSpline& spline, float u, CVector* point, CVector* slope) {
    float p[3];
    float d[3];
    for (int i = 0; i < 3; ++i) {
        // Four coefficients per axis, highest power first, evaluated by Horner's rule. The slope
        // is per unit of u, not per second, so it gives a direction of travel but not a speed.
        const float* c = spline.mCoef + 4 * i;
        p[i] = ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
        d[i] = (3.0f * c[0] * u + 2.0f * c[1]) * u + c[2];
    }
    *point = CVector(p[0], p[1], p[2]);
    *slope = CVector(d[0], d[1], d[2]);
}

// The binary search of the key time table on one of its rising fields: the last of the n entries
// from `first` whose value is not above `value`, the first of them being so. It is the entry the
// textbook halving between the table's ends settles on, found without branching on the
// comparisons (and so without their mispredictions).
int lastNotAbove(const CSplinePath::SKeyTimeEntry* table, int first, int n, float CSplinePath::SKeyTimeEntry::*field,
                 float value) {
    // Needs n >= 1 and table[first] not above value. For values 0, 1, 2, 3, 4 and value 2.5, a
    // goes to 2 and stays there while n falls 5, 3, 2, 1. Among equal entries the last one wins,
    // which is how zero-duration keys get stepped over.
    int a = first;
    while (n > 1) {
        const int half = n / 2;
        a = table[a + half].*field <= value ? a + half : a;
        n -= half;
    }
    return a;
}

// Keys carry non-negative durations: a negative one (or a non-number) would run the key time
// table backwards, where its binary search finds nothing.
float sanitizedDuration(float seconds) {
    // The comparison is false for a NaN too, so that also becomes 0.
    return seconds > 0.0f ? seconds : 0.0f;
}

// The orientation of a rotation taken relative to the actor's: local · actor = world.
CEulerAngles composeWithActor(const CEulerAngles& local, const CMatrix& actorMatrix) {
    // Both transforms use a zero origin, so only rotation is combined. kelvo_warpKey performs the
    // inverse conversion; the order of multiplication must agree in both places.
    CXForm keyToActor;
    keyToActor.setupLocalToParent(vzero, local);
    CXForm actorToWorld;
    actorToWorld.setupLocalToParent(vzero, actorMatrix);
    return (keyToActor * actorToWorld).extractPBH_L2P();
}

} // namespace

int CSplinePath::fileVersion = 1;

// size is the byte size of one key record, which a derived path may enlarge to append its own
// fields. It sets the size of the key allocation, so it must match the type that the class's
// initKey constructs.
CSplinePath::CSplinePath(int size)
    : renderStepColor(kDefaultStepColor), renderKeyColor(kDefaultKeyColor), renderLineColor(kDefaultLineColor),
      renderKeySize(0.3f), renderStepSize(0.2f), renderStepInterval(0.25f), loopType(0), orientInterpolation(1),
      keyCount(0), keys(nullptr), keySize(size), keyTimeCount(0), keyTimes(nullptr), keyTimeIndex(nullptr),
      keyTimeScale(0.0f), keyTimeIndexCount(0), segmentAngles(nullptr) {
    // A record smaller than the base key would make neighbouring keys overlap.
    if (size < int(sizeof(SSplineKey))) {
        GTFO("Invalid key size");
    }
}

CSplinePath::~CSplinePath() {
    // Virtual calls made from here resolve to this class's versions, so a derived path whose keys
    // own more than the base key does must empty them in its own destructor.
    setKeyCount(0);
}

// ---- Keys -------------------------------------------------------------------------------------

void CSplinePath::initKey(void* key) const {
    // Constructs in place in raw storage. A derived path with a larger record overrides this, as
    // the camera path does, so that its extra fields are initialised as well.
    new (key) SSplineKey;
}

void CSplinePath::killKey(void* key) const {
    static_cast<SSplineKey*>(key)->~SSplineKey();
}

// Resizes the key array, treating a negative count as zero. Surviving keys keep their contents and
// new ones start from initKey. With a non-zero count the evaluation tables are left alone, so
// setupPath has to run before the path is evaluated again.
void CSplinePath::setKeyCount(int n) {
    n = std::max(n, 0);
    // Surplus keys are destroyed before the reallocation, because shrinking the block drops their
    // bytes and with them the references their names hold.
    while (keyCount > n) {
        --keyCount;
        killKey(&keyAt(keyCount));
    }
    if (n == 0) {
        ourFree(keys);
        keys = nullptr;
        freeEvaluationTables();
        return;
    }
    // Key records move as plain bytes: their one owning member, the name, is a pointer to shared
    // characters and keeps no pointer into the record.
    void* grown = ourRealloc(keys, n * keySize);
    if (!grown) {
        GTFO("Out of memory");
    }
    keys = static_cast<unsigned char*>(grown);
    // The count rises one key at a time, after the record is constructed, so it covers constructed
    // keys and nothing beyond them.
    while (keyCount < n) {
        initKey(&keyAt(keyCount));
        ++keyCount;
    }
}

// Changes the stored duration alone. Start times and the key time table keep their old values
// until setupPath runs again; an index out of range is ignored.
void CSplinePath::setKeyDuration(int key, float seconds) {
    if (key >= 0 && key < keyCount) {
        keyAt(key).duration = sanitizedDuration(seconds);
    }
}

CSplinePath::SSplineKey* CSplinePath::getKey(int i) const {
    return i >= 0 && i < keyCount ? &keyAt(i) : nullptr;
}

float CSplinePath::getKeyStartTime(int i) const {
    const SSplineKey* key = getKey(i);
    // An invalid index answers 0, the same as the first key's start, so callers that must tell
    // them apart check getKey first.
    return key ? key->time : 0.0f;
}

C3DCubicSpline* CSplinePath::getSplineFromKey(int i) const {
    // There is no range check here: i must be a valid key index.
    return &keyAt(i).spline;
}

float CSplinePath::getTotalTime() const {
    if (keyCount <= 0) {
        return 0.0f;
    }
    // setupPath clears the last key's duration, so after set-up the total is the last key's start.
    // Durations 2, 3, 5 give starts 0, 2, 5 and a total of 5.
    const SSplineKey& last = keyAt(keyCount - 1);
    return last.time + last.duration;
}

// ---- Set-up -----------------------------------------------------------------------------------

bool CSplinePath::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // Cleared after the base set-up, so these three bits are off whatever that call left in them.
    actorFlags &= ~(kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate);
    setupPath();
    return true;
}

// Moves the actor's origin onto key 0 while leaving all keys where they are in the world. With no
// rotation, an actor at x = 10 with keys at 2 and 5 ends up at x = 12 with keys at 0 and 3.
// Running it again shifts nothing, since key 0 is then at the origin.
void CSplinePath::updateBoundingBoxAndPosFromKeyData() {
    if (keyCount <= 0) {
        return;
    }
    const CMatrix R = bodyMatrix;
    // Taken before the loop, which overwrites key 0's position.
    const CVector origin = pos + R.xformB2I(keyAt(0).position);
    for (int i = 0; i < keyCount; ++i) {
        SSplineKey& key = keyAt(i);
        const CVector world = pos + R.xformB2I(key.position);
        key.position = R.xformI2B(world - origin);
    }
    // The actor moves after the loop because the loop still converts keys with the old pos.
    warpTo(origin, R);
    CBoundingBox3D box;
    for (int i = 0; i < keyCount; ++i) {
        box.add(keyAt(i).position);
    }
    // The margin gives the box some thickness even for a single key or keys in a straight line.
    box.expand(kBoundsMargin);
    setBoundingBox(box);
}

// Derives everything evaluation needs from the authored keys: start times, tangents, orientations,
// segment curves and lookup tables. It must run again after any change to keys, and it writes
// corrected modes, durations and orientations back into them.
void CSplinePath::setupPath() {
    if (keyCount <= 0) {
        return;
    }
    updateBoundingBoxAndPosFromKeyData();
    const int last = keyCount - 1;
    // The line modes take their direction from one neighbour and would have none at one end of the
    // path, so both end keys fall back to smooth.
    for (int end : {0, last}) {
        int& mode = keyAt(end).tangentMode;
        if (mode == eTangentsModeLineIn || mode == eTangentsModeLineOut) {
            mode = eTangentsModeSmooth;
        }
    }
    // No segment leaves the last key, so its duration must not add to the total time.
    keyAt(last).duration = 0.0f;

    float running = 0.0f;
    for (int i = 0; i < keyCount; ++i) {
        SSplineKey& key = keyAt(i);
        // An end key stands in for its missing neighbour. With smooth keys at x = 0, 4 and 10 the
        // tangents become 2, 5 and 3.
        const CVector prev = i > 0 ? keyAt(i - 1).position : key.position;
        const CVector next = i < last ? keyAt(i + 1).position : key.position;
        key.time = running;
        key.orientQuat = euler2quat_L2P(key.orient);
        switch (key.tangentMode) {
        case eTangentsModeSmooth:
            key.tanOut = (next - prev) * 0.5f;
            key.tanIn = key.tanOut;
            break;
        case eTangentsModeLinear:
            // Each side takes the full chord to its neighbour; two linear keys in a row therefore
            // give a straight segment at an even rate in u. The zero on the outer side of an end
            // key is replaced after the loop.
            key.tanIn = i == 0 ? CVector(0.0f, 0.0f, 0.0f) : key.position - prev;
            key.tanOut = i == last ? CVector(0.0f, 0.0f, 0.0f) : next - key.position;
            break;
        case eTangentsModeTied:
            // The first key has no incoming segment, so its authored outgoing tangent is the one
            // kept; elsewhere the incoming one is.
            if (i == 0) {
                key.tanIn = key.tanOut;
            } else {
                key.tanOut = key.tanIn;
            }
            break;
        // The key leaves in the direction it arrived. The outgoing tangent keeps its authored
        // length and takes the chord's direction: a chord of length 4 and a tangent of length 6
        // scale by 1.5. Coincident keys have no direction, so the outgoing tangent is then left as
        // it is.
        case eTangentsModeLineIn: {
            key.tanIn = key.position - prev;
            const float length = key.tanIn.length();
            if (length > 0.0f) {
                key.tanOut = key.tanIn * (key.tanOut.length() / length);
            }
            break;
        }
        case eTangentsModeLineOut: {
            key.tanOut = next - key.position;
            const float length = key.tanOut.length();
            if (length > 0.0f) {
                key.tanIn = key.tanOut * (key.tanIn.length() / length);
            }
            break;
        }
        // Other modes keep the tangents stored in the key.
        default:
            break;
        }
        // A following key faces along its outgoing tangent. The key that ends a following segment
        // is turned along its incoming tangent instead, so the orientation stored there agrees
        // with the path it arrives on. Bank stays as authored in both cases.
        const bool followOut = key.orientationFollowPath && key.tanOut.length() > kFollowPathMinTangent;
        const bool followIn =
            !followOut && i > 0 && keyAt(i - 1).orientationFollowPath && key.tanIn.length() > kFollowPathMinTangent;
        if (followOut || followIn) {
            const CEulerAngles along = delta2Orient(followOut ? key.tanOut : key.tanIn);
            key.orient.pitch = along.pitch;
            key.orient.heading = along.heading;
        }
        key.duration = sanitizedDuration(key.duration);
        running += key.duration;
    }
    // The outer tangents of the end keys belong to no segment; they copy the inner ones so that
    // readers of the key find a usable direction.
    keyAt(0).tanIn = keyAt(0).tanOut;
    keyAt(last).tanOut = keyAt(last).tanIn;
    // A second pass is needed because a segment uses the next key's incoming tangent, which the
    // first pass has only just finished.
    for (int i = 0; i < keyCount; ++i) {
        SSplineKey& key = keyAt(i);
        if (i < last) {
            const SSplineKey& next = keyAt(i + 1);
            key.spline.setupHermite(key.position, key.tanOut, next.tanIn, next.position);
        } else {
            // The last key gets a curve collapsed to its own position, so its spline is still
            // valid to read.
            key.spline.setupBezier(key.position, key.position, key.position, key.position);
        }
        // The ends repeat their own quaternion where a neighbour is missing.
        const CQuat& q0 = keyAt(i > 0 ? i - 1 : i).orientQuat;
        const CQuat& q2 = keyAt(i < last ? i + 1 : i).orientQuat;
        key.squadQuat = squad_computeIntermediatePoint(q0, key.orientQuat, q2);
    }
    // This order matters: building the time table first frees all evaluation tables, segment
    // angles included, so the angles have to be built after it.
    buildKeyTimeTable();
    buildSegmentAngles();
}

// Number of time table entries for key i, from 1 to 16. A curved segment gets roughly ten per
// second: 0.5 s gives ceil(5.1) = 6, and 1.5 s already reaches the cap of 16.
int CSplinePath::keyTimeSteps(int i) const {
    const SSplineKey& key = keyAt(i);
    if (i == keyCount - 1) {
        return 1;
    }
    // Here the time share is used directly as the curve parameter, so the key's own entry is
    // enough.
    if (isTangentsModeLineOut(key.tangentMode) && isTangentsModeLineIn(keyAt(i + 1).tangentMode)) {
        return 1;
    }
    if (key.spline.approxLength(kTableLengthTolerance) < kShortSegment) {
        return 1;
    }
    const float steps = std::ceil(10.0f * key.duration + 0.1f);
    // Every key has at least its own entry, so the table covers every key.
    return steps >= float(kMaxTableSteps) ? kMaxTableSteps : steps >= 1.0f ? int(steps) : 1;
}

// Builds the table that maps time to a fractional key, where 2.25 means u = 0.25 on key 2's
// segment. Entries are spaced evenly by arc length and by time, so motion along a curved segment
// runs at a nearly constant speed although u itself does not.
void CSplinePath::buildKeyTimeTable() {
    int total = 0;
    for (int i = 0; i < keyCount; ++i) {
        total += keyTimeSteps(i);
    }
    freeEvaluationTables();
    keyTimes = static_cast<SKeyTimeEntry*>(ourMalloc(int(sizeof(SKeyTimeEntry)) * (total + 1)));
    if (!keyTimes) {
        GTFO("Out of memory");
    }
    const int capacity = total + 1;
    int written = 0;
    for (int i = 0; i < keyCount && written < capacity; ++i) {
        const SSplineKey& key = keyAt(i);
        const int steps = keyTimeSteps(i);
        // This entry anchors the key exactly at its start time, whatever happens to the inner
        // samples.
        keyTimes[written++] = SKeyTimeEntry{key.time, float(i)};
        if (steps <= 1) {
            continue;
        }
        CVector b0, b1, b2, b3;
        key.spline.extractBezier(&b0, &b1, &b2, &b3);
        const float length = key.spline.approxLength(kTableLengthTolerance);
        float lastU = 0.0f;
        // A segment of length 8 lasting 0.3 s has 4 steps: lengths 2, 4 and 6 are paired with
        // 0.075, 0.15 and 0.225 s after the key's start.
        for (int j = 1; j < steps && written < capacity; ++j) {
            float u = 0.0f;
            if (!approxBezierParamForLength(b0, b1, b2, b3, length * float(j) / float(steps), &u,
                                            0.005f * length / float(steps))) {
                // A sample that can't be found is dropped; the lookup interpolates across the gap
                // between its neighbours.
                continue;
            }
            // Entries rise in key as well as in time: the binary searches rely on both.
            if (!(u >= lastU && u <= 1.0f)) {
                continue;
            }
            lastU = u;
            keyTimes[written++] = SKeyTimeEntry{key.time + key.duration * float(j) / float(steps), float(i) + u};
        }
    }
    // The count of entries really written, which may be below the allocated capacity when samples
    // were dropped.
    keyTimeCount = written;
    buildKeyTimeIndex();
}

// Splits the total time into equal steps and stores, for each, the last table entry starting in
// that step or earlier, so a lookup searches a few entries instead of the whole table.
void CSplinePath::buildKeyTimeIndex() {
    const float T = keyTimes[keyTimeCount - 1].time;
    // With no positive total time no index is needed: a positive t is already at or past the last
    // entry.
    if (!(T > 0.0f)) {
        return;
    }
    // About one step per table entry. A time's step is int(time * scale) both here and in the
    // lookup: the same rounding on both sides keeps the index exact.
    keyTimeScale = float(keyTimeCount) / T;
    keyTimeIndexCount = int(T * keyTimeScale) + 1;
    keyTimeIndex = static_cast<int*>(ourMalloc(int(sizeof(int)) * keyTimeIndexCount));
    if (!keyTimeIndex) {
        GTFO("Out of memory");
    }
    // Entries at times 0, 1 and 4 give a scale of 0.75 and 4 steps. The entries fall in steps 0, 0
    // and 3, so the index reads 1, 1, 1, 2.
    int e = 0;
    for (int step = 0; step < keyTimeIndexCount; ++step) {
        while (e + 1 < keyTimeCount && int(keyTimes[e + 1].time * keyTimeScale) <= step) {
            ++e;
        }
        keyTimeIndex[step] = e;
    }
}

void CSplinePath::segmentAnglesOf(int i, SSegmentAngles* out) const {
    const int last = keyCount - 1;
    const SSplineKey& A = keyAt(i);
    const SSplineKey& B = keyAt(i < last ? i + 1 : i);
    const bool smoothA = A.tangentMode == eTangentsModeTied || A.tangentMode == eTangentsModeSmooth;
    const bool smoothB = B.tangentMode == eTangentsModeTied || B.tangentMode == eTangentsModeSmooth;
    // The outer neighbours shape the angle curve only through tied or smooth keys. At other modes,
    // and at the path's ends, the segment's own key is repeated instead.
    const SSplineKey& P = i > 0 && smoothA ? keyAt(i - 1) : A;
    const SSplineKey& Q = i + 1 < last && smoothB ? keyAt(i + 2) : B;
    float CEulerAngles::*const angles[3] = {&CEulerAngles::pitch, &CEulerAngles::heading, &CEulerAngles::bank};
    for (int c = 0; c < 3; ++c) {
        float* n = out->neighbours[c];
        n[0] = P.orient.*angles[c];
        n[1] = A.orient.*angles[c];
        n[2] = B.orient.*angles[c];
        n[3] = Q.orient.*angles[c];
        // Catmull-Rom mixes plain numbers, so 179 and -179 degrees would blend through 0 unless
        // the four angles are first brought to nearby values.
        CSpline::nearAngles(n[0], n[1], n[2], n[3]);
        // The signed short way round: from 170 to -170 degrees the raw difference of -340 becomes
        // a step of 20.
        out->linearStep[c] = wrapPi(B.orient.*angles[c] - A.orient.*angles[c]);
    }
}

void CSplinePath::buildSegmentAngles() {
    // Overwrites the pointer without freeing it, so the old table must already have been released
    // by freeEvaluationTables.
    segmentAngles = static_cast<SSegmentAngles*>(ourMalloc(int(sizeof(SSegmentAngles)) * keyCount));
    if (!segmentAngles) {
        GTFO("Out of memory");
    }
    for (int i = 0; i < keyCount; ++i) {
        segmentAnglesOf(i, &segmentAngles[i]);
    }
}

// Pointers and counts are reset together: the lookups test the counts, and bEval takes a null
// segmentAngles as a sign to work the angles out itself.
void CSplinePath::freeEvaluationTables() {
    ourFree(keyTimes);
    keyTimes = nullptr;
    keyTimeCount = 0;
    ourFree(keyTimeIndex);
    keyTimeIndex = nullptr;
    keyTimeScale = 0.0f;
    keyTimeIndexCount = 0;
    ourFree(segmentAngles);
    segmentAngles = nullptr;
}

// ---- Time and key -----------------------------------------------------------------------------

float CSplinePath::getKeyForTime(float t) const {
    // The negated test also sends NaN to 0.
    if (keyCount <= 0 || keyTimeCount <= 0 || !(t > 0.0f)) {
        return 0.0f;
    }
    const SKeyTimeEntry& lastEntry = keyTimes[keyTimeCount - 1];
    // Past this point t lies strictly before the last entry, which guarantees that entry lo + 1
    // exists.
    if (t >= lastEntry.time) {
        return lastEntry.key;
    }
    int lo;
    if (keyTimeIndex) {
        // Entries of earlier steps lie before t and none after t lies in an earlier step or t's
        // own, so the entry sought is among those of t's step (or the last of the step before).
        int step = int(t * keyTimeScale);
        // Guards the array bound should rounding place a time near the end beyond the last step.
        step = step < keyTimeIndexCount ? step : keyTimeIndexCount - 1;
        const int first = step > 0 ? keyTimeIndex[step - 1] : 0;
        lo = lastNotAbove(keyTimes, first, keyTimeIndex[step] - first + 1, &SKeyTimeEntry::time, t);
    } else {
        // The last entry is left out of the search, so lo + 1 stays inside the table.
        lo = lastNotAbove(keyTimes, 0, keyTimeCount - 1, &SKeyTimeEntry::time, t);
    }
    const SKeyTimeEntry& a = keyTimes[lo];
    const SKeyTimeEntry& b = keyTimes[lo + 1];
    if (b.time - a.time <= 0.0f) {
        return a.key;
    }
    return a.key + (t - a.time) / (b.time - a.time) * (b.key - a.key);
}

// Inverse of getKeyForTime on the same table. With entries at times 0, 1, 4 for keys 0, 1, 2, key
// 1.5 gives 2.5 s.
float CSplinePath::getTimeForKey(float k) const {
    if (keyCount <= 0 || keyTimeCount <= 0 || !(k > 0.0f)) {
        return 0.0f;
    }
    const SKeyTimeEntry& lastEntry = keyTimes[keyTimeCount - 1];
    if (k >= lastEntry.key) {
        return lastEntry.time;
    }
    const int lo = lastNotAbove(keyTimes, 0, keyTimeCount - 1, &SKeyTimeEntry::key, k);
    const SKeyTimeEntry& a = keyTimes[lo];
    const SKeyTimeEntry& b = keyTimes[lo + 1];
    // These two exits also cover entries with equal keys, so the division below has a positive
    // divisor.
    if (k <= a.key) {
        return a.time;
    }
    if (k >= b.key) {
        return b.time;
    }
    const float x = (k - a.key) / (b.key - a.key);
    return a.time * (1.0f - x) + b.time * x;
}

// ---- Evaluation -------------------------------------------------------------------------------

void CSplinePath::bEval(float t, SSplineKey* out, SEvalResult* result) const {
    // Evaluates the path in the actor's space. Between keys it writes time, position, tangents,
    // orientation and the follow flag; the other fields of out keep what they held. An empty path
    // gives a default key and leaves result untouched.
    if (!out) {
        return;
    }
    if (keyCount <= 0) {
        *out = SSplineKey();
        return;
    }
    // A single key stands for the whole result; both weights hold its start time.
    auto single = [&](const SSplineKey& key, float at) {
        *out = key;
        out->time = at;
        if (result) {
            *result = SEvalResult{at, key.time, key.time, &key, &key};
        }
    };
    const float T = getTotalTime();
    const SSplineKey& first = keyAt(0);
    const SSplineKey& last = keyAt(keyCount - 1);
    // One key, or no duration at all, leaves nothing to interpolate.
    if (keyCount < 2 || !(T > 0.0f)) {
        single(first, t);
        return;
    }
    const float asked = t;
    // Type 1 wraps and type 2 runs back and forth. With T = 10, a time of 13 becomes 3 for type 1
    // and 7 for type 2, while 23 becomes 3 for both. Exactly T is not wrapped, so it still yields
    // the last key.
    if ((loopType == 1 || loopType == 2) && t > T) {
        const float n = std::floor(t / T);
        t -= n * T;
        if (loopType == 2 && std::fmod(n, 2.0f) != 0.0f) {
            t = T - t;
        }
    } else if (loopType != 1 && loopType != 2 && t >= T) {
        single(last, asked);
        return;
    }
    // Negative times are not wrapped even on looping paths; they hold the first key.
    if (!(t > 0.0f)) {
        single(first, asked);
        return;
    }
    const float k = getKeyForTime(t);
    const int i = int(k);
    // Keeps i + 1 a valid key below.
    if (i >= keyCount - 1) {
        single(last, asked);
        return;
    }
    const SSplineKey& A = keyAt(i);
    const SSplineKey& B = keyAt(i + 1);
    // Protects the division that computes s.
    if (!(A.duration > 0.0f)) {
        single(A, asked);
        return;
    }
    // Two parameters are in play: u comes from the arc-length table and places the point on the
    // curve, while s is the plain share of the segment's time and drives the orientation.
    const float u = k - float(i);
    out->time = asked;
    pointAndDerivative(A.spline, u, &out->position, &out->tanIn);
    out->tanOut = out->tanIn;
    const float s = (t - A.time) / A.duration;

    SSegmentAngles unset;
    const SSegmentAngles* angles = segmentAngles;
    if (angles) {
        angles += i;
    } else {
        segmentAnglesOf(i, &unset);
        angles = &unset;
    }
    CSpline basis;
    catmullRomWeights(s, basis);
    auto blend = [&](int c) {
        const float* n = angles->neighbours[c];
        return basis.blend(n[0], n[1], n[2], n[3]);
    };
    auto linear = [&](int c) { return angles->neighbours[c][1] + s * angles->linearStep[c]; };

    // Pitch and heading come from the curve's direction at this point, and bank alone is
    // interpolated from the keys: linearly in modes 0 and 2, by Catmull-Rom otherwise.
    if (A.orientationFollowPath) {
        const CEulerAngles along = delta2Orient(out->tanIn);
        out->orient.pitch = along.pitch;
        out->orient.heading = along.heading;
        out->orient.bank = orientInterpolation == 0 || orientInterpolation == 2 ? linear(2) : blend(2);
    } else if (orientInterpolation == 0) {
        out->orient = CEulerAngles(linear(0), linear(1), linear(2));
    } else if (orientInterpolation == 2) {
        // Mode 2 turns along the shortest-path style quaternion blend between the two keys; mode 3
        // also uses the intermediate points from setupPath to smooth the turn across keys.
        out->orient = quat2euler_L2P(slerp(A.orientQuat, B.orientQuat, s));
    } else if (orientInterpolation == 3) {
        out->orient = quat2euler_L2P(squad(A.orientQuat, B.orientQuat, A.squadQuat, B.squadQuat, s));
    } else {
        out->orient = CEulerAngles(blend(0), blend(1), blend(2));
    }
    out->orientationFollowPath = A.orientationFollowPath;
    // The weights 1 - s and s, with the two keys, let a caller blend further per-key values.
    // Different key pointers mark this case; in the single-key case both are the same and the
    // weights must not be used as such.
    if (result) {
        *result = SEvalResult{t, 1.0f - s, s, &A, &B};
    }
}

CVector CSplinePath::getWPosForTime(float t) const {
    SSplineKey key;
    bEval(t, &key, nullptr);
    return pos + bodyMatrix.xformB2I(key.position);
}

CEulerAngles CSplinePath::getWOrientForTime(float t) const {
    SSplineKey key;
    bEval(t, &key, nullptr);
    return composeWithActor(key.orient, bodyMatrix);
}

// A finite difference over 0.05 s. With forward false the second sample lies earlier, so the
// result points the way a backward traveller moves. Beyond the end of a path that does not loop
// both samples coincide and the velocity is zero.
CVector CSplinePath::getVelocity(float t, bool forward) const {
    const CVector p0 = getWPosForTime(t);
    const CVector p1 = getWPosForTime(forward ? t + kVelocityStep : t - kVelocityStep);
    return (p1 - p0) * (1.0f / kVelocityStep);
}

float CSplinePath::findClosestTimeToPoint(const CVector& worldPoint, int* segmentHint, float* parameterHint) const {
    if (keyCount <= 0) {
        return 0.0f;
    }
    // Keys and curves are stored in the actor's space, so the point is moved there once instead of
    // moving the curves to the world.
    const CVector q = bodyMatrix.xformI2B(worldPoint - pos);
    float best = kNoDistance;
    float bestTime = 0.0f;
    float bestU = 0.0f;
    int current = -1;
    // The hint counts only if both pointers are given and both values are non-negative; the
    // segment then replaces the scan for the nearest key.
    const bool hinted = segmentHint && parameterHint && *segmentHint >= 0 && *parameterHint >= 0.0f;
    if (hinted) {
        current = *segmentHint;
    } else {
        for (int i = 0; i < keyCount; ++i) {
            const SSplineKey& key = keyAt(i);
            const float d = (key.position - q).lengthSq();
            if (d < best) {
                best = d;
                bestTime = key.time;
                current = i;
            }
        }
    }
    auto trySegment = [&](int j) {
        CVector b0, b1, b2, b3;
        const C3DCubicSpline& spline = keyAt(j).spline;
        spline.extractBezier(&b0, &b1, &b2, &b3);
        const float u = spline.findClosestTimeOnSegment(q, best, b0, b1, b2, b3, 0.0f, 1.0f);
        // A negative answer means no point was accepted, and the best time so far stands.
        if (u >= 0.0f) {
            bestTime = getTimeForKey(float(j) + u);
            bestU = u;
            return true;
        }
        return false;
    };
    // The likeliest segment goes first so that a small best distance lets the loop below reject
    // more segments. The last key starts no segment and is skipped.
    if (current >= 0 && current < keyCount - 1) {
        trySegment(current);
    }
    // Saved separately because current changes as better segments turn up.
    const int searched = current;
    for (int j = 0; j < keyCount - 1; ++j) {
        if (j == searched) {
            continue;
        }
        // A Bezier curve stays inside the hull of its control points, so if their box is farther
        // away than the best distance the curve can't be closer.
        CVector b[4];
        keyAt(j).spline.extractBezier(&b[0], &b[1], &b[2], &b[3]);
        CBoundingBox3D box;
        for (const CVector& p : b) {
            box.add(p);
        }
        if (box.distanceSqToPoint(q) <= best && trySegment(j)) {
            current = j;
        }
    }
    if (segmentHint && parameterHint) {
        *segmentHint = int(getKeyForTime(bestTime));
        *parameterHint = bestU;
    }
    return bestTime;
}

// ---- Drawing (editor only) --------------------------------------------------------------------

bool CSplinePath::shouldRender() const {
    // Plain paths stay out of the display list; a derived path overrides this to be drawn.
    return false;
}

unsigned CSplinePath::getRenderKeyColor(int) const {
    return renderKeyColor;
}

void CSplinePath::addToDisplayList(CDisplayList& list) {
    if (shouldRender()) {
        addBasicCallbackToDisplayList(list, kEditorNodeFlags, 0, nullptr, true);
    }
}

void CSplinePath::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {
    renderEditor();
}

namespace {
// A marker cone at a pose of the path, pointing along its forward axis.
void drawMarker(const CVector& at, const CEulerAngles& angles, float length, unsigned colour) {
    CMini3D::setARGB(colour);
    CMini3D::instance(angles, at);
    gEd->drawCone(vzero, CVector(0.0f, 0.0f, length), length * 0.25f, 0.0f, true, false, kEditorConeSides, false);
    CMini3D::instanceRestore();
}
} // namespace

void CSplinePath::renderEditor() {
    if (!gEd || keyCount <= 0) {
        return;
    }
    // Everything below is drawn in the actor's space, where key positions and bEval results
    // already are.
    instance();
    CMini3D::setARGB(renderLineColor);
    for (int i = 0; i < keyCount - 1; ++i) {
        gEd->drawSpline(keyAt(i).spline, kEditorSplineTolerance);
    }
    // The interval must be positive or the loop below would not advance.
    if ((renderStepColor >> 24) != 0 && renderStepSize > 0.0f && renderStepInterval > 0.0f) {
        const float T = getTotalTime();
        for (float t = 0.0f; t <= T; t += renderStepInterval) {
            SSplineKey key;
            bEval(t, &key, nullptr);
            drawMarker(key.position, key.orient, renderStepSize, renderStepColor);
        }
    }
    if ((renderLineColor >> 24) != 0 && renderKeySize > 0.0f) {
        for (int i = 0; i < keyCount; ++i) {
            drawMarker(keyAt(i).position, keyAt(i).orient, renderKeySize, getRenderKeyColor(i));
        }
    }
    instanceRestore();
}

int CSplinePath::getMemorySizeInBytes() const {
    return CActor::getMemorySizeInBytes() + keyCount * keySize + keyTimeCount * int(sizeof(SKeyTimeEntry)) +
           keyTimeIndexCount * int(sizeof(int)) + (segmentAngles ? keyCount * int(sizeof(SSegmentAngles)) : 0);
}

// ---- Script operations ------------------------------------------------------------------------

CVector CSplinePath::kelvo_getWKeyPos(int key) const {
    if (!getKey(key)) {
        debugPrintf("CSplinePath::kelvo_getWKeyPos - invalid key '%d'\n", key);
        return CVector(0.0f, 0.0f, 0.0f);
    }
    return pos + bodyMatrix.xformB2I(keyAt(key).position);
}

CVector CSplinePath::kelvo_getWKeyOrient(int key) const {
    if (!getKey(key)) {
        debugPrintf("CSplinePath::kelvo_getWKeyOrient - invalid key '%d'\n", key);
        return CVector(0.0f, 0.0f, 0.0f);
    }
    const CEulerAngles world = composeWithActor(keyAt(key).orient, bodyMatrix);
    // Angles travel as x = pitch, y = heading, z = bank, the order kelvo_warpKey expects back.
    return CVector(world.pitch, world.heading, world.bank);
}

const char* CSplinePath::getKeyName(int key) const {
    const SSplineKey* k = getKey(key);
    return k ? static_cast<const char*>(k->keyName) : "";
}

int CSplinePath::findKeyByName(const char* keyName) const {
    for (int i = 0; i < keyCount; ++i) {
        // With duplicate names the lowest index wins.
        if (keyAt(i).keyName == keyName) {
            return i;
        }
    }
    return -1;
}

// Moves one key to a world pose and rebuilds the path. If the key follows the path, set-up
// replaces the requested pitch and heading with the path's direction. Warping key 0 also moves the
// actor, while the other keys stay put in the world.
void CSplinePath::kelvo_warpKey(int key, const CVector& newPos, const CVector& newOrient) {
    if (!getKey(key)) {
        debugPrintf("*** ERROR *** invalid key '%d' sent to CSplinePath::warpKey() for %s\n", key, name);
        return;
    }
    SSplineKey& k = keyAt(key);
    k.position = bodyMatrix.xformI2B(newPos - pos);
    CXForm worldOrient;
    worldOrient.setupLocalToParent(vzero, CEulerAngles(newOrient.x, newOrient.y, newOrient.z));
    CXForm worldToActor;
    // The inverse of the actor's rotation, so composing the stored orientation with the actor
    // yields the requested one again.
    worldToActor.setupParentToLocal(vzero, bodyMatrix);
    k.orient = (worldOrient * worldToActor).extractPBH_L2P();
    updateBoundingBoxAndPosFromKeyData();
    setupPath();
    // Sent last, so that it carries the actor's final position.
    notifyActorsRestingOnMeThatIMoved(pos, bodyMatrix);
}

void CSplinePath::warpKeyToActor(int key, CActor* destActor) {
    if (!getKey(key)) {
        debugPrintf("*** ERROR *** invalid key '%d' sent to CSplinePath::warpKeyToActor() for %s\n", key, name);
        return;
    }
    if (!destActor) {
        debugPrintf("*** ERROR *** NULL destActor sent to CSplinePath::warpKeyToActor() for %s\n", name);
        return;
    }
    const CEulerAngles& a = destActor->orient;
    kelvo_warpKey(key, destActor->pos, CVector(a.pitch, a.heading, a.bank));
}

float CSplinePath::kelvo_findClosestTimeToPoint(const CVector& wSearchPos) const {
    // Without hints the search starts from the nearest key.
    return findClosestTimeToPoint(wSearchPos, nullptr, nullptr);
}
