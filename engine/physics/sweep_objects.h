// The sweep-and-prune broad phase over the world's moving geoms. Every registered geom owns a
// slot and a box record whose two corners sit in three sorted endpoint lists, one per axis;
// sliding a corner past another object's opposite corner adds or removes a candidate pair in
// the pair set. New boxes find their first pairs through a fixed 2-D quadtree over the level
// and enter the lists at the nearest cell sentinel. Keys are floats mapped to unsigned
// integers that sort the same way.
#pragma once

#include "engine/ground/math/bbox.h"

#include <cstdint>

class CBoundingVolumeNode;
class dxGeom;
class CRemoteHeap;
class CSweepAABB;

typedef void (*SweepNearCallback)(void* data, dxGeom* o1, dxGeom* o2);

// The level-set geom while a level is loaded (null otherwise).
extern dxGeom* odeSetID;

// The sortable key of a float: unsigned order equals float order, -0.0 just below +0.0.
uint32_t sweepKey(float f);
float sweepKeyToFloat(uint32_t key);

// Kinds: 0 minimum corner, 1 maximum corner, 2 cell sentinel, 3 list end.
struct SEndpoint {
    uint32_t key[3];
    SEndpoint* prev[3];
    SEndpoint* next[3];
    int kind;
    CSweepAABB* owner;
};

class CSweepAABB {
  public:
    SEndpoint corner[2]; // min, max
    int id = 0xFFFF;
    int node = -1; // quadtree node, -1 for none
    CSweepAABB* nodePrev = nullptr;
    CSweepAABB* nodeNext = nullptr;
    void removeFromQuadtree();
};

struct SQuadnode {
    int16_t children[4] = {-1, -1, -1, -1};
    uint32_t box[6]; // min x, y, z, max x, y, z
    uint32_t split[3];
    CSweepAABB* objects = nullptr;
    void setBoundingBoxF(const CBoundingBox3D& b);
};

class CQuadtree {
  public:
    ~CQuadtree();
    int mNodeCount = 0;
    SQuadnode* mNodes = nullptr;
    int mRoot = -1;
    int mDepth = 0;

    void init(const CBoundingBox3D& levelBounds);
    void release();
    void addObject(CSweepAABB* rec, bool keep);
    void intersectObject(const CSweepAABB* rec);
    void buildFullTree(int node, int level, const CBoundingBox3D& box);
};

// The box of a parent's child quadrant (bit 0 high x, bit 1 high z) split at split.
CBoundingBox3D computeChildBoundingBox(int quadrant, const CBoundingBox3D& box, const CVector& split);

class CEmbeddedOctree {
  public:
    static constexpr int kMaxBoundaries = 31;
    struct SNode {
        uint32_t key;
        SEndpoint* sentinel;
    };
    int mCount[3] = {0, 0, 0};
    SNode mTree[3][kMaxBoundaries];
    SEndpoint mSentinels[kMaxBoundaries];

    void init();
    void insertValues(int axis, int node, const float* values, int* next);
    void validate(int axis, int node, float* last) const;
    // The last sentinel of the axis whose key is strictly below key, or null.
    SEndpoint* findStart(int axis, uint32_t key) const;
};

// The broad phase's private heap: the temporary endpoint and pair lists of a pass, served from
// one block whose bookkeeping is a remote heap. Every use brackets its allocations between
// lock and unlock.
class CSweepHeap {
  public:
    ~CSweepHeap();
    void init();
    void lock();
    void unlock();
    void* alloc(int size);
    void free(void* p);

    CRemoteHeap* mHeap = nullptr;
    char* mBlock = nullptr;
    bool mLocked = false;
};

// The candidate pairs: per id a list holding first the elements in which the id is the higher
// one (by ascending lower id), then those in which it is the lower one (by ascending higher id).
class CPairManager {
  public:
    static constexpr int kMaxIds = 1024;
    static constexpr int kMaxPairElems = 1600; // element 0 is never handed out

    struct SPairElem {
        uint16_t low, high;
        uint16_t nextLow, nextHigh;
    };

    void resetPairs();
    void addPair(int a, int b);
    void removePair(int a, int b);
    void removePairsContainingId(int id);
    void removePairItem(unsigned short id, unsigned short element);
    bool hasPair(int a, int b) const;
    int getPairCount() const { return mPairCount; }

    uint16_t mIdList[kMaxIds];
    int mIdBound = 0;
    SPairElem mElems[kMaxPairElems];
    int mFreeElem = 1;
    int mPairCount = 0;
};

typedef SEndpoint* SSortEndpoints;

// The three sorted endpoint lists and the box records whose corners they hold.
class CMultiBody {
  public:
    CMultiBody();
    ~CMultiBody();
    CMultiBody(const CMultiBody&) = delete;
    CMultiBody& operator=(const CMultiBody&) = delete;

    void addObjects(dxGeom** geoms, int n);
    // box in geom order: min x, max x, min y, max y, min z, max z.
    void updateObject(int id, const float* box);
    void removeObject(int id);
    void insertEndpoint(SEndpoint* e, int axis);
    void resetLists();

    CSweepAABB* mBoxes = nullptr;
    SEndpoint mHead;
    SEndpoint mTail;

  private:
    void unlink(SEndpoint* e, int axis);
    void linkBefore(SEndpoint* e, SEndpoint* at, int axis);
};

class CSweepObjects : public CPairManager, public CMultiBody {
  public:
    static constexpr int kMaxObjects = 1024;
    static constexpr int kMaxResultPairs = 4000;

    CSweepObjects();

    void init();
    void reset();
    // Builds the quadtree and the cell sentinels over the level's bounds.
    void initQuadtree(const CBoundingBox3D& levelBounds);
    void freeQuadtree();

    int addObject(dxGeom* g);
    // Gives each geom a slot and enters them all at once; the sweep heap must be locked.
    void addNewObjects(dxGeom** geoms, int n);
    // The level-set pass over the first n geoms of the level-set list.
    int collideGeomSet(int n);
    // Unregisters a geom (its slot freed, its pairs dropped); ignores unregistered geoms.
    void removeObject(dxGeom* g);
    // The geom's box changed: its endpoints slide and pairs follow.
    void updateObject(dxGeom* g);
    int collideGeoms();
    void activateIslandRecursive(int id, bool checkSet);
    void setCallback(void* data, SweepNearCallback callback);

    // The sweep lists sorted, every registered geom's endpoints in them, the pair set equal to
    // the overlapping pairs that pass the pair rule. False with the reason.
    bool validate(const char** why = nullptr) const;

    int getObjectCount() const { return mObjectCount; }
    int getIslandStamp() const { return mStamp; }
    void advanceIslandStamp() { mStamp += 2; }
    // The broad-phase pair rule: different slots holding geoms, bits both ways, different bodies.
    bool pairRule(int a, int b) const;

    using CMultiBody::removeObject;
    using CMultiBody::updateObject;

    struct SSlot {
        dxGeom* geom;
        int active;
    };

    SSlot mSlots[kMaxObjects];
    int mChain[kMaxObjects];
    int mFreeSlot = 0;
    int mObjectCount = 0;

    dxGeom* mResultPairs[kMaxResultPairs][2];
    int geomPairCount = 0;
    int errMsgCount = 200;
    int mStamp = 3;
    void* sweepData = nullptr;
    SweepNearCallback sweepCallback = nullptr;
    CSweepHeap sweepHeap;

    // The moved geoms the collide pass meets with the level set; a fuller pass leaves the rest
    // for the next one and says so at most once a second.
    static constexpr int kMaxSetGeoms = 1024;
    dxGeom* mSetGeoms[kMaxSetGeoms];
    int mSetGeomCount = 0;
    bool mSetListWarned = false;
    unsigned mSetListWarnTime = 0;
    // Appends to the level-set list; false (with the rate-limited warning) when it is full.
    bool addSetGeom(dxGeom* g);
    // The level-set pass's buffers, held only while it runs: one list end per geom and the
    // tree leaves of all geoms one after another.
    CBoundingVolumeNode*** setGeomTriList = nullptr;
    CBoundingVolumeNode** setTriListList = nullptr;

  private:
    void collidePair(int a, int b);
    bool processIslandGeom(int id, bool checkSet);
    int takeSlot(dxGeom* g);
};

extern CSweepObjects* gSweepObjects;
extern CQuadtree quadtree;
extern CEmbeddedOctree embeddedOctree;
