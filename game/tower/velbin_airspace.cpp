// The air column's list and its one-dimensional sweep (see velbin_airspace.h).
#include "game/tower/velbin_airspace.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "game/tower/platform_blockers.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

// Turns the entries of a column into height intervals and finds overlaps by walking the sorted
// interval ends from the top down. update sorts and walks the ends that getObjPos supplies, and
// doCollision hands overlapping pairs to the platforms and the stack manager. Their handlers may
// ask for entries to leave while entry indices are in use, so mSweeping makes leave only mark them
// and update removes them at the end. finalizeInit must run first, since everything is looked up
// through the tower it stores.
constexpr float kCeilingClearance = 1.1f; // feet below the platform above
// Gives a platform's interval depth, so a stack that moved well past the floor's surface in one
// frame still overlaps it.
constexpr float kFarAway = 1000.0f;
constexpr float kPickupHalfHeight = 0.75f;

} // namespace

VelbinBlocker::~VelbinBlocker() = default;

void VelbinAirspace::resetVars() {
    mOwner = nullptr;
    mRadialPos = 0;
    mInitialised = false;
    mDrillBlockerHit = false;
    mDrillBlockerObj = -1;
    for (Obj& o : mObjects) {
        o = {eAirspaceNone, -1, false};
    }
    mNumObjects = 0;
    for (Endpoint& e : mEndpoints) {
        e = {0.0f, -1};
    }
    mNumEndpoints = 0;
    mPlatformIdx = 0;
    mSweeping = false;
}

// The floor is listed first, so at equal heights its top sorts ahead of a stack's bottom and mere
// touching counts as contact. Platform 0 gets no ceiling, so its empty column holds one entry and
// update returns early.
void VelbinAirspace::finalizeInit(CActor* tower, int platformIdx, int radialPos) {
    resetVars();
    mOwner = tower;
    mPlatformIdx = platformIdx;
    mRadialPos = radialPos;
    addObj(eAirspacePlatform, platformIdx);
    if (platformIdx > 0) {
        addObj(eAirspacePlatform, platformIdx - 1);
    }
    mInitialised = true;
}

VelbinTower* VelbinAirspace::tower() const {
    return static_cast<VelbinTower*>(mOwner);
}

// An entry added by a handler during a sweep has no ends yet and first takes part in the next one.
void VelbinAirspace::addObj(EType type, int id) {
    if (mNumObjects >= kMaxObjects) {
        return;
    }
    mObjects[mNumObjects++] = {type, id, false};
}

void VelbinAirspace::markForRemoval(EType type, int id) {
    const int index = find(type, id);
    if (index >= 0) {
        mObjects[index].mMarkedForRemoval = true;
    }
}

void VelbinAirspace::removeObj(int index) {
    if (index < 0 || index >= mNumObjects) {
        return;
    }
    --mNumObjects;
    // Order is not kept: removing entry 1 of 0, 1, 2, 3 leaves 0, 3, 2.
    mObjects[index] = mObjects[mNumObjects];
    mObjects[mNumObjects] = {eAirspaceNone, -1, false};
}

// Packs the kept entries forward, which changes their indices. It does not look at mSweeping, so a
// call from a collision handler would leave the sweep's endpoints pointing at other entries.
void VelbinAirspace::removeAllOfType(EType type) {
    int kept = 0;
    for (int k = 0; k < mNumObjects; ++k) {
        if (mObjects[k].mType != type) {
            mObjects[kept++] = mObjects[k];
        }
    }
    for (int k = kept; k < mNumObjects; ++k) {
        mObjects[k] = {eAirspaceNone, -1, false};
    }
    mNumObjects = kept;
}

void VelbinAirspace::leave(EType type, int id) {
    if (mSweeping) {
        markForRemoval(type, id);
    } else {
        // An unlisted entry gives -1 here, which removeObj ignores.
        removeObj(find(type, id));
    }
}

int VelbinAirspace::find(EType type, int id) const {
    for (int k = 0; k < mNumObjects; ++k) {
        if (mObjects[k].mType == type && mObjects[k].mId == id) {
            return k;
        }
    }
    return -1;
}

int VelbinAirspace::getNumShapes() const {
    const VelbinTower* t = tower();
    if (!t) {
        return 0;
    }
    int n = 0;
    for (int k = 0; k < mNumObjects; ++k) {
        const Obj& o = mObjects[k];
        if (o.mType == eAirspaceStack && VelbinStackMgr::isIndex(o.mId)) {
            const VelbinStack& s = t->mStackMgr.stack(o.mId);
            if (s.mState != VelbinStack::eStackLanded) {
                n += s.mCount;
            }
        }
    }
    return n;
}

bool VelbinAirspace::containsStack(int stack) const {
    return find(eAirspaceStack, stack) >= 0;
}

// The caller's array needs room for up to kMaxObjects ids, as nothing here limits the writes.
void VelbinAirspace::getStacks(int* out, int& n) const {
    n = 0;
    for (int k = 0; k < mNumObjects; ++k) {
        if (mObjects[k].mType == eAirspaceStack) {
            out[n++] = mObjects[k].mId;
        }
    }
}

// Landed stacks count here, unlike in getNumShapes. Without a tower the loop never starts and the
// answer is -1.
int VelbinAirspace::getClosestStack() const {
    const VelbinTower* t = tower();
    int best = -1;
    for (int k = 0; t && k < mNumObjects; ++k) {
        const Obj& o = mObjects[k];
        if (o.mType == eAirspaceStack && VelbinStackMgr::isIndex(o.mId) &&
            (best < 0 || t->mStackMgr.stack(o.mId).mHeight < t->mStackMgr.stack(best).mHeight)) {
            best = o.mId;
        }
    }
    return best;
}

int VelbinAirspace::getFurthestStack() const {
    const VelbinTower* t = tower();
    int best = -1;
    for (int k = 0; t && k < mNumObjects; ++k) {
        const Obj& o = mObjects[k];
        if (o.mType == eAirspaceStack && VelbinStackMgr::isIndex(o.mId) &&
            (best < 0 || t->mStackMgr.stack(o.mId).mHeight > t->mStackMgr.stack(best).mHeight)) {
            best = o.mId;
        }
    }
    return best;
}

float VelbinAirspace::getObjPos(int index, bool top) const {
    VelbinTower* t = tower();
    if (!t || index < 0 || index >= mNumObjects) {
        return 0.0f;
    }
    const Obj& o = mObjects[index];
    switch (o.mType) {
    case eAirspacePlatform: {
        const VelbinPlatform* owner = t->getPlatform(mPlatformIdx);
        if (!owner) {
            return 0.0f;
        }
        if (o.mId == mPlatformIdx) {
            // The top is the landed pile at this ring position, so a falling stack meets the pile
            // and not the bare platform.
            return top ? owner->getHeightOfLandedStack(RadialPos(mRadialPos)) : -kFarAway;
        }
        if (o.mId == mPlatformIdx - 1) {
            // With the platform above at distance 10, the ceiling runs from 1010 down to 8.9.
            const float d = owner->getDistToPlat(true);
            return top ? d + kFarAway : d - kCeilingClearance;
        }
        return 0.0f;
    }
    case eAirspaceStack:
        return VelbinStackMgr::isIndex(o.mId) ? t->mStackMgr.getAirspaceBounds(o.mId, top) : 0.0f;
    case eAirspacePickup: {
        const VelbinPlatform* platform = t->getPlatform(o.mId);
        const float y = platform ? platform->getPickupAirspaceY() : 0.0f;
        return top ? y + kPickupHalfHeight : y - kPickupHalfHeight;
    }
    case eAirspaceBlocker: {
        float spanTop = 0.0f;
        float spanBottom = 0.0f;
        if (const VelbinBlocker* blocker = t->getBlocker(o.mId)) {
            blocker->getSpanForAirspace(RadialPos(mRadialPos), spanTop, spanBottom);
        }
        return top ? spanTop : spanBottom;
    }
    default:
        return 0.0f;
    }
}

void VelbinAirspace::update(float) {
    if (mNumObjects < 2) {
        return;
    }
    mSweeping = true;
    for (Endpoint& e : mEndpoints) {
        e = {0.0f, -1};
    }
    mNumEndpoints = 0;
    for (int k = 0; k < mNumObjects; ++k) {
        mEndpoints[mNumEndpoints++] = {getObjPos(k, true), k};
        mEndpoints[mNumEndpoints++] = {getObjPos(k, false), k};
    }
    // Highest first; equal positions keep their order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int e = 0; e + 1 < mNumEndpoints; ++e) {
            // The strict comparison lets the loop end on ties and keeps an entry's top ahead of
            // its bottom when both are equal.
            if (mEndpoints[e].mPos < mEndpoints[e + 1].mPos) {
                const Endpoint held = mEndpoints[e];
                mEndpoints[e] = mEndpoints[e + 1];
                mEndpoints[e + 1] = held;
                swapped = true;
            }
        }
    }
    // The cap is looked up afresh each sweep because removals can change its index. Only the first
    // drillable blocker listed is used.
    mDrillBlockerHit = false;
    mDrillBlockerObj = -1;
    const VelbinTower* t = tower();
    for (int k = 0; t && k < mNumObjects && mDrillBlockerObj < 0; ++k) {
        if (mObjects[k].mType == eAirspaceBlocker) {
            const VelbinBlocker* blocker = t->getBlocker(mObjects[k].mId);
            if (blocker && blocker->getType() == VelbinBlocker::eBlockerDrillable) {
                mDrillBlockerObj = k;
            }
        }
    }

    // An entry opens at its top end and closes at its bottom end, meeting every entry open then.
    int open[kMaxObjects];
    int numOpen = 0;
    for (int e = 0; e < mNumEndpoints; ++e) {
        const int k = mEndpoints[e].mObj;
        int at = -1;
        for (int j = 0; j < numOpen; ++j) {
            if (open[j] == k) {
                at = j;
            }
        }
        if (at < 0) {
            open[numOpen++] = k;
            continue;
        }
        // An overlapping pair is reported when the first of the two closes, in both orders. With A
        // from 5 to 1 and B from 4 to 2, B closes at 2 and reports A; A then closes alone.
        for (int j = 0; j < numOpen; ++j) {
            doCollision(k, open[j]);
            doCollision(open[j], k);
        }
        // The pairs may have closed entries of their own; find k again.
        for (int j = 0; j < numOpen; ++j) {
            if (open[j] == k) {
                open[j] = open[--numOpen];
                break;
            }
        }
    }

    for (int k = 0; k < mNumObjects;) {
        if (mObjects[k].mMarkedForRemoval) {
            // k stays put after a removal, because the former last entry now sits at k and may be
            // marked too.
            removeObj(k);
        } else {
            ++k;
        }
    }
    mSweeping = false;
}

// Acts for entry a only; update calls it again with the pair swapped for b's side. A blocker as a
// does nothing, since blockers are reached from the stack's side.
void VelbinAirspace::doCollision(int a, int b) {
    if (a == b) {
        return;
    }
    VelbinTower* t = tower();
    if (!t) {
        return;
    }
    const Obj& A = mObjects[a];
    Obj& B = mObjects[b];
    switch (A.mType) {
    case eAirspacePlatform:
        if (B.mType == eAirspaceStack && isFloor(A) && mDrillBlockerObj >= 0) {
            // The drill cap meets the stack before the platform does; that pair is handled from
            // the stack's side.
            return;
        }
        if (VelbinPlatform* platform = t->getPlatform(A.mId)) {
            platform->handleCollision(EType(B.mType), B.mId);
        }
        return;
    case eAirspaceStack: {
        // With a cap listed, contact with the floor becomes contact with the cap. Once a stack has
        // met the cap in this sweep, later floor pairs are dropped.
        int other = b;
        if (isFloor(B) && mDrillBlockerObj >= 0) {
            if (mDrillBlockerHit) {
                return;
            }
            other = mDrillBlockerObj;
        }
        Obj& O = mObjects[other];
        t->mStackMgr.handleCollision(A.mId, O.mType, O.mId);
        if (O.mType == eAirspaceBlocker) {
            if (auto* drill = dynamic_cast<VelbinDrillableBlocker*>(t->getBlocker(O.mId))) {
                mDrillBlockerHit = true;
                // Read after the stack manager has handled the contact, so a change it makes to
                // the drill state counts at once. A cap drilled through is unlisted when the sweep
                // ends and no longer shields the floor in the next one.
                O.mMarkedForRemoval = drill->mDrillState == VelbinDrillableBlocker::eDrilledThrough;
            }
        }
        return;
    }
    case eAirspacePickup:
        if (VelbinPlatform* platform = t->getPlatform(A.mId)) {
            platform->handleCollision(eAirspacePickup, A.mId);
        }
        return;
    default:
        return;
    }
}
