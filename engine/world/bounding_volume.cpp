// Triangle trees: the record reader, the face filter and leaf triangle cache, the walks of the
// collision query, the level-wide tree over rooms with its rigid-geom contacts, and the
// mesh-tree-against-room-tree test. The query state is file-static: walks are not re-entrant.
#include "engine/world/bounding_volume.h"

#include "engine/collision/collide_main.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/files/strings/kstring.h"
#include "engine/physics/geom.h"
#include "engine/runtime/console_services.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/diagnostics/profile.h"
#include "engine/runtime/memory/heap.h"
#include "engine/world/portal_set.h"
#include "engine/world/room.h"

#include <cmath>
#include <cstring>
#include <vector>

const int ignoreRoomPartFlagsForPurposeTable[16] = {0x5004,   0x1204, 0x5004, 0x1001002, 0x1084, 0x1404,
                                                    0x1804,   0x1000, 0x5004, 0x5004,    0x5004, 0x20005004,
                                                    0x401004, 0x5004, 0x1404, 0x401004};

CBoundingVolumeNode* CBoundingVolumeNode::root = nullptr;
int CBoundingVolumeNode::maxDepth = 0;
int CBoundingVolumeNode::leafCount = 0;
dxGeom* CBoundingVolumeNode::geom = nullptr;
CVector CBoundingVolumeNode::meshWPos(0.0f, 0.0f, 0.0f);
float CBoundingVolumeNode::meshDirMat[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
float CBoundingVolumeNode::meshAbsDirMat[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
int CBoundingVolumeNode::testedObbObbCount = 0;
int* CBoundingVolumeNode::boxIndexList = nullptr;
int CBoundingVolumeNode::boxIndexListSize = 0;
int CBoundingVolumeNode::boxIndexCount = 0;

namespace {

// ---- Query state shared by the walks ----------------------------------------------------------

int roomPartFlagsToIgnore = 0;
CRoom* testRoom = nullptr;
bool intersectEvent = false;
int collisionCacheMagicNumber = 0;

constexpr int kCacheEntries = 16;
constexpr int kCacheTris = 16;
constexpr float kNoHit = 1e30f;
constexpr float kDetTolerance = 1e-6f;

struct STriListCacheEntry {
    int mCount;
    const CBoundingVolumeLeaf* mLeaf;
    int mIgnoreFlags;
    int mMagic;
    bool mRigid; // built by the rigid-geom filter, which keeps breaker parts
    SCollisionTri mTris[kCacheTris];
    int mFaceIndex[kCacheTris];
};

struct STriListCache {
    STriListCacheEntry cache[kCacheEntries];
    int nextCache;
};
STriListCache triListCache;

// A leaf of more than 16 faces is converted here every time instead of being cached.
struct SLongList {
    std::vector<SCollisionTri> tris;
    std::vector<int> faceIndex;
};
SLongList& longList() {
    static SLongList list;
    return list;
}

// One converted list: triangles, their leaf face indices and the count.
struct STriList {
    const SCollisionTri* tris;
    const int* faceIndex;
    int count;
};

ProfileTag ourLeafRaytraceTag("CBoundingVolumeLeaf_raytrace");
ProfileTag ourLeafTriListTag("CBoundingVolumeLeaf_intersectTriList");
ProfileTag ourLeafTriListODETag("CBoundingVolumeLeaf_intersectTriListODE");
ProfileTag ourLeafGatherTag("CBoundingVolumeLeaf_intersectTriList_gather");
ProfileTag ourAIBVTTag("CBoundingVolumeNode_intersectAIBVT");

const CCollisionPart* partOf(uint32_t face) {
    int part = facePart(face);
    if (!testRoom || part >= testRoom->mNumCollisionParts) {
        return nullptr;
    }
    return &testRoom->mCollisionParts[part];
}

// The face filter; rigid geoms also collide with breaker parts unless the mask excludes them.
bool acceptFace(uint32_t face, const CCollisionInfo* info, bool rigid) {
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

STriList gatherTriList(const CBoundingVolumeLeaf* leaf, const CCollisionInfo* info, bool rigid) {
    // The breaker step of the filter depends on the query, so it is part of the key.
    bool skipBreakers = !rigid && info && info->skipBreakableParts;
    if (leaf->mNumFaces > kCacheTris) {
        SLongList& list = longList();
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
        if (e.mLeaf == leaf && e.mIgnoreFlags == roomPartFlagsToIgnore && e.mMagic == collisionCacheMagicNumber &&
            e.mRigid == skipBreakers) {
            return {e.mTris, e.mFaceIndex, e.mCount};
        }
    }
    ProfileScope scope(ourLeafGatherTag);
    STriListCacheEntry& e = triListCache.cache[triListCache.nextCache];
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

bool stopNow(const CCollisionInfo* info) {
    return info->stopAtFirstHit && intersectEvent;
}

// ---- Ray walk ----------------------------------------------------------------------------------

CBoundingVolumeLeaf* intersectedLeafPtr = nullptr;
CBoundingVolumeNode* intersectedNodePtr = nullptr;
int intersectedFaceIndex = -1;
CRoom* intersectedRoomPtr = nullptr;

struct SBvtRayInfo {
    CCollisionInfo* mInfo;
    CVector mStart;
    CVector mDelta;
    CVector mInvDelta;
    float mBestT;

    void setup(const CVector& start, const CVector& delta, float maxT) {
        mStart = start;
        mDelta = delta;
        for (int a = 0; a < 3; ++a) {
            float d = (&delta.x)[a];
            (&mInvDelta.x)[a] = d == 0.0f ? 1e30f : 1.0f / d;
        }
        mBestT = maxT;
    }
};

// Entry fraction of start + t·delta into [mn, mx] by the candidate-plane method; 1e30 on a miss.
float entryFraction(const CVector& start, const CVector& delta, const CVector& inv, const CVector& mn,
                    const CVector& mx) {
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
    int axis = 0;
    if (cand[1] > cand[axis]) {
        axis = 1;
    }
    if (cand[2] > cand[axis]) {
        axis = 2;
    }
    float t = cand[axis];
    if (!(t >= 0.0f && t <= 1.0f)) {
        return kNoHit;
    }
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

void CBoundingVolumeNode::clear() {
    mFirstChild = nullptr;
    mSecondChild = nullptr;
    mRoom = nullptr;
    mBox.empty();
    mParent = nullptr;
    mSetNode = false;
}

bool boxesIntersect(const CBoundingBox3D& a, const CBoundingBox3D& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y && a.min.z <= b.max.z &&
           a.max.z >= b.min.z;
}

void bvt_setRoomPartFlagsToIgnore(int mask) {
    roomPartFlagsToIgnore = mask;
}

int bvt_getRoomPartFlagsToIgnore() {
    return roomPartFlagsToIgnore;
}

void invalidateCollisionCache() {
    ++collisionCacheMagicNumber;
}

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
    SCollisionResult* r = info->nextResult();
    if (!r) {
        return true;
    }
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
        testRoom = intersectedRoomPtr;
        if (const CCollisionPart* part = partOf(w)) {
            r->context.part = facePart(w);
            r->context.groundType = part->mPartId;
            r->context.breaker = part->mBreaker;
        }
    }
    return true;
}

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
    return (v + 7) & ~size_t(7);
}

// Every record placed is charged at its console size: a record that outgrows its size word
// cannot fill the block exactly, and stops before anything is written past the block.
void chargeConsoleBytes(uint32_t bytes) {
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

void CBoundingVolumeTree::free() {
    if (mMemory) {
        ourFree(mMemory);
        mMemory = nullptr;
    }
    mRoot = nullptr;
    mConsoleSize = 0;
}

bool CBoundingVolumeTree::loadBinary(CInStream& stream, CRoom* room, String* error) {
    free();
    CSetReader in(stream);
    int32_t version = in.i32();
    uint32_t total = in.u32();
    if (in.ok() && version != 3) {
        GTFO("CBoundingVolumeTree::loadBinary - Version mismatch");
    }
    if (in.ok() && total == 0) {
        return true;
    }
    // The records in the file take at least 28 bytes for every 40 the console holds (an empty
    // leaf 32 for 52): a size word above twice the bytes left cannot be a tree of this file,
    // and the block is sized from it before any record is read.
    uint32_t limit = kMaxTreeBytes;
    const int left = in.remaining();
    if (left >= 0 && uint64_t(left) * 2 < limit) {
        limit = uint32_t(left) * 2;
    }
    if (in.ok() && (total > limit || total < uint32_t(kConsoleNodeSize))) {
        in.fail("Bad triangle tree size %u (limit %u)", total, limit);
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
    treeLoad.hostSize = alignUp(kHostGrowth * total);
    mMemory = ourMalloc(int(treeLoad.hostSize));
    if (!mMemory) {
        GTFO("CBoundingVolumeTree::loadBinary - Out of memory");
    }
    unsigned int cursor = 0;
    mRoot = at<CBoundingVolumeNode>(mMemory, takeHostBytes(cursor, sizeof(CBoundingVolumeNode)));
    mRoot->clear();
    bool loaded = loadBinaryRecursive(mRoot, cursor, stream);
    treeLoad.in = nullptr;
    if (!loaded) {
        if (error) {
            *error = in.message();
        }
        free();
        return false;
    }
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
    relocate(static_cast<CBoundingVolumeNode*>(exact), delta);
    mMemory = exact;
    mRoot = static_cast<CBoundingVolumeNode*>(exact);
    mRoot->mRoom = room;
    mConsoleSize = int(total);
    return true;
}

bool CBoundingVolumeTree::loadBinaryRecursive(CBoundingVolumeNode* node, unsigned int& cursor, CInStream& stream) {
    CSetReader& in = *treeLoad.in;
    if (&in.stream() != &stream) {
        GTFO("CBoundingVolumeTree::loadBinaryRecursive - Not reading a tree record");
    }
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
    node->mFirstChild = nullptr;
    node->mSecondChild = leaf;
    for (int i = 0; i < nv; ++i) {
        leaf->mVerts[i] = in.vec();
    }
    int parts = treeLoad.room ? treeLoad.room->mNumCollisionParts : -1;
    for (int i = 0; i < nf; ++i) {
        uint32_t w = in.u32();
        if (in.failed()) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            if (faceCorner(w, k) >= nv) {
                return in.fail("Triangle tree face corner %d beyond the leaf's %d vertices", faceCorner(w, k), nv);
            }
        }
        if (parts >= 0 && facePart(w) >= parts) {
            return in.fail("Triangle tree face names part %d of %d", facePart(w), parts);
        }
        leaf->mFaces[i] = w;
    }
    return in.ok();
}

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

// ---- The level-wide tree -----------------------------------------------------------------------

namespace {

CBoundingVolumeNode** leafList = nullptr;
CBoundingVolumeNode** leafListMax = nullptr;
bool leafListOverflowed = false;
unsigned lastOverflowWarning = 0;
bool overflowWarned = false;

void freeSetNode(CBoundingVolumeNode* node) {
    if (!node || !node->mSetNode) {
        return;
    }
    freeSetNode(node->mFirstChild);
    freeSetNode(node->second());
    delete node;
}

void setNodeRoom(CBoundingVolumeNode* node, CRoom* room) {
    if (!node) {
        return;
    }
    node->mRoom = room;
    if (!node->isLeafNode()) {
        setNodeRoom(node->mFirstChild, room);
        setNodeRoom(node->second(), room);
    }
}

CBoundingVolumeNode* newSetNode(CBoundingVolumeNode* parent) {
    auto* n = new CBoundingVolumeNode;
    if (!n) {
        GTFO("CBoundingVolumeTree::buildFromRoomListRecursive - Out of memory");
    }
    n->clear();
    n->mSetNode = true;
    n->mParent = parent;
    return n;
}

CVector roomCentre(int room) {
    return gPortalSet->mRooms[room]->mBoundingBox.center();
}

// The dormant per-geom leaf cache: engaged only while CBoundingVolumeNode::geom names a geom.
SGeomCache geomCache;

// Pruned-node gaps of a caching gathering: the smallest distance, beyond the gathering box, to a
// node left out on each side of each axis (low side [0], high side [1]).
bool recordGaps = false;
float pruneGap[2][3];

void recordPrunedNode(const CBoundingBox3D& node, const CBoundingBox3D& box) {
    for (int a = 0; a < 3; ++a) {
        float low = (&box.min.x)[a] - (&node.max.x)[a];
        float high = (&node.min.x)[a] - (&box.max.x)[a];
        if (low > 0.0f && low < pruneGap[0][a]) {
            pruneGap[0][a] = low;
        }
        if (high > 0.0f && high < pruneGap[1][a]) {
            pruneGap[1][a] = high;
        }
    }
}

bool boxInside(const CBoundingBox3D& inner, const CBoundingBox3D& outer) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.min.z >= outer.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

void warnIfGatheringOverflowed() {
    if (!leafListOverflowed) {
        return;
    }
    unsigned now = getTime();
    if (!overflowWarned || now - lastOverflowWarning >= 0x120000u) {
        overflowWarned = true;
        lastOverflowWarning = now;
        debugPrintf("WARNING: level leaf gathering is limited to %d leaves; the rest are left out\n",
                    CBoundingVolumeNode::kMaxGatheredLeaves);
    }
}

// Pulls every side of a cached box in, far enough that rounding cannot leave it touching a node
// the caching walk left out: 1e-5, or a millionth of the coordinate where that is more.
void insetCachedBox(CBoundingBox3D& box) {
    for (int a = 0; a < 3; ++a) {
        float& lo = (&box.min.x)[a];
        float& hi = (&box.max.x)[a];
        lo += std::fmax(1e-5f, std::fabs(lo) * 1e-6f);
        hi -= std::fmax(1e-5f, std::fabs(hi) * 1e-6f);
    }
}

void addCachedLeaf(SLeafCache& entry, CBoundingVolumeNode* leaf) {
    if (entry.mNumLeaves >= SLeafCache::kMaxLeaves) {
        GTFO("Leaf cache overflow");
    }
    entry.mLeaves[entry.mNumLeaves++] = leaf;
}

// The entry the geom still owns, or null (its slot may have gone to another geom since).
SLeafCache* ownedEntry(const dxGeom* geom) {
    const int slot = geom->mCacheSlot;
    if (slot >= 0 && slot < SGeomCache::kEntries && geomCache.mEntries[slot].mGeom == geom) {
        return &geomCache.mEntries[slot];
    }
    return nullptr;
}

void releaseEntry(dxGeom* geom) {
    if (SLeafCache* entry = ownedEntry(geom)) {
        entry->mGeom = nullptr;
    }
    geom->mCacheSlot = -1;
}

// The geom's entry, taken from the ring when it owns none; the entry's previous owner loses it.
SLeafCache& entryFor(dxGeom* geom) {
    if (SLeafCache* owned = ownedEntry(geom)) {
        return *owned;
    }
    const int slot = geomCache.mNext;
    geomCache.mNext = (geomCache.mNext + 1) % SGeomCache::kEntries;
    SLeafCache& entry = geomCache.mEntries[slot];
    if (entry.mGeom) {
        entry.mGeom->mCacheSlot = -1;
    }
    entry.mGeom = geom;
    geom->mCacheSlot = slot;
    return entry;
}

} // namespace

void CBoundingVolumeNode::freeSetBVT() {
    freeSetNode(root);
    root = nullptr;
    // Cached leaves point into the trees the level-wide tree joined.
    resetGeomCache();
}

void CBoundingVolumeNode::buildSetBVT() {
    freeSetBVT();
    root = newSetNode(nullptr);
    std::vector<int> rooms;
    for (int i = 0; i < gPortalSet->mNumRooms; ++i) {
        CRoom* r = gPortalSet->mRooms[i];
        if (r && r->mTriangleTree && !r->mTriangleTree->isEmpty()) {
            rooms.push_back(i);
        }
    }
    maxDepth = 0;
    leafCount = 0;
    root->buildFromRoomListRecursive(rooms.data(), int(rooms.size()), 0);
    if (leafCount != int(rooms.size())) {
        GTFO("CBoundingVolumeTree::buildSetBVT - Bad room count");
    }
}

void CBoundingVolumeNode::buildFromRoomListRecursive(int* rooms, int count, int depth) {
    if (count < 1) {
        return;
    }
    if (depth > maxDepth) {
        maxDepth = depth;
    }
    mBox.empty();
    CVector sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        mBox.add(gPortalSet->mRooms[rooms[i]]->mBoundingBox);
        sum += roomCentre(rooms[i]);
    }
    CVector mean = sum * (1.0f / float(count));
    CVector ext = mBox.size();
    int axis = (ext.x > ext.y && ext.x > ext.z) ? 0 : (ext.y > ext.z ? 1 : 2);
    std::vector<int> left;
    std::vector<int> right;
    bool split = false;
    for (int tries = 0; tries < 3 && !split; ++tries, axis = (axis + 1) % 3) {
        left.clear();
        right.clear();
        for (int i = 0; i < count; ++i) {
            CVector c = roomCentre(rooms[i]);
            ((&c.x)[axis] < (&mean.x)[axis] ? left : right).push_back(rooms[i]);
        }
        split = (!left.empty() && !right.empty()) || count == 1;
    }
    if (!split) {
        // Rooms whose centres coincide cannot be told apart by position: halve the list.
        left.assign(rooms, rooms + count / 2);
        right.assign(rooms + count / 2, rooms + count);
    }
    auto side = [&](std::vector<int>& list, CBoundingVolumeNode*& child) {
        if (list.size() >= 2) {
            CBoundingVolumeNode* n = newSetNode(this);
            child = n;
            n->buildFromRoomListRecursive(list.data(), int(list.size()), depth + 1);
        } else if (list.size() == 1) {
            CRoom* room = gPortalSet->mRooms[list[0]];
            CBoundingVolumeNode* treeRoot = room->mTriangleTree->getTree();
            treeRoot->mParent = this;
            setNodeRoom(treeRoot, room);
            child = treeRoot;
            ++leafCount;
        }
    };
    CBoundingVolumeNode* first = nullptr;
    CBoundingVolumeNode* second = nullptr;
    side(left, first);
    side(right, second);
    mFirstChild = first;
    mSecondChild = second;
}

CBoundingVolumeNode** CBoundingVolumeNode::intersectAABBCreateTriListList(const CBoundingBox3D& box,
                                                                          CBoundingVolumeNode** out) {
    leafList = out;
    leafListMax = out + kMaxGatheredLeaves;
    leafListOverflowed = false;
    if (!geom) {
        intersectAABBRecursiveCreateTriListList(box);
        warnIfGatheringOverflowed();
        return leafList;
    }
    // A box inside the geom's cached box reaches no leaf beyond the cached ones.
    const SLeafCache* cached = ownedEntry(geom);
    if (cached && boxInside(box, cached->mBox)) {
        for (int i = 0; i < cached->mNumLeaves; ++i) {
            if (boxesIntersect(cached->mLeaves[i]->mBox, box)) {
                *leafList++ = cached->mLeaves[i];
            }
        }
        return leafList;
    }
    // Gather for a grown box and note how far the box could still grow before reaching a node
    // that was left out: that region becomes the entry's box.
    constexpr float kGrow = 1.0f;
    CBoundingBox3D grown(box.min - CVector(kGrow, kGrow, kGrow), box.max + CVector(kGrow, kGrow, kGrow));
    for (int a = 0; a < 3; ++a) {
        pruneGap[0][a] = 1e30f;
        pruneGap[1][a] = 1e30f;
    }
    recordGaps = true;
    intersectAABBRecursiveCreateTriListList(grown);
    recordGaps = false;
    warnIfGatheringOverflowed();
    CBoundingVolumeNode** gathered = out;
    CBoundingVolumeNode** end = leafList;
    if (leafListOverflowed || end - gathered > SLeafCache::kMaxLeaves) {
        releaseEntry(geom);
    } else {
        SLeafCache& entry = entryFor(geom);
        entry.mBox = CBoundingBox3D(grown.min - CVector(pruneGap[0][0], pruneGap[0][1], pruneGap[0][2]),
                                    grown.max + CVector(pruneGap[1][0], pruneGap[1][1], pruneGap[1][2]));
        insetCachedBox(entry.mBox);
        entry.mNumLeaves = 0;
        for (CBoundingVolumeNode** it = gathered; it < end; ++it) {
            addCachedLeaf(entry, *it);
        }
    }
    // The answer is the leaves that reach the asked box, as a walk of that box gives.
    leafList = out;
    for (CBoundingVolumeNode** it = gathered; it < end; ++it) {
        if (boxesIntersect((*it)->mBox, box)) {
            *leafList++ = *it;
        }
    }
    return leafList;
}

void CBoundingVolumeNode::intersectAABBRecursiveCreateTriListList(const CBoundingBox3D& box) {
    if (!boxesIntersect(mBox, box)) {
        if (recordGaps) {
            recordPrunedNode(mBox, box);
        }
        return;
    }
    if (isLeafNode()) {
        if (leafList < leafListMax) {
            *leafList++ = this;
        } else {
            leafListOverflowed = true;
        }
        return;
    }
    if (mFirstChild) {
        mFirstChild->intersectAABBRecursiveCreateTriListList(box);
    }
    if (CBoundingVolumeNode* next = second()) {
        next->intersectAABBRecursiveCreateTriListList(box);
    }
}

void CBoundingVolumeNode::intersectTriListODE(SCollisionInfoODE* info, CBoundingVolumeNode** first,
                                              CBoundingVolumeNode** last) {
    for (CBoundingVolumeNode** it = first; it < last; ++it) {
        ProfileScope scope(ourLeafTriListODETag);
        CBoundingVolumeNode* node = *it;
        testRoom = node->mRoom;
        const CBoundingVolumeLeaf* leaf = node->leaf();
        if (!leaf || leaf->mNumFaces <= 0) {
            continue;
        }
        STriList list = gatherTriList(leaf, nullptr, true);
        info->context.leaf = node;
        if (info->intersectTriListODE(list.tris, list.count)) {
            tagResults(info, node, list);
        }
        info->context.leaf = nullptr;
    }
}

void CBoundingVolumeNode::resetGeomCache() {
    for (SLeafCache& entry : geomCache.mEntries) {
        entry.mGeom = nullptr;
    }
    geomCache.mNext = 0;
}

void CBoundingVolumeNode::releaseGeom(dxGeom* geom) {
    releaseEntry(geom);
}

// ---- Mesh tree against room tree ---------------------------------------------------------------

namespace {

constexpr int kMaxMeshParts = 2048;
unsigned char aiBVTLeafList[kMaxMeshParts];
CVector cB(0.0f, 0.0f, 0.0f);
CVector eB(0.0f, 0.0f, 0.0f);

float diagonalSq(const CBoundingBox3D& b) {
    return (b.max - b.min).lengthSq();
}

CVector toMesh(const CVector& p) {
    CVector d = p - CBoundingVolumeNode::meshWPos;
    const float(*M)[3] = CBoundingVolumeNode::meshDirMat;
    return CVector(M[0][0] * d.x + M[1][0] * d.y + M[2][0] * d.z, M[0][1] * d.x + M[1][1] * d.y + M[2][1] * d.z,
                   M[0][2] * d.x + M[1][2] * d.y + M[2][2] * d.z);
}

void intersectAIBVTRecursive(CBoundingVolumeNode* self, CCollisionInfo* info, CBoundingVolumeNode* a,
                             CBoundingVolumeNode* b) {
    if (!a || !b || !self->obbObbIntersect(a->mBox, b->mBox)) {
        return;
    }
    if (a->isLeafNode() && b->isLeafNode()) {
        const CBoundingVolumeLeaf* mesh = b->leaf();
        const CBoundingVolumeLeaf* room = a->leaf();
        if (!mesh || mesh->mNumFaces < 1 || !room) {
            return;
        }
        int part = facePart(mesh->mFaces[0]);
        if (aiBVTLeafList[part]) {
            return;
        }
        for (int f = 0; f < room->mNumFaces; ++f) {
            uint32_t w = room->mFaces[f];
            if (!acceptFace(w, info, false)) {
                continue;
            }
            CVector corners[3];
            for (int k = 0; k < 3; ++k) {
                corners[k] = toMesh(room->mVerts[faceCorner(w, k)]);
            }
            if (triBoxOverlap(cB, eB, corners)) {
                intersectEvent = true;
                if (CBoundingVolumeNode::boxIndexCount >= CBoundingVolumeNode::boxIndexListSize) {
                    GTFO("Too many boxes");
                }
                CBoundingVolumeNode::boxIndexList[CBoundingVolumeNode::boxIndexCount++] = part;
                aiBVTLeafList[part] = 1;
                return;
            }
        }
        return;
    }
    bool descendB = a->isLeafNode() || (!b->isLeafNode() && diagonalSq(b->mBox) >= diagonalSq(a->mBox));
    if (descendB) {
        intersectAIBVTRecursive(self, info, a, b->mFirstChild);
        if (!(info->stopAtFirstHit && intersectEvent)) {
            intersectAIBVTRecursive(self, info, a, b->second());
        }
    } else {
        intersectAIBVTRecursive(self, info, a->mFirstChild, b);
        if (!(info->stopAtFirstHit && intersectEvent)) {
            intersectAIBVTRecursive(self, info, a->second(), b);
        }
    }
}

void findMinMax(float a, float b, float c, float& mn, float& mx) {
    mn = std::fmin(a, std::fmin(b, c));
    mx = std::fmax(a, std::fmax(b, c));
}

} // namespace

void CBoundingVolumeNode::resetAIBVTAnswer() {
    std::memset(aiBVTLeafList, 0, sizeof(aiBVTLeafList));
    boxIndexCount = 0;
}

bool CBoundingVolumeNode::intersectAIBVT(CCollisionInfo* info, const CBoundingVolumeTree* mesh) {
    ProfileScope scope(ourAIBVTTag);
    testRoom = mRoom;
    intersectEvent = false;
    testedObbObbCount = 0;
    intersectAIBVTRecursive(this, info, this, mesh->getTree());
    return intersectEvent;
}

bool CBoundingVolumeNode::obbObbIntersect(const CBoundingBox3D& a, const CBoundingBox3D& b) {
    ++testedObbObbCount;
    CVector cA = a.center();
    CVector eA = (a.max - a.min) * 0.5f;
    cB = b.center();
    eB = (b.max - b.min) * 0.5f;
    const float(*R)[3] = meshDirMat;
    const float(*AR)[3] = meshAbsDirMat;
    CVector w(R[0][0] * cB.x + R[0][1] * cB.y + R[0][2] * cB.z, R[1][0] * cB.x + R[1][1] * cB.y + R[1][2] * cB.z,
              R[2][0] * cB.x + R[2][1] * cB.y + R[2][2] * cB.z);
    CVector T = w + meshWPos - cA;
    const float t[3] = {T.x, T.y, T.z};
    const float ea[3] = {eA.x, eA.y, eA.z};
    const float eb[3] = {eB.x, eB.y, eB.z};
    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * AR[i][0] + eb[1] * AR[i][1] + eb[2] * AR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * AR[0][j] + ea[1] * AR[1][j] + ea[2] * AR[2][j];
        float tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(tj) > ra + eb[j]) {
            return false;
        }
    }
    if (testedObbObbCount != 1) {
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * AR[i2][j] + ea[i2] * AR[i1][j];
            float rb = eb[j1] * AR[i][j2] + eb[j2] * AR[i][j1];
            float d = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            if (std::fabs(d) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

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
        if (mn > (&h.x)[a] || mx < -(&h.x)[a]) {
            return false;
        }
    }
    CVector normal = e[0].crossProduct(e[1]);
    return planeBoxOverlap(normal, v0, h);
}
