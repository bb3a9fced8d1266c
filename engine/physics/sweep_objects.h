// The sweep-and-prune broad phase over the world's moving geoms. Every registered geom owns a
// slot and a box record whose two corners sit in three sorted endpoint lists, one per axis;
// sliding a corner past another object's opposite corner adds or removes a candidate pair in
// the pair set. New boxes find their first pairs through a fixed 2-D quadtree over the level
// and enter the lists at the nearest cell sentinel. Keys are floats mapped to unsigned
// integers that sort the same way.
#pragma once

#include "engine/math/bbox.h"

#include <cstdint>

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

class CSweepObjects {
  public:
    static constexpr int kMaxObjects = 1024;
    static constexpr int kMaxPairElems = 1600;
    static constexpr int kMaxResultPairs = 4000;

    CSweepObjects();
    ~CSweepObjects();

    void init();
    void reset();
    // Builds the quadtree and the cell sentinels over the level's bounds.
    void initQuadtree(const CBoundingBox3D& levelBounds);
    void freeQuadtree();

    int addObject(dxGeom* g);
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
    int getPairCount() const { return mPairCount; }
    int getIslandStamp() const { return mStamp; }
    void advanceIslandStamp() { mStamp += 2; }
    bool hasPair(int a, int b) const;
    CRemoteHeap* getHeap() const { return mHeap; }

    // Sweep heap: lock, allocate, free, unlock.
    void lockHeap();
    void unlockHeap();
    void* heapAlloc(int size);
    void heapFree(void* p);

    // Pair set.
    void addPair(int a, int b);
    void removePair(int a, int b);
    void removePairsContainingId(int id);
    void removePairItem(unsigned short id, unsigned short element);

    // Endpoint lists.
    void addObjects(dxGeom** geoms, int n);
    void updateObject(int id, const float* box);
    void removeObject(int id);
    void insertEndpoint(SEndpoint* e, int axis);

    struct SSlot {
        dxGeom* geom;
        int active;
    };
    struct SPairElem {
        uint16_t low, high;
        uint16_t nextLow, nextHigh;
    };

    SSlot mSlots[kMaxObjects];
    int mChain[kMaxObjects];
    int mFreeSlot = 0;
    int mObjectCount = 0;
    CSweepAABB* mBoxes = nullptr;
    SEndpoint mHead;
    SEndpoint mTail;

    uint16_t mIdList[kMaxObjects];
    int mIdBound = 0;
    SPairElem mElems[kMaxPairElems];
    int mFreeElem = 1;
    int mPairCount = 0;

    dxGeom* mResultPairs[kMaxResultPairs][2];
    int mGeomPairCount = 0;
    int mErrMsgCount = 200;
    int mStamp = 3;
    void* mCallbackData = nullptr;
    SweepNearCallback mCallback = nullptr;

    CRemoteHeap* mHeap = nullptr;
    char* mHeapBlock = nullptr;
    bool mHeapLocked = false;

  private:
    bool pairRule(int a, int b) const;
    void collidePair(int a, int b);
    bool processIslandGeom(int id, bool checkSet);
    int takeSlot(dxGeom* g);
    void unlink(SEndpoint* e, int axis);
    void linkBefore(SEndpoint* e, SEndpoint* at, int axis);
    friend class CQuadtree;
};

extern CSweepObjects* gSweepObjects;
extern CQuadtree quadtree;
extern CEmbeddedOctree embeddedOctree;
