// The sweep space and the chunk space (see sweep_space.h).
#include "engine/physics/sweep_space.h"

#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_joint.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/float3.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_set.h"
#include "engine/physics/set_tunneling.h"
#include "engine/physics/sweep_objects.h"

#include <cstring>
#include <new>

namespace {

ProfileTag profileTag_dxSweepSpace_cleanGeoms("dxSweepSpace_cleanGeoms");
ProfileTag profileTag_dxSweepSpace_collide("dxSweepSpace_collide");
ProfileTag profileTag_dxChunkSpace_collide("dxChunkSpace_collide");

constexpr int kMaxTunnelGeoms = 32; // geoms of one body the tunnelling pass orders

// A geom carries -1 in mSweepSlot until the broad phase gives it a slot, so this tests the number
// alone. slotInUse also checks that the slot table agrees.
bool isRegistered(const dxGeom* g) {
    return g->mSweepSlot != -1;
}

// Range-checks the index before reading mChain, so a geom still at -1 simply answers false. A
// chain entry of -2 marks a slot that is held.
bool slotInUse(const dxGeom* g) {
    const int id = g->mSweepSlot;
    return id >= 0 && id < CSweepObjects::kMaxObjects && gSweepObjects->mChain[id] == -2;
}

// Enabled, not the level set, and meeting more than the level set's category alone.
bool belongsInBroadPhase(const dxGeom* g) {
    // The collide bits are compared whole, not masked: 1 is turned down, while 3 (bit 0 plus
    // another) is let in.
    return (g->mFlags & kGeomEnabled) && g != odeSetID && g->mCollideBits != 1;
}

// Recomputes the box only while the stale flag is up, then drops the flag, so the several passes
// that call this on one geom pay for a single computeAABB.
void refreshBox(dxGeom* g) {
    if (g->mFlags & kGeomBoxStale) {
        g->computeAABB();
        g->mFlags &= ~kGeomBoxStale;
    }
}

// Exact float equality on position alone: the smallest drift counts as movement, and a body
// turning in place still counts as unmoved.
bool samePosition(const dxBody* b) {
    return b->pos[0] == b->lastPos[0] && b->pos[1] == b->lastPos[1] && b->pos[2] == b->lastPos[2];
}

// A resting body keeps last step's level contacts instead of meeting the level again.
bool resting(const dxBody* b) {
    return !(b->flags & kBodyInputNextFrame) && samePosition(b) && b->previousContacts;
}

// A bounded geom list from the sweep heap; overflowing it is a fatal stop naming it.
struct SGeomList {
    dxGeom** items;
    int count = 0;
    const char* name;
    // Construct only while the sweep heap is locked, and call release() before unlocking; there is
    // no destructor to do it. The full capacity is taken up front, so push never reallocates.
    explicit SGeomList(const char* listName) : name(listName) {
        items =
            static_cast<dxGeom**>(gSweepObjects->sweepHeap.alloc(int(sizeof(dxGeom*)) * dxSweepSpace::kListCapacity));
    }
    void push(dxGeom* g) {
        if (count >= dxSweepSpace::kListCapacity) {
            GTFO("dxSweepSpace - Too many %s geoms in one pass (capacity %d)", name, dxSweepSpace::kListCapacity);
        }
        items[count++] = g;
    }
    void release() {
        gSweepObjects->sweepHeap.free(items);
        items = nullptr;
    }
};

// Equal source pointers are not enough; the copied vertices must also match exactly, corner by
// corner and in the same order.
bool sameTriangle(const SCollisionResult& a, const SCollisionResult& b) {
    if (a.sourceTri != b.sourceTri) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const CVector& p = a.triCopy.vertex(i);
        const CVector& q = b.triCopy.vertex(i);
        if (p.x != q.x || p.y != q.y || p.z != q.z) {
            return false;
        }
    }
    return true;
}

void takeFaceNormal(SCollisionResult& r) {
    r.normal = r.triCopy.normal();
}

} // namespace

// ---- Sweep space ---------------------------------------------------------------------------

dxSweepSpace::dxSweepSpace(dxSpace* parent) : dxSpace(parent) {
    mClass = eGeomSpace;
}

void dxSweepSpace::add(dxGeom* g) {
    dxSpace::add(g);
    g->mSweepSlot = -1;
}

// The slot goes back before the base class unlinks the geom. A geom that claims a slot the table
// does not show as held is a fatal stop, since the two records no longer agree.
void dxSweepSpace::remove(dxGeom* g) {
    if (isRegistered(g)) {
        if (!slotInUse(g)) {
            GTFO("Error removing object from sweep and prune system");
        }
        gSweepObjects->removeObject(g);
    }
    dxSpace::remove(g);
}

// Registration follows the enabled flag at once instead of waiting for a pass. An enabled,
// registered geom whose collide bits have become 1 matches neither branch; it loses its slot in
// the next cleanGeoms or collide, where belongsInBroadPhase turns it down.
void dxSweepSpace::dirty(dxGeom* g) {
    dxSpace::dirty(g);
    if ((g->mFlags & kGeomEnabled) && !isRegistered(g) && g->mCollideBits != 1) {
        gSweepObjects->addObject(g);
    } else if (!(g->mFlags & kGeomEnabled) && isRegistered(g) && slotInUse(g)) {
        gSweepObjects->removeObject(g);
    }
}

void dxSweepSpace::cleanGeoms() {
    ProfileScope profile(profileTag_dxSweepSpace_cleanGeoms);
    CSweepObjects& s = *gSweepObjects;
    mLockCount++;
    s.advanceIslandStamp();
    s.sweepHeap.lock();
    SGeomList fresh("new");
    // The walk ends at the first clean geom, so it relies on dirty geoms standing together at the
    // front of the list.
    for (dxGeom* g = mFirst; g && (g->mFlags & kGeomDirty); g = g->mNext) {
        refreshBox(g);
        g->mFlags &= ~kGeomDirty;
        if (belongsInBroadPhase(g)) {
            if (!isRegistered(g)) {
                fresh.push(g);
            } else {
                // Registered geoms slide their endpoints right away, while new ones are gathered
                // and entered together after the walk. mAABB must already be fresh here, which
                // refreshBox above ensures.
                s.CMultiBody::updateObject(g->mSweepSlot, g->mAABB);
            }
        } else if (isRegistered(g) && slotInUse(g)) {
            s.removeObject(g);
        }
    }
    s.addNewObjects(fresh.items, fresh.count);
    fresh.release();
    s.sweepHeap.unlock();
    mLockCount--;
}

int dxSweepSpace::getSizeInBytes() const {
    return int(sizeof(dxSweepSpace));
}

// Level-set contacts come first, then the broad phase is brought up to date, then collideGeoms
// runs on the result. With a level set loaded, data must point to an SPhysicsContext, because it
// is cast to one below.
void dxSweepSpace::collide(void* data, NearCallback callback) {
    ProfileScope profile(profileTag_dxSweepSpace_collide);
    CSweepObjects& s = *gSweepObjects;
    mLockCount++;
    // Must precede tunnelCompositeBodies, which reports through the stored callback and data
    // rather than through parameters.
    s.setCallback(data, callback);
    s.geomPairCount = 0;
    s.mSetGeomCount = 0;

    if (odeSetID) {
        tunnelCompositeBodies();
    }

    for (dxGeom* g = mFirst; g && (g->mFlags & kGeomMoved); g = g->mNext) {
        refreshBox(g);
        g->mFlags &= ~kGeomMoved;
        // tunnelCompositeBodies has already reported this geom against the level set. The mark is
        // used up here, so it holds for one pass only.
        if (g->mFlags & kGeomSkipSetOnce) {
            g->mFlags &= ~kGeomSkipSetOnce;
            continue;
        }
        const dxBody* b = g->mBody;
        if (odeSetID && (g->mFlags & kGeomEnabled) && (odeSetID->mCategoryBits & g->mCollideBits) && b &&
            !(b->flags & kBodyDisabled) && !resting(b)) {
            s.addSetGeom(g);
        }
    }

    if (odeSetID) {
        gPhysics->addSetContactsToNonMovingBodies(static_cast<SPhysicsContext*>(data));
        // Only a level set of class eGeomSet takes the batched pass over the gathered list. Any
        // other class gets one callback per geom, with the level set as the second argument.
        if (odeSetID->mClass == eGeomSet) {
            s.collideGeomSet(s.mSetGeomCount);
        } else {
            for (int i = 0; i < s.mSetGeomCount; ++i) {
                callback(data, s.mSetGeoms[i], odeSetID);
            }
        }
    }

    s.sweepHeap.lock();
    SGeomList fresh("new"), moved("moved"), gone("gone");
    // Boxes are not recomputed in this walk; mAABB is used as the earlier steps left it.
    for (dxGeom* g = mFirst; g && (g->mFlags & kGeomDirty); g = g->mNext) {
        g->mFlags &= ~kGeomDirty;
        if (belongsInBroadPhase(g)) {
            (isRegistered(g) ? moved : fresh).push(g);
        } else if (isRegistered(g)) {
            gone.push(g);
        }
    }
    // Departing geoms go first, so their slots are free again before addNewObjects asks for some.
    for (int i = 0; i < gone.count; ++i) {
        if (slotInUse(gone.items[i])) {
            s.removeObject(gone.items[i]);
        }
    }
    for (int i = 0; i < moved.count; ++i) {
        dxGeom* g = moved.items[i];
        s.mSlots[g->mSweepSlot].active = 1;
        s.CMultiBody::updateObject(g->mSweepSlot, g->mAABB);
    }
    // Both lists are handed back before addNewObjects, which needs the heap locked, while fresh
    // must live until that call returns. All three are released before the unlock.
    gone.release();
    moved.release();
    s.addNewObjects(fresh.items, fresh.count);
    fresh.release();
    s.sweepHeap.unlock();
    // Starting from its initial 3, the stamp steps to 5, then 7, so it stays clear of the 1
    // written to active above.
    s.advanceIslandStamp();

    s.collideGeoms();
    mLockCount--;
}

void dxSweepSpace::collide2(void*, dxGeom*, NearCallback) {
    GTFO("dxSweepSpace::collide2 - Not necessary");
}

dxSpace* dSweepSpaceCreate(dxSpace* parent) {
    // The nothrow form yields null when memory runs out, so the caller has to check the result.
    return new (std::nothrow) dxSweepSpace(parent);
}

// ---- Level-set helpers ---------------------------------------------------------------------

void opposingNormals(SCollisionResult* results, int n) {
    int i = 0;
    while (i < n - 1) {
        if (!results[i].sourceTri) {
            return;
        }
        bool opposed = false;
        const CVector& ni = results[i].normal;
        for (int j = i + 1; j < n; ++j) {
            const CVector& nj = results[j].normal;
            // Assumes unit normals. The limit admits only pairs within about 0.06 degrees of
            // exactly opposite.
            if (ni.x * nj.x + ni.y * nj.y + ni.z * nj.z < -0.9999995f) {
                opposed = true;
                if (results[j].sourceTri) {
                    takeFaceNormal(results[j]);
                }
            }
        }
        if (!opposed) {
            ++i;
            continue;
        }
        int k = i + 1;
        while (k < n && sameTriangle(results[k], results[i])) {
            takeFaceNormal(results[k]);
            ++k;
        }
        // Left until last because ni refers to this very normal; replacing it earlier would change
        // the remaining dot products of the inner loop.
        takeFaceNormal(results[i]);
        i = k;
    }
}

// Fills out from index 0 and returns the count; out needs room for up to kMaxContactResults
// entries. Normals are settled by opposingNormals before the results are copied into contacts.
int collideGeomTriLists(dxGeom* geom, CBoundingVolumeNode** first, CBoundingVolumeNode** end, Contact* out) {
    CScratchLocalCleanupHelper<SCollisionInfoODE> query;
    query->context.reset();
    query->setupGeomODE(geom);
    SCollisionResult results[SCollisionInfoODE::kMaxContactResults];
    query->setResultList(results, 0, SCollisionInfoODE::kMaxContactResults);
    bvt_setRoomPartFlagsToIgnore(ignoreRoomPartFlagsForPurposeTable[setQueryPurpose(geom)]);
    CBoundingVolumeNode::intersectTriListODE(query.get(), first, end);
    const int n = query->resultCount;
    opposingNormals(results, n);
    for (int i = 0; i < n; ++i) {
        setContactFromResult(results[i], &out[i].geom);
    }
    query->setPrimitiveType(eCollisionPrimitiveNone);
    return n;
}

// For moving bodies with several geoms, reports each recorded geom against the level set in order
// along the velocity, ahead of the ordinary level-set pass. The moved flag of the body's first
// geom stands for the whole body.
void tunnelCompositeBodies() {
    CSweepObjects& s = *gSweepObjects;
    dxWorld* w = gPhysics->mWorld;
    if (!w || !odeSetID) {
        return;
    }
    for (dxBody* b = w->firstEnabled; b; b = b->nextEnabled) {
        dxGeom* first = b->firstGeom;
        if ((b->flags & kBodyDisabled) || !first || !first->mBodyNext || !(first->mFlags & kGeomMoved) || resting(b)) {
            continue;
        }
        struct SRecord {
            dxGeom* geom;
            float lead;
        } records[kMaxTunnelGeoms];
        int recorded = 0, counted = 0;
        for (dxGeom* g = first; g; g = g->mBodyNext) {
            if (!(g->mFlags & kGeomEnabled) || !(g->mCollideBits & odeSetID->mCategoryBits)) {
                continue;
            }
            ++counted;
            // counted includes geoms that are not recorded, so a body qualifies by its eligible
            // geoms, not by its tunnelling ones. A geom rejected here, or beyond the 32 records,
            // gets no skip mark and is left to the moved walk in collide.
            if (recorded < kMaxTunnelGeoms && !checkTunnelingTrivialReject(g, tunnelingSize(g))) {
                // The velocity need not be normalized, as only the order matters: at velocity
                // (2,0,0), geoms at x = 1 and x = 3 get leads 2 and 6, so the second is reported
                // first.
                records[recorded++] = {g, dot3(g->mPos, b->lvel)};
            }
        }
        if (counted < 2) {
            continue;
        }
        // Leading geom along the velocity first; the first of equal values wins.
        for (int i = 1; i < recorded; ++i) {
            const SRecord r = records[i];
            int j = i;
            while (j > 0 && records[j - 1].lead < r.lead) {
                records[j] = records[j - 1];
                --j;
            }
            records[j] = r;
        }
        for (int i = 0; i < recorded; ++i) {
            dxGeom* g = records[i].geom;
            g->mFlags |= kGeomSkipSetOnce;
            // This runs before the moved walk in collide, so the box may still be stale when the
            // callback needs it.
            refreshBox(g);
            if (s.sweepCallback) {
                s.sweepCallback(s.sweepData, g, odeSetID);
            }
        }
    }
}

// ---- Chunk space ---------------------------------------------------------------------------

dxChunkSpace::dxChunkSpace(dxSpace* parent) : dxSpace(parent) {
    mClass = eGeomSpace;
}

void dxChunkSpace::cleanGeoms() {
    mLockCount++;
    for (dxGeom* g = mFirst; g && (g->mFlags & kGeomDirty); g = g->mNext) {
        refreshBox(g);
        g->mFlags &= ~(kGeomDirty | kGeomBoxStale);
    }
    mLockCount--;
}

int dxChunkSpace::getSizeInBytes() const {
    return int(sizeof(dxChunkSpace));
}

// Walks the whole list, not just moved geoms, and tests each enabled one against the level set
// only; geoms of this space are never paired with each other here. Without a level set nothing is
// reported.
void dxChunkSpace::collide(void* data, NearCallback callback) {
    ProfileScope profile(profileTag_dxChunkSpace_collide);
    mLockCount++;
    cleanGeoms();
    for (dxGeom* g = mFirst; g; g = g->mNext) {
        dxGeom *first, *second;
        // spacePairTest sets first and second, so the callback's argument order is its choice and
        // the level set need not come second.
        if ((g->mFlags & kGeomEnabled) && odeSetID && spacePairTest(g, odeSetID, &first, &second)) {
            callback(data, first, second);
        }
    }
    mLockCount--;
}

void dxChunkSpace::collide2(void*, dxGeom*, NearCallback) {
    GTFO("dxChunkSpace::collide2 - Not necessary");
}

dxSpace* dChunkSpaceCreate(dxSpace* parent) {
    return new (std::nothrow) dxChunkSpace(parent);
}
