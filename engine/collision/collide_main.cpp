// The collision query object: life cycle, copying, set-ups, nearest-time bookkeeping, the
// result list and the move into an object's frame and back.
#include "engine/collision/collide_main.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <cfloat>
#include <new>

namespace {

// Holds one collision query: a shape, its motion, the nearest hit time so far and the results
// found at that time. A set-up picks the shape kind, stores shape and motion, then calls
// updateIntersectT or sets nearestT itself, so that queryBox bounds the sweep up to that time. To
// test against a placed object, instance writes the query into a second object in that object's
// frame, and instanceRestore merges the hits back. The kind decides which shape member is live,
// and setPrimitiveType builds or releases mesh and hull storage as it changes. Results go to the
// embedded slot, a caller's list or an owned array.
ProfileTag ourCopyTag("CCoInfo_copyNoData");
ProfileTag ourUpdateTag("CCoInfo_updateIntersectT");
ProfileTag ourInstanceTag("CCoInfo_instance");
ProfileTag ourRestoreTag("CCoInfo_instanceRestore");
ProfileTag ourMovingSphereTag("CCoInfo_setupMovingSphere");
ProfileTag ourCapsuleTag("CCoInfo_setupCapsule");
ProfileTag ourPrecomputeMeshTag("CCoInfo_precomputeMesh");
ProfileTag ourUpdateMeshTag("CCoInfo_updateMesh");

// Needs a kind from 0 to 31, since a wider shift of a 32-bit value is undefined. Kind 10 gives
// 1024.
constexpr uint32_t kindBit(int kind) {
    return 1u << kind;
}

// The range test comes before the shift, so a kind outside 0 to 31 simply counts as no mesh.
bool isMeshKind(int kind) {
    return kind >= 0 && kind < 32 && (CCollisionInfo::meshType & kindBit(kind)) != 0;
}

bool isHullKind(int kind) {
    return kind >= 0 && kind < 32 && (CCollisionInfo::convexHullType & kindBit(kind)) != 0;
}

// A moving shape may start one inch (1/12 ft) behind its start position.
float oneInchBack(float length) {
    // Times are fractions of the displacement, so the inch is divided by its length: a move of 2
    // ft gives -1/24, and 1/24 of 2 ft is 1/12 ft. A zero length gives 0 and avoids the division.
    return length > 0.0f ? -1.0f / (12.0f * length) : 0.0f;
}

} // namespace

// Built from constant expressions, so the mask is ready before constructors of global objects run.
// A new mesh kind must get its bit here, or setPrimitiveType will not build its mesh and the copy
// code will skip it.
const uint32_t CCollisionInfo::meshType =
    kindBit(10) | kindBit(11) | kindBit(12) | kindBit(17) | kindBit(22) | kindBit(24);
const uint32_t CCollisionInfo::convexHullType = kindBit(23);

// ---- Records -------------------------------------------------------------------------------

int SCollisionEntity::getType() const {
    // The order sets the priority: actor, then breaker, then room. A record with breaker 4 and
    // room 7 therefore gives 3. Index 0 is a real breaker or room; only negative values mean none.
    if (actor) {
        return 1;
    }
    if (breaker >= 0) {
        return 3;
    }
    if (room >= 0) {
        return 2;
    }
    return 0;
}

// Indices go to -1, not 0, because 0 names a valid room or breaker in getType.
void SCollisionContext::reset() {
    actor = nullptr;
    room = -1;
    breaker = -1;
    part = -1;
    groundType = 0;
    triIndex = -1;
    leaf = nullptr;
    geom = nullptr;
}

// triCopy keeps its old contents; clearing sourceTri is what marks it as not in use, and
// instanceRestore tests that pointer before it moves the triangle.
void SCollisionResult::reset() {
    context.reset();
    point = CVector(0.0f, 0.0f, 0.0f);
    normal = CVector(0.0f, 0.0f, 0.0f);
    depth = 0.0f;
    sourceTri = nullptr;
    faceIndex = -1;
    contactCount = 0;
    valid = true;
    // The two times start as an inverted, empty interval, so the first real time is below one and
    // above the other.
    firstTime = FLT_MAX;
    secondTime = -FLT_MAX;
    triggerHit = false;
}

// Copies the triangle by value, so the result does not depend on the source staying alive. Null
// zeroes the corners and the normal. sourceTri is not touched here; the caller sets it.
void SCollisionResult::setTriangle(const SCollisionTri* tri) {
    if (tri) {
        triCopy = *tri;
        spare = 0;
    } else {
        triCopy.V0 = triCopy.V1 = triCopy.V2 = CVector(0.0f, 0.0f, 0.0f);
        triCopy.nx = triCopy.ny = triCopy.nz = 0.0f;
    }
}

// Leaves the other side with no actor, room or breaker. Both velocities are zero and already
// marked valid.
void SCollisionNotify::reset() {
    result.reset();
    other.actor = nullptr;
    other.room = -1;
    other.breaker = -1;
    otherVelocity = CVector(0.0f, 0.0f, 0.0f);
    myVelocity = CVector(0.0f, 0.0f, 0.0f);
    invEffectiveMass = 0.0f;
    extra0 = 0.5f;
    extra1 = 0.0f;
    velocitiesValid = true;
    flag1 = true;
}

// ---- Base: primitive kind and result list ----------------------------------------------------

SCollisionInfoODE::SCollisionInfoODE()
    : primitiveType(eCollisionPrimitiveNone), motionHint(false), deltaLength(0.0f), invDeltaLength(0.0f),
      deltaLengthSq(0.0f), delta(0.0f, 0.0f, 0.0f), deltaDir(0.0f, 0.0f, 0.0f), resultList(nullptr), resultCount(0),
      resultCapacity(0), resultListOwned(false) {
    context.reset();
}

// Compares the old kind with the new one, so primitiveType must hold a true value before the call
// and should not be assigned directly on a live object. A change between two mesh kinds, such as
// 10 to 11, keeps the mesh and its storage; leaving the group releases it, and entering it
// constructs an empty one.
void SCollisionInfoODE::setPrimitiveType(ECollisionPrimitiveType kind) {
    bool wasMesh = isMeshKind(primitiveType), isMesh = isMeshKind(kind);
    if (wasMesh && !isMesh) {
        mesh.reset();
    } else if (isMesh && !wasMesh) {
        mesh.constructor();
    }
    bool wasHull = isHullKind(primitiveType), isHull = isHullKind(kind);
    if (wasHull && !isHull) {
        hull.destructorConvexHull();
    } else if (isHull && !wasHull) {
        hull.constructorConvexHull();
    }
    // Stored last, because the tests above still need the old kind.
    primitiveType = kind;
}

// Frees the old array only if it is owned and really being replaced. The new list counts as
// borrowed: a caller that hands over an allocated array must set resultListOwned after this call.
// Passing the current pointer again changes just the count and capacity.
void SCollisionInfoODE::setResultList(SCollisionResult* list, int count, int capacity) {
    if (resultList != list && resultListOwned) {
        delete[] resultList;
        resultListOwned = false;
    }
    resultList = list;
    resultCount = count;
    resultCapacity = capacity;
}

// Hands out a cleared slot, or null if there is no list or no room for even one result. With
// capacity 4 and count 2 it returns index 2 and the count becomes 3. With count 4 it returns index
// 3 again, so a full list loses its last entry and never refuses a hit.
SCollisionResult* SCollisionInfoODE::nextResult() {
    if (resultCapacity < 1 || !resultList) {
        return nullptr;
    }
    if (resultCount < resultCapacity) {
        ++resultCount;
    } else {
        // Also pulls back a count that was set above the capacity, keeping the index below in
        // range.
        resultCount = resultCapacity;
    }
    SCollisionResult* r = &resultList[resultCount - 1];
    r->reset();
    return r;
}

SCollisionResult* SCollisionInfoODE::takeResultSlot(const char* fatalText) {
    SCollisionResult* r = nextResult();
    if (!r) {
        // The text goes through a format of its own, so a percent sign in it is not read as a
        // directive.
        GTFO("%s", fatalText);
    }
    // Must follow nextResult, whose reset clears the slot's context.
    r->context = context;
    return r;
}

// Gives the latest result. Counts 0 and 1 both give slot 0, so a non-null pointer does not prove a
// hit; check resultCount for that.
SCollisionResult* SCollisionInfoODE::getResult() const {
    if (!resultList) {
        return nullptr;
    }
    return &resultList[resultCount > 1 ? resultCount - 1 : 0];
}

// Keeps the five motion fields consistent, so change the motion through here. For (3, 0, 4) the
// squared length is 25, the length 5, the inverse 0.2 and the direction (0.6, 0, 0.8). A zero move
// sets the inverse to 0 instead of dividing by zero.
void SCollisionInfoODE::setDisplacement(const CVector& d) {
    delta = d;
    deltaLengthSq = d.lengthSq();
    if (deltaLengthSq > 0.0f) {
        deltaDir = d;
        // Normalizes deltaDir in place and returns the length it had before.
        deltaLength = collide_Normalize(deltaDir);
        invDeltaLength = 1.0f / deltaLength;
    } else {
        deltaLength = invDeltaLength = 0.0f;
        delta = deltaDir = CVector(0.0f, 0.0f, 0.0f);
    }
}

// ---- Life cycle ----------------------------------------------------------------------------

CCollisionInfo::CCollisionInfo() {
    constructor();
}

CCollisionInfo::CCollisionInfo(const CCollisionInfo& src) {
    // Assignment reads the target's kind, capacity and ownership flag, so they must be valid
    // before it runs.
    constructor();
    *this = src;
}

// Going back to the defaults is also the release path: the change to kind none frees mesh or hull
// storage, and the switch to the embedded slot frees an owned list.
CCollisionInfo::~CCollisionInfo() {
    setDefaults();
}

// Sets the fields that setDefaults reads before it writes them. A stray ownership flag would make
// setResultList delete a pointer that was never allocated.
void CCollisionInfo::constructor() {
    resultList = nullptr;
    resultListOwned = false;
    primitiveType = eCollisionPrimitiveNone;
    deltaLength = invDeltaLength = deltaLengthSq = 0.0f;
    delta = deltaDir = CVector(0.0f, 0.0f, 0.0f);
    setDefaults();
}

void CCollisionInfo::setDefaults() {
    motionHint = false;
    skipLevelGeometry = false;
    skipBreakableParts = false;
    stopAtFirstHit = false;
    hitWater = false;
    oneSided = false;
    stats[0] = stats[1] = stats[2] = stats[3] = 0;
    purpose = 0;
    queryActor = nullptr;
    minTime = 0.0f;
    slopeLimit = 1.01f;
    // Done before updateIntersectT below, so that no shape is asked for a box after its storage is
    // gone.
    setPrimitiveType(eCollisionPrimitiveNone);
    ignoreCount = 0;
    typeFilter[0] = 0;
    embeddedResult.reset();
    context.reset();
    currentTri = nullptr;
    // The embedded slot gives a capacity of one, so a query can record a hit without a list from
    // the caller.
    setResultList(&embeddedResult, 0, 1);
    updateIntersectT(kCollisionNoHitTime);
    meshSweepT = kCollisionNoHitTime;
}

// Shared by operator= and instance, which afterwards fill in the shape, one by copying and the
// other by transforming. The result list pointer is left out on purpose, since it may point at the
// source's own embedded slot.
void CCollisionInfo::copyCommon(const CCollisionInfo& src) {
    ProfileScope scope(ourCopyTag);
    // Comes first so that mesh or hull storage exists when the caller fills the shape.
    setPrimitiveType(src.primitiveType);
    motionHint = src.motionHint;
    hitWater = src.hitWater;
    purpose = src.purpose;
    queryActor = src.queryActor;
    oneSided = src.oneSided;
    context = src.context;
    queryBox = src.queryBox;
    minTime = src.minTime;
    slopeLimit = src.slopeLimit;
    ignoreCount = src.ignoreCount;
    for (int i = 0; i < kMaxIgnoredActors; ++i) {
        ignoreList[i] = src.ignoreList[i];
    }
    for (int i = 0; i < kTypeFilterSize; ++i) {
        typeFilter[i] = src.typeFilter[i];
    }
    embeddedResult = src.embeddedResult;
    // Assigned directly, because updateIntersectT would wipe the embedded result copied just
    // above.
    nearestT = src.nearestT;
    meshSweepT = src.meshSweepT;
    deltaLength = src.deltaLength;
    invDeltaLength = src.invDeltaLength;
    deltaLengthSq = src.deltaLengthSq;
    delta = src.delta;
    deltaDir = src.deltaDir;
    stopAtFirstHit = src.stopAtFirstHit;
    skipLevelGeometry = src.skipLevelGeometry;
}

CCollisionInfo& CCollisionInfo::operator=(const CCollisionInfo& src) {
    if (this == &src) {
        return *this;
    }
    copyCommon(src);
    // The list only grows. A target of capacity 1 taking from a source of 8 gets an array of 8; a
    // target of 8 taking from a source of 1 keeps its list and overwrites the first slot.
    if (resultCapacity < src.resultCapacity) {
        // The nothrow form returns null on failure, so the check below is reached instead of an
        // exception leaving the function.
        SCollisionResult* list = new (std::nothrow) SCollisionResult[src.resultCapacity];
        if (!list) {
            GTFO("CCollision::operator= - Out of memory");
        }
        setResultList(list, 0, src.resultCapacity);
        // Set after setResultList, which uses the flag to decide whether the old list, perhaps the
        // embedded slot, is to be deleted.
        resultListOwned = true;
    }
    if (src.resultList) {
        for (int i = 0; i < src.resultCapacity; ++i) {
            resultList[i] = src.resultList[i];
        }
    }
    // Restored last, because setResultList has set the count to 0 if the list was replaced.
    resultCount = src.resultCount;
    switch (primitiveType) {
    case eCollisionPrimitiveRay:
        ray = src.ray;
        break;
    case eCollisionPrimitiveSphere:
    case eCollisionPrimitiveMovingSphere:
    case eCollisionPrimitiveSphereODE:
        sphere = src.sphere;
        break;
    case eCollisionPrimitiveParticle:
        particle = src.particle;
        break;
    case eCollisionPrimitiveMovingCapsule:
    case eCollisionPrimitiveCapsule:
        capsule = src.capsule;
        break;
    case eCollisionPrimitiveMovingCylinder:
    case eCollisionPrimitiveCylinder:
        cylinder = src.cylinder;
        break;
    case eCollisionPrimitiveBoxODE:
        box = src.box;
        break;
    case eCollisionPrimitiveConvexHull:
        // A copy of its own: a shared owned vertex array would be freed twice.
        hull.copyConvexHull(src.hull);
        break;
    default:
        if (isMeshKind(primitiveType)) {
            mesh.copy(src.mesh);
        }
        break;
    }
    return *this;
}

// ---- Nearest time --------------------------------------------------------------------------

void CCollisionInfo::updateIntersectT(float t) {
    // Results belong to one nearest time, so a new time drops them all. For a nearer hit, call
    // this first and take the result slot afterwards, or the new result is lost. Shape, kind and
    // delta must already be set, since the box is rebuilt from them.
    ProfileScope scope(ourUpdateTag);
    nearestT = t;
    embeddedResult.reset();
    resultCount = 0;
    recomputeQueryBox(t);
}

// Drops the results but keeps nearestT and the query box, unlike updateIntersectT.
void CCollisionInfo::resetIntersectionResults() {
    embeddedResult.reset();
    resultCount = 0;
}

// For moving shapes a smaller t gives a shorter sweep and so a tighter box. Rays, still spheres
// and hulls fall to the default and keep the box they already have.
void CCollisionInfo::recomputeQueryBox(float t) {
    switch (primitiveType) {
    case eCollisionPrimitiveMovingSphere:
        sphere.calcBoundingBox(queryBox, t, delta.x, delta.y, delta.z);
        break;
    case eCollisionPrimitiveParticle:
        particle.calcBoundingBox(queryBox, t);
        break;
    case eCollisionPrimitiveMovingCylinder:
        cylinder.calcBoundingBox(queryBox, t, delta.x, delta.y, delta.z);
        break;
    case eCollisionPrimitiveMovingCapsule:
        capsule.calcBoundingBox(queryBox, t, delta.x, delta.y, delta.z);
        break;
    case eCollisionPrimitiveStaticMesh:
        // A still mesh has no sweep time and passes -1 instead, as instance does.
        mesh.calcBoundingBox(queryBox, -1.0f);
        break;
    case eCollisionPrimitiveMovingMesh:
        mesh.calcBoundingBox(queryBox, t);
        break;
    case eCollisionPrimitiveBoxODE:
        box.calcBoundingBox(queryBox);
        break;
    case eCollisionPrimitiveCapsule:
        capsule.calcBoundingBox(queryBox);
        break;
    case eCollisionPrimitiveCylinder:
        cylinder.calcBoundingBox(queryBox);
        break;
    default:
        break;
    }
}

// ---- Set-ups -------------------------------------------------------------------------------

void CCollisionInfo::setupRay(const CVector& start, const CVector& end) {
    setPrimitiveType(eCollisionPrimitiveRay);
    ray.setup(&start.x, &end.x);
    oneSided = true;
    // Spans the whole segment and stays that way, since recomputeQueryBox has no ray case.
    queryBox.setToPoint(start);
    queryBox.add(end);
    minTime = 0.0f;
    updateIntersectT(kCollisionNoHitTime);
}

void CCollisionInfo::setupSphere(const CVector& centre, float radius) {
    setPrimitiveType(eCollisionPrimitiveSphere);
    sphere.setup(&centre.x, radius);
    queryBox.setToPoint(centre);
    // Pads the box by 0.05 beyond the radius: radius 1 gives 1.05 on each side of the centre.
    queryBox.expand(0.05f + radius);
    minTime = -radius;
    // The starting limit grows with the square of the radius, so radius 2 starts at four times
    // kCollisionNoHitTime.
    updateIntersectT(kCollisionNoHitTime * (radius * radius));
}

// Differs from setupSphere in its kind, in reading the centre from three plain floats, and in a
// minTime of 0 instead of -radius.
void CCollisionInfo::setupSphereODE(const float* centre, float radius) {
    setPrimitiveType(eCollisionPrimitiveSphereODE);
    sphere.setup(centre, radius);
    queryBox.setToPoint(CVector(centre[0], centre[1], centre[2]));
    queryBox.expand(0.05f + radius);
    minTime = 0.0f;
    updateIntersectT(kCollisionNoHitTime * (radius * radius));
}

void CCollisionInfo::setupMovingSphere(const CVector& centre, float radius, const CVector& displacement) {
    ProfileScope scope(ourMovingSphereTag);
    setPrimitiveType(eCollisionPrimitiveMovingSphere);
    sphere.setup(&centre.x, radius);
    // Must precede the next two lines: minTime needs deltaLength, and the box built by
    // updateIntersectT needs delta.
    setDisplacement(displacement);
    minTime = deltaLengthSq > 0.0f ? oneInchBack(deltaLength) : 0.0f;
    updateIntersectT(kCollisionNoHitTime);
}

void CCollisionInfo::setupParticle(const CVector& position, const CVector& velocity, const CVector& acceleration,
                                   float time) {
    setPrimitiveType(eCollisionPrimitiveParticle);
    particle.setup(position, velocity, acceleration);
    particle.calcBoundingBox(queryBox, time);
    minTime = 0.0f;
    // The limit starts at the same time the box was built for, not at kCollisionNoHitTime.
    nearestT = time;
}

// Common set-up for capsules and cylinders, still or moving. A null displacement means still. The
// tube passed in must be the member that belongs to the kind, because recomputeQueryBox picks the
// member by kind and not by this reference.
void CCollisionInfo::setupTube(SCollisionTube& tube, ECollisionPrimitiveType kind, const CVector& p0, const CVector& p1,
                               float radius, const CVector* displacement) {
    setPrimitiveType(kind);
    tube.setup(&p0.x, &p1.x, radius);
    minTime = 0.0f;
    if (displacement) {
        tube.setupDeltaNormal(displacement->x, displacement->y, displacement->z);
        setDisplacement(*displacement);
        // A zero displacement leaves deltaLength at 0, and minTime then stays 0.
        minTime = oneInchBack(deltaLength);
    }
    updateIntersectT(kCollisionNoHitTime);
}

void CCollisionInfo::setupCapsule(const CVector& p0, const CVector& p1, float radius) {
    setupTube(capsule, eCollisionPrimitiveCapsule, p0, p1, radius, nullptr);
}

void CCollisionInfo::setupCapsule(const CVector& p0, const CVector& p1, float radius, const CVector& displacement) {
    ProfileScope scope(ourCapsuleTag);
    setupTube(capsule, eCollisionPrimitiveMovingCapsule, p0, p1, radius, &displacement);
}

void CCollisionInfo::setupCylinder(const CVector& p0, const CVector& p1, float radius) {
    setupTube(cylinder, eCollisionPrimitiveCylinder, p0, p1, radius, nullptr);
}

void CCollisionInfo::setupCylinder(const CVector& p0, const CVector& p1, float radius, const CVector& displacement) {
    setupTube(cylinder, eCollisionPrimitiveMovingCylinder, p0, p1, radius, &displacement);
}

void CCollisionInfo::setupOrientedBox(const CBoundingBox3D& localBox, const CVector& position, const CMatrix& rotation,
                                      const CVector& displacement) {
    // Compares the squared length, so a move shorter than about 0.000345 is treated as standing
    // still.
    bool moving = !(displacement.lengthSq() < FLT_EPSILON);
    setPrimitiveType(moving ? eCollisionPrimitiveMovingMesh : eCollisionPrimitiveStaticMesh);
    SCollisionCollideMesh::SMeshSetup setup(localBox);
    mesh.mode = moving ? 1 : 0;
    // Sized from the box's triangle count before initStart fills the mesh.
    mesh.resize(setup.triCount, false);
    // Rows of the transform are the rotation's columns: right, up, forward.
    CXForm xf;
    xf.identity();
    // Entries 3 and 7 are skipped and keep their values from identity.
    xf.X[0] = rotation.m0, xf.X[1] = rotation.m3, xf.X[2] = rotation.m6;
    xf.X[4] = rotation.m1, xf.X[5] = rotation.m4, xf.X[6] = rotation.m7;
    xf.X[8] = rotation.m2, xf.X[9] = rotation.m5, xf.X[10] = rotation.m8;
    xf.setTrans(position);
    mesh.initStart(setup, xf);
    minTime = 0.0f;
    if (moving) {
        // The motion is stored twice, in the mesh and in the query. Both are set before
        // updateIntersectT builds the swept box.
        mesh.displacement = displacement;
        setDisplacement(displacement);
        updateIntersectT(kCollisionNoHitTime);
    } else {
        updateIntersectT(100000.0f);
    }
}

// ---- Frame change --------------------------------------------------------------------------

void CCollisionInfo::instance(const CVector& P, const CMatrix& M, CCollisionInfo* local) const {
    // Rewrites this query into the frame of an object at P with rotation M, leaving this one
    // unchanged. Pass a local with an empty result list: its count is reset only when a larger
    // list is allocated, and instanceRestore later merges every result counted there.
    ProfileScope scope(ourInstanceTag);
    local->copyCommon(*this);
    if (local->resultCapacity < resultCapacity) {
        SCollisionResult* list = new (std::nothrow) SCollisionResult[resultCapacity];
        if (!list) {
            GTFO("CCollision::instance= - Out of memory");
        }
        local->setResultList(list, 0, resultCapacity);
        local->resultListOwned = true;
    }
    switch (primitiveType) {
    case eCollisionPrimitiveMovingSphere:
    case eCollisionPrimitiveMovingCylinder:
    case eCollisionPrimitiveMovingCapsule:
    case eCollisionPrimitiveMovingMesh:
        // A displacement is a direction, so it is rotated without P. Rotation keeps length, so the
        // copied deltaLength and its inverse still hold, and hit times mean the same in both
        // frames.
        local->delta = M.xformI2B(delta);
        local->deltaDir = deltaLength > 0.0f ? M.xformI2B(deltaDir) : CVector(0.0f, 0.0f, 0.0f);
        break;
    default:
        // A still kind can carry a motion too; motionHint says that delta is in use and must be
        // turned as well.
        if (motionHint) {
            local->delta = M.xformI2B(delta);
            local->deltaDir = deltaLength > 0.0f ? M.xformI2B(deltaDir) : CVector(0.0f, 0.0f, 0.0f);
        }
        break;
    }
    // A reference to the rotated displacement, so the swept boxes below are built in the object's
    // frame.
    const CVector& d = local->delta;
    // Boxes are rebuilt from the transformed shape, because a rotated axis-aligned box is no
    // longer axis-aligned.
    CBoundingBox3D& lb = local->queryBox;
    switch (primitiveType) {
    case eCollisionPrimitiveRay:
        local->ray.instance(ray, P, M);
        break;
    case eCollisionPrimitiveSphere:
    case eCollisionPrimitiveSphereODE:
        local->sphere.instance(sphere, P, M);
        lb.setToPoint(local->sphere.centre);
        lb.expand(0.05f + sphere.radius);
        break;
    case eCollisionPrimitiveMovingSphere:
        local->sphere.instance(sphere, P, M);
        // Uses the current nearestT, so the box leaves out the part of the sweep beyond a hit
        // already found.
        local->sphere.calcBoundingBox(lb, nearestT, d.x, d.y, d.z);
        break;
    case eCollisionPrimitiveParticle:
        local->particle.instance(particle, P, M);
        local->particle.calcBoundingBox(lb, nearestT);
        break;
    case eCollisionPrimitiveMovingCapsule:
    case eCollisionPrimitiveMovingCylinder:
        local->capsule.instance(capsule, P, M);
        local->capsule.calcBoundingBox(lb, nearestT, d.x, d.y, d.z);
        break;
    case eCollisionPrimitiveCapsule:
    case eCollisionPrimitiveCylinder:
        local->capsule.instance(capsule, P, M);
        local->capsule.calcBoundingBox(lb);
        break;
    case eCollisionPrimitiveBoxODE:
        local->box.instance(box, P, M);
        local->box.calcBoundingBox(lb);
        break;
    case eCollisionPrimitiveConvexHull:
        local->hull.instanceConvexHull(hull, P, M);
        local->hull.calcBoundingBox(lb);
        break;
    default:
        if (isMeshKind(primitiveType)) {
            local->mesh.instance(mesh, P, M);
            local->mesh.calcBoundingBox(lb, primitiveType == eCollisionPrimitiveStaticMesh ? -1.0f : nearestT);
        }
        break;
    }
}

// Merges the hits of a local query; P and M must be the ones given to instance. With nearestT 0.5,
// a local time of 0.6 is ignored, 0.3 replaces the time and the old results, and 0.500005 counts
// as a tie, so its results are added and nearestT stays.
void CCollisionInfo::instanceRestore(const CVector& P, const CMatrix& M, const CCollisionInfo& local) {
    ProfileScope scope(ourRestoreTag);
    const float kTol = 1e-05f;
    if (local.nearestT - kTol > nearestT) {
        return;
    }
    if (local.nearestT + kTol < nearestT) {
        // Must run before the loop, as it empties the result list that the loop fills.
        updateIntersectT(local.nearestT);
    }
    for (int i = 0; i < local.resultCount; ++i) {
        SCollisionResult* r = nextResult();
        if (!r) {
            return;
        }
        *r = local.resultList[i];
        // A point is rotated and then moved by P; the normal is only rotated.
        r->point = P + M.xformB2I(r->point);
        r->normal = M.xformB2I(r->normal);
        // Without a source triangle, triCopy may hold stale corners and is left alone. sourceTri
        // itself still points at the triangle in the object's frame.
        if (r->sourceTri) {
            for (int k = 0; k < 3; ++k) {
                r->triCopy.vertex(k) = P + M.xformB2I(r->triCopy.vertex(k));
            }
            // Taken from the moved corners, so the normal agrees with them in the outer frame.
            r->triCopy.computeNormal();
        }
    }
}
