// The voxel grid of the obstacle avoidance: placement on the ground, actors and walls drawn in,
// and the 8-way voxel search (see voxel_grid.h). Stamps stand in for clearing: one increment of
// the set-up stamp empties every cost, one of each search stamp empties the open and closed
// sets; when a stamp comes round again the old marks are cleared, so that none of them reads
// as current.
#include "engine/characters/ai/voxel_grid.h"

#include "engine/actors/actor.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/level/portal_set.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

const CBoundingBox3D kOADefVoxelBounds(CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));
const CBoundingBox3D kOADefGridBounds(CVector(-16.0f, -0.5f, -16.0f), CVector(16.0f, 0.5f, 16.0f));

CVoxelGrid* COABase::sActiveInstance = nullptr;
CObsAvoidQuery* COABase::sActiveOAQuery = nullptr;
int16_t COABase::heapVoxels[kVoxelCount];
int16_t COABase::numVoxelsOnHeap = 0;
int16_t COABase::collPathVoxels[kOAMaxPathVoxels];
int16_t COABase::numVoxelsInPath = 0;
CVector COABase::collPathHops[kOAMaxHops];
int16_t COABase::collHopIndexes[kOAMaxHops];
int16_t COABase::numHopsInPath = 0;
CActor* COABase::collActors[kOAMaxActors];
int16_t COABase::numActors = 0;

namespace {

constexpr float kMaxTilt = kPi / 4.0f;
constexpr float kActorMargin = 1.25f; // grown onto every side of an actor's box
constexpr float kMaxStretchSpeed = 5.0f;
constexpr float kPassableCost = 0.95f;  // a cost above this blocks the search
constexpr double kGridReach = 17.0;     // the grid's half side and a foot
constexpr double kWorldReach = 32768.0; // the world's 32767 feet either way and a foot
// A wall is walked as a running sum of float steps from one step before its start, the steps
// short of the grid without a lookup. A wall that starts in the world reaches any grid in it
// within 65536·√3 (113,512) steps; one that would need more than this many steps to enter the
// world starts farther off than any level reaches, and its walk jumps (in doubles) to its first
// step that can fall in the grid instead, so that a wall billions of feet long costs what the
// grid holds.
constexpr int kMaxRunningSteps = 1 << 17;

// The column and row steps of the eight neighbour codes.
constexpr int kStepColumn[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kStepRow[8] = {1, 1, 0, -1, -1, -1, 0, 1};

int column(int16_t v) {
    return v & 31;
}
int row(int16_t v) {
    return v >> 5;
}

float clampAngle(float a, float limit) {
    return a < -limit ? -limit : (a > limit ? limit : a);
}

// start + i·step, worked out in doubles so that a step far along a long wall lands where it
// should.
CVector stepAlong(const CVector& start, const CVector& step, int i) {
    return CVector(float(double(start.x) + double(step.x) * i), float(double(start.y) + double(step.y) * i),
                   float(double(start.z) + double(step.z) * i));
}

// A bound on how far a float running sum start + step + step + ... strays from the exact line
// within `steps` steps: each sum rounds each axis by at most half a unit in the last place of
// the largest coordinate on the way, itself taken at the walk's ends (with a foot over), and the
// bound is doubled for the drift's own growth.
double runningSumDrift(const CVector& start, const CVector& step, int steps) {
    const double from[3] = {start.x, start.y, start.z};
    const double along[3] = {step.x, step.y, step.z};
    double largest = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double to = from[axis] + along[axis] * steps;
        largest = std::fmax(largest, std::fmax(std::fabs(from[axis]), std::fabs(to)));
    }
    return double(steps) * std::sqrt(3.0) * (largest + 1.0) * 0x1p-22;
}

// Narrows the steps [first, end) of a walk origin + i·along to those within reach either side of
// 0, and a step or two more for rounding.
void keepStepsWithin(double origin, double along, double reach, int* first, int* end) {
    if (*first >= *end) {
        return;
    }
    if (std::fabs(along) < 1e-9) {
        if (!(std::fabs(origin) <= reach)) {
            *end = *first; // the walk runs beside the range
        }
        return;
    }
    double lo = (-reach - origin) / along;
    double hi = (reach - origin) / along;
    if (lo > hi) {
        std::swap(lo, hi);
    }
    lo = std::floor(lo) - 1.0;
    hi = std::ceil(hi) + 2.0;
    if (lo > double(*first)) {
        *first = lo >= double(*end) ? *end : int(lo);
    }
    if (hi < double(*end)) {
        *end = hi <= double(*first) ? *first : int(hi);
    }
}

// The integer part plus a whole number of quarters of the fraction (both toward zero).
float cutToQuarter(float v) {
    const float whole = float(mathf::truncToInt32(v));
    return whole + float(mathf::truncToInt32(4.0f * (v - whole))) * 0.25f;
}

} // namespace

CVoxelGrid::CVoxelGrid() {
    for (SVoxel& voxel : mVoxels) {
        voxel.mParent = -1;
        voxel.mHeapIndex = -1;
    }
}

void CVoxelGrid::reset() {
    mWorldToLocal.identity();
    mLocalToWorld.identity();
    mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    std::memset(static_cast<void*>(mVoxels), 0, sizeof(mVoxels));
    mSetupStamp = 0;
    mOpenStamp = 0x7FFF;
    mClosedStamp = 0xFFFF;
    sActiveInstance = nullptr;
    sActiveOAQuery = nullptr;
    std::memset(heapVoxels, 0xFF, sizeof(heapVoxels));
    numVoxelsOnHeap = 0;
    std::memset(collPathVoxels, 0, sizeof(collPathVoxels));
    numVoxelsInPath = 0;
    std::memset(static_cast<void*>(collPathHops), 0, sizeof(collPathHops));
    std::memset(collHopIndexes, 0, sizeof(collHopIndexes));
    numHopsInPath = 0;
    std::memset(static_cast<void*>(collActors), 0, sizeof(collActors));
    numActors = 0;
}

// ---- Placement ---------------------------------------------------------------------------------

void CVoxelGrid::placeTransforms() {
    const CVector centre = mLocalToWorld.extractPos_L2P();
    mLocalToWorld.setupLocalToParent(centre, mOrient);
    mWorldToLocal.setupParentToLocal(centre, mOrient);
}

bool CVoxelGrid::setup(const CVector& centre, const CEulerAngles& orient) {
    if (++mSetupStamp == 0) {
        // The stamp came round: costs written a full cycle ago would read as current.
        for (SVoxel& voxel : mVoxels) {
            voxel.mStamp = 0;
        }
        mSetupStamp = 1;
    }
    mOrient = CEulerAngles(clampAngle(wrapPi(orient.pitch), kMaxTilt), wrapPi(orient.heading), 0.0f);
    mLocalToWorld.setupLocalToParent(centre, mOrient);
    mWorldToLocal.setupParentToLocal(centre, mOrient);

    CVector probes[2] = {b2w(CVector(-1.5f, 0.0f, -7.5f)), b2w(CVector(2.5f, 0.0f, -7.5f))};
    {
        CScratchLocalCleanupHelper<CCollisionInfo> query;
        for (CVector& probe : probes) {
            query->setDefaults();
            query->setupRay(probe + CVector(0.0f, 5.0f, 0.0f), probe - CVector(0.0f, 20.0f, 0.0f));
            query->purpose = 8;
            query->ignoreAllActors();
            if (gPortalSet->collisionDetection(*query)) {
                probe = query->getResult()->point;
            }
        }
        query->setDefaults();
    }
    mOrient.bank = clampAngle(delta2Orient(probes[0] - probes[1]).pitch, kMaxTilt);
    placeTransforms();
    return true;
}

CVector CVoxelGrid::b2w(const CVector& p) const {
    return p * mLocalToWorld;
}

int16_t CVoxelGrid::getVoxelForPoint(const CVector& p) const {
    const CVector local = p * mWorldToLocal;
    if (!(local.x >= -16.0f && local.x < 16.0f && local.z >= -16.0f && local.z < 16.0f)) {
        return -1;
    }
    // Just below 16 the sum can round up to 32.
    int c = mathf::truncToInt32(16.0f + local.x);
    int r = mathf::truncToInt32(16.0f + local.z);
    c = c > 31 ? 31 : c;
    r = r > 31 ? 31 : r;
    return int16_t(c | (r << 5));
}

CVector CVoxelGrid::projectPointOnGrid(const CVector& p) const {
    CVector local = p * mWorldToLocal;
    local.x = clampAngle(local.x, 15.95f);
    local.z = clampAngle(local.z, 15.95f);
    return b2w(local);
}

CVector CVoxelGrid::getVoxelPosInGridFrame(int16_t v) const {
    return CVector(-15.5f + float(column(v)), 0.0f, -15.5f + float(row(v)));
}

CVector CVoxelGrid::getVoxelPosInWorldFrame(int16_t v) const {
    return b2w(getVoxelPosInGridFrame(v));
}

float CVoxelGrid::getZCostOfVoxel(int16_t v) const {
    const SVoxel& voxel = mVoxels[v];
    return voxel.mStamp == mSetupStamp ? voxel.mZCost : 0.0f;
}

COABase::EVoxelNeighbour CVoxelGrid::getNeighbouringRelation(int16_t a, int16_t b) {
    if (!isValidIndexInGrid(a) || !isValidIndexInGrid(b)) {
        return eVoxelNotNeighbour;
    }
    const int dc = column(b) - column(a);
    const int dr = row(b) - row(a);
    for (int code = 0; code < 8; ++code) {
        if (kStepColumn[code] == dc && kStepRow[code] == dr) {
            return EVoxelNeighbour(code);
        }
    }
    return eVoxelNotNeighbour;
}

void CVoxelGrid::markVoxel(int16_t v) {
    mVoxels[v].mZCost = 1.0f;
    mVoxels[v].mStamp = mSetupStamp;
}

// ---- Actors ------------------------------------------------------------------------------------

int CVoxelGrid::computeConvexHull(CActor* actor, CVector* outline, int capacity) {
    CBoundingBox3D box = actor->getBoundingBox();
    box.expand(kActorMargin);
    CVector velocity = actor->getInertialVelocity();
    velocity.y = 0.0f;
    float speed = velocity.length();
    if (speed >= 1.0f) {
        speed = speed < kMaxStretchSpeed ? speed : kMaxStretchSpeed;
        velocity.normalize();
        const CVector stretch = actor->bodyMatrix.xformI2B(velocity) * speed;
        box.min += stretch * 0.4f;
        box.max += stretch * 0.6f;
    }

    // The corners in world, cut to quarters, dropped vertically onto the grid plane.
    const CVector gridCentre = mLocalToWorld.extractPos_L2P();
    const CVector up(mLocalToWorld.X[4], mLocalToWorld.X[5], mLocalToWorld.X[6]);
    CVector corners[8];
    int number[8];
    bool dropped[8] = {};
    for (int i = 0; i < 8; ++i) {
        CVector c = actor->bodyMatrix.xformB2I(box.corner(i)) + actor->pos;
        c = CVector(cutToQuarter(c.x), cutToQuarter(c.y), cutToQuarter(c.z));
        c.y = gridCentre.y - (up.x * (c.x - gridCentre.x) + up.z * (c.z - gridCentre.z)) / up.y;
        corners[i] = c;
        number[i] = i;
    }

    // Pivot: the smallest z, then the larger x; the rest sorted around it.
    int pivot = 0;
    for (int i = 1; i < 8; ++i) {
        if (corners[i].z < corners[pivot].z || (corners[i].z == corners[pivot].z && corners[i].x > corners[pivot].x)) {
            pivot = i;
        }
    }
    auto swapCorners = [&](int i, int j) {
        const CVector c = corners[i];
        corners[i] = corners[j];
        corners[j] = c;
        const int n = number[i];
        number[i] = number[j];
        number[j] = n;
        const bool d = dropped[i];
        dropped[i] = dropped[j];
        dropped[j] = d;
    };
    swapCorners(0, pivot);
    const CVector p = corners[0];
    for (int i = 1; i < 8; ++i) {
        for (int j = i + 1; j < 8; ++j) {
            const CVector& a = corners[i];
            const CVector& b = corners[j];
            float c = (a.x - p.x) * (b.z - p.z) - (b.x - p.x) * (a.z - p.z);
            c = std::fabs(c) < 0.0001f ? 0.0f : c;
            if (c < 0.0f) {
                swapCorners(i, j);
            } else if (c == 0.0f) {
                // In line with the pivot: the nearer corner adds nothing.
                const float ax = std::fabs(a.x - p.x), az = std::fabs(a.z - p.z);
                const float bx = std::fabs(b.x - p.x), bz = std::fabs(b.z - p.z);
                if (ax < bx || az < bz) {
                    dropped[i] = true;
                } else if (ax > bx || az > bz) {
                    swapCorners(i, j);
                    dropped[i] = true;
                } else {
                    dropped[number[i] < number[j] ? i : j] = true;
                }
            }
        }
    }
    CVector kept[8];
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        if (!dropped[i]) {
            kept[count++] = corners[i];
        }
    }

    // Graham's scan.
    CVector stack[8];
    int top = 0;
    for (int i = 0; i < count; ++i) {
        const CVector& point = kept[i];
        if (i >= 2) {
            for (;;) {
                if (top < 2) {
                    GTFO("Hell! Froze");
                }
                const CVector& a = stack[top - 2];
                const CVector& b = stack[top - 1];
                const float c = (a.x - point.x) * (b.z - point.z) - (b.x - point.x) * (a.z - point.z);
                if (c >= 0.0f) {
                    break;
                }
                --top;
            }
        }
        stack[top++] = point;
    }
    if (top < 2) {
        GTFO("Hell! Froze");
    }
    int n = 0;
    for (int i = top - 1; i >= 0 && n < capacity - 1; --i) {
        outline[n++] = stack[i];
    }
    outline[n++] = stack[top - 1];
    return n;
}

bool CVoxelGrid::insert(CActor* actor) {
    CVector outline[9];
    const int n = computeConvexHull(actor, outline, 9);
    const int corners = n - 1; // the last repeats the first

    // The farthest pair gives a circle around the outline.
    int bestA = 0, bestB = 0;
    float bestSq = -1.0f;
    for (int i = 0; i < corners; ++i) {
        for (int j = i + 1; j < corners; ++j) {
            const float dSq = (outline[i] - outline[j]).lengthSq();
            if (dSq > bestSq) {
                bestSq = dSq;
                bestA = i;
                bestB = j;
            }
        }
    }
    const float r = 0.5f * std::sqrt(bestSq > 0.0f ? bestSq : 0.0f);
    const CVector centre = ((outline[bestA] + outline[bestB]) * 0.5f) * mWorldToLocal;
    for (int i = 0; i < n; ++i) {
        outline[i] = outline[i] * mWorldToLocal;
    }
    float innerSq = 3.4e38f;
    for (int i = 0; i < corners; ++i) {
        const CVector& a = outline[i];
        const CVector& b = outline[i + 1];
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float lengthSq = ex * ex + ez * ez;
        if (lengthSq > 0.0f) {
            const float cross = ex * (centre.z - a.z) - ez * (centre.x - a.x);
            const float dSq = cross * cross / lengthSq;
            innerSq = dSq < innerSq ? dSq : innerSq;
        }
    }

    const int cc = mathf::truncToInt32(16.0f + centre.x);
    const int cr = mathf::truncToInt32(16.0f + centre.z);
    const int k = mathf::truncToInt32(0.5f + r);
    if (cc + k < 0 || cc - k > 31 || cr + k < 0 || cr - k > 31) {
        return false;
    }
    const int c0 = cc - k < 0 ? 0 : cc - k, c1 = cc + k > 31 ? 31 : cc + k;
    const int r0 = cr - k < 0 ? 0 : cr - k, r1 = cr + k > 31 ? 31 : cr + k;
    for (int rowIndex = r0; rowIndex <= r1; ++rowIndex) {
        for (int col = c0; col <= c1; ++col) {
            const float dSq = float((cc - col) * (cc - col) + (cr - rowIndex) * (cr - rowIndex));
            if (dSq > r * r) {
                continue;
            }
            bool covered = dSq <= innerSq - 1.0f;
            if (!covered) {
                const CVector q(-15.5f + float(col), 0.0f, -15.5f + float(rowIndex));
                covered = true;
                for (int i = 0; i < corners && covered; ++i) {
                    const CVector& a = outline[i];
                    const CVector& b = outline[i + 1];
                    covered = (b.x - a.x) * (q.z - a.z) - (q.x - a.x) * (b.z - a.z) <= 0.0f;
                }
            }
            if (covered) {
                markVoxel(int16_t(col | (rowIndex << 5)));
            }
        }
    }
    return true;
}

// ---- Walls -------------------------------------------------------------------------------------

void CVoxelGrid::walkWithinGrid(const CVector& start, const CVector& step, double slack, int* first, int* end) const {
    // The steps' grid-frame x and z, in doubles: far along a long wall a float would not tell
    // one step from the next.
    const float* X = mWorldToLocal.X;
    const double reach = kGridReach + slack;
    keepStepsWithin(double(start.x) * X[0] + double(start.y) * X[4] + double(start.z) * X[8] + X[12],
                    double(step.x) * X[0] + double(step.y) * X[4] + double(step.z) * X[8], reach, first, end);
    keepStepsWithin(double(start.x) * X[2] + double(start.y) * X[6] + double(start.z) * X[10] + X[14],
                    double(step.x) * X[2] + double(step.y) * X[6] + double(step.z) * X[10], reach, first, end);
}

bool CVoxelGrid::insert(const SCollisionTri& triangle) {
    if (std::fabs(triangle.ny) > 0.1f) {
        return false;
    }
    const CVector* v[3] = {&triangle.V0, &triangle.V1, &triangle.V2};
    auto lengthSqXZ = [&](int i, int j) {
        const float dx = v[j]->x - v[i]->x, dz = v[j]->z - v[i]->z;
        return dx * dx + dz * dz;
    };
    const float l01 = lengthSqXZ(0, 1), l02 = lengthSqXZ(0, 2), l12 = lengthSqXZ(1, 2);
    CVector a, b;
    if (l01 >= l02 && l01 >= l12) {
        a = *v[0];
        b = *v[1];
    } else if (l02 >= l01 && l02 >= l12) {
        a = *v[0];
        b = *v[2];
    } else {
        a = *v[1];
        b = *v[2];
    }
    const float length = distance(a, b);
    if (length == 0.0f || !(length <= FLT_MAX)) {
        return true; // a point, or an edge past any float, has no steps to take
    }
    const CVector u = (b - a) * (1.0f / length);
    const int count = mathf::truncToInt32(length + 2.5f);
    const CVector start = a - u;
    // A wall standing over the grid marks the same cells at every height: only the heights (and
    // places) a level can hold are looked up.
    int first = 0;
    int end = count;
    keepStepsWithin(start.x, u.x, kWorldReach, &first, &end);
    keepStepsWithin(start.y, u.y, kWorldReach, &first, &end);
    keepStepsWithin(start.z, u.z, kWorldReach, &first, &end);
    CVector point = start;
    if (first > kMaxRunningSteps) {
        walkWithinGrid(start, u, 0.0, &first, &end);
        point = stepAlong(start, u, first);
    } else {
        // The running sum strays from the exact line, a little each step: the steps that may fall
        // in the grid are widened by as much as it can stray by the last step in the world.
        walkWithinGrid(start, u, runningSumDrift(start, u, end), &first, &end);
        for (int i = 0; i < first; ++i) {
            point += u;
        }
    }
    for (int i = first; i < end; ++i, point += u) {
        const int16_t voxel = getVoxelForPoint(point);
        if (voxel < 0) {
            continue;
        }
        for (int code = -1; code < 8; ++code) {
            const int c = column(voxel) + (code < 0 ? 0 : kStepColumn[code]);
            const int r = row(voxel) + (code < 0 ? 0 : kStepRow[code]);
            if (c >= 0 && c < kVoxelGridSide && r >= 0 && r < kVoxelGridSide) {
                markVoxel(int16_t(c | (r << 5)));
            }
        }
    }
    return true;
}

// ---- Search ------------------------------------------------------------------------------------

bool CVoxelGrid::heapBefore(int16_t a, int16_t b) const {
    const float fa = mVoxels[a].mTotalCost, fb = mVoxels[b].mTotalCost;
    return fa < fb || (fa == fb && a < b);
}

void CVoxelGrid::heapSwap(int a, int b) {
    const int16_t v = heapVoxels[a];
    heapVoxels[a] = heapVoxels[b];
    heapVoxels[b] = v;
    mVoxels[heapVoxels[a]].mHeapIndex = int16_t(a);
    mVoxels[heapVoxels[b]].mHeapIndex = int16_t(b);
}

void CVoxelGrid::siftUp(int entry) {
    while (entry > 0) {
        const int parent = (entry - 1) / 2;
        if (!heapBefore(heapVoxels[entry], heapVoxels[parent])) {
            return;
        }
        heapSwap(entry, parent);
        entry = parent;
    }
}

void CVoxelGrid::siftDown(int entry) {
    for (;;) {
        int child = 2 * entry + 1;
        if (child >= numVoxelsOnHeap) {
            return;
        }
        if (child + 1 < numVoxelsOnHeap && heapBefore(heapVoxels[child + 1], heapVoxels[child])) {
            ++child;
        }
        if (!heapBefore(heapVoxels[child], heapVoxels[entry])) {
            return;
        }
        heapSwap(entry, child);
        entry = child;
    }
}

void CVoxelGrid::pushHeap(int16_t v) {
    // Each voxel is pushed at most once per search, and the heap has room for all of them.
    heapVoxels[numVoxelsOnHeap] = v;
    mVoxels[v].mHeapIndex = numVoxelsOnHeap;
    ++numVoxelsOnHeap;
    siftUp(numVoxelsOnHeap - 1);
}

void CVoxelGrid::popHeap() {
    mVoxels[heapVoxels[0]].mHeapIndex = -1;
    --numVoxelsOnHeap;
    if (numVoxelsOnHeap > 0) {
        heapVoxels[0] = heapVoxels[numVoxelsOnHeap];
        mVoxels[heapVoxels[0]].mHeapIndex = 0;
        siftDown(0);
    }
}

void CVoxelGrid::adjustHeap(int16_t v) {
    const int entry = mVoxels[v].mHeapIndex;
    siftUp(entry);
    siftDown(mVoxels[v].mHeapIndex);
}

bool CVoxelGrid::solve(int16_t start, int16_t goal) {
    if (++mOpenStamp == 0 || mOpenStamp > 0x7FFF) {
        mOpenStamp = 1;
    }
    if (++mClosedStamp < 0x8000) {
        mClosedStamp = 0x8000;
    }
    if (mOpenStamp == 1 || mClosedStamp == 0x8000) {
        // A stamp came round: a voxel left open or closed a full cycle ago would read as
        // belonging to this search (and an old heap position as current).
        for (SVoxel& voxel : mVoxels) {
            voxel.mSearchStamp = 0;
        }
    }
    numVoxelsInPath = 0;
    numVoxelsOnHeap = 0;
    if (!isValidIndexInGrid(start) || !isValidIndexInGrid(goal)) {
        return false;
    }
    const CVector goalPos = getVoxelPosInGridFrame(goal);
    SVoxel& first = mVoxels[start];
    first.mParent = -1;
    first.mCostSoFar = getZCostOfVoxel(start);
    first.mHeuristic = distance(getVoxelPosInGridFrame(start), goalPos);
    first.mTotalCost = first.mCostSoFar + first.mHeuristic;
    first.mSearchStamp = mOpenStamp;
    pushHeap(start);
    float bestGoalF = 2147483648.0f;
    int16_t found = -1;
    while (numVoxelsOnHeap > 0) {
        const int16_t v = heapVoxels[0];
        popHeap();
        SVoxel& voxel = mVoxels[v];
        voxel.mSearchStamp = mClosedStamp;
        if (v == goal) {
            found = goal;
            break;
        }
        // The three directions back toward the parent's side are not expanded.
        const int arrival = isValidIndexInGrid(voxel.mParent) ? getNeighbouringRelation(voxel.mParent, v) : -1;
        for (int d = 0; d < 8; ++d) {
            if (arrival >= 0 && ((d - arrival - 3) & 7) <= 2) {
                continue;
            }
            const int c = column(v) + kStepColumn[d];
            const int r = row(v) + kStepRow[d];
            if (c < 0 || c >= kVoxelGridSide || r < 0 || r >= kVoxelGridSide) {
                continue;
            }
            const int16_t n = int16_t(c | (r << 5));
            SVoxel& next = mVoxels[n];
            const float z = getZCostOfVoxel(n);
            if (next.mSearchStamp == mClosedStamp || z > kPassableCost) {
                continue;
            }
            const float g = voxel.mCostSoFar + z + ((d & 1) ? 1.25f : 1.0f);
            const float h = distance(getVoxelPosInGridFrame(n), goalPos);
            const float f = g + h;
            if (f > bestGoalF) {
                continue;
            }
            if (next.mSearchStamp == mOpenStamp) {
                if (!(f < next.mTotalCost)) {
                    continue;
                }
                next.mParent = v;
                next.mTotalCost = f;
                next.mCostSoFar = g;
                next.mHeuristic = h;
                adjustHeap(n);
            } else {
                next.mParent = v;
                next.mTotalCost = f;
                next.mCostSoFar = g;
                next.mHeuristic = h;
                next.mSearchStamp = mOpenStamp;
                pushHeap(n);
            }
            if (n == goal) {
                bestGoalF = f;
                found = goal;
            }
        }
    }
    if (found < 0) {
        return false;
    }
    // Back from the goal through the parents (the heap's storage serves as the stack), then
    // written start first.
    int depth = 0;
    for (int16_t v = goal; isValidIndexInGrid(v) && depth < kVoxelCount; v = mVoxels[v].mParent) {
        heapVoxels[depth++] = v;
        if (v == start) {
            break;
        }
    }
    numVoxelsOnHeap = 0;
    for (int i = depth - 1; i >= 0 && numVoxelsInPath < kOAMaxPathVoxels; --i) {
        collPathVoxels[numVoxelsInPath++] = heapVoxels[i];
    }
    return true;
}
