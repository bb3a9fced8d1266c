// VelbinStackMgr: the tower's pool of 128 stacks. Platforms, the chute and the tower create and
// move stacks by writing records; the manager advances every live record once a frame, releases
// the dead ones, and answers the queries about them. Stacks are named by their pool index.
#pragma once

#include "engine/math/quat.h"
#include "engine/math/vector.h"
#include "game/core/level_table.h"
#include "game/core/notch_rotation.h"
#include "game/tower/velbin_stack.h"

class CActor;
class CDisplayList;
class CStrList;
class String;
class VelbinTower;

class VelbinStackMgr {
  public:
    static constexpr int kMaxStacks = 128;
    static constexpr float kChuteSlowHeight = 3.725f; // feet: below it a chute stack slows
    static constexpr float kChuteSlowFactor = 0.6f;
    static constexpr float kSinkDuration = 2.8f; // seconds
    static constexpr float kMergeDuration = 0.01f;

    VelbinStackMgr();
    ~VelbinStackMgr();
    VelbinStackMgr(const VelbinStackMgr&) = delete;
    VelbinStackMgr& operator=(const VelbinStackMgr&) = delete;

    // Caches the merge effect; the shape-actor names count from 0.
    bool setup(String& error, CStrList& warnings);
    bool finalizeInit(VelbinTower* tower);
    // Once a frame, after the blockers were listed and before the platforms update.
    void update(float dt);
    void prepareRender(bool) {}
    void addToDisplayList(CDisplayList&) {}
    // Deletes the loose shape actors the manager spawned.
    void deleteShapes();

    // A reset record (not yet in use): the first free one, else the first not in play (dead,
    // placeholder, falling to death); with every record in play record 0, released first.
    int getNewStack();
    VelbinStack& stack(int i) { return mStacks[i]; }
    const VelbinStack& stack(int i) const { return mStacks[i]; }
    static bool isIndex(int i) { return i >= 0 && i < kMaxStacks; }
    // A record in use.
    bool isLive(int i) const { return isIndex(i) && mStacks[i].mInUse; }
    bool isInitialised() const { return mInitialised; }

    // The shape height of the stack's own set and of the tower's set.
    float shapeHeight(int i) const;
    float towerShapeHeight(int i) const;
    // Shape height (the stack's own set) times its count.
    float stackHeight(int i) const;

    // Queries.
    float calcChuteStartingY() const;
    int getNumOfTypeLanded(Velbin::EShape shape) const;
    bool areAnyStacksMerging() const;
    bool areAnyStacksSinking() const;
    bool stackHasSunken(int i) const;
    int getFirstBouncingStack() const;
    CVector getTopOfStack(int i) const;
    CVector getMiddleOfStack(int i) const;
    CVector getBottomOfStack(int i) const;
    CVector getTopOfTopShapeOnStack(int i) const;
    // The stack's extent in its airspace's height coordinate (a twirling stack's turned halves).
    float getAirspaceBounds(int i, bool top) const;
    bool isAnyStackOverPathPoint(float y, int platform, PlatformSlot slot) const;

    // Twirling.
    bool stackIsReadyForTwirling(int i) const;
    float getPivotY(int i) const;
    bool twirlingStackIsFacingDown(int i) const;
    void setDesiredAngleForTwirlingStack(int i, float angle);
    bool twirlingStackCanLandOK(int i) const;

    // The child slides onto a landed parent, whose count grows at once and shows after the merge.
    void mergeStackIntoParent(int child, int parent);
    // The stack side of an airspace pair (type is a VelbinAirspace::EType).
    void handleCollision(int stack, int type, int id);

    // Poses, death shapes and shattering (least forms where the shapes themselves are drawn or
    // thrown: a pose leaves its outputs as given, a death shape spawns nothing).
    void getShapePosandOrient(int i, int shape, CVector& pos, CQuat& rot) const;
    void spawnDeathShape(int i, int shape);
    // A frozen stack's shapes burst into shards; the stack looks normal again.
    void spawnIceShardsFromStack(int i);
    // The tower's collapse: every live stack bursts into death shapes and is emptied (the next
    // update releases it); no platform keeps a stack in its air or on a slot.
    void blowUpAllAliveStacks();

    // Every listed or landed stack is in use, and no landed slot or unmarked airspace entry
    // names a stack that another one names too.
    bool validate() const;

  private:
    VelbinTower* owner() const { return mTower; }
    // The record reset, its effects dropped; the tower forgets it when `tellTower`.
    void release(int i, bool tellTower);
    void updateStack(int i, float dt, bool& triggerFired);

    VelbinTower* mTower;
    bool mInitialised;
    VelbinStack mStacks[kMaxStacks];
    int mShapeNameCounter;
    CActor* mShapeActors[kMaxStacks];
};
