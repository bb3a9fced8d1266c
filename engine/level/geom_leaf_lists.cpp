// The rigid geoms' leaf lists: the leaves of the level-wide tree a geom's box reaches, gathered
// for the contact step, and the dormant per-geom cache of them (the entry points are declared
// with the tree in bounding_volume.h).
#include "engine/collision/bounding_volume.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/os/os_services.h"
#include "engine/physics/geom.h"

#include <cmath>

dxGeom* CBoundingVolumeNode::geom = nullptr;

namespace {

// One geom's gathered leaves and the box they answer for.
struct SLeafCache {
    static constexpr int kMaxLeaves = 8;
    dxGeom* mGeom; // the owner; null when free
    CBoundingBox3D mBox;
    int mNumLeaves;
    CBoundingVolumeNode* mLeaves[kMaxLeaves];
};

// The ring of per-geom entries; mNext is the entry the next new owner takes.
struct SGeomCache {
    static constexpr int kEntries = 1024;
    int mNext;
    SLeafCache mEntries[kEntries];
};

CBoundingVolumeNode** leafList = nullptr;
CBoundingVolumeNode** leafListMax = nullptr;
bool leafListOverflowed = false;
unsigned lastOverflowWarning = 0;
bool overflowWarned = false;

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

void CBoundingVolumeNode::resetGeomCache() {
    for (SLeafCache& entry : geomCache.mEntries) {
        entry.mGeom = nullptr;
    }
    geomCache.mNext = 0;
}

void CBoundingVolumeNode::releaseGeom(dxGeom* geom) {
    releaseEntry(geom);
}
