// Geoms, the pair-collider table and ground types (see geom.h).
#include "engine/physics/geom.h"

#include "engine/collision/bounding_volume.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/ground/memory/heap.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/space.h"

#include <cstring>

// Keeps each geom's pose, body link and filter settings, and picks the pair generator for two
// geoms. A geom's mR and mPos point at a heap block it owns, at its body's arrays, or at the
// results inside an offset transform, whose source pointers then lead to the block or the body.
// Functions that change the pose source write or repoint it, refresh the transform and call
// GeomMoved so that the spaces above learn of it. The collider table below is shared by all geoms,
// filled when the first one is constructed, and read by Collide.
SColliderEntry colliders[eGeomClassCount][eGeomClassCount];

ProfileTag profileTag_p_Collide("p_Collide");

namespace {

bool colliders_initialized = false;

constexpr int kPoseFloats = 16; // 12 rotation floats, then 4 position floats

// Rotation and position share one block, so freeing the rotation pointer releases both. The
// contents are uninitialised and the caller fills all 16 floats.
float* allocPose(const char* failure) {
    float* block = static_cast<float*>(ourMalloc(kPoseFloats * sizeof(float)));
    if (!block) {
        GTFO("%s", failure);
    }
    return block;
}

// The block a geom owns while it is not on a body.
float* ownPoseBlock(dxGeom* g) {
    // With a transform, mR points into the transform record itself, so the heap block has to be
    // found through sourceR.
    return g->mTransform ? g->mTransform->sourceR : g->mR;
}

// Registers fn for both orders of a class pair; an entry that is already filled is kept. Sphere
// (0) with box (1) sets [0][1] with reverse 0 and [1][0] with reverse 1. For two equal classes the
// second test finds the entry just written, so reverse stays 0.
void setCollider(int a, int b, GeomCollider fn, int count) {
    if (!colliders[a][b].fn) {
        colliders[a][b] = {fn, 0, short(count)};
    }
    if (!colliders[b][a].fn) {
        colliders[b][a] = {fn, 1, short(count)};
    }
}

// After a pose source changed: the final pose, then the last position follows it.
void refreshTransform(dxGeom* g) {
    // Setting the last position equal to the new one keeps a teleport or a changed offset from
    // looking like motion.
    GeomUpdateTransform(g);
    std::memcpy(g->mTransform->lastPos, g->mTransform->finalPos, 4 * sizeof(float));
}

// Walks the links rather than the geoms, so the list head needs no special case. It needs a
// non-null mBody and leaves mBody and mBodyNext as they were, for the caller to reset.
void unlinkFromBody(dxGeom* g) {
    for (dxGeom** link = &g->mBody->firstGeom; *link; link = &(*link)->mBodyNext) {
        if (*link == g) {
            *link = g->mBodyNext;
            return;
        }
    }
}

} // namespace

// mClass stays -1 until a derived constructor sets it, and Collide returns 0 for such a geom.
// SpaceAdd therefore runs while the class id and the derived fields are still unset.
dxGeom::dxGeom(dxSpace* space, int placeable)
    : mClass(-1), mSweepSlot(-1), mMaterial(eGeomMaterialDefault), mNext(nullptr), mTome(nullptr),
      mParentSpace(nullptr), mFlags(kGeomDirty | kGeomBoxStale | kGeomEnabled | kGeomMoved), mAABB{}, mActor(nullptr),
      mGroundType(0), mBody(nullptr), mBodyNext(nullptr), mR(nullptr), mPos(nullptr), mLastPos(nullptr),
      mIslandStamp(0), mNotifyContext(nullptr), mContactCallback(nullptr), mContactThreshold(0.0f),
      mCollideFilter(nullptr), mTransform(nullptr), mCacheSlot(-1), mCategoryBits(0xFFFFFFFFu),
      mCollideBits(0xFFFFFFFFu) {
    // A geom that is not placeable keeps null pose pointers and no kGeomOwnPose flag.
    if (placeable) {
        float* block = allocPose("Out of memory");
        mR = block;
        mPos = block + 12;
        dRSetIdentity(mR);
        std::memset(mPos, 0, 4 * sizeof(float));
        mFlags |= kGeomOwnPose;
    }
    initColliders();
    if (space) {
        SpaceAdd(space, this);
    }
}

// The order matters: the pose block may only be reachable through mTransform, so it is freed
// before the transform record.
dxGeom::~dxGeom() {
    if (mParentSpace) {
        SpaceRemove(mParentSpace, this);
    }
    // The flag stays set while the geom is on a body, but GeomSetBody has freed the block by then
    // and the pose belongs to the body. Without the mBody test the body's own array would be
    // freed.
    if ((mFlags & kGeomOwnPose) && !mBody) {
        ourFree(ownPoseBlock(this));
    }
    if (mTransform) {
        ourFree(mTransform);
    }
    if (mBody) {
        unlinkFromBody(this);
    }
    CBoundingVolumeNode::releaseGeom(this);
}

bool dxGeom::AABBTest(dxGeom*, float*) {
    return true;
}

void initColliders() {
    if (colliders_initialized) {
        return;
    }
    colliders_initialized = true;
    // A null fn means that the pair has no generator. Plane against plane, or set against set, is
    // never registered, so Collide returns 0 for them.
    std::memset(colliders, 0, sizeof(colliders));
    setCollider(eGeomSphere, eGeomSphere, CollideSphereSphere, 1);
    setCollider(eGeomSphere, eGeomBox, CollideSphereBox, 1);
    setCollider(eGeomSphere, eGeomPlane, CollideSpherePlane, 1);
    setCollider(eGeomBox, eGeomBox, CollideBoxBox, 5);
    setCollider(eGeomBox, eGeomPlane, CollideBoxPlane, 3);
    setCollider(eGeomCapsule, eGeomSphere, CollideCapsuleSphere, 1);
    setCollider(eGeomCapsule, eGeomBox, CollideCapsuleBox, 2);
    setCollider(eGeomCapsule, eGeomCapsule, CollideCapsuleCapsule, 2);
    setCollider(eGeomCapsule, eGeomPlane, CollideCapsulePlane, 2);
    setCollider(eGeomCylinder, eGeomPlane, CollideCylPlane, 3);
    setCollider(eGeomCylinder, eGeomBox, CollideCylBox, 9);
    setCollider(eGeomCylinder, eGeomSphere, CollideCylS, 1);
    setCollider(eGeomCylinder, eGeomCylinder, CollideCylCyl, 5);
    setCollider(eGeomCylinder, eGeomCapsule, CollideCylCapsule, 1);
    setCollider(eGeomConvex, eGeomPlane, CollideConvexPlane, 5);
    setCollider(eGeomConvex, eGeomBox, CollideConvexBox, 5);
    setCollider(eGeomConvex, eGeomSphere, CollideConvexSphere, 1);
    setCollider(eGeomConvex, eGeomCylinder, CollideConvexCylinder, 5);
    setCollider(eGeomConvex, eGeomCapsule, CollideConvexCapsule, 2);
    setCollider(eGeomConvex, eGeomConvex, CollideConvexConvex, 5);
    // The order of the class arguments decides what the generator receives: here the box comes
    // first and the set second, whatever the function's name suggests.
    setCollider(eGeomBox, eGeomSet, CollideSetBox, 0xFFFF);
    setCollider(eGeomSphere, eGeomSet, CollideSetSphere, 0xFFFF);
    setCollider(eGeomCylinder, eGeomSet, CollideSetCylinder, 0xFFFF);
    setCollider(eGeomCapsule, eGeomSet, CollideSetCapsule, 0xFFFF);
    setCollider(eGeomConvex, eGeomSet, CollideConvexSet, 0xFFFF);
}

// Returns the number of contacts, with normals pointing toward o1 in either argument order. For a
// box and a sphere the entry [1][0] is reversed, so CollideSphereBox gets (sphere, box) and its
// normals point toward the sphere. Negating them makes them point toward the box, which is o1.
int Collide(dxGeom* o1, dxGeom* o2, int flags, ContactGeom* contacts, int stride) {
    if (o1 == o2) {
        return 0;
    }
    ProfileScope profile(profileTag_p_Collide);
    const int c1 = o1->mClass, c2 = o2->mClass;
    if (c1 < 0 || c1 >= eGeomClassCount || c2 < 0 || c2 >= eGeomClassCount) {
        return 0;
    }
    const SColliderEntry& e = colliders[c1][c2];
    if (!e.fn) {
        return 0;
    }
    if (!e.reverse) {
        return e.fn(o1, o2, flags, contacts, stride);
    }
    const int n = e.fn(o2, o1, flags, contacts, stride);
    for (int i = 0; i < n; ++i) {
        // The stride is in bytes and may exceed sizeof(ContactGeom), so plain array indexing would
        // hit the wrong records.
        ContactGeom* c = reinterpret_cast<ContactGeom*>(reinterpret_cast<char*>(contacts) + i * stride);
        c->normal[0] = -c->normal[0];
        c->normal[1] = -c->normal[1];
        c->normal[2] = -c->normal[2];
    }
    return n;
}

void GeomDestroy(dxGeom* g) {
    delete g;
}

// On a body this moves the body, not the geom itself. With a transform it sets the source: source
// (1,2,3), no rotation and offset (0,0,2) put the geom at (1,2,5). A geom with neither body nor
// pose block must not be passed.
void GeomSetPosition(dxGeom* g, float x, float y, float z) {
    if (g->mBody) {
        BodySetPosition(g->mBody, x, y, z);
        return;
    }
    if (g->mTransform) {
        float* p = g->mTransform->sourcePos;
        p[0] = x;
        p[1] = y;
        p[2] = z;
        refreshTransform(g);
    } else {
        g->mPos[0] = x;
        g->mPos[1] = y;
        g->mPos[2] = z;
    }
    GeomMoved(g);
}

// R is 3 rows of 4 floats. As with the position, a body or a transform source takes the value, and
// the geom's final rotation follows from it.
void GeomSetRotation(dxGeom* g, const float* R) {
    if (g->mBody) {
        BodySetRotation(g->mBody, R);
        return;
    }
    if (g->mTransform) {
        std::memcpy(g->mTransform->sourceR, R, 12 * sizeof(float));
        refreshTransform(g);
    } else {
        std::memcpy(g->mR, R, 12 * sizeof(float));
    }
    GeomMoved(g);
}

// The pointer is live and gives the final pose when there is a transform. GeomSetBody and
// GeomSetTransform can repoint it, so it should not be kept across them.
float* GeomGetPosition(dxGeom* g) {
    return g->mPos;
}

float* GeomGetRotation(dxGeom* g) {
    return g->mR;
}

// Hands out the stored box as it stands; nothing is recomputed here, even while kGeomBoxStale is
// set.
const float* GeomGetAABB(dxGeom* g) {
    return g->mAABB;
}

// Moves the geom onto body b, or off its body when b is null. Detaching copies the body's pose
// into a fresh block, so the geom stays where it was and no longer follows the body.
void GeomSetBody(dxGeom* g, dxBody* b) {
    if (!b) {
        if (!g->mBody) {
            return;
        }
        float* block = allocPose("GeomSetBody - Out of memory");
        std::memcpy(block, g->mBody->R, 12 * sizeof(float));
        std::memcpy(block + 12, g->mBody->pos, 4 * sizeof(float));
        // The block is the geom's own now, whatever it was made as, so it goes with the geom.
        g->mFlags |= kGeomOwnPose;
        if (g->mTransform) {
            g->mTransform->sourceR = block;
            g->mTransform->sourcePos = block + 12;
            if (g->mBody->tunnelState == 0) {
                std::memcpy(g->mTransform->lastPos, g->mTransform->finalPos, 4 * sizeof(float));
            }
            refreshTransform(g);
        } else {
            g->mR = block;
            g->mPos = block + 12;
            g->mLastPos = nullptr;
        }
        unlinkFromBody(g);
        g->mBody = nullptr;
        g->mBodyNext = nullptr;
        return;
    }
    // Going on would link the geom into the same list again.
    if (g->mBody == b) {
        return;
    }
    // The own block is released before the pose pointers are overwritten, as they are the only way
    // to reach it. A geom coming from another body has no block, only a list entry to remove, and
    // that needs the old mBody.
    if (!g->mBody) {
        ourFree(ownPoseBlock(g));
    } else {
        unlinkFromBody(g);
        g->mBodyNext = nullptr;
    }
    g->mBody = b;
    g->mBodyNext = b->firstGeom;
    b->firstGeom = g;
    // Covers a callback set before the geom went on the body; GeomSetNotifyContactCallback covers
    // the opposite order.
    if (g->mContactCallback) {
        b->flags |= kBodyContactNotify;
    }
    if (g->mTransform) {
        // Only the source is repointed. mR and mPos keep pointing at the transform's results,
        // which must be recomputed when the body moves, while an untransformed geom shares the
        // body's arrays directly.
        g->mTransform->sourceR = b->R;
        g->mTransform->sourcePos = b->pos;
        if (b->tunnelState == 0) {
            std::memcpy(g->mTransform->lastPos, g->mTransform->finalPos, 4 * sizeof(float));
        }
        refreshTransform(g);
    } else {
        g->mR = b->R;
        g->mPos = b->pos;
        g->mLastPos = b->lastPos;
    }
    GeomMoved(g);
}

dxBody* GeomGetBody(dxGeom* g) {
    return g->mBody;
}

dxGeom* GeomGetBodyNext(dxGeom* g) {
    return g->mBodyNext;
}

SGeomTransform* CreateGeomTransform() {
    SGeomTransform* t = static_cast<SGeomTransform*>(ourMalloc(sizeof(SGeomTransform)));
    if (!t) {
        GTFO("CreateGeomTransform - Out of memory");
    }
    // Zeroing leaves offsetR all zero, which is not a rotation; the caller must fill it before
    // GeomSetTransform uses it.
    std::memset(t, 0, sizeof(*t));
    return t;
}

void GeomCreateTransform(dxGeom* g, float* pos, float* R) {
    SGeomTransform* t = CreateGeomTransform();
    if (pos) {
        std::memcpy(t->offsetPos, pos, 3 * sizeof(float));
    }
    if (R) {
        std::memcpy(t->offsetR, R, 12 * sizeof(float));
    } else {
        // Entries 0, 5 and 10 are the diagonal of a matrix stored as 3 rows of 4, so a null R
        // means no rotation.
        t->offsetR[0] = t->offsetR[5] = t->offsetR[10] = 1.0f;
    }
    GeomSetTransform(g, t);
}

// The geom takes over t and releases it with ourFree, so t must come from ourMalloc. mR and mPos
// must still be the real source pose here, because they are saved as the source before being
// redirected to the results.
void GeomSetTransform(dxGeom* g, SGeomTransform* t) {
    g->mTransform = t;
    t->sourceR = g->mR;
    t->sourcePos = g->mPos;
    g->mR = t->finalR;
    g->mPos = t->finalPos;
    g->mLastPos = t->lastPos;
    refreshTransform(g);
    GeomMoved(g);
}

bool GeomIsTransformed(dxGeom* g) {
    return g->mTransform != nullptr;
}

float* GeomGetTransformPosition(dxGeom* g) {
    return g->mTransform->offsetPos;
}

void GeomSetTransformPosition(dxGeom* g, float x, float y, float z) {
    SGeomTransform* t = g->mTransform;
    t->offsetPos[0] = x;
    t->offsetPos[1] = y;
    t->offsetPos[2] = z;
    refreshTransform(g);
    GeomMoved(g);
}

// Computes finalR = S * O and finalPos = S * offset + source position, leaving lastPos alone. With
// S a quarter turn about z, offset (2,0,0) and source (5,5,0), the geom lands at (5,7,0).
void GeomUpdateTransform(dxGeom* g) {
    SGeomTransform* t = g->mTransform;
    // A geom made without a pose of its own has no source until it goes on a body.
    if (!t->sourceR || !t->sourcePos) {
        return;
    }
    const float* S = t->sourceR;
    const float* O = t->offsetR;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t->finalR[i * 4 + j] = S[i * 4] * O[j] + S[i * 4 + 1] * O[4 + j] + S[i * 4 + 2] * O[8 + j];
        }
        t->finalPos[i] = S[i * 4] * t->offsetPos[0] + S[i * 4 + 1] * t->offsetPos[1] + S[i * 4 + 2] * t->offsetPos[2] +
                         t->sourcePos[i];
    }
}

// Marks the geom only on a real change, so repeated calls cost nothing in the spaces above.
void GeomEnable(dxGeom* g) {
    if (!(g->mFlags & kGeomEnabled)) {
        GeomMoved(g);
        g->mFlags |= kGeomEnabled;
    }
}

void GeomDisable(dxGeom* g) {
    if (g->mFlags & kGeomEnabled) {
        GeomMoved(g);
        g->mFlags &= ~kGeomEnabled;
    }
}

int GeomIsEnabled(dxGeom* g) {
    return (g->mFlags & kGeomEnabled) ? 1 : 0;
}

int GeomGetClass(dxGeom* g) {
    return g->mClass;
}

void GeomSetCategoryBits(dxGeom* g, unsigned long bits) {
    g->mCategoryBits = unsigned(bits);
}

void GeomSetCollideBits(dxGeom* g, unsigned long bits) {
    g->mCollideBits = unsigned(bits);
}

unsigned long GeomGetCollideBits(dxGeom* g) {
    return g->mCollideBits;
}

void GeomSetMaterial(dxGeom* g, EGeomMaterial material) {
    g->mMaterial = material;
}

EGeomMaterial GeomGetMaterial(dxGeom* g) {
    return g->mMaterial;
}

void GeomSetGroundType(dxGeom* g, int type) {
    g->mGroundType = type;
}

int GeomGetGroundType(dxGeom* g) {
    return g->mGroundType;
}

void GeomSetActor(dxGeom* g, CActor* actor) {
    g->mActor = actor;
}

CActor* GeomGetActor(dxGeom* g) {
    return g->mActor;
}

void GeomSetNotifyContext(dxGeom* g, void* context) {
    g->mNotifyContext = context;
}

void GeomSetNotifyContactThreshold(dxGeom* g, float threshold) {
    g->mContactThreshold = threshold;
}

void GeomSetCollideFilterCallback(dxGeom* g, GeomCollideFilter filter) {
    g->mCollideFilter = filter;
}

// Clearing the callback leaves the body's flag set, since another geom on that body may still have
// one.
void GeomSetNotifyContactCallback(dxGeom* g, GeomContactCallback callback) {
    g->mContactCallback = callback;
    if (callback && g->mBody) {
        g->mBody->flags |= kBodyContactNotify;
    }
}

void GeomMoved(dxGeom* g) {
    constexpr unsigned kStale = kGeomDirty | kGeomBoxStale | kGeomMoved;
    // Climbs while the geom is clean, flagging it and telling its space, and stops at the first
    // dirty geom or at the top. If the direct space is clean but the one above it is dirty,
    // dirty() is called for the geom and for the direct space; the loop below then flags the rest.
    while (g->mParentSpace && !(g->mFlags & kGeomDirty)) {
        g->mFlags |= kStale;
        g->mParentSpace->dirty(g);
        g = g->mParentSpace;
    }
    // Already dirty geoms keep their place, but every box above still goes stale.
    for (; g; g = g->mParentSpace) {
        g->mFlags |= kStale;
    }
}

namespace {

struct SGroundType {
    const char* code;
    unsigned color;
};

// Indexed by ground type. The size 30 is repeated in the bounds checks of both getters and must
// change with them.
const SGroundType theGroundTypes[30] = {
    {"df", 0xFFFF00FF}, {"no", 0xFFFF00FF}, {"co", 0xFF808080}, {"di", 0xFF808080}, {"gr", 0xFF808080},
    {"me", 0xFF808080}, {"wa", 0xFF0000C8}, {"wo", 0xFF808080}, {"ma", 0xFF808080}, {"mu", 0xFF808080},
    {"ca", 0xFF808080}, {"bl", 0xFFFF0000}, {"gl", 0xFF808080}, {"gv", 0xFF808080}, {"lv", 0xFFFF00FF},
    {"br", 0xFFFF00FF}, {"fl", 0xFFB4988F}, {"sn", 0xFFC8C8C8}, {"ra", 0xFF646464}, {"pl", 0xFFFF00FF},
    {"sh", 0xFFFF00FF}, {"dr", 0xFFFF00FF}, {"cr", 0xFFFF00FF}, {"ta", 0xFFFF00FF}, {"hl", 0xFFFF00FF},
    {"bp", 0xFFFF00FF}, {"ws", 0xFF0000C8}, {"as", 0xFFFF00FF}, {"gb", 0xFFFF00FF}, {"cb", 0xFF825748},
};

} // namespace

const char* getGroundTypeCode(int type) {
    return (type >= 0 && type < 30) ? theGroundTypes[type].code : "df";
}

unsigned getGroundTypeDebugColor(int type) {
    return (type >= 0 && type < 30) ? theGroundTypes[type].color : 0xFFFF00FFu;
}
