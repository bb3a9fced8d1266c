// Spaces and the shared pair test (see space.h).
#include "engine/physics/space.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/physics/body.h"

#include <bit>
#include <cstdint>
#include <new>

namespace {

// Positive infinity, built from its bit pattern. computeAABB seeds an inverted box with it, so any
// finite bound replaces the seed.
const float kInfinity = std::bit_cast<float>(uint32_t(0x7F800000));

// Boxes hold minimum then maximum per axis: x at 0 and 1, y at 2 and 3, z at 4 and 5. The compares
// are strict, so touching counts as overlap: 0..1 against 1..2 passes because 1 > 1 is false.
bool overlaps(const float* a, const float* b) {
    for (int i = 0; i < 3; ++i) {
        if (a[2 * i] > b[2 * i + 1] || a[2 * i + 1] < b[2 * i]) {
            return false;
        }
    }
    return true;
}

// A null body means static geometry and counts as not awake, like a disabled body.
bool awake(const dxBody* b) {
    return b && !(b->flags & kBodyDisabled);
}

ProfileTag profileTag_p_SpaceCollide("p_SpaceCollide");
ProfileTag profileTag_p_dxSimpleSpace_cleanGeoms("p_dxSimpleSpace_cleanGeoms");
ProfileTag profileTag_p_dxSimpleSpace_collide("p_dxSimpleSpace_collide");

} // namespace

dxSpace::dxSpace(dxSpace* parent)
    : dxGeom(parent, 0), mCount(0), mFirst(nullptr), mCleanup(1), mCurrentIndex(0), mCurrentGeom(nullptr),
      mLockCount(0) {}

dxSpace::~dxSpace() {
    if (mCleanup) {
        for (dxGeom* g = mFirst; g;) {
            // The successor is read first because GeomDestroy ends the life of g and its links.
            dxGeom* next = g->mNext;
            GeomDestroy(g);
            g = next;
        }
    } else {
        // The geoms outlive the space here, so each is detached and left without a parent or list
        // links.
        while (mFirst) {
            remove(mFirst);
        }
    }
}

// The union of the children's boxes, or a zero box for an empty space. Stale children are
// recomputed on the way, but their dirty flag stays set for cleanGeoms.
void dxSpace::computeAABB() {
    if (!mFirst) {
        for (float& v : mAABB) {
            v = 0.0f;
        }
        return;
    }
    for (int i = 0; i < 3; ++i) {
        mAABB[2 * i] = kInfinity;
        mAABB[2 * i + 1] = -kInfinity;
    }
    for (dxGeom* g = mFirst; g; g = g->mNext) {
        if (g->mFlags & kGeomBoxStale) {
            g->computeAABB();
            g->mFlags &= ~kGeomBoxStale;
        }
        for (int i = 0; i < 3; ++i) {
            if (g->mAABB[2 * i] < mAABB[2 * i]) {
                mAABB[2 * i] = g->mAABB[2 * i];
            }
            if (g->mAABB[2 * i + 1] > mAABB[2 * i + 1]) {
                mAABB[2 * i + 1] = g->mAABB[2 * i + 1];
            }
        }
    }
}

// Asking for index i right after i - 1 takes one step from the cached geom; any other index walks
// from the head. An index below zero or past the end gives null, which also empties the cache.
dxGeom* dxSpace::getGeom(int i) {
    dxGeom* g;
    if (mCurrentGeom && i == mCurrentIndex + 1) {
        g = mCurrentGeom->mNext;
    } else {
        g = mFirst;
        for (int k = 0; k < i && g; ++k) {
            g = g->mNext;
        }
        if (i < 0) {
            g = nullptr;
        }
    }
    mCurrentGeom = g;
    mCurrentIndex = i;
    return g;
}

// Pushes g at the head, where a dirty geom keeps the dirty-first order. mTome holds the address of
// the pointer that leads to a geom, so the old head's mTome must move to g->mNext. g must not be
// in another list, since its old links are overwritten.
void dxSpace::add(dxGeom* g) {
    g->mParentSpace = this;
    g->mNext = mFirst;
    g->mTome = &mFirst;
    if (mFirst) {
        mFirst->mTome = &g->mNext;
    }
    mFirst = g;
    mCount++;
    mCurrentGeom = nullptr;
    g->mFlags |= kGeomDirty | kGeomBoxStale | kGeomMoved;
    GeomMoved(this);
}

// Unlinks without a walk by writing through mTome, which works alike for the head and for later
// geoms. g must be in this space's list, as its mTome is followed unchecked.
void dxSpace::remove(dxGeom* g) {
    if (g->mNext) {
        g->mNext->mTome = g->mTome;
    }
    *g->mTome = g->mNext;
    mCount--;
    g->mNext = nullptr;
    g->mTome = nullptr;
    g->mParentSpace = nullptr;
    mCurrentGeom = nullptr;
    GeomMoved(this);
}

// Moves g to the head so that cleanGeoms finds it before the first clean geom. The count and the
// flags stay as they are; setting kGeomDirty is up to the caller.
void dxSpace::dirty(dxGeom* g) {
    if (g->mNext) {
        g->mNext->mTome = g->mTome;
    }
    *g->mTome = g->mNext;
    g->mNext = mFirst;
    g->mTome = &mFirst;
    if (mFirst) {
        mFirst->mTome = &g->mNext;
    }
    mFirst = g;
    // The walk cache names a position in the old order; a cached successor would now skip
    // or repeat geoms.
    mCurrentGeom = nullptr;
}

bool dxSpace::validate(const char** why) const {
    auto fail = [why](const char* reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    int n = 0;
    bool sawClean = false;
    // The address that the next geom's mTome has to equal: first the head pointer, then the mNext
    // of the geom before.
    dxGeom* const* link = &mFirst;
    for (dxGeom* g = mFirst; g; g = g->mNext) {
        if (g->mTome != link) {
            return fail("geom back link");
        }
        if (g->mParentSpace != this) {
            return fail("geom parent");
        }
        // Checked inside the loop, so a list that runs too long stops here.
        if (++n > mCount) {
            return fail("list longer than the count");
        }
        if (g->mFlags & kGeomDirty) {
            if (sawClean) {
                return fail("dirty geom after a clean one");
            }
        } else {
            sawClean = true;
        }
        // The nested space has already written its own reason, so it is passed up unchanged.
        if (g->isSpace() && !static_cast<const dxSpace*>(g)->validate(why)) {
            return false;
        }
        link = &g->mNext;
    }
    if (n != mCount) {
        return fail("count");
    }
    if (mCurrentGeom) {
        const dxGeom* g = mFirst;
        for (int k = 0; k < mCurrentIndex && g; ++k) {
            g = g->mNext;
        }
        if (g != mCurrentGeom) {
            return fail("getGeom cache");
        }
    }
    return true;
}

dxSimpleSpace::dxSimpleSpace(dxSpace* parent) : dxSpace(parent) {
    mClass = eGeomSpace;
}

// Stops at the first clean geom, which is why dirty geoms must stand in front. A nested space is
// cleaned before its own box is computed, so that box is built from current children.
void dxSimpleSpace::cleanGeoms() {
    ProfileScope profile(profileTag_p_dxSimpleSpace_cleanGeoms);
    mLockCount++;
    for (dxGeom* g = mFirst; g && (g->mFlags & kGeomDirty); g = g->mNext) {
        if (g->isSpace()) {
            static_cast<dxSpace*>(g)->cleanGeoms();
        }
        if (g->mFlags & kGeomBoxStale) {
            g->computeAABB();
        }
        g->mFlags &= ~(kGeomDirty | kGeomBoxStale);
    }
    mLockCount--;
}

int dxSimpleSpace::getSizeInBytes() const {
    return int(sizeof(dxSimpleSpace));
}

// Takes g2 from behind g1, so an unordered pair comes up once. Boxes are cleaned first because the
// pair test compares them. The walk follows the links after the callback returns, so a callback
// that reorders or removes geoms would change which pairs are seen.
void dxSimpleSpace::collide(void* data, NearCallback callback) {
    ProfileScope profile(profileTag_p_dxSimpleSpace_collide);
    mLockCount++;
    cleanGeoms();
    for (dxGeom* g1 = mFirst; g1; g1 = g1->mNext) {
        if (!(g1->mFlags & kGeomEnabled)) {
            continue;
        }
        for (dxGeom* g2 = g1->mNext; g2; g2 = g2->mNext) {
            dxGeom *first, *second;
            if ((g2->mFlags & kGeomEnabled) && spacePairTest(g1, g2, &first, &second)) {
                callback(data, first, second);
            }
        }
    }
    mLockCount--;
}

void dxSimpleSpace::collide2(void*, dxGeom*, NearCallback) {
    GTFO("collide2 not supported");
}

// The non-throwing new turns a failed allocation into null, which goes to GTFO.
dxSpace* SimpleSpaceCreate(dxSpace* parent) {
    dxSimpleSpace* s = new (std::nothrow) dxSimpleSpace(parent);
    if (!s) {
        GTFO("Out of memory");
    }
    return s;
}

void SpaceAdd(dxSpace* space, dxGeom* g) {
    space->add(g);
}

void SpaceRemove(dxSpace* space, dxGeom* g) {
    space->remove(g);
}

void SpaceCollide(dxSpace* space, void* data, NearCallback callback) {
    ProfileScope profile(profileTag_p_SpaceCollide);
    space->collide(data, callback);
}

void SpaceDestroy(dxSpace* space) {
    GeomDestroy(space);
}

// Runs the flag and mask tests first and the box test last, so the filters can be asked about
// geoms that are far apart. The outputs are written only on acceptance.
bool spacePairTest(dxGeom* g1, dxGeom* g2, dxGeom** first, dxGeom** second) {
    dxBody* b1 = g1->mBody;
    dxBody* b2 = g2->mBody;
    if (!awake(b1) && !awake(b2)) {
        return false;
    }
    // Parts of one body do not collide with each other. Two static geoms were already turned away
    // above.
    if (b1 == b2) {
        return false;
    }
    if (!(g1->mFlags & kGeomEnabled) || !(g2->mFlags & kGeomEnabled)) {
        return false;
    }
    // Both directions must agree: if g1 collides with g2's category but g2's collide bits leave
    // out g1's, the pair is refused.
    if (!(g1->mCategoryBits & g2->mCollideBits) || !(g2->mCategoryBits & g1->mCollideBits)) {
        return false;
    }
    if (g1->mCollideFilter && !g1->mCollideFilter(g1->mNotifyContext, g1, g2)) {
        return false;
    }
    if (g2->mCollideFilter && !g2->mCollideFilter(g2->mNotifyContext, g2, g1)) {
        return false;
    }
    dxGeom* a = g1;
    dxGeom* b = g2;
    // Only g1 needs a look: a conveyor in g2 is second already, and with two conveyors g1 becomes
    // the second.
    if (g1->mMaterial == eGeomMaterialConveyor) {
        a = g2;
        b = g1;
    }
    if (!overlaps(a->mAABB, b->mAABB)) {
        return false;
    }
    *first = a;
    *second = b;
    return true;
}
