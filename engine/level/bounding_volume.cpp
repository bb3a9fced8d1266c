// Triangle trees: the record reader, the face filter and leaf triangle cache, the walks of the
// collision query and the rigid-geom contacts against gathered leaves. The level-wide tree
// (set_bvt.cpp), the geoms' leaf lists (geom_leaf_lists.cpp) and the mesh-tree test
// (engine/characters/ai/ai_tree_query.cpp) live apart. The query state is file-static: walks are not
// re-entrant.
#include "engine/collision/bounding_volume.h"

#include "engine/collision/collide_main.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/level/room.h"
#include "engine/level/tree_walk_state.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

const int ignoreRoomPartFlagsForPurposeTable[16] = {0x5004,   0x1204, 0x5004, 0x1001002, 0x1084, 0x1404,
                                                    0x1804,   0x1000, 0x5004, 0x5004,    0x5004, 0x20005004,
                                                    0x401004, 0x5004, 0x1404, 0x401004};

CRoom* bvt_walk::testRoom = nullptr;
bool bvt_walk::intersectEvent = false;
using namespace bvt_walk;

namespace {

// ---- Query state shared by the walks ----------------------------------------------------------

// A coordinate's cell in a leaf's grid (see SFlatFaceCells). Every step keeps the order of the
// coordinates (a NaN goes to cell 0), so a < b gives cellOf(a) <= cellOf(b): faces and boxes
// whose cells miss cannot meet, whatever the leaf's box holds.
inline int cellOf(float x, float origin, float scale) {
    const float v = (x - origin) * scale;
    if (!(v > 0.0f)) {
        return 0;
    }
    return v >= 255.0f ? 255 : int(v);
}

// The grid's steps per unit on axis a of a leaf's box; a flat, turned-over or unmeasurable axis
// is one cell.
inline float cellScale(const CBoundingBox3D& leafBox, int a) {
    const float extent = (&leafBox.max.x)[a] - (&leafBox.min.x)[a];
    return extent > 0.0f && extent < 3e38f ? 255.0f / extent : 0.0f;
}

int roomPartFlagsToIgnore = 0;
int collisionCacheMagicNumber = 0;

constexpr int kCacheEntries = 16;
constexpr int kCacheTris = 16;
constexpr float kNoHit = 1e30f;
constexpr float kDetTolerance = 1e-6f;

// A leaf's faces the filter accepted when the entry was made: they stay the leaf's list, whatever
// the part flags say since, until the entry is pushed out or the cache is invalidated. The
// triangles are made from the faces whenever a list is used (their normals were worked out at
// load), and only for the faces a query can reach.
struct STriListCacheEntry {
    int mCount;
    const CBoundingVolumeLeaf* mLeaf;
    int mIgnoreFlags;
    int mMagic;
    bool mRigid; // built by the rigid-geom filter, which keeps breaker parts
    int mFaceIndex[kCacheTris];
};

// The entries' leaves are also kept side by side, so that a look-up compares them first.
struct STriListCache {
    STriListCacheEntry cache[kCacheEntries];
    const CBoundingVolumeLeaf* leaves[kCacheEntries];
    int nextCache;
};
STriListCache triListCache;

// The faces of a leaf of more than 16, filtered every time instead of being cached, and the
// triangles of the list in use.
struct SLongList {
    std::vector<SCollisionTri> tris;
    std::vector<int> faceIndex;
};
SLongList& longList() {
    static SLongList list;
    return list;
}
SLongList& usedList() {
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

const CCollisionPart* partOf(uint32_t face) {
    int part = facePart(face);
    if (!testRoom || part >= testRoom->mNumCollisionParts) {
        return nullptr;
    }
    return &testRoom->mCollisionParts[part];
}

} // namespace

namespace {

inline bool faceAccepted(uint32_t face, const CCollisionInfo* info, bool rigid) {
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

} // namespace

bool bvt_walk::acceptFace(uint32_t face, const CCollisionInfo* info, bool rigid) {
    return faceAccepted(face, info, rigid);
}

namespace {

// A leaf's accepted faces, ascending.
struct SFaceList {
    const int* faceIndex;
    int count;
};

// words: the faces' packed words (the leaf's own, or their copy in a loaded tree's walk form).
SFaceList acceptedFaces(const CBoundingVolumeLeaf* leaf, int faces, const uint32_t* words, const CCollisionInfo* info,
                        bool rigid) {
    auto word = [&](int f) { return words[f]; };
    // The breaker step of the filter depends on the query, so it is part of the key.
    bool skipBreakers = !rigid && info && info->skipBreakableParts;
    if (faces > kCacheTris) {
        SLongList& list = longList();
        list.faceIndex.resize(size_t(faces));
        int n = 0;
        for (int f = 0; f < faces; ++f) {
            if (faceAccepted(word(f), info, rigid)) {
                list.faceIndex[size_t(n++)] = f;
            }
        }
        return {list.faceIndex.data(), n};
    }
    unsigned sameLeaf = 0;
    for (int i = 0; i < kCacheEntries; ++i) {
        sameLeaf |= unsigned(triListCache.leaves[i] == leaf) << i;
    }
    for (; sameLeaf; sameLeaf &= sameLeaf - 1) {
        const STriListCacheEntry& e = triListCache.cache[__builtin_ctz(sameLeaf)];
        if (e.mIgnoreFlags == roomPartFlagsToIgnore && e.mMagic == collisionCacheMagicNumber &&
            e.mRigid == skipBreakers) {
            return {e.mFaceIndex, e.mCount};
        }
    }
    ProfileScope scope(ourLeafGatherTag);
    STriListCacheEntry& e = triListCache.cache[triListCache.nextCache];
    triListCache.leaves[triListCache.nextCache] = leaf;
    triListCache.nextCache = (triListCache.nextCache + 1) % kCacheEntries;
    e.mLeaf = leaf;
    e.mIgnoreFlags = roomPartFlagsToIgnore;
    e.mMagic = collisionCacheMagicNumber;
    e.mRigid = skipBreakers;
    e.mCount = 0;
    for (int f = 0; f < faces; ++f) {
        if (faceAccepted(word(f), info, rigid)) {
            e.mFaceIndex[e.mCount++] = f;
        }
    }
    return {e.mFaceIndex, e.mCount};
}

SFaceList acceptedFaces(const CBoundingVolumeLeaf* leaf, const CCollisionInfo* info, bool rigid) {
    return acceptedFaces(leaf, leaf->mNumFaces, leaf->mFaces, info, rigid);
}

// The triangles of a leaf's faces.
STriList trianglesOf(const CBoundingVolumeLeaf* leaf, const SFaceList& faces) {
    SLongList& list = usedList();
    if (list.tris.size() < size_t(faces.count)) {
        list.tris.resize(size_t(faces.count));
        list.faceIndex.resize(size_t(faces.count));
    }
    for (int i = 0; i < faces.count; ++i) {
        leaf->getTri(faces.faceIndex[i], list.tris[size_t(i)]);
        list.faceIndex[size_t(i)] = faces.faceIndex[i];
    }
    return {list.tris.data(), list.faceIndex.data(), faces.count};
}

STriList gatherTriList(const CBoundingVolumeLeaf* leaf, const CCollisionInfo* info, bool rigid) {
    return trianglesOf(leaf, acceptedFaces(leaf, info, rigid));
}

// Results of this leaf get the leaf face index and the room part's data; words: the leaf's face
// words, as acceptedFaces takes them.
void tagResults(SCollisionInfoODE* info, CBoundingVolumeNode* node, const STriList& list, const uint32_t* words) {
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
        if (const CCollisionPart* part = partOf(words[face])) {
            r.context.part = facePart(words[face]);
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
        tagResults(info, node, list, leaf->mFaces);
    }
}

bool stopNow(const CCollisionInfo* info) {
    return info->stopAtFirstHit && intersectEvent;
}

// ---- Ray walk ----------------------------------------------------------------------------------

CBoundingVolumeLeaf* intersectedLeafPtr = nullptr;
CBoundingVolumeNode* intersectedNodePtr = nullptr;
int intersectedFaceIndex = -1;
int intersectedFlatFace = -1; // the face in the walk form's tables, when the walk ran over them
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
// Worked out without branches (every product is formed; the one a branch would have taken is
// kept), so the answer is the branchy method's to the bit.
inline __attribute__((always_inline)) float entryFraction(const CVector& start, const CVector& delta,
                                                          const CVector& inv, const CVector& mn, const CVector& mx) {
    float cand[3];
    bool outside = false;
    for (int a = 0; a < 3; ++a) {
        const float s = (&start.x)[a];
        const bool below = s < (&mn.x)[a];
        const bool above = s > (&mx.x)[a];
        const float fromMin = ((&mn.x)[a] - s) * (&inv.x)[a];
        const float fromMax = ((&mx.x)[a] - s) * (&inv.x)[a];
        cand[a] = below ? fromMin : (above ? fromMax : -1.0f);
        outside = outside | below | above;
    }
    int axis = cand[1] > cand[0] ? 1 : 0;
    axis = cand[2] > cand[axis] ? 2 : axis;
    const float t = cand[axis];
    // The early outs' answers, chosen at the end: a start inside the box enters at 0.
    bool miss = !((t >= 0.0f) & (t <= 1.0f));
    for (int a = 0; a < 3; ++a) {
        const float c = (&start.x)[a] + (&delta.x)[a] * t;
        miss = miss | ((a != axis) & ((c < (&mn.x)[a]) | (c > (&mx.x)[a])));
    }
    return !outside ? 0.0f : (miss ? kNoHit : t);
}

float rayEntry(const SBvtRayInfo& ray, const CBoundingVolumeNode* node) {
    if (!node) {
        return kNoHit;
    }
    return entryFraction(ray.mStart, ray.mDelta, ray.mInvDelta, node->mBox.min, node->mBox.max);
}

inline __attribute__((always_inline)) float raytraceTriangle(const CVector& A, const CVector& B, const CVector& C,
                                                             const SBvtRayInfo& ray) {
    // Every test is worked out and the answer chosen at the end: the tests' outcomes follow no
    // pattern a branch could learn, and each value is the one the early-out form computes.
    const CVector e1 = C - A;
    const CVector e2 = B - A;
    const CVector p = ray.mDelta.crossProduct(e1);
    const float det = e2 * p;
    const CVector s = ray.mStart - A;
    const CVector q = s.crossProduct(e2);
    if (ray.mInfo->oneSided) {
        const float u = s * p;
        const float v = ray.mDelta * q;
        const float t = e1 * q;
        const bool miss = (det < kDetTolerance) | (u < 0.0f) | (u > det) | (v < 0.0f) | (u + v > det) | (t < 0.0f);
        return miss ? kNoHit : t / det;
    }
    const float inv = 1.0f / det;
    const float u = inv * (s * p);
    const float v = inv * (ray.mDelta * q);
    const float t = inv * (e1 * q);
    const bool miss = (det > -kDetTolerance && det < kDetTolerance) | (u < 0.0f) | (u > 1.0f) | (v < 0.0f) |
                      (u + v > 1.0f) | (t < 0.0f);
    return miss ? kNoHit : t;
}

// raytraceTriangle for the four faces of a block, lane by lane with its operations in its order:
// each lane's answer is its to the bit.
typedef float FaceLanes __attribute__((vector_size(16)));
typedef int32_t FaceMask __attribute__((vector_size(16)));
struct SFaceLanes3 {
    FaceLanes x, y, z;
};
inline FaceLanes faceSplat(float v) {
    FaceLanes l = {v, v, v, v};
    return l;
}
inline SFaceLanes3 faceSplat(const CVector& v) {
    return {faceSplat(v.x), faceSplat(v.y), faceSplat(v.z)};
}
inline SFaceLanes3 operator-(const SFaceLanes3& a, const SFaceLanes3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline FaceLanes dot(const SFaceLanes3& a, const SFaceLanes3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline SFaceLanes3 cross(const SFaceLanes3& a, const SFaceLanes3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline SFaceLanes3 blockCorner(const SFlatFaceBlock& b, int k) {
    SFaceLanes3 c;
    std::memcpy(&c.x, b.corner[k][0], sizeof c.x);
    std::memcpy(&c.y, b.corner[k][1], sizeof c.y);
    std::memcpy(&c.z, b.corner[k][2], sizeof c.z);
    return c;
}

inline __attribute__((always_inline)) void raytraceBlock(const SFlatFaceBlock& block, const SBvtRayInfo& ray,
                                                         const SFaceLanes3& start, const SFaceLanes3& delta,
                                                         float (&out)[4]) {
    const SFaceLanes3 A = blockCorner(block, 0), B = blockCorner(block, 1), C = blockCorner(block, 2);
    const SFaceLanes3 e1 = C - A;
    const SFaceLanes3 e2 = B - A;
    const SFaceLanes3 p = cross(delta, e1);
    const FaceLanes det = dot(e2, p);
    const SFaceLanes3 s = start - A;
    const SFaceLanes3 q = cross(s, e2);
    const FaceLanes zero = faceSplat(0.0f);
    FaceMask miss;
    FaceLanes t;
    if (ray.mInfo->oneSided) {
        const FaceLanes u = dot(s, p);
        const FaceLanes v = dot(delta, q);
        const FaceLanes tn = dot(e1, q);
        miss = (det < faceSplat(kDetTolerance)) | (u < zero) | (u > det) | (v < zero) | (u + v > det) | (tn < zero);
        t = tn / det;
    } else {
        const FaceLanes inv = faceSplat(1.0f) / det;
        const FaceLanes u = inv * dot(s, p);
        const FaceLanes v = inv * dot(delta, q);
        t = inv * dot(e1, q);
        const FaceLanes one = faceSplat(1.0f);
        miss = ((det > faceSplat(-kDetTolerance)) & (det < faceSplat(kDetTolerance))) | (u < zero) | (u > one) |
               (v < zero) | (u + v > one) | (t < zero);
    }
    const FaceLanes answer = FaceLanes((FaceMask(faceSplat(kNoHit)) & miss) | (FaceMask(t) & ~miss));
    for (int k = 0; k < 4; ++k) {
        out[k] = answer[k];
    }
}

float raytraceFace(const CBoundingVolumeLeaf* leaf, int face, const SBvtRayInfo& ray) {
    uint32_t w = leaf->mFaces[face];
    return raytraceTriangle(leaf->mVerts[faceCorner(w, 0)], leaf->mVerts[faceCorner(w, 1)],
                            leaf->mVerts[faceCorner(w, 2)], ray);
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

// The sphere reaches the box. Without branches, the same answer as summing the squared gaps
// axis by axis with the early outs (a gap in x beyond r, a partial sum beyond r²): the sums only
// grow, so the last one decides for them but x's own test.
// a when c, else b, chosen with bit masks: the compiler keeps no branch that could be
// mispredicted, and the value is the conditional's to the bit.
inline float pick(bool c, float a, float b) {
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    const uint32_t mask = 0u - uint32_t(c);
    const uint32_t out = (ua & mask) | (ub & ~mask);
    float f;
    std::memcpy(&f, &out, 4);
    return f;
}

// The gap from v to [lo, hi] on one axis.
inline float axisGap(float v, float lo, float hi) {
    return pick(v < lo, lo - v, pick(v > hi, v - hi, 0.0f));
}

inline bool sphereNodeTest(const CBoundingBox3D& box, const CVector& c, float r) {
    const float gx = axisGap(c.x, box.min.x, box.max.x);
    const float gy = axisGap(c.y, box.min.y, box.max.y);
    const float gz = axisGap(c.z, box.min.z, box.max.z);
    const float rr = r * r;
    const float sum = (gx * gx + gy * gy) + gz * gz;
    return !(gx > r) & !(sum > rr);
}

// ---- Both children of a walk-form node at once -------------------------------------------------
// A node's boxes are read as three vectors of four: (x0 x1 y0 y1) of the minima, then (z0 z1)
// of the minima with (x0 x1) of the maxima, then (y0 y1 z0 z1) of the maxima. The x and y tests
// of both children run in one vector, z's in another (its lanes 2 and 3 are never read), and
// every lane takes the scalar tests' own operations in their order, so each child's answer is
// theirs to the bit.

typedef float FlatLanes __attribute__((vector_size(16)));
typedef int32_t FlatMask __attribute__((vector_size(16)));

inline FlatLanes laneSplat(float x) {
    FlatLanes v = {x, x, x, x};
    return v;
}
// (a.x a.x a.y a.y), the x and y lanes' operand.
inline FlatLanes laneXY(const CVector& a) {
    FlatLanes v = {a.x, a.x, a.y, a.y};
    return v;
}
// a where m, else b.
inline FlatLanes laneSelect(FlatMask m, FlatLanes a, FlatLanes b) {
    return FlatLanes((FlatMask(a) & m) | (FlatMask(b) & ~m));
}
// Lanes 2 and 3 brought to 0 and 1.
inline FlatLanes laneHigh(FlatLanes v) {
    return __builtin_shufflevector(v, v, 2, 3, 0, 1);
}
inline FlatMask laneHigh(FlatMask v) {
    return __builtin_shufflevector(v, v, 2, 3, 0, 1);
}
// Bit k set where lane k's mask is set, for the two children.
inline int childBits(FlatMask m) {
    return (m[0] & 1) | (m[1] & 2);
}

// The children's minima and maxima: x and y lanes, and z in lanes 0 and 1.
struct SChildBoxes {
    FlatLanes mnXY, mxXY, mnZ, mxZ;
};
inline SChildBoxes childBoxes(const SFlatNode& n) {
    FlatLanes v[3];
    std::memcpy(v, n.lo, sizeof v);
    return {v[0], __builtin_shufflevector(v[1], v[2], 2, 3, 4, 5), v[1],
            __builtin_shufflevector(v[2], v[2], 2, 3, 2, 3)};
}

// The gap from v to [lo, hi], lane by lane, as axisGap takes it.
inline FlatLanes laneGap(FlatLanes v, FlatLanes lo, FlatLanes hi) {
    return laneSelect(v < lo, lo - v, laneSelect(v > hi, v - hi, laneSplat(0.0f)));
}

// sphereNodeTest for both children: bit k set where child k's box meets the sphere.
inline int sphereChildTest(const SFlatNode& n, const CVector& c, float r, float rr) {
    const SChildBoxes b = childBoxes(n);
    const FlatLanes gapXY = laneGap(laneXY(c), b.mnXY, b.mxXY);
    const FlatLanes gapZ = laneGap(laneSplat(c.z), b.mnZ, b.mxZ);
    const FlatLanes sqXY = gapXY * gapXY;
    const FlatLanes sum = (sqXY + laneHigh(sqXY)) + gapZ * gapZ;
    return childBits(~((gapXY > laneSplat(r)) | (sum > laneSplat(rr))));
}

// entryFraction for both children's boxes, each grown by grow on every side (the moving
// sphere's radius; 0 for the ray): the entry fractions into t[0] and t[1].
inline __attribute__((always_inline)) void entryChildren(const SFlatNode& n, const CVector& start, const CVector& delta,
                                                         const CVector& inv, float grow, float (&t)[2]) {
    SChildBoxes b = childBoxes(n);
    if (grow != 0.0f) {
        b.mnXY = b.mnXY - laneSplat(grow);
        b.mxXY = b.mxXY + laneSplat(grow);
        b.mnZ = b.mnZ - laneSplat(grow);
        b.mxZ = b.mxZ + laneSplat(grow);
    }
    const FlatLanes sXY = laneXY(start), sZ = laneSplat(start.z);
    const FlatLanes iXY = laneXY(inv), iZ = laneSplat(inv.z);
    const FlatMask belowXY = sXY < b.mnXY;
    const FlatMask aboveXY = sXY > b.mxXY;
    const FlatMask belowZ = sZ < b.mnZ;
    const FlatMask aboveZ = sZ > b.mxZ;
    const FlatLanes candXY =
        laneSelect(belowXY, (b.mnXY - sXY) * iXY, laneSelect(aboveXY, (b.mxXY - sXY) * iXY, laneSplat(-1.0f)));
    const FlatLanes candZ =
        laneSelect(belowZ, (b.mnZ - sZ) * iZ, laneSelect(aboveZ, (b.mxZ - sZ) * iZ, laneSplat(-1.0f)));
    const FlatMask outXY = belowXY | aboveXY;
    const FlatMask outside = outXY | laneHigh(outXY) | belowZ | aboveZ;
    // The axis of the latest entry: y over x only when later, z over both only when later.
    const FlatLanes candY = laneHigh(candXY);
    const FlatMask pick1 = candY > candXY;
    FlatLanes best = laneSelect(pick1, candY, candXY);
    const FlatMask pick2 = candZ > best;
    best = laneSelect(pick2, candZ, best);
    const FlatMask onXY = __builtin_shufflevector(~pick1 & ~pick2, pick1 & ~pick2, 0, 1, 4, 5);
    FlatMask miss = ~((best >= laneSplat(0.0f)) & (best <= laneSplat(1.0f)));
    const FlatLanes cXY = sXY + laneXY(delta) * __builtin_shufflevector(best, best, 0, 1, 0, 1);
    const FlatMask missXY = ~onXY & ((cXY < b.mnXY) | (cXY > b.mxXY));
    const FlatLanes cZ = sZ + laneSplat(delta.z) * best;
    miss = miss | missXY | laneHigh(missXY) | (~pick2 & ((cZ < b.mnZ) | (cZ > b.mxZ)));
    const FlatLanes out = laneSelect(outside, laneSelect(miss, laneSplat(kNoHit), best), laneSplat(0.0f));
    t[0] = out[0];
    t[1] = out[1];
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

// ---- The walks over a loaded tree's array ----------------------------------------------------
// The same visits in the same order as the recursive walks above: a stack holds the second
// children still to come (with what decides, when they come up, whether they are entered).

constexpr int kFlatStack = 600; // deeper than a loaded tree may nest (512)

// Asks for a child's records ahead of its visit: the walks spend most of their time waiting on
// memory, not on arithmetic. For a leaf, the first lines of what its walk reads: the ray's the
// corners, the others' their cells (the words are read only for the few leaves whose cells meet
// the query: asked for at every leaf, they cost more than they saved).
inline void prefetchChild(const SFlatTree& flat, const SFlatNode& n, int k, bool corners) {
    const int ref = n.child[k];
    if (ref >= 0) {
        __builtin_prefetch(&flat.nodes[ref]);
        return;
    }
    const int first = n.firstFace[k];
    if (corners) {
        __builtin_prefetch(&flat.spans[~ref]);
        __builtin_prefetch(&flat.leaves[~ref]);
        __builtin_prefetch(flat.blocks + first / 4);
        __builtin_prefetch(reinterpret_cast<const char*>(flat.blocks + first / 4) + 64);
    } else {
        __builtin_prefetch(&flat.spans[~ref]);
        __builtin_prefetch(flat.cells + first);
    }
}

typedef uint8_t CellBytes __attribute__((vector_size(16)));
typedef int64_t CellWords __attribute__((vector_size(16)));

// The faces of a leaf that its kernels must try: the leaf's list as the filter and its cache
// give it and, when box is given, only the faces whose cells (see SFlatFaceCells) meet the
// box's. A face outside the query's box gives its kernel nothing to find (those the list tests
// against the box it drops itself), so the results and their order are those of the whole list.
// A leaf with no face in the box is passed by without its list: the cache is retired whenever a
// part's flags change, so the entries it holds change no answer.
STriList flatLeafList(const SFlatTree& flat, int leaf, const SFlatSpan& span, const CBoundingBox3D& leafBox,
                      const CCollisionInfo* info, const CBoundingBox3D* box) {
    const SFlatFace* records = flat.faces + span.firstFace;
    const CVector* normals = flat.normals + span.firstFace;
    const uint32_t* words = flat.words + span.firstFace;
    SLongList& list = usedList();
    if (list.tris.size() < size_t(span.faceCount)) {
        list.tris.resize(size_t(span.faceCount));
        list.faceIndex.resize(size_t(span.faceCount));
    }
    // The faces in the box, ascending, their records asked for while the list is found.
    static std::vector<int> inBox;
    int boxed = span.faceCount;
    if (box) {
        if (inBox.size() < size_t(span.faceCount)) {
            inBox.resize(size_t(span.faceCount));
        }
        boxed = 0;
        const SFlatFaceCells* cells = flat.cells + span.firstFace;
        // The query's bytes (see SFlatFaceCells) twice over, so that two faces are compared at once.
        CellBytes query;
        for (int a = 0; a < 3; ++a) {
            const float origin = (&leafBox.min.x)[a], scale = cellScale(leafBox, a);
            query[a] = query[8 + a] = uint8_t(cellOf((&box->max.x)[a], origin, scale));
            query[4 + a] = query[12 + a] = uint8_t(255 - cellOf((&box->min.x)[a], origin, scale));
        }
        query[3] = query[7] = query[11] = query[15] = 255;
        // The table holds one face more than the tree, so the last pair can be read whole.
        for (int f = 0; f < span.faceCount; f += 2) {
            CellBytes pair;
            std::memcpy(&pair, cells + f, sizeof pair);
            const CellWords beyond = CellWords(pair > query);
            for (int k = 0; k < 2; ++k) {
                if (beyond[k] == 0 && f + k < span.faceCount) {
                    __builtin_prefetch(records + f + k);
                    __builtin_prefetch(normals + f + k);
                    inBox[size_t(boxed++)] = f + k;
                }
            }
        }
        if (boxed == 0) {
            return {list.tris.data(), list.faceIndex.data(), 0};
        }
    }
    const SFaceList faces = acceptedFaces(flat.leaves[leaf].data, span.faceCount, words, info, false);
    int n = 0, next = 0;
    for (int i = 0; i < faces.count; ++i) {
        const int f = faces.faceIndex[i];
        if (box) {
            while (next < boxed && inBox[size_t(next)] < f) {
                ++next;
            }
            if (next == boxed) {
                break;
            }
            if (inBox[size_t(next)] != f) {
                continue;
            }
        }
        const SFlatFace& r = records[f];
        SCollisionTri& t = list.tris[size_t(n)];
        t.V0 = r.v0;
        t.V1 = r.v1;
        t.V2 = r.v2;
        t.setNormal(normals[f]);
        t.flags = uint32_t(faceFeatureFlags(words[f]));
        list.faceIndex[size_t(n++)] = f;
    }
    return {list.tris.data(), list.faceIndex.data(), n};
}

// The box outside which the query's kernel finds nothing, for the kinds whose kernels say so:
// those the list tests against the query box itself, and the still sphere, which reaches no
// further than its radius (the box keeps the query box's margin about it). Null for the rest.
const CBoundingBox3D* kernelBox(const CCollisionInfo* info, CBoundingBox3D& scratch) {
    switch (info->primitiveType) {
    case eCollisionPrimitiveSphere:
        scratch.setToPoint(info->sphere.centre);
        scratch.expand(0.05f + info->sphere.radius);
        return &scratch;
    case eCollisionPrimitiveMovingCapsule:
    case eCollisionPrimitiveMovingCylinder:
    case eCollisionPrimitiveBoxODE:
    case eCollisionPrimitiveCylinder:
    case eCollisionPrimitiveSphereODE:
    case eCollisionPrimitiveCapsule:
    case eCollisionPrimitiveStaticMesh:
    case eCollisionPrimitivePenetratingMesh:
    case eCollisionPrimitiveConvexHull:
        return &info->queryBox;
    default:
        return nullptr;
    }
}

// leafBox: the leaf node's box; box: kernelBox's, worked out once for the walk.
void flatLeafIntersectTriList(const SFlatTree& flat, int leafIndex, const CBoundingBox3D& leafBox, CCollisionInfo* info,
                              const CBoundingBox3D* box) {
    ProfileScope scope(ourLeafTriListTag);
    const SFlatSpan span = flat.spans[leafIndex];
    if (span.faceCount <= 0) {
        return;
    }
    STriList list = flatLeafList(flat, leafIndex, span, leafBox, info, box);
    if (list.count == 0) {
        info->context.triIndex = -1; // as the list leaves it
        return;
    }
    CBoundingVolumeNode* node = flat.leaves[leafIndex].node;
    info->context.leaf = node;
    bool hit = info->intersectTriList(list.tris, list.count);
    info->context.leaf = nullptr;
    if (hit) {
        intersectEvent = true;
        tagResults(info, node, list, flat.words + span.firstFace);
    }
}

// The nearest-first walks (ray, moving sphere): at each node both children's entry times, the
// nearer child entered when it does not start beyond the limit, the other kept with its time and
// entered, when it comes up, only if it starts before the limit as it then stands. atLeaf
// returns true to end the walk.
// corners: the leaves' corners are what atLeaf reads first (else their cells and words).
// entry(node, t) gives both children's entry times; atLeaf gets the leaf's index.
template <class Entry, class Limit, class Leaf>
void flatNearestWalk(const SFlatTree& flat, int root, bool corners, Entry entry, Limit limit, Leaf atLeaf) {
    struct SPending {
        int ref;
        float entry;
    };
    SPending stack[kFlatStack];
    int depth = 0;
    int cur = root;
    for (;;) {
        if (cur < 0) {
            if (atLeaf(~cur)) {
                return;
            }
        } else {
            const SFlatNode& n = flat.nodes[cur];
            float t[2];
            entry(n, t);
            const int near = t[1] < t[0] ? 1 : 0;
            if (!(t[near] > limit())) {
                prefetchChild(flat, n, near, corners);
                if (t[1 - near] < limit()) {
                    prefetchChild(flat, n, 1 - near, corners);
                }
                stack[depth++] = {n.child[1 - near], t[1 - near]};
                cur = n.child[near];
                continue;
            }
        }
        // Back up to the next second child still worth entering.
        for (;;) {
            if (depth == 0) {
                return;
            }
            const SPending p = stack[--depth];
            if (p.entry < limit()) {
                cur = p.ref;
                break;
            }
        }
    }
}

// The ray tries each face's triangle before the filter: both only read, so the first face that
// passes both is the same, and the filter (and the leaf's room) is read only for a nearer hit.
void flatRaytrace(const SFlatTree& flat, int root, SBvtRayInfo& ray) {
    int last = -1;
    const SFaceLanes3 start = faceSplat(ray.mStart), delta = faceSplat(ray.mDelta);
    flatNearestWalk(
        flat, root, true,
        [&](const SFlatNode& n, float(&t)[2]) { entryChildren(n, ray.mStart, ray.mDelta, ray.mInvDelta, 0.0f, t); },
        [&] { return ray.mBestT; },
        [&](int leaf) {
            // The leaf's faces in turn, four at a time from their blocks, as leafRaytrace takes
            // them: the answers do not hang on the nearest time, which is read face by face.
            const SFlatSpan l = flat.spans[leaf];
            last = leaf;
            // The leaf's node is read on a nearer hit and for the room the walk leaves.
            __builtin_prefetch(flat.leaves[leaf].node);
            const SFlatFaceBlock* blocks = flat.blocks + l.firstFace / 4;
            for (int f = 4; f < l.faceCount; f += 4) {
                __builtin_prefetch(blocks + f / 4);
                __builtin_prefetch(reinterpret_cast<const char*>(blocks + f / 4) + 64);
                __builtin_prefetch(reinterpret_cast<const char*>(blocks + f / 4) + 128);
            }
            CBoundingVolumeNode* node = nullptr; // read on the leaf's first nearer hit
            float answers[4];
            for (int f = 0; f < l.faceCount; ++f) {
                if ((f & 3) == 0) {
                    raytraceBlock(blocks[f / 4], ray, start, delta, answers);
                }
                const float t = answers[f & 3];
                if (!(t < ray.mBestT)) {
                    continue;
                }
                if (!node) {
                    node = flat.leaves[leaf].node;
                    testRoom = node->mRoom;
                }
                if (!faceAccepted(flat.words[l.firstFace + f], ray.mInfo, false)) {
                    continue;
                }
                ray.mBestT = t;
                intersectedLeafPtr = node->leaf();
                intersectedNodePtr = node;
                intersectedFaceIndex = f;
                intersectedFlatFace = l.firstFace + f;
                intersectedRoomPtr = testRoom;
                if (ray.mInfo->stopAtFirstHit) {
                    return true;
                }
            }
            return false;
        });
    // The room of the last leaf reached, as the walk leaf by leaf leaves it.
    if (last >= 0) {
        testRoom = flat.leaves[last].node->mRoom;
    }
}

// rootBox: the box of the node the walk starts at.
void flatSphere(const SFlatTree& flat, int root, const CBoundingBox3D& rootBox, CCollisionInfo* info, const CVector& c,
                float r) {
    const float rr = r * r;
    // A node is entered when its box meets the sphere: tested once, as a child.
    if (!sphereNodeTest(rootBox, c, r)) {
        return;
    }
    CBoundingBox3D scratch;
    const CBoundingBox3D* box = kernelBox(info, scratch);
    // The node tests depend on the sphere alone, so the leaves they reach are gathered in walk
    // order a batch at a time and then tried in that order, until one stops the query: the
    // same leaves as trying each when reached, with their records asked for well before.
    constexpr int kBatch = 32;
    int batch[kBatch];
    int gathered = 0;
    auto tryBatch = [&] {
        for (int i = 0; i < gathered; ++i) {
            flatLeafIntersectTriList(flat, batch[i], flat.leafBoxes[batch[i]], info, box);
            if (stopNow(info)) {
                return false;
            }
        }
        gathered = 0;
        return true;
    };
    int stack[kFlatStack];
    int depth = 0;
    int cur = root;
    for (;;) {
        if (cur < 0) {
            batch[gathered++] = ~cur;
            __builtin_prefetch(&flat.leafBoxes[~cur]);
            if (gathered == kBatch && !tryBatch()) {
                return;
            }
        } else {
            const SFlatNode& n = flat.nodes[cur];
            const int reached = sphereChildTest(n, c, r, rr);
            if (reached & 2) {
                prefetchChild(flat, n, 1, false);
                stack[depth++] = n.child[1];
            }
            if (reached & 1) {
                prefetchChild(flat, n, 0, false);
                cur = n.child[0];
                continue;
            }
        }
        if (depth == 0) {
            tryBatch();
            return;
        }
        cur = stack[--depth];
    }
}

void flatMovingSphere(const SFlatTree& flat, int root, const SBvtMovingSphereInfo& s) {
    CBoundingBox3D scratch;
    const CBoundingBox3D* box = kernelBox(s.mInfo, scratch);
    flatNearestWalk(
        flat, root, false,
        [&](const SFlatNode& n, float(&t)[2]) { entryChildren(n, s.mStart, s.mDelta, s.mInvDelta, s.mRadius, t); },
        [&] { return s.mInfo->nearestT; },
        [&](int leaf) {
            flatLeafIntersectTriList(flat, leaf, flat.leafBoxes[leaf], s.mInfo, box);
            return stopNow(s.mInfo);
        });
}

// The walks that enter every node whose box passes `enter`, first child first; a second child's
// box is tested when it comes up.
template <class Enter, class Leaf>
void flatBoxWalk(const SFlatTree& flat, int root, const CBoundingBox3D& rootBox, CCollisionInfo* info, Enter enter,
                 Leaf atLeaf) {
    struct SPending {
        int ref;
        CBoundingBox3D box;
    };
    SPending stack[kFlatStack];
    int depth = 0;
    int cur = root;
    CBoundingBox3D curBox = rootBox;
    for (;;) {
        if (enter(curBox)) {
            if (cur < 0) {
                atLeaf(~cur, curBox);
            } else {
                const SFlatNode& n = flat.nodes[cur];
                stack[depth++] = {n.child[1], n.box(1)};
                cur = n.child[0];
                curBox = n.box(0);
                continue;
            }
        }
        if (depth == 0 || stopNow(info)) {
            return;
        }
        const SPending p = stack[--depth];
        cur = p.ref;
        curBox = p.box;
    }
}

} // namespace

// ---- Leaves and nodes --------------------------------------------------------------------------

CVector CBoundingVolumeLeaf::faceNormal(int face) const {
    uint32_t w = mFaces[face];
    const CVector& a = mVerts[faceCorner(w, 0)];
    CVector n = (mVerts[faceCorner(w, 1)] - a).crossProduct(mVerts[faceCorner(w, 2)] - a);
    float len = n.length();
    return len > 0.0f ? n * (1.0f / len) : CVector(0.0f, 0.0f, 0.0f);
}

void CBoundingVolumeLeaf::getTri(int face, SCollisionTri& out) const {
    uint32_t w = mFaces[face];
    out.V0 = mVerts[faceCorner(w, 0)];
    out.V1 = mVerts[faceCorner(w, 1)];
    out.V2 = mVerts[faceCorner(w, 2)];
    out.setNormal(mNormals ? mNormals[face] : faceNormal(face));
    out.flags = uint32_t(faceFeatureFlags(w));
}

void CBoundingVolumeNode::clear() {
    mFirstChild = nullptr;
    mSecondChild = nullptr;
    mRoom = nullptr;
    mBox.empty();
    mParent = nullptr;
    mSetNode = false;
    mFlat = nullptr;
    mFlatIndex = -1;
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
    intersectedFlatFace = -1;
    intersectedRoomPtr = nullptr;
    SBvtRayInfo ray;
    ray.mInfo = info;
    ray.setup(start, delta, maxT);
    if (mFlat) {
        flatRaytrace(*mFlat, mFlatIndex, ray);
    } else {
        raytraceRecursive(this, ray);
    }
    if (!intersectedLeafPtr) {
        return false;
    }
    info->updateIntersectT(ray.mBestT);
    SCollisionResult* r = info->nextResult();
    if (!r) {
        return true;
    }
    r->context = info->context;
    // The face from the walk form's copies when the walk ran over them (the same values as
    // getTri's, already at hand).
    SCollisionTri tri;
    uint32_t w;
    if (intersectedFlatFace >= 0) {
        const SFlatFace& face = mFlat->faces[intersectedFlatFace];
        w = mFlat->words[intersectedFlatFace];
        tri.V0 = face.v0;
        tri.V1 = face.v1;
        tri.V2 = face.v2;
        tri.setNormal(mFlat->normals[intersectedFlatFace]);
        tri.flags = uint32_t(faceFeatureFlags(w));
    } else {
        intersectedLeafPtr->getTri(intersectedFaceIndex, tri);
        w = intersectedLeafPtr->mFaces[intersectedFaceIndex];
    }
    r->point = start + delta * ray.mBestT;
    r->normal = tri.normal();
    r->setTriangle(&tri);
    r->sourceTri = nullptr;
    r->context.leaf = intersectedNodePtr;
    r->context.triIndex = intersectedFaceIndex;
    r->faceIndex = intersectedFaceIndex;
    if (intersectedRoomPtr) {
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
    if (mFlat) {
        const SFlatTree& flat = *mFlat;
        CBoundingBox3D scratch;
        const CBoundingBox3D* reach = kernelBox(info, scratch);
        flatBoxWalk(
            flat, mFlatIndex, mBox, info, [&](const CBoundingBox3D& b) { return boxesIntersect(b, box); },
            [&](int leaf, const CBoundingBox3D& leafBox) {
                testRoom = flat.leaves[leaf].node->mRoom;
                flatLeafIntersectTriList(flat, leaf, leafBox, info, reach);
            });
    } else {
        intersectAABBRecursive(this, info, box);
    }
    return intersectEvent;
}

bool CBoundingVolumeNode::intersectSphere(CCollisionInfo* info, const CVector& centre, float radius) {
    testRoom = mRoom;
    intersectEvent = false;
    if (mFlat) {
        flatSphere(*mFlat, mFlatIndex, mBox, info, centre, radius);
    } else {
        SBvtSphereInfo s{info, centre, radius};
        intersectSphereRecursive(this, s);
    }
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
    if (mFlat) {
        flatMovingSphere(*mFlat, mFlatIndex, s);
    } else {
        intersectMovingSphereRecursive(this, s);
    }
    return intersectEvent;
}

bool CBoundingVolumeNode::intersectParticle(CCollisionInfo* info) {
    testRoom = mRoom;
    intersectEvent = false;
    if (mFlat) {
        const SFlatTree& flat = *mFlat;
        CBoundingBox3D scratch;
        const CBoundingBox3D* reach = kernelBox(info, scratch);
        flatBoxWalk(
            flat, mFlatIndex, mBox, info, [&](const CBoundingBox3D& b) { return !info->trivialRejectBox(b); },
            [&](int leaf, const CBoundingBox3D& leafBox) {
                flatLeafIntersectTriList(flat, leaf, leafBox, info, reach);
            });
    } else {
        intersectParticleRecursive(this, info);
    }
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

CBoundingVolumeTree::CBoundingVolumeTree() : mRoot(nullptr), mMemory(nullptr), mConsoleSize(0), mFlatMemory(nullptr) {}

CBoundingVolumeTree::~CBoundingVolumeTree() {
    free();
}

void CBoundingVolumeTree::free() {
    if (mMemory) {
        ourFree(mMemory);
        mMemory = nullptr;
    }
    if (mFlatMemory) {
        ourFree(mFlatMemory);
        mFlatMemory = nullptr;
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
    buildFlat();
    return true;
}

void CBoundingVolumeTree::buildFlat() {
    // Sizes first: internal nodes, leaves and faces.
    int nodes = 0, leaves = 0, faces = 0;
    std::vector<CBoundingVolumeNode*> pending{mRoot};
    while (!pending.empty()) {
        CBoundingVolumeNode* node = pending.back();
        pending.pop_back();
        if (node->mFirstChild) {
            ++nodes;
            pending.push_back(node->second());
            pending.push_back(node->mFirstChild);
        } else {
            ++leaves;
            faces += (node->leaf()->mNumFaces + 3) & ~3; // each leaf's faces from a multiple of four
        }
    }
    // The nodes start on a cache line of their own: each is one line.
    const size_t headBytes = alignUp(sizeof(SFlatTree));
    const size_t nodeBytes = sizeof(SFlatNode) * size_t(nodes);
    const size_t leafBytes = alignUp(sizeof(SFlatLeaf) * size_t(leaves));
    const size_t spanBytes = alignUp(sizeof(SFlatSpan) * size_t(leaves));
    const size_t faceBytes = alignUp(sizeof(SFlatFace) * size_t(faces));
    const size_t cellBytes = alignUp(sizeof(SFlatFaceCells) * size_t(faces + 1));
    const size_t wordBytes = alignUp(sizeof(uint32_t) * size_t(faces));
    const size_t normalBytes = alignUp(sizeof(CVector) * size_t(faces));
    const size_t blockBytes = sizeof(SFlatFaceBlock) * size_t(faces / 4);
    const size_t leafBoxBytes = alignUp(sizeof(CBoundingBox3D) * size_t(leaves));
    const size_t bytes = alignof(SFlatNode) + headBytes + nodeBytes + leafBytes + spanBytes + faceBytes + cellBytes +
                         wordBytes + normalBytes + leafBoxBytes + blockBytes;
    mFlatMemory = ourMalloc(int(bytes));
    if (!mFlatMemory) {
        GTFO("CBoundingVolumeTree::loadBinary - Out of memory");
    }
    std::memset(mFlatMemory, 0, bytes); // the places between leaves
    size_t at = 0;
    auto take = [&](size_t n) {
        void* p = static_cast<char*>(mFlatMemory) + at;
        at += n;
        return p;
    };
    auto* flat = static_cast<SFlatTree*>(take(headBytes));
    const uintptr_t nodesAt = reinterpret_cast<uintptr_t>(static_cast<char*>(mFlatMemory) + at);
    at += (alignof(SFlatNode) - nodesAt % alignof(SFlatNode)) % alignof(SFlatNode);
    flat->nodes = static_cast<SFlatNode*>(take(nodeBytes));
    flat->blocks = static_cast<SFlatFaceBlock*>(take(blockBytes)); // on the lines after the nodes
    flat->leaves = static_cast<SFlatLeaf*>(take(leafBytes));
    flat->spans = static_cast<SFlatSpan*>(take(spanBytes));
    flat->faces = static_cast<SFlatFace*>(take(faceBytes));
    flat->cells = static_cast<SFlatFaceCells*>(take(cellBytes));
    flat->words = static_cast<uint32_t*>(take(wordBytes));
    flat->normals = static_cast<CVector*>(take(normalBytes));
    flat->leafBoxes = static_cast<CBoundingBox3D*>(take(leafBoxBytes));
    flat->nodeCount = nodes;
    flat->leafCount = leaves;
    // Depth first, an internal node's first internal child right after it; a node's reference
    // is written into its parent's slot when the node is placed.
    struct SPlace {
        CBoundingVolumeNode* node;
        int32_t* slot;      // the parent's child reference; null for the root
        int32_t* firstFace; // the parent's first-face slot for the child
    };
    std::vector<SPlace> order{{mRoot, nullptr, nullptr}};
    int next = 0, leaf = 0, face = 0;
    while (!order.empty()) {
        const SPlace place = order.back();
        order.pop_back();
        CBoundingVolumeNode* node = place.node;
        node->mFlat = flat;
        if (node->mFirstChild) {
            const int index = next++;
            node->mFlatIndex = index;
            if (place.slot) {
                *place.slot = index;
            }
            SFlatNode& f = flat->nodes[index];
            const CBoundingVolumeNode* children[2] = {node->mFirstChild, node->second()};
            for (int k = 0; k < 2; ++k) {
                for (int a = 0; a < 3; ++a) {
                    f.lo[a][k] = (&children[k]->mBox.min.x)[a];
                    f.hi[a][k] = (&children[k]->mBox.max.x)[a];
                }
            }
            f.child[0] = f.child[1] = -1;
            f.firstFace[0] = f.firstFace[1] = 0;
            order.push_back({node->second(), &f.child[1], &f.firstFace[1]});
            order.push_back({node->mFirstChild, &f.child[0], &f.firstFace[0]});
            continue;
        }
        // A leaf: its faces with getTri's normals and their bounds.
        node->mFlatIndex = ~leaf;
        if (place.slot) {
            *place.slot = ~leaf;
            *place.firstFace = face;
        }
        CBoundingVolumeLeaf* data = node->leaf();
        flat->spans[leaf] = SFlatSpan{face, data->mNumFaces};
        flat->leafBoxes[leaf] = node->mBox;
        flat->leaves[leaf++] = SFlatLeaf{node, data, face, data->mNumFaces};
        for (int k = 0; k < data->mNumFaces; ++k) {
            const uint32_t w = data->mFaces[k];
            SFlatFace& ff = flat->faces[face + k];
            ff.v0 = data->mVerts[faceCorner(w, 0)];
            ff.v1 = data->mVerts[faceCorner(w, 1)];
            ff.v2 = data->mVerts[faceCorner(w, 2)];
            flat->words[face + k] = w;
            SFlatFaceBlock& block = flat->blocks[(face + k) / 4];
            const CVector* corners[3] = {&ff.v0, &ff.v1, &ff.v2};
            for (int c = 0; c < 3; ++c) {
                for (int a = 0; a < 3; ++a) {
                    block.corner[c][a][(face + k) & 3] = (&corners[c]->x)[a];
                }
            }
            flat->normals[face + k] = data->faceNormal(k);
            // The face's bounds as cells of the leaf's grid.
            SFlatFaceCells& cell = flat->cells[face + k];
            cell.lo[3] = cell.fromTop[3] = 0;
            for (int a = 0; a < 3; ++a) {
                const float v0 = (&ff.v0.x)[a], v1 = (&ff.v1.x)[a], v2 = (&ff.v2.x)[a];
                float lo = v0 < v1 ? v0 : v1;
                lo = v2 < lo ? v2 : lo;
                float hi = v0 > v1 ? v0 : v1;
                hi = v2 > hi ? v2 : hi;
                const float origin = (&node->mBox.min.x)[a], scale = cellScale(node->mBox, a);
                cell.lo[a] = uint8_t(cellOf(lo, origin, scale));
                cell.fromTop[a] = uint8_t(255 - cellOf(hi, origin, scale));
            }
        }
        data->mNormals = flat->normals + face;
        face += (data->mNumFaces + 3) & ~3;
    }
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
    leaf->mNormals = nullptr;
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

// ---- Rigid-geom contacts against gathered leaves ----------------------------------------------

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
            tagResults(info, node, list, leaf->mFaces);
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
