// VelbinAirspace: one air column between a platform and the one above, at one ring position; the
// lower platform owns five. It lists what is inside (the two platforms, the stacks in it, a
// pickup, blockers) and once a frame turns each into an interval of height along the column,
// sorts the ends and reports every overlapping pair to the pair's owners. All collision of the
// tower game is this one-dimensional test.
#pragma once

#include <cstdint>

class CActor;
class VelbinTower;

class VelbinAirspace {
  public:
    static constexpr int kMaxObjects = 16;
    static constexpr int kMaxEndpoints = 2 * kMaxObjects;

    enum EType : int32_t {
        eAirspaceNone = 0,
        eAirspacePlatform = 1, // id: platform index
        eAirspaceStack = 2,    // id: stack index
        eAirspacePickup = 3,   // id: the index of the platform whose pickup it is
        eAirspaceBlocker = 4,  // id: the blocker's entry in the tower's blocker table
    };

    struct Obj {
        int32_t mType;
        int32_t mId;
        bool mMarkedForRemoval;
    };
    struct Endpoint {
        float mPos;
        int32_t mObj; // index into mObjects
    };

    VelbinAirspace() { resetVars(); }
    void resetVars();
    // Lists the floor (the owning platform) and, below the top platform, the ceiling.
    void finalizeInit(CActor* tower, int platformIdx, int radialPos);
    // The sweep: nothing with fewer than two entries (marked ones stay listed then).
    void update(float dt);

    // Ignored beyond 16 entries.
    void addObj(EType type, int id);
    // The first matching entry leaves at the end of the next sweep.
    void markForRemoval(EType type, int id);
    // At once: the last entry, with its mark, takes its place.
    void removeObj(int index);
    // At once, the others keeping their order.
    void removeAllOfType(EType type);
    // A stack leaving the column: marked while a sweep runs (the sweep holds entry indices),
    // removed at once otherwise.
    void leave(EType type, int id);
    int find(EType type, int id) const;

    // The shapes of the listed stacks that have not landed.
    int getNumShapes() const;
    bool containsStack(int stack) const;
    void getStacks(int* out, int& n) const;
    // The lowest and highest listed stack (the first listed on a tie); -1 for none.
    int getClosestStack() const;
    int getFurthestStack() const;
    // The top or bottom of an entry's interval.
    float getObjPos(int index, bool top) const;
    // One ordered pair of entries; nothing for an entry with itself.
    void doCollision(int a, int b);

    int getNumObjects() const { return mNumObjects; }
    const Obj& getObj(int index) const { return mObjects[index]; }
    bool isInitialised() const { return mInitialised; }

    CActor* mOwner;
    int32_t mRadialPos;
    bool mInitialised;
    bool mDrillBlockerHit;
    int32_t mDrillBlockerObj;
    Obj mObjects[kMaxObjects];
    int32_t mNumObjects;
    Endpoint mEndpoints[kMaxEndpoints];
    int32_t mNumEndpoints;
    int32_t mPlatformIdx;

  private:
    VelbinTower* tower() const;
    bool isFloor(const Obj& o) const { return o.mType == eAirspacePlatform && o.mId == mPlatformIdx; }
    bool mSweeping = false;
};
