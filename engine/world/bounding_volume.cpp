// Triangle trees: the record reader, the face filter and leaf triangle cache, the walks of the
// collision query and the rigid-geom contacts against gathered leaves. The level-wide tree
// (set_bvt.cpp), the geoms' leaf lists (geom_leaf_lists.cpp) and the mesh-tree test
// (engine/ai/ai_tree_query.cpp) live apart. The query state is file-static: walks are not
// re-entrant.
#include "engine/world/bounding_volume.h"

#include "engine/collision/collide_main.h"
#include "engine/files/stream/stream.h"
#include "engine/files/strings/kstring.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/diagnostics/profile.h"
#include "engine/runtime/memory/heap.h"
#include "engine/world/room.h"
#include "engine/world/set_reader.h"
#include "engine/world/tree_walk_state.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

const int ignoreRoomPartFlagsForPurposeTable[16] = {0x5004,   0x1204, 0x5004, 0x1001002, 0x1084, 0x1404,
                                                    0x1804,   0x1000, 0x5004, 0x5004,    0x5004, 0x20005004,
                                                    0x401004, 0x5004, 0x1404, 0x401004};

// Room whose parts acceptFace and tagResults look up through partOf, so it must be set before a
// leaf is filtered. The ray, box and rigid-geom paths take it from the leaf node they reach; the
// sphere, moving-sphere and particle queries take it once from the node they start on. Null means
// there is no part data, and the filter then passes every face.
CRoom* bvt_walk::testRoom = nullptr;
// Raised by leafIntersectTriList and cleared at the start of the box, sphere, moving-sphere and
// particle queries, so it is both their return value and what stopNow reads. The ray walk goes by
// intersectedLeafPtr instead.
bool bvt_walk::intersectEvent = false;
using namespace bvt_walk;

namespace {

// ---- Query state shared by the walks ----------------------------------------------------------

int roomPartFlagsToIgnore = 0;
// Part of each cache key. Raising it makes all older entries miss without touching them.
int collisionCacheMagicNumber = 0;

constexpr int kCacheEntries = 16;
constexpr int kCacheTris = 16;
// Miss value for fractions along a ray. The walks drop a miss by comparing it with the best
// fraction so far, which works while that limit is below 1e30.
constexpr float kNoHit = 1e30f;
// Compared with the raw determinant, which scales with both edge lengths and the ray length, so it
// is not an angle limit.
constexpr float kDetTolerance = 1e-6f;

// One leaf's filtered faces as triangles. An entry is reused only if leaf address, ignore mask,
// magic number and breaker choice all match; mFaceIndex[i] gives the leaf face that mTris[i] came
// from.
struct STriListCacheEntry {
    int mCount;
    const CBoundingVolumeLeaf* mLeaf;
    int mIgnoreFlags;
    int mMagic;
    bool mRigid; // built by the rigid-geom filter, which keeps breaker parts
    SCollisionTri mTris[kCacheTris];
    int mFaceIndex[kCacheTris];
};

// A ring: nextCache is the entry the next miss overwrites, whether or not that entry was hit
// lately.
struct STriListCache {
    STriListCacheEntry cache[kCacheEntries];
    int nextCache;
};
// Static storage starts zeroed, so mLeaf is null in unused entries and they cannot match a real
// leaf.
STriListCache triListCache;

// A leaf of more than 16 faces is converted here every time instead of being cached.
struct SLongList {
    std::vector<SCollisionTri> tris;
    std::vector<int> faceIndex;
};
// One buffer shared by all long leaves. The next long gather rewrites it, so a list returned from
// it must be used up before then.
SLongList& longList() {
    static SLongList list;
    return list;
}

// One converted list: triangles, their leaf face indices and the count.
struct STriList {
    // Borrowed pointers into a cache entry or the long list; nothing is owned here. They hold
    // until that storage is filled again.
    const SCollisionTri* tris;
    const int* faceIndex;
    int count;
};

ProfileTag ourLeafRaytraceTag("CBoundingVolumeLeaf_raytrace");
ProfileTag ourLeafTriListTag("CBoundingVolumeLeaf_intersectTriList");
ProfileTag ourLeafTriListODETag("CBoundingVolumeLeaf_intersectTriListODE");
ProfileTag ourLeafGatherTag("CBoundingVolumeLeaf_intersectTriList_gather");

// Null when no room is set or when the face's part number is not below the room's part count;
// callers must check before reading part data.
const CCollisionPart* partOf(uint32_t face) {
    int part = facePart(face);
    if (!testRoom || part >= testRoom->mNumCollisionParts) {
        return nullptr;
    }
    return &testRoom->mCollisionParts[part];
}

} // namespace

// Decides whether a face takes part in a query. With a room set, a face whose part cannot be found
// is dropped. Faces of breaker parts (mBreaker of 0 or more) go only when a non-rigid query asks
// for it, and any flag shared with the ignore mask drops the face: part flags 0x6 against mask 0x4
// leave 0x4, so it is rejected.
bool bvt_walk::acceptFace(uint32_t face, const CCollisionInfo* info, bool rigid) {
    if (!testRoom) {
        return true;
    }
    const CCollisionPart* part = partOf(face);
    if (!part) {
        return false;
    }
    if (!rigid && part->mBreaker >= 0 && info && info->skipBreakableParts) {
        return false;
    }
    return (part->mFlags & roomPartFlagsToIgnore) == 0;
}

namespace {

// Returns the leaf's accepted faces, packed without gaps. If faces 1 and 2 of five are filtered
// out, faceIndex is {0, 3, 4} and list slot 1 means leaf face 3; tagResults relies on this to map
// results back. testRoom must already be the leaf's room, since it drives the filter but is not in
// the cache key.
STriList gatherTriList(const CBoundingVolumeLeaf* leaf, const CCollisionInfo* info, bool rigid) {
    // The breaker step of the filter depends on the query, so it is part of the key.
    bool skipBreakers = !rigid && info && info->skipBreakableParts;
    // This has to come before the cache, whose entries have room for 16 triangles: a leaf of 16
    // faces is cached, one of 17 is not.
    if (leaf->mNumFaces > kCacheTris) {
        SLongList& list = longList();
        // Sized for the case where no face is dropped. n then counts the accepted ones, and
        // entries past n are leftovers that the returned count hides.
        list.tris.resize(size_t(leaf->mNumFaces));
        list.faceIndex.resize(size_t(leaf->mNumFaces));
        int n = 0;
        for (int f = 0; f < leaf->mNumFaces; ++f) {
            if (acceptFace(leaf->mFaces[f], info, rigid)) {
                leaf->getTri(f, list.tris[size_t(n)]);
                list.faceIndex[size_t(n++)] = f;
            }
        }
        return {list.tris.data(), list.faceIndex.data(), n};
    }
    for (const STriListCacheEntry& e : triListCache.cache) {
        // mRigid is matched against skipBreakers, so true marks a list built without breaker
        // parts. Rigid queries and plain queries that keep breakers both give false and can share
        // an entry.
        if (e.mLeaf == leaf && e.mIgnoreFlags == roomPartFlagsToIgnore && e.mMagic == collisionCacheMagicNumber &&
            e.mRigid == skipBreakers) {
            return {e.mTris, e.mFaceIndex, e.mCount};
        }
    }
    ProfileScope scope(ourLeafGatherTag);
    STriListCacheEntry& e = triListCache.cache[triListCache.nextCache];
    // After entry 15 comes 0 again: (15 + 1) % 16. A returned list therefore stays intact until 16
    // later misses have gone round the ring.
    triListCache.nextCache = (triListCache.nextCache + 1) % kCacheEntries;
    e.mLeaf = leaf;
    e.mIgnoreFlags = roomPartFlagsToIgnore;
    e.mMagic = collisionCacheMagicNumber;
    e.mRigid = skipBreakers;
    e.mCount = 0;
    for (int f = 0; f < leaf->mNumFaces; ++f) {
        if (acceptFace(leaf->mFaces[f], info, rigid)) {
            leaf->getTri(f, e.mTris[e.mCount]);
            e.mFaceIndex[e.mCount++] = f;
        }
    }
    return {e.mTris, e.mFaceIndex, e.mCount};
}

// Results of this leaf get the leaf face index and the room part's data.
void tagResults(SCollisionInfoODE* info, CBoundingVolumeNode* node, const STriList& list) {
    const CBoundingVolumeLeaf* leaf = node->leaf();
    for (int i = 0; i < info->resultCount; ++i) {
        SCollisionResult& r = info->resultList[i];
        // The result list can also hold hits from other leaves, whose slots refer to other lists.
        if (r.context.leaf != node) {
            continue;
        }
        int slot = r.context.triIndex;
        if (slot < 0 || slot >= list.count) {
            continue;
        }
        int face = list.faceIndex[slot];
        r.faceIndex = face;
        r.context.triIndex = face;
        if (const CCollisionPart* part = partOf(leaf->mFaces[face])) {
            r.context.part = facePart(leaf->mFaces[face]);
            r.context.groundType = part->mPartId;
            r.context.breaker = part->mBreaker;
        }
    }
}

// Filters one leaf and hands the triangles to the query's own list test. The leaf node is put into
// the query's context around the call so that tagResults can pick out this leaf's results by it.
void leafIntersectTriList(CBoundingVolumeNode* node, CCollisionInfo* info) {
    ProfileScope scope(ourLeafTriListTag);
    const CBoundingVolumeLeaf* leaf = node->leaf();
    if (!leaf || leaf->mNumFaces <= 0) {
        return;
    }
    STriList list = gatherTriList(leaf, info, false);
    info->context.leaf = node;
    bool hit = info->intersectTriList(list.tris, list.count);
    info->context.leaf = nullptr;
    if (hit) {
        intersectEvent = true;
        // The kernels left the list index in each result; tagging runs with the index restored.
        tagResults(info, node, list);
    }
}

// Needs both parts: a query that wants all contacts goes on after a hit, and a first-hit query
// goes on until there is one.
bool stopNow(const CCollisionInfo* info) {
    return info->stopAtFirstHit && intersectEvent;
}

// ---- Ray walk ----------------------------------------------------------------------------------

CBoundingVolumeLeaf* intersectedLeafPtr = nullptr;
// These four describe the best ray hit so far. raytrace() resets them, leafRaytrace overwrites
// them at each closer hit, and a null leaf means no hit.
CBoundingVolumeNode* intersectedNodePtr = nullptr;
int intersectedFaceIndex = -1;
CRoom* intersectedRoomPtr = nullptr;

struct SBvtRayInfo {
    CCollisionInfo* mInfo;
    CVector mStart;
    CVector mDelta;
    CVector mInvDelta;
    // Limit and result in one: it starts at the caller's maxT and shrinks with each closer hit.
    // Boxes entered beyond it are skipped.
    float mBestT;

    void setup(const CVector& start, const CVector& delta, float maxT) {
        mStart = start;
        mDelta = delta;
        for (int a = 0; a < 3; ++a) {
            // A zero component gets a huge finite inverse rather than infinity, so multiplying it
            // by a zero gap does not give NaN.
            float d = (&delta.x)[a];
            (&mInvDelta.x)[a] = d == 0.0f ? 1e30f : 1.0f / d;
        }
        mBestT = maxT;
    }
};

// Entry fraction of start + t·delta into [mn, mx] by the candidate-plane method; 1e30 on a miss.
float entryFraction(const CVector& start, const CVector& delta, const CVector& inv, const CVector& mn,
                    const CVector& mx) {
    // Per axis, the fraction at which the ray meets the near plane of the box; -1 marks an axis
    // already between its planes. From (-2,0,0) along (4,0,0) into a box from -1 to 1 on each
    // axis, cand is {0.25, -1, -1} and the result is 0.25.
    float cand[3];
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
        float s = (&start.x)[a];
        if (s < (&mn.x)[a]) {
            cand[a] = ((&mn.x)[a] - s) * (&inv.x)[a];
            inside = false;
        } else if (s > (&mx.x)[a]) {
            cand[a] = ((&mx.x)[a] - s) * (&inv.x)[a];
            inside = false;
        } else {
            cand[a] = -1.0f;
        }
    }
    if (inside) {
        return 0.0f;
    }
    // The ray is in the box only after crossing the last of the near planes, so the largest
    // candidate is the one entry point possible.
    int axis = 0;
    if (cand[1] > cand[axis]) {
        axis = 1;
    }
    if (cand[2] > cand[axis]) {
        axis = 2;
    }
    float t = cand[axis];
    // A negative value means the box lies behind or the ray runs away from it, and above 1 it ends
    // too early. Written as a negated range so that NaN is a miss too.
    if (!(t >= 0.0f && t <= 1.0f)) {
        return kNoHit;
    }
    // On the chosen plane the other two coordinates must fall within the box face. The chosen axis
    // is skipped because rounding could put it just outside its own plane.
    for (int a = 0; a < 3; ++a) {
        if (a == axis) {
            continue;
        }
        float c = (&start.x)[a] + (&delta.x)[a] * t;
        if (c < (&mn.x)[a] || c > (&mx.x)[a]) {
            return kNoHit;
        }
    }
    return t;
}

float rayEntry(const SBvtRayInfo& ray, const CBoundingVolumeNode* node) {
    if (!node) {
        return kNoHit;
    }
    return entryFraction(ray.mStart, ray.mDelta, ray.mInvDelta, node->mBox.min, node->mBox.max);
}

// Solves for the hit point with cross products: u weighs corner B, v weighs C, and t is the
// fraction of mDelta. For A (0,0,0), B (1,0,0), C (0,1,0), a start of (0.25,0.25,1) and delta
// (0,0,-2), det is 2, u and v are 0.5 and t is 1, giving 0.5. No upper limit on t is applied here;
// the caller compares it with mBestT.
float raytraceFace(const CBoundingVolumeLeaf* leaf, int face, const SBvtRayInfo& ray) {
    uint32_t w = leaf->mFaces[face];
    const CVector& A = leaf->mVerts[faceCorner(w, 0)];
    const CVector& B = leaf->mVerts[faceCorner(w, 1)];
    const CVector& C = leaf->mVerts[faceCorner(w, 2)];
    CVector e1 = C - A;
    CVector e2 = B - A;
    CVector p = ray.mDelta.crossProduct(e1);
    float det = e2 * p;
    CVector s = ray.mStart - A;
    CVector q = s.crossProduct(e2);
    if (ray.mInfo->oneSided) {
        // A positive det means the ray runs against the normal that getTri computes, so back faces
        // and near-parallel rays both stop here. As det is then positive, u and v can be compared
        // with it directly and the division waits until a hit is certain.
        if (det < kDetTolerance) {
            return kNoHit;
        }
        float u = s * p;
        if (u < 0.0f || u > det) {
            return kNoHit;
        }
        float v = ray.mDelta * q;
        if (v < 0.0f || u + v > det) {
            return kNoHit;
        }
        float t = e1 * q;
        if (t < 0.0f) {
            return kNoHit;
        }
        return t / det;
    }
    // Both signs of det pass, so both sides can be hit. Dividing by det first makes the range
    // checks the same for either sign.
    if (det > -kDetTolerance && det < kDetTolerance) {
        return kNoHit;
    }
    float inv = 1.0f / det;
    float u = inv * (s * p);
    if (u < 0.0f || u > 1.0f) {
        return kNoHit;
    }
    float v = inv * (ray.mDelta * q);
    if (v < 0.0f || u + v > 1.0f) {
        return kNoHit;
    }
    float t = inv * (e1 * q);
    return t < 0.0f ? kNoHit : t;
}

void leafRaytrace(CBoundingVolumeNode* node, SBvtRayInfo& ray) {
    ProfileScope scope(ourLeafRaytraceTag);
    CBoundingVolumeLeaf* leaf = node->leaf();
    if (!leaf) {
        return;
    }
    for (int f = 0; f < leaf->mNumFaces; ++f) {
        if (!acceptFace(leaf->mFaces[f], ray.mInfo, false)) {
            continue;
        }
        float t = raytraceFace(leaf, f, ray);
        // Strictly closer, so of two faces hit at the same fraction the first one tested is kept.
        if (t < ray.mBestT) {
            ray.mBestT = t;
            intersectedLeafPtr = leaf;
            intersectedNodePtr = node;
            intersectedFaceIndex = f;
            intersectedRoomPtr = testRoom;
            if (ray.mInfo->stopAtFirstHit) {
                return;
            }
        }
    }
}

// Visits the nearer child first so that a hit there can rule out the other. The node's own box is
// not tested, only those of its children, so a tree that is a single leaf is tested outright.
void raytraceRecursive(CBoundingVolumeNode* node, SBvtRayInfo& ray) {
    if (node->isLeafNode()) {
        testRoom = node->mRoom;
        leafRaytrace(node, ray);
        return;
    }
    CBoundingVolumeNode* a = node->mFirstChild;
    CBoundingVolumeNode* b = node->second();
    float t0 = rayEntry(ray, a);
    float t1 = rayEntry(ray, b);
    if (t1 < t0) {
        std::swap(a, b);
        std::swap(t0, t1);
    }
    if (t0 > ray.mBestT) {
        return;
    }
    raytraceRecursive(a, ray);
    if (ray.mInfo->stopAtFirstHit && intersectedLeafPtr) {
        return;
    }
    // mBestT is read again because the first child may have lowered it. If that child hit at 0.3
    // and this box is entered at 0.4, nothing inside can be closer.
    if (t1 < ray.mBestT) {
        raytraceRecursive(b, ray);
    }
}

// ---- Box, sphere, moving sphere and particle walks ----------------------------------------------

void intersectAABBRecursive(CBoundingVolumeNode* node, CCollisionInfo* info, const CBoundingBox3D& box) {
    if (!node || !boxesIntersect(node->mBox, box)) {
        return;
    }
    if (node->isLeafNode()) {
        testRoom = node->mRoom;
        leafIntersectTriList(node, info);
        return;
    }
    intersectAABBRecursive(node->mFirstChild, info, box);
    if (!stopNow(info)) {
        intersectAABBRecursive(node->second(), info, box);
    }
}

struct SBvtSphereInfo {
    CCollisionInfo* mInfo;
    CVector mCenter;
    float mRadius;
};

// Adds up the squared gaps between the centre and the box. For a box from 0 to 1 and centre
// (2,2,0.5) the sum is 1 + 1 = 2: radius 1.5 (2.25) touches, 1.2 (1.44) does not. The sum can only
// grow, so it may stop at any axis.
bool sphereNodeTest(const CBoundingBox3D& box, const CVector& c, float r) {
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) {
        float v = (&c.x)[a];
        float gap = 0.0f;
        if (v < (&box.min.x)[a]) {
            gap = (&box.min.x)[a] - v;
        } else if (v > (&box.max.x)[a]) {
            gap = v - (&box.max.x)[a];
        }
        if (a == 0 && gap > r) {
            return false;
        }
        sum += gap * gap;
        if (sum > r * r) {
            return false;
        }
    }
    return true;
}

// The node must not be null; the loop below checks children before descending.
void intersectSphereRecursive(CBoundingVolumeNode* node, const SBvtSphereInfo& s) {
    if (!sphereNodeTest(node->mBox, s.mCenter, s.mRadius)) {
        return;
    }
    if (node->isLeafNode()) {
        leafIntersectTriList(node, s.mInfo);
        return;
    }
    CBoundingVolumeNode* children[2] = {node->mFirstChild, node->second()};
    for (CBoundingVolumeNode* child : children) {
        if (stopNow(s.mInfo)) {
            return;
        }
        if (child && child->mBox.intersectsSphere(s.mCenter, s.mRadius)) {
            intersectSphereRecursive(child, s);
        }
    }
}

struct SBvtMovingSphereInfo {
    CCollisionInfo* mInfo;
    CVector mStart;
    CVector mDelta;
    CVector mInvDelta;
    float mRadius;

    // Treats the moving sphere as a ray against the box grown by the radius. The grown box has
    // square corners where the true shape is rounded, so it may let in a leaf the sphere misses
    // but does not drop one it touches.
    float intersectAABB(const CBoundingBox3D& box) const {
        CVector r(mRadius, mRadius, mRadius);
        return entryFraction(mStart, mDelta, mInvDelta, box.min - r, box.max + r);
    }
};

void intersectMovingSphereRecursive(CBoundingVolumeNode* node, const SBvtMovingSphereInfo& s) {
    if (node->isLeafNode()) {
        leafIntersectTriList(node, s.mInfo);
        return;
    }
    CBoundingVolumeNode* a = node->mFirstChild;
    CBoundingVolumeNode* b = node->second();
    float t0 = a ? s.intersectAABB(a->mBox) : kNoHit;
    float t1 = b ? s.intersectAABB(b->mBox) : kNoHit;
    if (t1 < t0) {
        std::swap(a, b);
        std::swap(t0, t1);
    }
    // The limit is the query's own nearestT, read anew at each step, so anything the list test has
    // lowered it to prunes the rest of the walk.
    if (!a || t0 > s.mInfo->nearestT) {
        return;
    }
    intersectMovingSphereRecursive(a, s);
    if (stopNow(s.mInfo)) {
        return;
    }
    if (b && t1 < s.mInfo->nearestT) {
        intersectMovingSphereRecursive(b, s);
    }
}

// The query itself decides which boxes matter, through trivialRejectBox; this walk passes no shape
// of its own.
void intersectParticleRecursive(CBoundingVolumeNode* node, CCollisionInfo* info) {
    if (!node || info->trivialRejectBox(node->mBox)) {
        return;
    }
    if (node->isLeafNode()) {
        leafIntersectTriList(node, info);
        return;
    }
    intersectParticleRecursive(node->mFirstChild, info);
    if (!stopNow(info)) {
        intersectParticleRecursive(node->second(), info);
    }
}

} // namespace

// ---- Leaves and nodes --------------------------------------------------------------------------

void CBoundingVolumeLeaf::getTri(int face, SCollisionTri& out) const {
    uint32_t w = mFaces[face];
    out.V0 = mVerts[faceCorner(w, 0)];
    out.V1 = mVerts[faceCorner(w, 1)];
    out.V2 = mVerts[faceCorner(w, 2)];
    CVector n = (out.V1 - out.V0).crossProduct(out.V2 - out.V0);
    float len = n.length();
    out.setNormal(len > 0.0f ? n * (1.0f / len) : CVector(0.0f, 0.0f, 0.0f));
    out.flags = uint32_t(faceFeatureFlags(w));
}

// The tree loader places nodes in raw memory without running a constructor, so this is what gives
// their fields a first value.
void CBoundingVolumeNode::clear() {
    mFirstChild = nullptr;
    mSecondChild = nullptr;
    mRoom = nullptr;
    mBox.empty();
    mParent = nullptr;
    mSetNode = false;
}

// Boxes that merely touch count as meeting: one ending at x = 1 and one starting at x = 1
// intersect.
bool boxesIntersect(const CBoundingBox3D& a, const CBoundingBox3D& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y && a.min.z <= b.max.z &&
           a.max.z >= b.min.z;
}

// No cache invalidation is needed on a change, as the mask is part of each entry's key.
void bvt_setRoomPartFlagsToIgnore(int mask) {
    roomPartFlagsToIgnore = mask;
}

int bvt_getRoomPartFlagsToIgnore() {
    return roomPartFlagsToIgnore;
}

// Needed when part flags, breaker numbers, faces or vertices change under a leaf that stays at the
// same address: the key does not cover that data, so old lists would go on matching.
void invalidateCollisionCache() {
    ++collisionCacheMagicNumber;
}

// Finds the closest accepted face with a fraction below maxT and writes one result for it after
// the walk, not one per improvement.
bool CBoundingVolumeNode::raytrace(CCollisionInfo* info, const CVector& start, const CVector& delta, float maxT) {
    intersectedLeafPtr = nullptr;
    intersectedNodePtr = nullptr;
    intersectedFaceIndex = -1;
    intersectedRoomPtr = nullptr;
    SBvtRayInfo ray;
    ray.mInfo = info;
    ray.setup(start, delta, maxT);
    raytraceRecursive(this, ray);
    if (!intersectedLeafPtr) {
        return false;
    }
    info->updateIntersectT(ray.mBestT);
    // With no result slot left the hit still counts: the nearest time has been updated and true is
    // returned, but no details are stored.
    SCollisionResult* r = info->nextResult();
    if (!r) {
        return true;
    }
    // Copied first so that the leaf, face and part fields set below override the query's context.
    r->context = info->context;
    SCollisionTri tri;
    intersectedLeafPtr->getTri(intersectedFaceIndex, tri);
    r->point = start + delta * ray.mBestT;
    r->normal = tri.normal();
    r->setTriangle(&tri);
    r->sourceTri = nullptr;
    r->context.leaf = intersectedNodePtr;
    r->context.triIndex = intersectedFaceIndex;
    r->faceIndex = intersectedFaceIndex;
    if (intersectedRoomPtr) {
        uint32_t w = intersectedLeafPtr->mFaces[intersectedFaceIndex];
        // The walk may have gone on to leaves of other rooms after this hit, and partOf reads
        // testRoom.
        testRoom = intersectedRoomPtr;
        if (const CCollisionPart* part = partOf(w)) {
            r->context.part = facePart(w);
            r->context.groundType = part->mPartId;
            r->context.breaker = part->mBreaker;
        }
    }
    return true;
}

// testRoom is not set here because the walk sets it at each leaf.
bool CBoundingVolumeNode::intersectAABB(CCollisionInfo* info, const CBoundingBox3D& box) {
    intersectEvent = false;
    intersectAABBRecursive(this, info, box);
    return intersectEvent;
}

bool CBoundingVolumeNode::intersectSphere(CCollisionInfo* info, const CVector& centre, float radius) {
    testRoom = mRoom;
    intersectEvent = false;
    SBvtSphereInfo s{info, centre, radius};
    intersectSphereRecursive(this, s);
    return intersectEvent;
}

bool CBoundingVolumeNode::intersectMovingSphere(CCollisionInfo* info, const CVector& start, float radius,
                                                const CVector& delta) {
    testRoom = mRoom;
    intersectEvent = false;
    SBvtMovingSphereInfo s;
    s.mInfo = info;
    s.mStart = start;
    s.mDelta = delta;
    for (int a = 0; a < 3; ++a) {
        float d = (&delta.x)[a];
        (&s.mInvDelta.x)[a] = d == 0.0f ? 1e30f : 1.0f / d;
    }
    s.mRadius = radius;
    intersectMovingSphereRecursive(this, s);
    return intersectEvent;
}

bool CBoundingVolumeNode::intersectParticle(CCollisionInfo* info) {
    testRoom = mRoom;
    intersectEvent = false;
    intersectParticleRecursive(this, info);
    return intersectEvent;
}

// ---- The tree record ---------------------------------------------------------------------------

namespace {

constexpr int kConsoleNodeSize = 40;
constexpr int kConsoleLeafHeader = 12;
constexpr int kMaxLeafVerts = 32;
constexpr int kMaxTreeDepth = 512;
// A size word beyond this is damage, not a room: no tree of a console level comes near it.
constexpr uint32_t kMaxTreeBytes = 64u << 20;

// The host records are larger than the console's: a pair of nodes (80 console bytes) and an
// empty leaf (12) grow the most, each by at most 4 bytes of alignment besides. The first block
// is this many times the size word and is trimmed to the bytes used once the record is read.
constexpr size_t kHostGrowth = 3;
// In numbers: a pair may take at most 240 host bytes including padding, so a node at most 118, and
// a leaf header at most 32. Adding fields to either type can break this and calls for a larger
// kHostGrowth.
static_assert(2 * sizeof(CBoundingVolumeNode) + 4 <= kHostGrowth * 2 * kConsoleNodeSize, "node growth");
static_assert(sizeof(CBoundingVolumeLeaf) + 4 <= kHostGrowth * kConsoleLeafHeader, "leaf growth");

// The record being read: loadBinary sets it up for its recursive part.
struct STreeLoad {
    CSetReader* in = nullptr;
    const CRoom* room = nullptr;
    uint32_t total = 0;        // the size word
    uint32_t consoleBytes = 0; // console bytes of the records placed so far
    size_t hostSize = 0;       // bytes of the block
    int depth = 0;
};
STreeLoad treeLoad;

size_t alignUp(size_t v) {
    // Rounds up to a multiple of 8: 12 becomes 16, and 16 stays.
    return (v + 7) & ~size_t(7);
}

// Every record placed is charged at its console size: a record that outgrows its size word
// cannot fill the block exactly, and stops before anything is written past the block.
void chargeConsoleBytes(uint32_t bytes) {
    // Cannot wrap: total is at most 64 MB, and one record adds little more than 128 KB.
    treeLoad.consoleBytes += bytes;
    if (treeLoad.consoleBytes > treeLoad.total) {
        GTFO("CBoundingVolumeTree::loadBinary - Memory mismatch");
    }
}

template <class T> T* at(void* base, size_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

// Takes bytes at the cursor (aligned for a node or leaf header); the charge above keeps the
// cursor inside the block, which this checks once more.
size_t takeHostBytes(unsigned int& cursor, size_t bytes) {
    // Example: with the cursor at 20 and 44 bytes wanted, the record starts at 24 and the cursor
    // moves to 68. The 4 skipped bytes are the padding that kHostGrowth allows for.
    size_t start = alignUp(cursor);
    if (start + bytes > treeLoad.hostSize) {
        GTFO("CBoundingVolumeTree::loadBinary - Memory mismatch");
    }
    cursor = unsigned(start + bytes);
    return start;
}

// Moves every pointer of a tree whose block moved by delta bytes.
template <class T> void shiftPointer(T*& p, ptrdiff_t delta) {
    p = reinterpret_cast<T*>(reinterpret_cast<char*>(p) + delta);
}

// Runs on the copied nodes, whose pointers still hold addresses in the old block. Each pointer
// must be shifted before it is followed, hence mSecondChild before leaf() and mFirstChild before
// the descent. mRoom points outside the block and is left alone.
void relocate(CBoundingVolumeNode* node, ptrdiff_t delta) {
    if (node->mParent) {
        shiftPointer(node->mParent, delta);
    }
    shiftPointer(node->mSecondChild, delta);
    if (!node->mFirstChild) {
        CBoundingVolumeLeaf* leaf = node->leaf();
        shiftPointer(leaf->mVerts, delta);
        shiftPointer(leaf->mFaces, delta);
        return;
    }
    shiftPointer(node->mFirstChild, delta);
    relocate(node->mFirstChild, delta);
    relocate(node->second(), delta);
}

} // namespace

CBoundingVolumeTree::CBoundingVolumeTree() : mRoot(nullptr), mMemory(nullptr), mConsoleSize(0) {}

CBoundingVolumeTree::~CBoundingVolumeTree() {
    free();
}

// Nodes, leaves, vertices and faces share one block, so a single release drops them all. Can be
// called again on an empty tree.
void CBoundingVolumeTree::free() {
    if (mMemory) {
        ourFree(mMemory);
        mMemory = nullptr;
    }
    mRoot = nullptr;
    mConsoleSize = 0;
}

// Any old tree is dropped first, so a failed read leaves the tree empty, not unchanged. Returns
// true with a null root for a size of 0; on bad data it returns false and fills error if one was
// given.
bool CBoundingVolumeTree::loadBinary(CInStream& stream, CRoom* room, String* error) {
    free();
    CSetReader in(stream);
    int32_t version = in.i32();
    uint32_t total = in.u32();
    // Values are judged only while the reader is good; after a failed read they mean nothing and
    // the reader's own message is reported instead.
    if (in.ok() && version != 3) {
        GTFO("CBoundingVolumeTree::loadBinary - Version mismatch");
    }
    if (in.ok() && total == 0) {
        return true;
    }
    if (in.ok() && (total > kMaxTreeBytes || total < uint32_t(kConsoleNodeSize))) {
        in.fail("Bad triangle tree size %u", total);
    }
    if (in.failed()) {
        if (error) {
            *error = in.message();
        }
        return false;
    }
    treeLoad = STreeLoad{};
    treeLoad.in = &in;
    treeLoad.room = room;
    treeLoad.total = total;
    treeLoad.consoleBytes = kConsoleNodeSize; // the root
    // At most 3 × 64 MB = 192 MB, which fits the int passed to ourMalloc and the unsigned cursor.
    treeLoad.hostSize = alignUp(kHostGrowth * total);
    mMemory = ourMalloc(int(treeLoad.hostSize));
    if (!mMemory) {
        GTFO("CBoundingVolumeTree::loadBinary - Out of memory");
    }
    unsigned int cursor = 0;
    mRoot = at<CBoundingVolumeNode>(mMemory, takeHostBytes(cursor, sizeof(CBoundingVolumeNode)));
    mRoot->clear();
    bool loaded = loadBinaryRecursive(mRoot, cursor, stream);
    // The reader is a local of this function, so the shared pointer must not outlive the read.
    treeLoad.in = nullptr;
    if (!loaded) {
        if (error) {
            *error = in.message();
        }
        free();
        return false;
    }
    // Too few bytes are caught here, too many already in chargeConsoleBytes. A tree of one leaf
    // with 3 vertices and 1 face must state 40 + 12 + 36 + 4 = 92.
    if (treeLoad.consoleBytes != total) {
        GTFO("CBoundingVolumeTree::loadBinary - Memory mismatch");
    }
    // Trim the block to the bytes the host records took.
    void* exact = ourMalloc(int(cursor));
    if (!exact) {
        GTFO("CBoundingVolumeTree::loadBinary - Out of memory");
    }
    std::memcpy(exact, mMemory, cursor);
    const ptrdiff_t delta = static_cast<char*>(exact) - static_cast<char*>(mMemory);
    ourFree(mMemory);
    // Touches only the copy, and delta was taken beforehand, so the old block can already be gone.
    relocate(static_cast<CBoundingVolumeNode*>(exact), delta);
    mMemory = exact;
    mRoot = static_cast<CBoundingVolumeNode*>(exact);
    // Only the root gets the room; nodes below keep the null from clear().
    mRoot->mRoom = room;
    mConsoleSize = int(total);
    return true;
}

// Reads one node and everything below it in pre-order. The caller has already placed and charged
// the node; this places its children or its leaf. On false the tree is half built and loadBinary
// frees it.
bool CBoundingVolumeTree::loadBinaryRecursive(CBoundingVolumeNode* node, unsigned int& cursor, CInStream& stream) {
    CSetReader& in = *treeLoad.in;
    if (&in.stream() != &stream) {
        GTFO("CBoundingVolumeTree::loadBinaryRecursive - Not reading a tree record");
    }
    // The root is at depth 0, so 512 is still accepted. The limit bounds the stack here and in the
    // later recursions over the loaded tree.
    if (treeLoad.depth > kMaxTreeDepth) {
        return in.fail("Triangle tree nested deeper than %d", kMaxTreeDepth);
    }
    node->mBox = in.box();
    int32_t internal = in.i32();
    if (in.failed()) {
        return false;
    }
    if (internal) {
        chargeConsoleBytes(2 * kConsoleNodeSize);
        // Both children are placed side by side before either is read, while in the stream the
        // second comes after the first one's whole subtree.
        auto* pair = at<CBoundingVolumeNode>(mMemory, takeHostBytes(cursor, 2 * sizeof(CBoundingVolumeNode)));
        pair[0].clear();
        pair[1].clear();
        pair[0].mParent = node;
        pair[1].mParent = node;
        node->mFirstChild = &pair[0];
        node->mSecondChild = &pair[1];
        ++treeLoad.depth;
        bool ok = loadBinaryRecursive(&pair[0], cursor, stream) && loadBinaryRecursive(&pair[1], cursor, stream);
        --treeLoad.depth;
        return ok;
    }
    int nv = in.i16();
    int nf = in.i16();
    if (in.failed()) {
        return false;
    }
    // Both counts are checked before they enter the size sums, where a negative one would turn
    // into a huge unsigned size.
    if (nv < 0 || nv > kMaxLeafVerts) {
        return in.fail("Bad triangle tree leaf vertex count %d (limit %d)", nv, kMaxLeafVerts);
    }
    if (nf < 0) {
        return in.fail("Bad triangle tree leaf face count %d", nf);
    }
    chargeConsoleBytes(uint32_t(kConsoleLeafHeader + 12 * nv + 4 * nf));
    size_t headerAt = takeHostBytes(cursor, sizeof(CBoundingVolumeLeaf) + sizeof(CVector) * size_t(nv) +
                                                sizeof(uint32_t) * size_t(nf));
    auto* leaf = at<CBoundingVolumeLeaf>(mMemory, headerAt);
    leaf->mNumVerts = int16_t(nv);
    leaf->mNumFaces = int16_t(nf);
    leaf->mVerts = at<CVector>(mMemory, headerAt + sizeof(CBoundingVolumeLeaf));
    leaf->mFaces = at<uint32_t>(mMemory, headerAt + sizeof(CBoundingVolumeLeaf) + sizeof(CVector) * size_t(nv));
    // A null first child is what marks a leaf; the second child pointer then holds the leaf record
    // instead of a node.
    node->mFirstChild = nullptr;
    node->mSecondChild = leaf;
    for (int i = 0; i < nv; ++i) {
        leaf->mVerts[i] = in.vec();
    }
    // Without a room there is no part count to check against, and -1 turns that check off.
    int parts = treeLoad.room ? treeLoad.room->mNumCollisionParts : -1;
    for (int i = 0; i < nf; ++i) {
        uint32_t w = in.u32();
        if (in.failed()) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            // getTri and raytraceFace index mVerts without a check and depend on this one.
            if (faceCorner(w, k) >= nv) {
                return in.fail("Triangle tree face corner %d beyond the leaf's %d vertices", faceCorner(w, k), nv);
            }
        }
        if (parts >= 0 && facePart(w) >= parts) {
            return in.fail("Triangle tree face names part %d of %d", facePart(w), parts);
        }
        leaf->mFaces[i] = w;
    }
    // Also catches a failed vertex read in a leaf with no faces, where the loop above does not
    // run.
    return in.ok();
}

// For a loaded tree this comes to 8 plus the size word: 100 for the 92-byte example, whatever the
// host block takes.
int CBoundingVolumeTree::getMemoryUsage() const {
    int bytes = 8; // the tree object on the console
    if (mRoot) {
        getMemoryUsageRecursive(mRoot, bytes);
    }
    return bytes;
}

void CBoundingVolumeTree::getMemoryUsageRecursive(const CBoundingVolumeNode* node, int& bytes) const {
    // Console record sizes, as the file's size word counts them.
    bytes += kConsoleNodeSize;
    if (!node->mFirstChild) {
        const CBoundingVolumeLeaf* leaf = node->leaf();
        bytes += kConsoleLeafHeader + 12 * leaf->mNumVerts + 4 * leaf->mNumFaces;
        return;
    }
    getMemoryUsageRecursive(node->mFirstChild, bytes);
    getMemoryUsageRecursive(node->second(), bytes);
}

// ---- Rigid-geom contacts against gathered leaves ----------------------------------------------

void CBoundingVolumeNode::intersectTriListODE(SCollisionInfoODE* info, CBoundingVolumeNode** first,
                                              CBoundingVolumeNode** last) {
    // last is one past the end. Each node brings its own room, and a hit does not end the loop, so
    // contacts from all the leaves are collected.
    for (CBoundingVolumeNode** it = first; it < last; ++it) {
        ProfileScope scope(ourLeafTriListODETag);
        CBoundingVolumeNode* node = *it;
        testRoom = node->mRoom;
        const CBoundingVolumeLeaf* leaf = node->leaf();
        if (!leaf || leaf->mNumFaces <= 0) {
            continue;
        }
        // No query is passed, so no breaker part is skipped; only the ignore mask filters.
        STriList list = gatherTriList(leaf, nullptr, true);
        info->context.leaf = node;
        if (info->intersectTriListODE(list.tris, list.count)) {
            tagResults(info, node, list);
        }
        info->context.leaf = nullptr;
    }
}

namespace {

void findMinMax(float a, float b, float c, float& mn, float& mx) {
    mn = std::fmin(a, std::fmin(b, c));
    mx = std::fmax(a, std::fmax(b, c));
}

} // namespace

// Box centred on the origin with half sizes maxBox; vert is any point of the plane. Only the two
// corners furthest against and along the normal matter. With normal (0,0,1), half size 1 and vert
// at z = 0.5 they lie at -1.5 and 0.5, on both sides, so they overlap; at z = 2 they lie at -3 and
// -1, so they do not.
bool planeBoxOverlap(const CVector& normal, const CVector& vert, const CVector& maxBox) {
    CVector vmin, vmax;
    for (int q = 0; q < 3; ++q) {
        float v = (&vert.x)[q];
        if ((&normal.x)[q] > 0.0f) {
            (&vmin.x)[q] = -(&maxBox.x)[q] - v;
            (&vmax.x)[q] = (&maxBox.x)[q] - v;
        } else {
            (&vmin.x)[q] = (&maxBox.x)[q] - v;
            (&vmax.x)[q] = -(&maxBox.x)[q] - v;
        }
    }
    if (normal * vmin > 0.0f) {
        return false;
    }
    return normal * vmax >= 0.0f;
}

// Looks for an axis on which triangle and box lie apart: nine from edge pairs, three from the box,
// one from the triangle's plane. One such axis proves a miss, and if none is found they overlap. h
// holds half sizes, and touching counts as overlap.
bool triBoxOverlap(const CVector& boxCentre, const CVector& h, const CVector* tri) {
    const CVector v0 = tri[0] - boxCentre;
    const CVector v1 = tri[1] - boxCentre;
    const CVector v2 = tri[2] - boxCentre;
    const CVector e[3] = {v1 - v0, v2 - v1, v0 - v2};
    const CVector v[3] = {v0, v1, v2};
    // The nine edge-axis tests: axis = box axis a × edge.
    for (int k = 0; k < 3; ++k) {
        const CVector& ed = e[k];
        for (int a = 0; a < 3; ++a) {
            // An edge parallel to the box axis gives a zero axis. All projections and rad are then
            // 0, so the test rejects nothing and needs no special case.
            CVector axis = a == 0 ? CVector(0.0f, -ed.z, ed.y)
                                  : (a == 1 ? CVector(ed.z, 0.0f, -ed.x) : CVector(-ed.y, ed.x, 0.0f));
            float p0 = axis * v[0], p1 = axis * v[1], p2 = axis * v[2];
            float mn, mx;
            findMinMax(p0, p1, p2, mn, mx);
            float rad = std::fabs(axis.x) * h.x + std::fabs(axis.y) * h.y + std::fabs(axis.z) * h.z;
            if (mn > rad || mx < -rad) {
                return false;
            }
        }
    }
    for (int a = 0; a < 3; ++a) {
        float mn, mx;
        findMinMax((&v0.x)[a], (&v1.x)[a], (&v2.x)[a], mn, mx);
        // With h.x = 1 and corners at x = 1.5, 2 and 3, mn is 1.5, beyond the box, so they are
        // apart.
        if (mn > (&h.x)[a] || mx < -(&h.x)[a]) {
            return false;
        }
    }
    // A triangle without area gives a zero normal, which planeBoxOverlap accepts, so the earlier
    // axes alone decide.
    CVector normal = e[0].crossProduct(e[1]);
    return planeBoxOverlap(normal, v0, h);
}
