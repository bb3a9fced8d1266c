// The sweep-and-prune broad phase (see sweep_objects.h).
#include "engine/physics/sweep_objects.h"

#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/os/os_services.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_set.h"
#include "engine/physics/space.h"
#include "engine/physics/sweep_space.h"
#include "platform/os/os.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The heap serves one pointer list per new-object merge ((2 × 1024 + 1) pointers) beside one
// 1024-pointer list, or three 1024-pointer lists in the collide pass; sized for this host's
// pointers. Its bookkeeping is a remote heap over a number space starting at kHeapBase.
constexpr int kHeapBytes = (3 * CSweepObjects::kMaxObjects + 1) * int(sizeof(void*));
// Must not be zero, because alloc takes address 0 from the remote heap as failure.
constexpr unsigned kHeapBase = 0x1000;
constexpr int kHeapBlocks = 16;

// qsort hands its comparator no context, so the axis to compare travels here and must be set
// before each sort.
int sortAxis = 0;

// The arguments point to list entries that are themselves endpoint pointers. Ties read the owner,
// so only object corners may be sorted this way, not sentinels or list ends.
int cmpEndpoints(const void* pa, const void* pb) {
    const SEndpoint* a = *static_cast<const SEndpoint* const*>(pa);
    const SEndpoint* b = *static_cast<const SEndpoint* const*>(pb);
    if (a->key[sortAxis] != b->key[sortAxis]) {
        return a->key[sortAxis] < b->key[sortAxis] ? -1 : 1;
    }
    // Equal keys by geom index, then minimum before maximum, so the order is the library's own.
    if (a->owner->id != b->owner->id) {
        return a->owner->id < b->owner->id ? -1 : 1;
    }
    return a->kind < b->kind ? -1 : (a->kind > b->kind ? 1 : 0);
}

// Compares inclusively on all three axes, so boxes that share a face overlap. Keys keep the order
// of the floats they came from, and unsigned compares are enough.
bool keysOverlap(const uint32_t* aMin, const uint32_t* aMax, const CSweepAABB* b) {
    for (int k = 0; k < 3; ++k) {
        if (aMin[k] > b->corner[1].key[k] || aMax[k] < b->corner[0].key[k]) {
            return false;
        }
    }
    return true;
}

// A node box holds its three minimum keys, then its three maximum keys, so x is at 0 and 3 and z
// at 2 and 5. Height is ignored, as the tree splits only x and z.
bool containsXZ(const uint32_t* box, const CSweepAABB* r) {
    return box[0] <= r->corner[0].key[0] && box[3] >= r->corner[1].key[0] && box[2] <= r->corner[0].key[2] &&
           box[5] >= r->corner[1].key[2];
}

} // namespace

// The tree and sentinels first: the broad phase's construction empties the tree's lists.
CQuadtree quadtree;
CEmbeddedOctree embeddedOctree;

namespace {
CSweepObjects ourSweepObjects;
}

// Set to a constant address, so it is valid before any constructor in the program runs.
CSweepObjects* gSweepObjects = &ourSweepObjects;

// Maps float order to unsigned order. Positive values get the top bit set; negative ones are
// inverted, since their bits grow as the value falls. So -2 (C0000000) becomes 3FFFFFFF, -1
// (BF800000) becomes 407FFFFF and 1 (3F800000) becomes BF800000. Minus zero lands one below plus
// zero.
uint32_t sweepKey(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// The exact inverse of sweepKey: a set top bit marks a value that was not negative, so it is
// cleared; otherwise all bits are inverted back.
float sweepKeyToFloat(uint32_t key) {
    return std::bit_cast<float>((key & 0x80000000u) ? (key & 0x7FFFFFFFu) : ~key);
}

// ---- Quadtree ------------------------------------------------------------------------------

void SQuadnode::setBoundingBoxF(const CBoundingBox3D& b) {
    const float v[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
    for (int i = 0; i < 6; ++i) {
        box[i] = std::bit_cast<uint32_t>(v[i]); // converted to keys at the end of the build
    }
    // The midpoint is computed on all three axes, though addObject and intersectObject read only
    // the x and z splits.
    const float c[3] = {0.5f * (b.min.x + b.max.x), 0.5f * (b.min.y + b.max.y), 0.5f * (b.min.z + b.max.z)};
    for (int i = 0; i < 3; ++i) {
        split[i] = std::bit_cast<uint32_t>(c[i]);
    }
}

CQuadtree::~CQuadtree() {
    release();
}

// Can be called repeatedly, since deleting null does nothing. The null mNodes is what the other
// methods test to learn that no level is loaded.
void CQuadtree::release() {
    delete[] mNodes;
    mNodes = nullptr;
    mNodeCount = 0;
    mRoot = -1;
    mDepth = 0;
}

// Bit 0 of the quadrant picks the high x half and bit 1 the high z half. Quadrant 2, for example,
// is low x and high z.
CBoundingBox3D computeChildBoundingBox(int quadrant, const CBoundingBox3D& box, const CVector& split) {
    // y is never split: the tree is a plan of the level.
    CBoundingBox3D child = box;
    if (quadrant & 1) {
        child.min.x = split.x;
    } else {
        child.max.x = split.x;
    }
    if (quadrant & 2) {
        child.min.z = split.z;
    } else {
        child.max.z = split.z;
    }
    return child;
}

// The nodes form an implicit array: the children of node n sit at 4n + 1 to 4n + 4, so node 2 has
// 9 to 12. Levels count from 1, and nodes on the last level get no children.
void CQuadtree::buildFullTree(int node, int level, const CBoundingBox3D& box) {
    mNodes[node].setBoundingBoxF(box);
    if (level >= mDepth) {
        return;
    }
    const CVector split = box.center();
    for (int q = 0; q < 4; ++q) {
        const CBoundingBox3D child = computeChildBoundingBox(q, box, split);
        const int index = 4 * node + 1 + q;
        mNodes[node].children[q] = static_cast<int16_t>(index);
        buildFullTree(index, level + 1, child);
    }
}

void CQuadtree::init(const CBoundingBox3D& levelBounds) {
    release();
    CBoundingBox3D box = levelBounds;
    // One unit of margin on each side keeps an object that touches the level's edge inside the
    // root.
    box.min = box.min - CVector(1.0f, 1.0f, 1.0f);
    box.max = box.max + CVector(1.0f, 1.0f, 1.0f);
    const int leaves = 256;
    // A full tree with 256 leaves has 1 + 4 + 16 + 64 + 256 = 341 nodes, which is (1024 - 1) / 3.
    const int count = (4 * leaves - 1) / 3;
    int depth = 0;
    // Counts the levels by dividing by four: 341, 85, 21, 5, 1 makes five.
    for (int n = count; n; n >>= 2) {
        ++depth;
    }
    mNodes = new (std::nothrow) SQuadnode[count];
    if (!mNodes) {
        GTFO("Out of memory");
    }
    mNodeCount = count;
    mDepth = depth;
    mRoot = 0;
    buildFullTree(0, 1, box);
    // The build stored raw float bits. Turning them into keys lets object keys be compared with
    // node boxes and splits directly.
    for (int i = 0; i < count; ++i) {
        for (uint32_t& k : mNodes[i].box) {
            k = sweepKey(std::bit_cast<float>(k));
        }
        for (uint32_t& k : mNodes[i].split) {
            k = sweepKey(std::bit_cast<float>(k));
        }
    }
}

// A record without nodePrev heads its node's list, so the node's own pointer has to move on. If
// the tree has been released, the links are just cleared.
void CSweepAABB::removeFromQuadtree() {
    if (node >= 0 && quadtree.mNodes) {
        if (nodePrev) {
            nodePrev->nodeNext = nodeNext;
        } else {
            quadtree.mNodes[node].objects = nodeNext;
        }
        if (nodeNext) {
            nodeNext->nodePrev = nodePrev;
        }
    }
    nodePrev = nodeNext = nullptr;
    node = -1;
}

// Files the record in the deepest node that holds it whole in x and z. With keep set, a record
// that still fits its present node stays there even if a smaller one would do, which spares
// relinking for small moves; queries still find it.
void CQuadtree::addObject(CSweepAABB* rec, bool keep) {
    if (!mNodes) {
        return;
    }
    if (keep && rec->node >= 0 && containsXZ(mNodes[rec->node].box, rec)) {
        return;
    }
    int node = mRoot;
    // A record that reaches outside the root stays in the root's own list. Queries start at the
    // root, so it is still found.
    if (containsXZ(mNodes[node].box, rec)) {
        for (;;) {
            const SQuadnode& n = mNodes[node];
            int q = 0;
            // Descends only when the box is strictly on one side of the split. With the split at
            // 10, a box from 10 to 12 stays in this node, because its minimum is not above 10 and
            // its maximum is not below it.
            if (rec->corner[0].key[0] > n.split[0]) {
                q |= 1;
            } else if (!(rec->corner[1].key[0] < n.split[0])) {
                break;
            }
            if (rec->corner[0].key[2] > n.split[2]) {
                q |= 2;
            } else if (!(rec->corner[1].key[2] < n.split[2])) {
                break;
            }
            if (n.children[q] < 0) {
                break;
            }
            node = n.children[q];
        }
    }
    if (node == rec->node) {
        return;
    }
    rec->removeFromQuadtree();
    rec->node = node;
    rec->nodePrev = nullptr;
    rec->nodeNext = mNodes[node].objects;
    if (rec->nodeNext) {
        rec->nodeNext->nodePrev = rec;
    }
    mNodes[node].objects = rec;
}

// Pairs rec with the boxes already filed that overlap it and pass the pair rule. A pair that is
// found again does no harm, as addPair ignores duplicates.
void CQuadtree::intersectObject(const CSweepAABB* rec) {
    CSweepObjects& s = *gSweepObjects;
    if (!mNodes) {
        // No level loaded: every registered box is a candidate, so no first pair is lost.
        for (int id = 0; id < CSweepObjects::kMaxObjects; ++id) {
            if (id != rec->id && s.mSlots[id].geom && s.mBoxes[id].id == id &&
                keysOverlap(rec->corner[0].key, rec->corner[1].key, &s.mBoxes[id]) && s.pairRule(rec->id, id)) {
                s.addPair(rec->id, id);
            }
        }
        return;
    }
    // Each pop removes one entry and pushes at most four. With five levels that is 1 + 4 × 3 = 13
    // entries at most, well inside the array.
    int stack[31];
    int top = 0;
    stack[top++] = mRoot;
    while (top > 0) {
        const SQuadnode& n = mNodes[stack[--top]];
        for (const CSweepAABB* o = n.objects; o; o = o->nodeNext) {
            if (o->id != rec->id && keysOverlap(rec->corner[0].key, rec->corner[1].key, o) &&
                s.pairRule(rec->id, o->id)) {
                s.addPair(rec->id, o->id);
            }
        }
        int xs = 3, zs = 3; // bit 0 low side, bit 1 high side
        // A box that straddles or touches the split keeps both sides. With the split at 5, a box
        // from 4 to 6 gives xs = 3, while one from 6 to 7 gives 2 and skips the low children.
        if (rec->corner[0].key[0] > n.split[0]) {
            xs = 2;
        } else if (rec->corner[1].key[0] < n.split[0]) {
            xs = 1;
        }
        if (rec->corner[0].key[2] > n.split[2]) {
            zs = 2;
        } else if (rec->corner[1].key[2] < n.split[2]) {
            zs = 1;
        }
        for (int q = 0; q < 4; ++q) {
            const bool xOk = (q & 1) ? (xs & 2) : (xs & 1);
            const bool zOk = (q & 2) ? (zs & 2) : (zs & 1);
            if (xOk && zOk && n.children[q] >= 0 && top < 31) {
                stack[top++] = n.children[q];
            }
        }
    }
}

// ---- Cell sentinels ------------------------------------------------------------------------

void CEmbeddedOctree::insertValues(int axis, int node, const float* values, int* next) {
    if (node >= mCount[axis]) {
        return;
    }
    insertValues(axis, 2 * node + 1, values, next);
    const int k = (*next)++;
    mTree[axis][node].key = sweepKey(values[k]);
    mTree[axis][node].sentinel = &mSentinels[k];
    // Sentinel k stands for boundary k on all three axes, so it gets one key per axis.
    mSentinels[k].key[axis] = sweepKey(values[k]);
    insertValues(axis, 2 * node + 2, values, next);
}

// Visits the tree in sorted order, carrying the previous value in last; a value lower than that
// means the tree is out of order.
void CEmbeddedOctree::validate(int axis, int node, float* last) const {
    if (node >= mCount[axis]) {
        return;
    }
    validate(axis, 2 * node + 1, last);
    const float v = sweepKeyToFloat(mTree[axis][node].key);
    if (v < *last) {
        GTFO("Invalid BST");
    }
    *last = v;
    validate(axis, 2 * node + 2, last);
}

// Lays evenly spaced boundaries over the root box and links them into the endpoint lists as
// starting points for merges. The quadtree must be built first, because the root box is read here.
void CEmbeddedOctree::init() {
    CSweepObjects& s = *gSweepObjects;
    const uint32_t* rb = quadtree.mNodes[quadtree.mRoot].box;
    float lo[3], hi[3], cell[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = sweepKeyToFloat(rb[a]);
        hi[a] = sweepKeyToFloat(rb[3 + a]);
        const float extent = hi[a] - lo[a];
        cell[a] = 50.0f;
        // One boundary more than there are cells: an extent of 120 needs three cells of 50 and
        // gets boundaries at 0, 50, 100 and 150 from the low side.
        mCount[a] = int(std::ceil(extent / 50.0f) + 0.1f) + 1;
        // A level too large for 50-unit cells keeps the maximum number of boundaries and spreads
        // them wider instead.
        if (mCount[a] > kMaxBoundaries) {
            mCount[a] = kMaxBoundaries;
            cell[a] = extent / 30.0f;
        }
    }
    // Lies just above the list head's -1.0e31, so an unused entry keeps a key below normal level
    // coordinates.
    const uint32_t none = sweepKey(-1.0e30f);
    for (int a = 0; a < 3; ++a) {
        for (SNode& n : mTree[a]) {
            n.key = none;
            n.sentinel = nullptr;
        }
    }
    for (SEndpoint& e : mSentinels) {
        std::memset(&e, 0, sizeof(e));
        e.key[0] = e.key[1] = e.key[2] = none;
        // Kind 2 is neither an object corner (0 or 1) nor a list end (3). Sentinels have no owner,
        // so code that walks the lists must check the kind before it reads owner.
        e.kind = 2;
    }
    for (int a = 0; a < 3; ++a) {
        float values[kMaxBoundaries];
        for (int k = 0; k < mCount[a]; ++k) {
            values[k] = lo[a] + float(k) * cell[a];
        }
        int next = 0;
        insertValues(a, 0, values, &next);
        float last = -3.4028235e38f;
        validate(a, 0, &last);
    }
    // This drops object endpoints from the lists too, so objects have to be registered after this
    // call.
    s.resetLists();
    for (int a = 0; a < 3; ++a) {
        for (int k = 0; k < mCount[a]; ++k) {
            s.insertEndpoint(&mSentinels[k], a);
        }
    }
}

// Binary search for the last boundary strictly below the key, or null if there is none. Strictly
// below matters: the merge then starts in front of all endpoints with an equal key.
SEndpoint* CEmbeddedOctree::findStart(int axis, uint32_t key) const {
    int lo = 0, hi = mCount[axis] - 1, found = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (mSentinels[mid].key[axis] < key) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found >= 0 ? const_cast<SEndpoint*>(&mSentinels[found]) : nullptr;
}

// ---- The broad phase -----------------------------------------------------------------------

CMultiBody::CMultiBody() {
    mBoxes = new (std::nothrow) CSweepAABB[CSweepObjects::kMaxObjects];
    if (!mBoxes) {
        GTFO("Out of memory");
    }
    resetLists();
}

CMultiBody::~CMultiBody() {
    delete[] mBoxes;
}

// Leaves just the head and the tail on each axis. Their keys lie beyond normal coordinates and
// their kind 3 stops the walks in updateObject, so no corner moves past them.
void CMultiBody::resetLists() {
    std::memset(&mHead, 0, sizeof(mHead));
    std::memset(&mTail, 0, sizeof(mTail));
    for (int a = 0; a < 3; ++a) {
        mHead.key[a] = sweepKey(-1.0e31f);
        mTail.key[a] = sweepKey(1.0e31f);
        mHead.next[a] = &mTail;
        mTail.prev[a] = &mHead;
    }
    mHead.kind = mTail.kind = 3;
}

CSweepObjects::CSweepObjects() {
    std::memset(mSlots, 0, sizeof(mSlots));
    reset();
}

void CSweepObjects::init() {
    sweepHeap.init();
}

// Element 0 is kept out of use because index 0 means the end of a list. The others are chained
// through nextLow from 1 upwards, and the last one links to 0, which addPair reads as exhausted.
void CPairManager::resetPairs() {
    mIdBound = 0;
    std::memset(mIdList, 0, sizeof(mIdList));
    for (int i = 0; i < kMaxPairElems; ++i) {
        mElems[i] = {0, 0, static_cast<uint16_t>(i + 1 < kMaxPairElems ? i + 1 : 0), 0};
    }
    mFreeElem = 1;
    mPairCount = 0;
}

void CSweepObjects::reset() {
    // Forgets every registration: no slot, endpoint or quadtree link of an earlier run stays;
    // the cell sentinels of a loaded level go back into the emptied lists.
    if (quadtree.mNodes) {
        embeddedOctree.init();
    } else {
        resetLists();
        embeddedOctree.mCount[0] = embeddedOctree.mCount[1] = embeddedOctree.mCount[2] = 0;
    }
    std::memset(mSlots, 0, sizeof(mSlots));
    mObjectCount = 0;
    for (int i = 0; i < kMaxObjects; ++i) {
        // mChain doubles as the free list and the registration mark: a free slot holds the next
        // free one, -1 ends the list and takeSlot writes -2 for a slot in use.
        mChain[i] = i + 1 < kMaxObjects ? i + 1 : -1;
    }
    mFreeSlot = 0;
    resetPairs();
    for (int i = 0; i < kMaxObjects; ++i) {
        mBoxes[i].nodePrev = mBoxes[i].nodeNext = nullptr;
        mBoxes[i].node = -1;
        // This id matches no slot, so the scan without a quadtree skips a box that has not been
        // filled in.
        mBoxes[i].id = 0xFFFF;
    }
    for (int i = 0; i < quadtree.mNodeCount; ++i) {
        quadtree.mNodes[i].objects = nullptr;
    }
    mStamp = 3;
}

// The order matters, since the sentinels are placed from the quadtree's root box.
void CSweepObjects::initQuadtree(const CBoundingBox3D& levelBounds) {
    quadtree.init(levelBounds);
    embeddedOctree.init();
}

// The sentinels stay in the endpoint lists. From here on, new objects find their pairs by the scan
// over all slots.
void CSweepObjects::freeQuadtree() {
    quadtree.release();
}

// data must point to an SPhysicsContext: collideGeomSet casts it to one, besides handing it to the
// callback.
void CSweepObjects::setCallback(void* data, SweepNearCallback callback) {
    sweepData = data;
    sweepCallback = callback;
}

CSweepHeap::~CSweepHeap() {
    if (mHeap) {
        mHeap->kill();
        delete mHeap;
    }
    delete[] mBlock;
}

// Later calls return at once, so existing allocations survive. The remote heap only manages
// numbers from kHeapBase upwards; the bytes themselves are in mBlock.
void CSweepHeap::init() {
    if (mHeap) {
        return;
    }
    mBlock = new (std::nothrow) char[kHeapBytes];
    mHeap = new (std::nothrow) CRemoteHeap;
    if (!mBlock || !mHeap) {
        GTFO("Out of memory");
    }
    mHeap->init(kHeapBase, kHeapBytes, int(sizeof(void*)), kHeapBlocks);
}

// Marks a span in which alloc may be called. It does not wait: locking twice goes to GTFO, so
// spans cannot nest.
void CSweepHeap::lock() {
    if (mLocked) {
        GTFO("Already locked");
    }
    mLocked = true;
}

void CSweepHeap::unlock() {
    if (!mLocked) {
        GTFO("Not already locked");
    }
    mLocked = false;
}

void* CSweepHeap::alloc(int size) {
    if (!mHeap || !mBlock) {
        GTFO("Heap not initialized");
    }
    if (!mLocked) {
        GTFO("Heap not locked");
    }
    const unsigned address = mHeap->allocMemory(size);
    if (!address) {
        GTFO("Out of heap memory");
    }
    // Turns the remote heap's number into a pointer: address 0x1010 becomes mBlock + 16. free does
    // the reverse.
    return mBlock + (address - kHeapBase);
}

// Null is ignored, and unlike alloc this does not ask for the lock.
void CSweepHeap::free(void* p) {
    if (p && mHeap) {
        mHeap->freeMemory(kHeapBase + unsigned(static_cast<char*>(p) - mBlock));
    }
}

// Takes the head of the free list and ties geom and slot together in both directions. The geom has
// no endpoints or pairs until addObjects runs.
int CSweepObjects::takeSlot(dxGeom* g) {
    if (mFreeSlot == -1) {
        GTFO("CSweepObjects::addObject - Too many objects (currently %d slots)", kMaxObjects);
    }
    const int id = mFreeSlot;
    mFreeSlot = mChain[id];
    ++mObjectCount;
    mChain[id] = -2;
    g->mSweepSlot = id;
    mSlots[id] = {g, 1};
    return id;
}

// Takes the heap lock itself, because the merge in addObjects allocates its sort list. It must
// therefore not be called with the lock held.
int CSweepObjects::addObject(dxGeom* g) {
    sweepHeap.lock();
    takeSlot(g);
    addObjects(&g, 1);
    sweepHeap.unlock();
    return 1;
}

// Does not lock the heap, so the caller must hold the lock. All slots are assigned before the
// merge, which reads each geom's slot.
void CSweepObjects::addNewObjects(dxGeom** geoms, int n) {
    for (int i = 0; i < n; ++i) {
        takeSlot(geoms[i]);
    }
    addObjects(geoms, n);
}

// Queues a geom for collideGeomSet. False means the list was full and the geom was not queued.
bool CSweepObjects::addSetGeom(dxGeom* g) {
    if (mSetGeomCount < kMaxSetGeoms) {
        mSetGeoms[mSetGeomCount++] = g;
        return true;
    }
    constexpr unsigned kTicksPerSecond = 1179648;
    const unsigned now = getTime();
    // Limits the message to one per second of ticks. A time earlier than the last warning also
    // lets it through, so a counter that restarts does not silence it.
    if (!mSetListWarned || now < mSetListWarnTime || now - mSetListWarnTime >= kTicksPerSecond) {
        mSetListWarned = true;
        mSetListWarnTime = now;
        debugPrintf("dxSweepSpace::collide - Level-set list full (%d geoms): the rest meet the level next pass\n",
                    kMaxSetGeoms);
    }
    return false;
}

// Works in two passes over the first n queued geoms: gather the set's leaves under each one into a
// shared buffer, then collide each geom with its own stretch of that buffer.
int CSweepObjects::collideGeomSet(int n) {
    if (n <= 0) {
        return 1;
    }
    // One end per geom: null sends the geom through its full set collider, an end equal to
    // its start means no leaves under its box.
    const int endsBytes = n * int(sizeof(CBoundingVolumeNode**));
    setGeomTriList = static_cast<CBoundingVolumeNode***>(ourMalloc(endsBytes));
    if (!setGeomTriList) {
        GTFO("CSweepObjects::collide setGeomTriList - Out of memory %d bytes", endsBytes);
    }
    // Every geom may write up to the gatherer's limit, so the fill restarts with twice the room
    // whenever less than that is left.
    int capacity = 16 * n + 500;
    // A restart fills every end again from geom 0, since the ends already stored point into the
    // freed buffer. With 10 geoms the room is 660 entries, then 1320.
    for (bool filled = false; !filled;) {
        const int bufferBytes = capacity * int(sizeof(CBoundingVolumeNode*));
        setTriListList = static_cast<CBoundingVolumeNode**>(ourMalloc(bufferBytes));
        if (!setTriListList) {
            GTFO("CSweepObjects::collide setTriListList - Out of memory %d bytes", bufferBytes);
        }
        CBoundingVolumeNode** cursor = setTriListList;
        filled = true;
        for (int i = 0; i < n; ++i) {
            if (setTriListList + capacity - cursor < CBoundingVolumeNode::kMaxGatheredLeaves) {
                ourFree(setTriListList);
                capacity *= 2;
                filled = false;
                break;
            }
            CBoundingVolumeNode** end = CollideSetCreateTriList(mSetGeoms[i], cursor);
            setGeomTriList[i] = end;
            // A null end leaves the cursor where it was, so the next geom's leaves follow the last
            // ones written.
            if (end) {
                cursor = end;
            }
        }
    }
    // The ends also mark the starts: a geom's leaves begin where the last geom with leaves
    // stopped. Null and empty entries leave start unmoved.
    CBoundingVolumeNode** start = setTriListList;
    for (int i = 0; i < n; ++i) {
        dxGeom* g = mSetGeoms[i];
        CBoundingVolumeNode** end = setGeomTriList[i];
        if (!end) {
            if (sweepCallback) {
                sweepCallback(sweepData, g, odeSetID);
            }
            continue;
        }
        if (end == start) {
            continue;
        }
        Contact contacts[SCollisionInfoODE::kMaxContactResults];
        const int count = collideGeomTriLists(g, start, end, contacts);
        if (count > 0) {
            initContactRecords(contacts, count);
            // These contacts go straight to the physics without passing through sweepCallback.
            gPhysics->processContacts(static_cast<SPhysicsContext*>(sweepData), g, odeSetID, contacts, count);
        }
        start = end;
    }
    ourFree(setTriListList);
    ourFree(setGeomTriList);
    setTriListList = nullptr;
    setGeomTriList = nullptr;
    return 1;
}

// A geom without a registered slot is ignored, so removing twice does nothing the second time.
void CSweepObjects::removeObject(dxGeom* g) {
    const int id = g->mSweepSlot;
    if (id < 0 || id >= kMaxObjects || mChain[id] != -2) {
        return;
    }
    // Must run while mChain still holds -2, because the base method checks that mark and would
    // otherwise leave the endpoints linked.
    CMultiBody::removeObject(id);
    mChain[id] = mFreeSlot;
    mFreeSlot = id;
    --mObjectCount;
    mSlots[id] = {nullptr, 0};
    g->mSweepSlot = -1;
}

void CSweepObjects::updateObject(dxGeom* g) {
    if (g->mSweepSlot >= 0) {
        CMultiBody::updateObject(g->mSweepSlot, g->mAABB);
    }
}

// Decides whether two slots may be paired at all. Sleeping and disabled geoms are let through,
// since pairs outlast those states; collidePair applies spacePairTest for them later.
bool CSweepObjects::pairRule(int a, int b) const {
    if (a == b) {
        return false;
    }
    const dxGeom* g1 = mSlots[a].geom;
    const dxGeom* g2 = mSlots[b].geom;
    if (!g1 || !g2) {
        return false;
    }
    if (!(g1->mCategoryBits & g2->mCollideBits) || !(g2->mCategoryBits & g1->mCollideBits)) {
        return false;
    }
    return g1->mBody != g2->mBody; // two static geoms count as one body
}

// ---- Endpoint lists ------------------------------------------------------------------------

void CMultiBody::unlink(SEndpoint* e, int axis) {
    if (e->prev[axis]) {
        e->prev[axis]->next[axis] = e->next[axis];
    }
    if (e->next[axis]) {
        e->next[axis]->prev[axis] = e->prev[axis];
    }
    e->prev[axis] = e->next[axis] = nullptr;
}

// at must already be linked. Its prev is read before it is overwritten, or the endpoint in front
// would be lost.
void CMultiBody::linkBefore(SEndpoint* e, SEndpoint* at, int axis) {
    e->next[axis] = at;
    e->prev[axis] = at->prev[axis];
    if (at->prev[axis]) {
        at->prev[axis]->next[axis] = e;
    }
    at->prev[axis] = e;
}

// Walks from the head to the first key not below e's. This is linear, and is used for placing the
// sentinels; objects go through the sorted merge in addObjects.
void CMultiBody::insertEndpoint(SEndpoint* e, int axis) {
    SEndpoint* cur = &mHead;
    while (cur->next[axis] && cur->key[axis] < e->key[axis]) {
        cur = cur->next[axis];
    }
    if (cur->key[axis] >= e->key[axis] && cur != &mHead) {
        linkBefore(e, cur, axis);
    } else {
        // Behind the last endpoint (only the tail can be it).
        e->prev[axis] = cur;
        e->next[axis] = cur->next[axis];
        if (cur->next[axis]) {
            cur->next[axis]->prev[axis] = e;
        }
        cur->next[axis] = e;
    }
}

// Registers boxes in bulk: fill the records, find their pairs through the quadtree, then sort the
// 2n corners per axis and merge them into the list in one forward walk. Slots must be assigned and
// the heap locked beforehand.
void CMultiBody::addObjects(dxGeom** geoms, int n) {
    CSweepHeap& heap = gSweepObjects->sweepHeap;
    if (n <= 0) {
        return;
    }
    SSortEndpoints* list = static_cast<SSortEndpoints*>(heap.alloc(int(sizeof(SSortEndpoints)) * (2 * n + 1)));
    if (!list) {
        GTFO("Out of memory");
    }
    for (int i = 0; i < n; ++i) {
        dxGeom* g = geoms[i];
        const int id = g->mSweepSlot;
        CSweepAABB* rec = &mBoxes[id];
        rec->id = id;
        for (int c = 0; c < 2; ++c) {
            SEndpoint& e = rec->corner[c];
            for (int a = 0; a < 3; ++a) {
                // The geom's box alternates minimum and maximum per axis, so corner c of axis a is
                // at 2a + c.
                e.key[a] = sweepKey(g->mAABB[2 * a + c]);
                e.prev[a] = e.next[a] = nullptr;
            }
            e.kind = c;
            e.owner = rec;
            list[2 * i + c] = &e;
        }
        // Queried before it is filed. Within a batch each geom meets the ones before it, so a pair
        // of two new geoms is found when the later one comes up.
        quadtree.intersectObject(rec);
        quadtree.addObject(rec, false);
    }
    list[2 * n] = nullptr;
    for (int a = 0; a < 3; ++a) {
        sortAxis = a;
        std::qsort(list, size_t(2 * n), sizeof(SEndpoint*), cmpEndpoints);
        // Starts at the nearest sentinel below the smallest new key instead of at the head, which
        // skips the endpoints before it.
        SEndpoint* cur = embeddedOctree.findStart(a, list[0]->key[a]);
        if (!cur || !cur->next[a]) {
            cur = &mHead;
        }
        for (int i = 0; i < 2 * n; ++i) {
            SEndpoint* e = list[i];
            // Steps off the head, because linking in front of it would put the endpoint outside
            // the list.
            while (cur->kind == 3 && cur == &mHead) {
                cur = cur->next[a];
            }
            while (cur->key[a] < e->key[a] && cur->next[a]) {
                cur = cur->next[a];
            }
            linkBefore(e, cur, a);
            // The batch is sorted, so the next corner belongs here or further on. One with an
            // equal key lands right behind e, which keeps the order of the sort.
            cur = e->next[a];
        }
    }
    heap.free(list);
}

// Moves the corners to their new places and adds or drops pairs as they pass other objects'
// corners. On each axis the growing moves come before the shrinking ones, so the box never passes
// its own corner: from 0..1 to 5..6 the maximum moves first, then the minimum.
void CMultiBody::updateObject(int id, const float* box) {
    CSweepObjects& s = *gSweepObjects;
    CSweepAABB* rec = &mBoxes[id];
    uint32_t oldMin[3], oldMax[3];
    // The new keys are stored on all axes up front, so an added pair is tested against the final
    // box; the old keys are kept for the removals.
    for (int a = 0; a < 3; ++a) {
        oldMin[a] = rec->corner[0].key[a];
        oldMax[a] = rec->corner[1].key[a];
        rec->corner[0].key[a] = sweepKey(box[2 * a]);
        rec->corner[1].key[a] = sweepKey(box[2 * a + 1]);
    }
    const uint32_t* newMin = rec->corner[0].key;
    const uint32_t* newMax = rec->corner[1].key;
    // Tests for another object's corner of the given kind. Sentinels and list ends fail on the
    // kind, and the box's own corner on the owner.
    auto other = [&](const SEndpoint* e, int kind) { return e->kind == kind && e->owner != rec; };
    for (int a = 0; a < 3; ++a) {
        // Minimum down: passing another's maximum may start an overlap.
        SEndpoint* e = &rec->corner[0];
        SEndpoint* p = e->prev[a];
        if (p && newMin[a] < p->key[a]) {
            // Strictly less, so a corner that only reaches an equal key stops there and causes no
            // pair change.
            while (p->kind != 3 && newMin[a] < p->key[a]) {
                if (other(p, 1) && keysOverlap(newMin, newMax, p->owner) && s.pairRule(id, p->owner->id)) {
                    s.addPair(id, p->owner->id);
                }
                p = p->prev[a];
            }
            unlink(e, a);
            // p is the first endpoint not passed. p->next is read after the unlink, so it cannot
            // be e itself.
            linkBefore(e, p->next[a], a);
        }
        // Maximum up: passing another's minimum may start an overlap.
        e = &rec->corner[1];
        SEndpoint* n = e->next[a];
        if (n && newMax[a] > n->key[a]) {
            while (n->kind != 3 && newMax[a] > n->key[a]) {
                if (other(n, 0) && keysOverlap(newMin, newMax, n->owner) && s.pairRule(id, n->owner->id)) {
                    s.addPair(id, n->owner->id);
                }
                n = n->next[a];
            }
            unlink(e, a);
            linkBefore(e, n, a);
        }
        // Minimum up: passing another's maximum ends an overlap.
        e = &rec->corner[0];
        n = e->next[a];
        if (n && newMin[a] > n->key[a]) {
            while (n->kind != 3 && newMin[a] > n->key[a]) {
                // Tests the old box, because only a pair that overlapped before the move can end.
                // removePair does nothing if there was no such pair.
                if (other(n, 1) && keysOverlap(oldMin, oldMax, n->owner)) {
                    s.removePair(id, n->owner->id);
                }
                n = n->next[a];
            }
            unlink(e, a);
            linkBefore(e, n, a);
        }
        // Maximum down: passing another's minimum ends an overlap.
        e = &rec->corner[1];
        p = e->prev[a];
        if (p && newMax[a] < p->key[a]) {
            while (p->kind != 3 && newMax[a] < p->key[a]) {
                if (other(p, 0) && keysOverlap(oldMin, oldMax, p->owner)) {
                    s.removePair(id, p->owner->id);
                }
                p = p->prev[a];
            }
            unlink(e, a);
            linkBefore(e, p->next[a], a);
        }
    }
    // Only now are the keys and lists settled; the record changes node only if it has left its
    // present one.
    quadtree.addObject(rec, true);
}

// Takes the object out of all three axes, the quadtree and the pair set. The slot itself is
// released by CSweepObjects::removeObject afterwards.
void CMultiBody::removeObject(int id) {
    CSweepObjects& s = *gSweepObjects;
    if (id < 0 || id >= CSweepObjects::kMaxObjects || s.mChain[id] != -2) {
        return;
    }
    CSweepAABB* rec = &mBoxes[id];
    for (int c = 0; c < 2; ++c) {
        for (int a = 0; a < 3; ++a) {
            unlink(&rec->corner[c], a);
        }
    }
    rec->removeFromQuadtree();
    s.removePairsContainingId(id);
}

// ---- Pair set ------------------------------------------------------------------------------

bool CPairManager::hasPair(int a, int b) const {
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    if (high >= mIdBound) {
        return false;
    }
    for (int e = mIdList[high]; e && mElems[e].high == high; e = mElems[e].nextHigh) {
        if (mElems[e].low == low) {
            return true;
        }
    }
    return false;
}

// Files one element in the lists of both members. Each list is sorted: id 5 with partners 2, 4 and
// 9 holds (2,5), (4,5), (5,9). A pair that exists already is left alone.
void CPairManager::addPair(int a, int b) {
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    // Heads at or above the bound count as unset, so they are cleared as it rises. With the bound
    // at 3, adding (1,6) clears 3 to 6 and moves the bound to 7.
    if (mIdBound <= high) {
        for (int i = mIdBound; i <= high; ++i) {
            mIdList[i] = 0;
        }
        mIdBound = high + 1;
    }
    int prevH = 0;
    int e = mIdList[high];
    // Looks through the part where high is the high member, sorted by low, for a duplicate or the
    // place to insert. prevH stays 0 if the element goes to the front.
    while (e && mElems[e].high == high) {
        if (mElems[e].low == low) {
            return;
        }
        if (mElems[e].low > low) {
            break;
        }
        prevH = e;
        e = mElems[e].nextHigh;
    }
    int prevL = 0;
    e = mIdList[low];
    while (e) {
        // The low id's list starts with pairs in which it is the high member. They must be skipped
        // along nextHigh before the part sorted by high begins.
        if (mElems[e].high == low) {
            prevL = e;
            e = mElems[e].nextHigh;
            continue;
        }
        if (mElems[e].high > high) {
            break;
        }
        prevL = e;
        e = mElems[e].nextLow;
    }
    const int n = mFreeElem;
    if (n == 0) {
        GTFO("SWEEP allocPairElem - no more!  Need to increase kMaxSweepPairElems");
    }
    mFreeElem = mElems[n].nextLow;
    SPairElem& el = mElems[n];
    el.low = static_cast<uint16_t>(low);
    el.high = static_cast<uint16_t>(high);
    if (prevH) {
        el.nextHigh = mElems[prevH].nextHigh;
        mElems[prevH].nextHigh = static_cast<uint16_t>(n);
    } else {
        el.nextHigh = mIdList[high];
        mIdList[high] = static_cast<uint16_t>(n);
    }
    if (prevL) {
        // The element in front may hold low as either member, so the link to change is nextLow or
        // nextHigh accordingly.
        uint16_t& link = mElems[prevL].low == low ? mElems[prevL].nextLow : mElems[prevL].nextHigh;
        el.nextLow = link;
        link = static_cast<uint16_t>(n);
    } else {
        el.nextLow = mIdList[low];
        mIdList[low] = static_cast<uint16_t>(n);
    }
    ++mPairCount;
}

// Takes the element out of one member's list only and does not free it. Callers do this for both
// members before they recycle the element.
void CPairManager::removePairItem(unsigned short id, unsigned short element) {
    int prev = 0;
    for (int e = mIdList[id]; e;) {
        const int next = mElems[e].low == id ? mElems[e].nextLow : mElems[e].nextHigh;
        if (e == element) {
            if (prev) {
                (mElems[prev].low == id ? mElems[prev].nextLow : mElems[prev].nextHigh) = static_cast<uint16_t>(next);
            } else {
                mIdList[id] = static_cast<uint16_t>(next);
            }
            return;
        }
        prev = e;
        e = next;
    }
}

void CPairManager::removePair(int a, int b) {
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    if (high >= mIdBound) {
        return;
    }
    for (int e = mIdList[high]; e && mElems[e].high == high; e = mElems[e].nextHigh) {
        if (mElems[e].low == low) {
            removePairItem(static_cast<unsigned short>(low), static_cast<unsigned short>(e));
            removePairItem(static_cast<unsigned short>(high), static_cast<unsigned short>(e));
            // Overwrites nextLow with the free-list link, so both unlinks above must be finished
            // first. A removed element is the first to be used again.
            mElems[e].nextLow = static_cast<uint16_t>(mFreeElem);
            mFreeElem = e;
            --mPairCount;
            return;
        }
    }
}

void CPairManager::removePairsContainingId(int id) {
    if (id >= mIdBound) {
        return;
    }
    // Each pass unlinks the head, so the loop ends when the list is empty. The partner's list is
    // cleaned as well, or it would lead to a recycled element.
    while (mIdList[id]) {
        const int e = mIdList[id];
        const int other = mElems[e].low == id ? mElems[e].high : mElems[e].low;
        removePairItem(static_cast<unsigned short>(id), static_cast<unsigned short>(e));
        removePairItem(static_cast<unsigned short>(other), static_cast<unsigned short>(e));
        mElems[e].nextLow = static_cast<uint16_t>(mFreeElem);
        mFreeElem = e;
        --mPairCount;
    }
}

// ---- Collision and islands -----------------------------------------------------------------

void CSweepObjects::collidePair(int a, int b) {
    // The lower slot goes first, so the order given to the callback depends on the slots and not
    // on who calls; spacePairTest may still swap for a conveyor.
    if (a > b) {
        const int t = a;
        a = b;
        b = t;
    }
    dxGeom *first, *second;
    if (!spacePairTest(mSlots[a].geom, mSlots[b].geom, &first, &second)) {
        return;
    }
    if (geomPairCount < kMaxResultPairs) {
        mResultPairs[geomPairCount][0] = first;
        mResultPairs[geomPairCount][1] = second;
        ++geomPairCount;
    } else if (errMsgCount > 0) {
        --errMsgCount;
        OSReport("Too many colliding pairs\n");
    }
}

int CSweepObjects::collideGeoms() {
    geomPairCount = 0;
    for (int id = 0; id < mIdBound; ++id) {
        if (!mSlots[id].active) {
            continue;
        }
        // Follows only the part where id is the high member, so each pair is visited once. The
        // order is by high id, then low id, whatever order the pairs were added in.
        for (int e = mIdList[id]; e && mElems[e].high == id; e = mElems[e].nextHigh) {
            if (mSlots[mElems[e].low].active) {
                collidePair(id, mElems[e].low);
            }
        }
    }
    // The callbacks wait until the walk is over, so changes they make to the pair lists cannot
    // disturb it.
    for (int i = 0; i < geomPairCount; ++i) {
        if (sweepCallback) {
            sweepCallback(sweepData, mResultPairs[i][0], mResultPairs[i][1]);
        }
    }
    return 1;
}

// True means the island goes on through this geom. The stamp is written before the other tests, so
// a geom is handled once per mStamp value. Static and locked bodies end the spread.
bool CSweepObjects::processIslandGeom(int id, bool checkSet) {
    dxGeom* g = mSlots[id].geom;
    if (!g || g->mIslandStamp == mStamp) {
        return false;
    }
    g->mIslandStamp = mStamp;
    dxBody* b = g->mBody;
    if (!b || (b->flags & kBodyLocked)) {
        return false;
    }
    if (!(b->flags & kBodyDisabled)) {
        return true;
    }
    // Enabled before the test below, because spacePairTest refuses a pair in which neither body is
    // awake.
    BodyEnable(b);
    dxGeom *first, *second;
    // The set is tested only for a body that was just woken; one already awake returned above.
    if (checkSet && odeSetID && spacePairTest(g, odeSetID, &first, &second) && sweepCallback) {
        sweepCallback(sweepData, first, second);
    }
    return true;
}

// Wakes all that is linked to id through pairs, depth first, with its own stack in place of calls.
// Each entry remembers the last pair element it took, so the walk resumes there after a partner is
// done.
void CSweepObjects::activateIslandRecursive(int id, bool checkSet) {
    // A geom outside the broad phase (a simple space's, or before start-up) has no pairs here.
    if (id < 0 || id >= mIdBound) {
        return;
    }
    struct SEntry {
        int id;
        int element; // -1 before the first
    };
    // Each id enters once per stamp, so the object count bounds the stack.
    static SEntry stack[kMaxObjects];
    const int capacity = mObjectCount;
    int top = 0;
    stack[top++] = {id, -1};
    // The result is not used: the walk starts from id even if its own body is static, locked or
    // already stamped.
    processIslandGeom(id, checkSet);
    while (top > 0) {
        SEntry& t = stack[top - 1];
        int e;
        if (t.element < 0) {
            e = t.id < mIdBound ? mIdList[t.id] : 0;
        } else {
            // The link to follow depends on which member this id is, as its list mixes both kinds.
            e = mElems[t.element].low == t.id ? mElems[t.element].nextLow : mElems[t.element].nextHigh;
        }
        if (!e) {
            --top;
            continue;
        }
        // Stored before a partner is pushed, so the entry continues with the next element when it
        // is on top again.
        t.element = e;
        const int other = mElems[e].low == t.id ? mElems[e].high : mElems[e].low;
        if (mSlots[other].active && processIslandGeom(other, checkSet)) {
            if (top >= capacity) {
                GTFO("ID stack overflow");
            }
            stack[top++] = {other, -1};
        }
    }
}

// ---- Validation ----------------------------------------------------------------------------

bool CSweepObjects::validate(const char** why) const {
    auto fail = [&](const char* reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    for (int a = 0; a < 3; ++a) {
        int corners = 0;
        const SEndpoint* prev = &mHead;
        for (const SEndpoint* e = mHead.next[a]; e; e = e->next[a]) {
            if (e->prev[a] != prev) {
                return fail("broken back link");
            }
            if (e->key[a] < prev->key[a]) {
                return fail("list not sorted");
            }
            if (e->kind <= 1) {
                const int id = e->owner->id;
                if (id < 0 || id >= kMaxObjects || mChain[id] != -2 || &mBoxes[id] != e->owner) {
                    return fail("endpoint of an unregistered object");
                }
                // Both corners are compared through the owner, so a swapped box is caught when its
                // maximum comes up.
                if (e->kind == 1 && e->owner->corner[0].key[a] > e->key[a]) {
                    return fail("maximum below minimum");
                }
                ++corners;
            }
            prev = e;
        }
        if (prev != &mTail) {
            return fail("list does not end at the tail");
        }
        // Each registered object must have exactly two corners on each axis, so a missing one
        // shows up as a difference.
        if (corners != 2 * mObjectCount) {
            return fail("endpoint count differs from the object count");
        }
    }
    int pairs = 0;
    for (int i = 0; i < kMaxObjects; ++i) {
        if (mChain[i] != -2) {
            continue;
        }
        for (int j = i + 1; j < kMaxObjects; ++j) {
            if (mChain[j] != -2) {
                continue;
            }
            const CSweepAABB& A = mBoxes[i];
            const CSweepAABB& B = mBoxes[j];
            const bool paired = hasPair(i, j);
            pairs += paired;
            if (!pairRule(i, j)) {
                if (paired) {
                    return fail("pair that the pair rule refuses");
                }
                continue;
            }
            // strict means the boxes share some depth on all axes, touch that they at least meet.
            // For 0..1 and 1..2 strict is false and touch is true, so neither check below fires.
            bool strict = true, touch = true;
            for (int a = 0; a < 3; ++a) {
                strict = strict && A.corner[0].key[a] < B.corner[1].key[a] && B.corner[0].key[a] < A.corner[1].key[a];
                touch = touch && A.corner[0].key[a] <= B.corner[1].key[a] && B.corner[0].key[a] <= A.corner[1].key[a];
            }
            // Exactly touching boxes may go either way: equal keys never move a pair.
            if (strict && !paired) {
                return fail("overlapping boxes without a pair");
            }
            if (!touch && paired) {
                return fail("pair of separate boxes");
            }
        }
    }
    // Catches elements the slot loop cannot reach, such as a pair left behind by an object that is
    // no longer registered.
    if (pairs != mPairCount) {
        return fail("pair count differs from the pair set");
    }
    return true;
}
