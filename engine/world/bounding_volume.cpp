// Triangle trees: the record reader, the face filter and leaf triangle cache, the walks of the
// collision query, the level-wide tree over rooms with its rigid-geom contacts, and the
// mesh-tree-against-room-tree test. The query state is file-static: walks are not re-entrant.
#include "engine/world/bounding_volume.h"

#include "engine/collision/collide_main.h"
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
#include "engine/world/set_reader.h"

#include <cmath>
#include <cstring>
#include <vector>

const int ignoreRoomPartFlagsForPurposeTable[16] = {0x5004,   0x1204, 0x5004, 0x1001002, 0x1084, 0x1404,
                                                    0x1804,   0x1000, 0x5004, 0x5004,    0x5004, 0x20005004,
                                                    0x401004, 0x5004, 0x1404, 0x401004};

CBoundingVolumeNode* CBoundingVolumeNode::root = nullptr;
int CBoundingVolumeNode::maxDepth = 0;
int CBoundingVolumeNode::leafCount = 0;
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

struct SParsedNode {
    CBoundingBox3D box;
    int first = -1;
    int second = -1;
    int numVerts = 0;
    int numFaces = 0;
    int vertStart = 0;
    int faceStart = 0;
};

struct STreeParse {
    CSetReader& in;
    const CRoom* room;
    uint32_t total;
    uint32_t consoleBytes = kConsoleNodeSize; // the root
    std::vector<SParsedNode> nodes;
    std::vector<CVector> verts;
    std::vector<uint32_t> faces;

    bool charge(uint32_t bytes) {
        consoleBytes += bytes;
        // Checked while placed: a record that outgrows its size word cannot fill the block exactly.
        if (consoleBytes > total) {
            GTFO("CBoundingVolumeTree::loadBinary - Memory mismatch");
        }
        return true;
    }

    bool parse(int index, int depth) {
        if (depth > kMaxTreeDepth) {
            return in.fail("Triangle tree nested deeper than %d", kMaxTreeDepth);
        }
        nodes[size_t(index)].box = in.box();
        int32_t internal = in.i32();
        if (in.failed()) {
            return false;
        }
        if (internal) {
            charge(2 * kConsoleNodeSize);
            int a = int(nodes.size());
            nodes.emplace_back();
            nodes.emplace_back();
            nodes[size_t(index)].first = a;
            nodes[size_t(index)].second = a + 1;
            return parse(a, depth + 1) && parse(a + 1, depth + 1);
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
        charge(uint32_t(kConsoleLeafHeader + 12 * nv + 4 * nf));
        SParsedNode& n = nodes[size_t(index)];
        n.numVerts = nv;
        n.numFaces = nf;
        n.vertStart = int(verts.size());
        n.faceStart = int(faces.size());
        for (int i = 0; i < nv; ++i) {
            verts.push_back(in.vec());
        }
        int parts = room ? room->mNumCollisionParts : -1;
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
            faces.push_back(w);
        }
        return in.ok();
    }
};

size_t alignUp(size_t v) {
    return (v + 7) & ~size_t(7);
}

// Places the parsed nodes in the record's order; with base null it only measures.
struct STreePlacer {
    const STreeParse& parse;
    char* base;
    size_t cursor = 0;

    CBoundingVolumeNode* take(size_t bytes) {
        size_t at = alignUp(cursor);
        cursor = at + bytes;
        return base ? reinterpret_cast<CBoundingVolumeNode*>(base + at) : nullptr;
    }

    void place(int index, CBoundingVolumeNode* node) {
        const SParsedNode& p = parse.nodes[size_t(index)];
        if (node) {
            node->mBox = p.box;
        }
        if (p.first >= 0) {
            CBoundingVolumeNode* pair = take(2 * sizeof(CBoundingVolumeNode));
            CBoundingVolumeNode* a = pair;
            CBoundingVolumeNode* b = pair ? pair + 1 : nullptr;
            if (node) {
                a->clear();
                b->clear();
                node->mFirstChild = a;
                node->mSecondChild = b;
            }
            place(p.first, a);
            place(p.second, b);
            if (node) {
                a->mParent = node;
                b->mParent = node;
            }
            return;
        }
        size_t at = alignUp(cursor);
        cursor = at + sizeof(CBoundingVolumeLeaf);
        size_t vertsAt = cursor;
        cursor += sizeof(CVector) * size_t(p.numVerts);
        size_t facesAt = cursor;
        cursor += sizeof(uint32_t) * size_t(p.numFaces);
        if (!node) {
            return;
        }
        auto* leaf = reinterpret_cast<CBoundingVolumeLeaf*>(base + at);
        leaf->mNumVerts = int16_t(p.numVerts);
        leaf->mNumFaces = int16_t(p.numFaces);
        leaf->mVerts = reinterpret_cast<CVector*>(base + vertsAt);
        leaf->mFaces = reinterpret_cast<uint32_t*>(base + facesAt);
        std::memcpy(static_cast<void*>(leaf->mVerts), parse.verts.data() + p.vertStart,
                    sizeof(CVector) * size_t(p.numVerts));
        std::memcpy(leaf->mFaces, parse.faces.data() + p.faceStart, sizeof(uint32_t) * size_t(p.numFaces));
        node->mFirstChild = nullptr;
        node->mSecondChild = leaf;
    }
};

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
    if (in.ok() && (total > kMaxTreeBytes || total < uint32_t(kConsoleNodeSize))) {
        in.fail("Bad triangle tree size %u", total);
    }
    STreeParse parse{in, room, total, kConsoleNodeSize, {}, {}, {}};
    if (in.ok()) {
        parse.nodes.emplace_back();
        parse.parse(0, 0);
    }
    if (in.failed()) {
        if (error) {
            *error = in.message();
        }
        return false;
    }
    if (parse.consoleBytes != total) {
        GTFO("CBoundingVolumeTree::loadBinary - Memory mismatch");
    }
    STreePlacer measure{parse, nullptr};
    measure.take(sizeof(CBoundingVolumeNode));
    measure.place(0, nullptr);
    mMemory = ourMalloc(int(measure.cursor));
    if (!mMemory) {
        GTFO("CBoundingVolumeTree::loadBinary - Out of memory");
    }
    STreePlacer placer{parse, static_cast<char*>(mMemory)};
    mRoot = placer.take(sizeof(CBoundingVolumeNode));
    mRoot->clear();
    placer.place(0, mRoot);
    mRoot->mRoom = room;
    mConsoleSize = int(total);
    return true;
}

int CBoundingVolumeTree::getMemoryUsage() const {
    return 8 + (mRoot ? mConsoleSize : 0);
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

void gatherRecursive(CBoundingVolumeNode* node, const CBoundingBox3D& box) {
    if (!node || !boxesIntersect(node->mBox, box)) {
        return;
    }
    if (node->isLeafNode()) {
        if (leafList < leafListMax) {
            *leafList++ = node;
        } else {
            leafListOverflowed = true;
        }
        return;
    }
    gatherRecursive(node->mFirstChild, box);
    gatherRecursive(node->second(), box);
}

} // namespace

void CBoundingVolumeNode::freeSetBVT() {
    freeSetNode(root);
    root = nullptr;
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
    gatherRecursive(this, box);
    if (leafListOverflowed) {
        unsigned now = getTime();
        if (!overflowWarned || now - lastOverflowWarning >= 0x120000u) {
            overflowWarned = true;
            lastOverflowWarning = now;
            debugPrintf("WARNING: level leaf gathering is limited to %d leaves; the rest are left out\n",
                        kMaxGatheredLeaves);
        }
    }
    return leafList;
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

void CBoundingVolumeNode::resetGeomCache() {}

void CBoundingVolumeNode::releaseGeom(dxGeom* geom) {
    // The per-geom leaf cache is never engaged, so no geom owns an entry.
    geom->mCacheSlot = -1;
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
