// Blocking volumes (see velbin_blocking_volume.h): the class, its property rows, the box against
// the shape paths and the landed stacks, and a stack's hit.
#include "game/actors/velbin_blocking_volume.h"

#include "engine/ground/math/matrix.h"
#include "engine/scene/display_list.h"
#include "game/actors/linear_actuator.h"
#include "game/actors/velbin_pivot.h"
#include "game/core/level_helpers.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack.h"
#include "game/tower/velbin_tower.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Stops stacks at a box placed in the level. Each frame the box is cut against the platforms'
// shape paths, which leaves one blocked span per radial position and the owning platform's index,
// and against the landed stacks, which are shortened through events. The blocker object hands the
// spans out and passes hits back in; handleStackCollision then weighs the stack against its
// column's span, shortens or bounces it, and sets off the linked actors. The spans hold nothing
// until a tower has been found and process has run again.
constexpr unsigned kBlockingVolumeActorFlags = 266;
constexpr unsigned kBlockingVolumeFlagHasModel = 0x1;
constexpr int kBlockingVolumeVisibleBits = 0x807;
constexpr float kBlockingVolumeParallel = 1e-8f;
constexpr float kBlockingVolumeBounceHeight = 10.0f;
constexpr float kBlockingVolumeBounceSpeed = 5.0f;

void blockingVolumeRaise(int type, int player, int p0, int p1, int p2, int fields) {
    const VelbinEvent ev = {type, player, p0, p1, p2, uint8_t(fields)};
    gVelbinEvents.triggerEvent(ev, false);
}

float blockingVolumeShapeHeight(int shape, int set) {
    return GetShapeHeight(Velbin::EShape(shape), Velbin::EShapeSet(set));
}

} // namespace

ENTITY_CLASS_RECORD(VelbinBlockingVolume, VelbinActor, &VelbinBlockingVolume::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinBlockingVolume)));

void VelbinBlockingVolume::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    initProperties();
}

void VelbinBlockingVolume::initProperties() {
    typedef CEntityProperty P;
    typedef VelbinBlockingVolume C;
    CEntityClassType& c = registryEntry;
    // The rows may be asked for more than once; finding mSize means they are already in, so the
    // name tested here must stay one of those added below.
    if (c.findProperty("mSize")) {
        return;
    }
    const int handle = int(sizeof(CEntityHandle<CActor>));
    c.add(P::eDataVector, "Size (x, y, z)", "mSize", ENTITY_MEMBER_OFFSET(C, mSize), true, 12);
    c.add(P::eDataBool, "Start Activated", "mStartActive", ENTITY_MEMBER_OFFSET(C, mStartActive), true, 1);
    c.add(P::eDataBool, "Draw Editor Gizmos", "mDrawGizmo", ENTITY_MEMBER_OFFSET(C, mDrawGizmo), true, 1);
    c.add(P::eDataModelInstance, "Model", "mModel", ENTITY_MEMBER_OFFSET(C, mModel), true, int(sizeof(CModelInstance)));
    c.add(P::eDataInt, "Shape Collision Response", "mColResponse", ENTITY_MEMBER_OFFSET(C, mColResponse), true, 4);
    c.add(P::eDataBool, "Deactivate on Boosted Collision", "mDeactivateOnFastHit",
          ENTITY_MEMBER_OFFSET(C, mDeactivateOnFastHit), true, 1);
    c.add(P::eDataActorHandle, "Trigger Actor 1", "hChild0", ENTITY_MEMBER_OFFSET(C, hChild0), true, handle);
    c.add(P::eDataInt, "Trigger Condition 1", "mTC0", ENTITY_MEMBER_OFFSET(C, mTC0), true, 4);
    c.add(P::eDataActorHandle, "Trigger Actor  2", "hChild1", ENTITY_MEMBER_OFFSET(C, hChild1), true, handle);
    c.add(P::eDataInt, "Trigger Condition 2", "mTC1", ENTITY_MEMBER_OFFSET(C, mTC1), true, 4);
    c.add(P::eDataActorHandle, "Trigger Actor  3", "hChild2", ENTITY_MEMBER_OFFSET(C, hChild2), true, handle);
    c.add(P::eDataInt, "Trigger Condition 3", "mTC2", ENTITY_MEMBER_OFFSET(C, mTC2), true, 4);
    c.add(P::eDataActorHandle, "Trigger Actor  4", "hChild3", ENTITY_MEMBER_OFFSET(C, hChild3), true, handle);
    c.add(P::eDataInt, "Trigger Condition 4", "mTC3", ENTITY_MEMBER_OFFSET(C, mTC3), true, 4);
}

CEntity* VelbinBlockingVolume::CreateFunc() {
    VelbinBlockingVolume* volume = new (std::nothrow) VelbinBlockingVolume;
    if (volume) {
        volume->resetVars();
        // Tied after resetVars, which resets the blocker as well. A blocker with a null mVolume
        // answers inactive, platform -1 and no airspace.
        volume->mBlocker.mVolume = volume;
    }
    return volume;
}

VelbinBlockingVolume::VelbinBlockingVolume() {
    resetVars();
}

VelbinBlockingVolume::~VelbinBlockingVolume() = default;

void VelbinBlockingVolume::resetVars() {
    mTower = nullptr;
    mTowerFound = false;
    mEnabled = true;
    mSize = CVector(10.0f, 10.0f, 10.0f);
    mStartActive = true;
    mDrawGizmo = true;
    mModel.setModelName("");
    mActive = false;
    mBlocker.resetVars();
    clearAirspaces();
    mColResponse = 0;
    mDeactivateOnFastHit = false;
    hChild0 = hChild1 = hChild2 = hChild3 = CEntityHandle<CActor>();
    mTC0 = mTC1 = mTC2 = mTC3 = 0;
    mNumTriggerActors = 0;
    for (int k = 0; k < kMaxTriggers; ++k) {
        mTriggerActors[k] = nullptr;
        mTriggerConditions[k] = 0;
    }
}

// Every active frame starts from this state, so a column the box no longer reaches does not keep
// an old span, and a switched-off volume ends up with none.
void VelbinBlockingVolume::clearAirspaces() {
    mOwnerPlatform = -1;
    for (int j = 0; j < kRadialPositions; ++j) {
        mInAirspace[j] = false;
        mSpanTop[j] = kNoSpan;
        mSpanBottom[j] = kNoSpan;
    }
}

bool VelbinBlockingVolume::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kBlockingVolumeActorFlags;
    if (mModel.getModelName()[0] != '\0') {
        if (!mModel.cache(error, warnings, true)) {
            return false;
        }
        setBoundingBox(mModel.getBoundingBox());
        actorFlags |= kBlockingVolumeFlagHasModel;
    }
    mActive = mStartActive;
    // Each actor keeps the condition written beside its own handle: an empty handle between two
    // set ones must not shift the later actor onto its neighbour's condition.
    const CEntityHandle<CActor>* handles[kMaxTriggers] = {&hChild0, &hChild1, &hChild2, &hChild3};
    const int conditions[kMaxTriggers] = {mTC0, mTC1, mTC2, mTC3};
    mNumTriggerActors = 0;
    for (int k = 0; k < kMaxTriggers; ++k) {
        mTriggerActors[k] = nullptr;
        mTriggerConditions[k] = 0;
    }
    // Set handles are packed to the front so that trigger can stop at the count: with only hChild0
    // and hChild2 set, slots 0 and 1 hold them with mTC0 and mTC2, and the count is 2.
    for (int k = 0; k < kMaxTriggers; ++k) {
        if (CActor* actor = handles[k]->get()) {
            mTriggerActors[mNumTriggerActors] = actor;
            mTriggerConditions[mNumTriggerActors] = conditions[k];
            ++mNumTriggerActors;
        }
    }
    return true;
}

void VelbinBlockingVolume::process(float) {
    if (!mEnabled) {
        return;
    }
    // The tower is looked for once, and that frame does nothing more. mTowerFound says the search
    // was made, not that it succeeded, so mTower still needs its null test.
    if (!mTowerFound) {
        mTower = VelbinTower::findTowerFor(getName());
        mTowerFound = true;
        return;
    }
    clearAirspaces();
    if (mActive && mTower) {
        findIntersections();
        cutLandedStacks();
    }
}

// Treats each landed stack as a segment from its slot to its top and asks where the box begins on
// it. With a unit up vector and 5 shapes 2 high, a box beginning 5 above the slot gives floor(5 /
// 2) = 2 shapes kept; a box that covers the slot gives t0 = 0 and none kept.
void VelbinBlockingVolume::cutLandedStacks() {
    const int slots = std::min(mTower->numSlots(), VelbinPlatform::kMaxSlots);
    for (int i = 1; i < mTower->numPlatforms(); ++i) {
        const VelbinPlatform* platform = mTower->getPlatform(i);
        if (!platform) {
            continue;
        }
        for (int k = 0; k < slots; ++k) {
            const int index = platform->mLandedStacks[k];
            if (!VelbinStackMgr::isIndex(index)) {
                continue;
            }
            const VelbinStack& s = mTower->mStackMgr.stack(index);
            const float shapeHeight = blockingVolumeShapeHeight(s.mShape, mTower->mShapeSet);
            const CVector base = platform->getCurPlatformSlotPos(PlatformSlot(k));
            const CVector top = base + platform->getCurUp() * (shapeHeight * float(s.mCount));
            float t0 = 0.0f;
            float t1 = 0.0f;
            if (shapeHeight > 0.0f && segmentIntersection(base, top, t0, t1)) {
                blockingVolumeRaise(eVelbinEventStackKeepsLowest, mTower->getLocalPlayerIndex(), index,
                                    int(std::floor(t0 / shapeHeight)), 4, 4);
            }
        }
    }
}

// Entry and exit come back as fractions of the path and are scaled by its length, so spans are
// distances from the path's start: on a path 40 long, 0.3 and 0.45 give a bottom of 12 and a top
// of 18.
void VelbinBlockingVolume::findIntersections() {
    const int slots = std::min(mTower->numSlots(), int(kRadialPositions));
    for (int i = 1; i < mTower->numPlatforms(); ++i) {
        const VelbinPlatform* platform = mTower->getPlatform(i);
        if (!platform) {
            continue;
        }
        bool any = false;
        for (int j = 0; j < slots; ++j) {
            const VelbinSplineSegment& path = platform->mShapePaths[j];
            float entry = 0.0f;
            float exit = 0.0f;
            if (splineIntersection(path, entry, exit)) {
                any = true;
                mOwnerPlatform = i;
                mInAirspace[j] = true;
                mSpanTop[j] = exit * path.getLength();
                mSpanBottom[j] = entry * path.getLength();
            }
        }
        // A box reaching into two platforms' columns blocks only the higher one's.
        if (any) {
            return;
        }
    }
}

// Walks the path as straight pieces between its coarse points, the last ending at mP1.
// mCoarseDist[k] is the distance at which piece k starts: if piece 1 starts at 10 on a path 40
// long and meets the box from 2 to 8, the distances are 12 and 18, the fractions 0.3 and 0.45. The
// outputs mean something only when the result is true.
bool VelbinBlockingVolume::splineIntersection(const VelbinSplineSegment& segment, float& entry, float& exit) const {
    constexpr int n = VelbinSplineSegment::kCoarsePoints;
    entry = 999999.0f;
    exit = 0.0f;
    bool hit = false;
    for (int k = 0; k < n; ++k) {
        const CVector& a = segment.mCoarse[k];
        const CVector& b = k + 1 < n ? segment.mCoarse[k + 1] : segment.mP1;
        float t0 = 0.0f;
        float t1 = 0.0f;
        if (segmentIntersection(a, b, t0, t1)) {
            hit = true;
            entry = std::min(entry, segment.mCoarseDist[k] + t0);
            exit = std::max(exit, segment.mCoarseDist[k] + t1);
        } else if (hit) {
            break; // only the first run of crossing pieces counts
        }
    }
    const float total = segment.mCoarseDist[n];
    // A segment shrunk to a point has no length to measure along: it sits at its start.
    if (total > 0.0f) {
        entry /= total;
        exit /= total;
    } else if (hit) {
        entry = 0.0f;
        exit = 0.0f;
    }
    return hit;
}

// Slab test in the box's own axes: each axis gives the stretch of the segment between two faces,
// and the overlap of the stretches is the part inside. For a segment from 0 to 10 along one axis
// and a box centred at 6 with half size 2, la is -6, u is 4 and v is 8, so t0 = 4 and t1 = 8,
// measured from a. A miss through any axis leaves both at -1.
bool VelbinBlockingVolume::segmentIntersection(const CVector& a, const CVector& b, float& t0, float& t1) const {
    t0 = -1.0f;
    t1 = -1.0f;
    const CVector axes[3] = {bodyMatrix.getBodyXAxisInInertialSpace(), bodyMatrix.getBodyYAxisInInertialSpace(),
                             bodyMatrix.getBodyZAxisInInertialSpace()};
    const CVector fromA = a - pos;
    const CVector fromB = b - pos;
    const float la[3] = {fromA.dotProduct(axes[0]), fromA.dotProduct(axes[1]), fromA.dotProduct(axes[2])};
    const float lb[3] = {fromB.dotProduct(axes[0]), fromB.dotProduct(axes[1]), fromB.dotProduct(axes[2])};
    const float half[3] = {0.5f * mSize.x, 0.5f * mSize.y, 0.5f * mSize.z};
    float d[3] = {lb[0] - la[0], lb[1] - la[1], lb[2] - la[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A unit direction makes u and v true distances. A segment of no length gets a zero direction,
    // so each axis takes the parallel branch and the test becomes whether the point lies in the
    // box.
    for (float& c : d) {
        c = length > 0.0f ? c / length : 0.0f;
    }
    // Starting from 0 and the length keeps the answer on the segment itself, not on the endless
    // line through it.
    float tmin = 0.0f;
    float tmax = length;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < kBlockingVolumeParallel) {
            if (la[axis] < -half[axis] || la[axis] > half[axis]) {
                return false;
            }
            continue;
        }
        float u = (-half[axis] - la[axis]) / d[axis];
        float v = (half[axis] - la[axis]) / d[axis];
        if (u > v) {
            std::swap(u, v);
        }
        tmin = std::max(tmin, u);
        tmax = std::min(tmax, v);
        if (tmin > tmax) {
            return false;
        }
    }
    t0 = tmin;
    t1 = tmax;
    return true;
}

// Response 0 takes shapes off, 1 bounces a boosted stack and takes shapes off any other, 2 always
// bounces. Another value does neither, yet the switch-off and the triggers below still run.
void VelbinBlockingVolume::handleStackCollision(int stack) {
    if (!mTower || !VelbinStackMgr::isIndex(stack)) {
        return;
    }
    VelbinStack& s = mTower->mStackMgr.stack(stack);
    const float h = s.mHeight;
    const float top = h + blockingVolumeShapeHeight(s.mShape, s.mShapeSet) * float(s.mCount);
    // Read once, before the bounce or an event can alter the stack, so that the response, the
    // switch-off and the triggers go by the same answer.
    const bool boosted = s.isBoosted();
    const int r = s.mRadialPos;
    if (r < 0 || r >= kRadialPositions) {
        return;
    }
    // Counts the lowest shapes that stay. A stack starting below the box keeps the whole shapes
    // that fit under it: bottom at 20, span bottom at 27 and shapes 3 high give floor(7 / 3) = 2.
    // One starting within the span and ending below its top keeps none. Otherwise -1 stands and
    // the event for losing the lowest shape is raised.
    int kept = -1;
    if (h < mSpanBottom[r]) {
        const float towerShape = blockingVolumeShapeHeight(s.mShape, mTower->mShapeSet);
        kept = towerShape > 0.0f ? int(std::floor((mSpanBottom[r] - h) / towerShape)) : 0;
    } else if (top < mSpanTop[r]) {
        kept = 0;
    }
    const bool bounces = mColResponse == 2 || (mColResponse == 1 && boosted);
    if (bounces) {
        s.mBounceTime = 0.0f;
        s.mBounceBaseHeight = s.mHeight;
        s.mBouncing = true;
        s.mBounceHeight = kBlockingVolumeBounceHeight;
        s.mBounceSpeed = kBlockingVolumeBounceSpeed;
    } else if (mColResponse == 0 || mColResponse == 1) {
        const int player = mTower->getLocalPlayerIndex();
        if (kept == -1) {
            blockingVolumeRaise(eVelbinEventStackLosesLowestShape, player, stack, 4, 0, 3);
        } else {
            blockingVolumeRaise(eVelbinEventStackKeepsLowest, player, stack, kept, 4, 4);
        }
    }
    if (mDeactivateOnFastHit && boosted) {
        // The blocker reports inactive from this moment; the spans themselves are cleared by the
        // next enabled process.
        mActive = false;
    }
    trigger(boosted);
}

void VelbinBlockingVolume::trigger(bool boosted) {
    for (int k = 0; k < mNumTriggerActors; ++k) {
        const int condition = mTriggerConditions[k];
        // Condition 0 fires on every hit, 1 only on a boosted one, and other values never fire.
        if (condition != 0 && !(condition == 1 && boosted)) {
            continue;
        }
        CActor* actor = mTriggerActors[k];
        // Linear actuators and pivots react; a linked actor of another class is passed over.
        if (auto* actuator = static_cast<VelbinLinearActuator*>(
                CEntity::cast(actor, VelbinLinearActuator::registryEntry.nameHash))) {
            actuator->trigger();
        } else if (auto* pivot = static_cast<VelbinPivot*>(CEntity::cast(actor, VelbinPivot::registryEntry.nameHash))) {
            pivot->trigger();
        }
    }
}

void VelbinBlockingVolume::prepareRender(bool prepare) {
    if (mTowerFound && mModel.getModelName()[0] != '\0') {
        mModel.prepareRender(prepare);
    }
}

void VelbinBlockingVolume::addToDisplayList(CDisplayList& list) {
    // mActive is not asked, so a switched-off volume keeps its model on show.
    if (!mEnabled || mModel.getModelName()[0] == '\0' || !mModel.getModelPtr()) {
        return;
    }
    // The placement is set before the model's own box is tested, and restored even when nothing is
    // drawn, so the two calls stay paired.
    list.instance(pos, bodyMatrix);
    // The test answers with those of the asked passes that see the box: the model's own.
    if (list.checkBox(mModel.getBoundingBox(), mModel.getDisplayListFlags()) & kBlockingVolumeVisibleBits) {
        SModelRenderOptions options;
        options.setDefaults();
        mModel.addToDisplayList(list, options);
    }
    list.instanceRestore();
}

bool VelbinBlockingVolumeBlocker::isActive() const {
    return mVolume && mVolume->mActive;
}

int VelbinBlockingVolumeBlocker::getOwnerPlatform() const {
    return mVolume ? mVolume->mOwnerPlatform : -1;
}

bool VelbinBlockingVolumeBlocker::isInAirspace(RadialPos rp) const {
    const int r = rp.val();
    return mVolume && r >= 0 && r < VelbinBlockingVolume::kRadialPositions && mVolume->mInAirspace[r];
}

// Leaves top and bottom untouched without a volume or for a position out of range, so a caller
// must set them beforehand or ask isInAirspace first.
void VelbinBlockingVolumeBlocker::getSpanForAirspace(RadialPos rp, float& top, float& bottom) const {
    const int r = rp.val();
    if (!mVolume || r < 0 || r >= VelbinBlockingVolume::kRadialPositions) {
        return;
    }
    top = mVolume->mSpanTop[r];
    bottom = mVolume->mSpanBottom[r];
}

void VelbinBlockingVolumeBlocker::handleStackCollision(int stack) {
    if (mVolume) {
        mVolume->handleStackCollision(stack);
    }
}
