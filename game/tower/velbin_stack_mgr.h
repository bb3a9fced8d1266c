// VelbinStackMgr: the tower's pool of 128 stacks. Platforms, the chute and the tower create and
// move stacks by writing records; the manager advances every live record once a frame, releases
// the dead ones, and answers the queries about them. Stacks are named by their pool index.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/render/model_instance.h"
#include "game/core/level_table.h"
#include "game/core/notch_rotation.h"
#include "game/tower/velbin_stack.h"

class CActor;
class CDisplayList;
class CMatrix;
class CModel;
class CStrList;
class String;
class VelbinShape;
class VelbinShapePhys;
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
    void prepareRender(bool b) { mShapeInstance.prepareRender(b); }
    // Every live stack's shapes, its drill effect and its rider (stack_poses.cpp); before
    // finalizeInit nothing. A dying stack that drew no shape is released here: it fell out of view.
    void addToDisplayList(CDisplayList& list);
    // Deletes the loose shape actors the manager spawned and still live.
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
    // A twirling stack's own turn (stack_twirl.cpp): toward its desired angle the short way, at
    // most kTwirlTurnRate degrees a second; every pass of 180 degrees, either way, counts one
    // twirl, and the stack is unlocked once its twirling End's required twirls are counted.
    static constexpr float kTwirlTurnRate = 720.0f;
    void turnTwirlingStack(int i, float dt);
    // Degrees brought into [0, 360).
    static float wrapDegrees(float a);

    // The child slides onto a landed parent, whose count grows at once and shows after the merge.
    void mergeStackIntoParent(int child, int parent);
    // The stack side of an airspace pair (type is a VelbinAirspace::EType).
    void handleCollision(int stack, int type, int id);

    // The pose of shape `shape` (0 at the bottom) by the stack's state (stack_poses.cpp); a
    // record not in use leaves the outputs as given. Everything that looks for a shape asks this.
    void getShapePosandOrient(int i, int shape, CVector& pos, CQuat& rot) const;
    // The shape model drawn for that shape: squashed while a landing settles, the death look
    // (a freeze creeps down from the top one shape per 0.2 s).
    CModel* getModelForStack(int i, int shape) const;
    // The squash of a landed stack (1 otherwise) and its model index into {0, 1, 2, 1, 0}.
    float getSquash(int i) const;
    int getSquashType(int i) const;
    // The death look shape `shape` shows now.
    int getShapeDeathType(int i, int shape) const;

    // Death shapes (stack_death_shapes.cpp). Shape `shape` of stack i becomes a loose rigid-body
    // shape in the tower's debris pool, flying outward from its platform and upward, and a
    // one-frame placeholder record draws it where it was; the source stack is not changed (the
    // caller lowers its count). A shape whose physics definition is missing is logged and not
    // spawned; the placeholder is made all the same.
    void spawnDeathShape(int i, int shape);
    // The same for a shape of no stack, at a given pose and velocity; the placeholder's index, or
    // -1 (nothing spawned) for a kind outside star .. heart.
    int spawnPhysDeathShapeWithoutParent(const CVector& pos, const CEulerAngles& orient, Velbin::EShape shape,
                                         const CVector& vel);
    // A transient rigid-body shape of the kind's definition, pushed up and along vel and set
    // spinning, not colliding on bit 2; the caller inserts it in the debris pool. Null, logged,
    // when the definition is missing or the kind has none. `spin` and `orient` are the plain
    // shape's; the body ignores them.
    VelbinShapePhys* spawnShapePhys(const CVector& pos, const CMatrix& rot, const CVector& vel,
                                    const CEulerAngles& spin, const CEulerAngles& orient, Velbin::EShape shape);
    // A plain flying shape actor named "Shape<n>", listed and set up, kept in the shape-actor
    // table; null when it cannot be created or set up (its model missing), or the table is full.
    VelbinShape* spawnShapeActor(const CVector& pos, const CMatrix& rot, const CVector& vel, const CEulerAngles& spin,
                                 const CEulerAngles& orient, Velbin::EShape shape);
    // The first free entry of the shape-actor table; kMaxStacks when full.
    int findAvailableSlot() const;
    // A frozen stack's shapes burst into shards; the stack looks normal again.
    void spawnIceShardsFromStack(int i);
    // The tower's collapse: every live stack bursts into death shapes and is emptied (the next
    // update releases it); no platform keeps a stack in its air or on a slot.
    void blowUpAllAliveStacks();
    // The colour-swap attack: every live stack takes the wrong look, and back; the next update
    // plays the look's effect once on each stack that changed.
    void setAllStacksToWrongColor();
    void setAllWrongColorStacksBackToNormal();

    // Every listed or landed stack is in use, and no landed slot or unmarked airspace entry
    // names a stack that another one names too.
    bool validate() const;

    // The early build's one drilling effect for all stacks: -1 until finalizeInit (none may
    // start), then 0 or the running effect, released only when a stack reaches its platform.
    int getSharedDrillEffect() const { return mSharedDrillEffect; }

  private:
    VelbinTower* owner() const { return mTower; }
    // The record reset, its effects dropped; the tower forgets it when `tellTower`.
    void release(int i, bool tellTower);
    void updateStack(int i, float dt, bool& triggerFired);
    // The drill effect started once, then kept at the bottom shape, turning with the drill.
    void placeDrillEffect(int i, const CVector& bottom);
    // A death shape's one-frame placeholder record at the shape's pose; its index.
    int makeDeathShapePlaceholder(int shape, const CVector& pos, const CEulerAngles& orient);
    // The rigid-body shape spawned and pooled (skipped, logged, without a definition), then the
    // placeholder's flight spin drawn.
    void launchDeathShape(int placeholder, const CVector& pos, const CMatrix& rot, const CVector& vel,
                          const CEulerAngles& spin, const CEulerAngles& orient, Velbin::EShape shape);

    VelbinTower* mTower;
    bool mInitialised;
    int32_t mSharedDrillEffect;
    VelbinStack mStacks[kMaxStacks];
    int mShapeNameCounter;
    // Handles, not pointers: a caught shape deletes itself, and its entry then reads as free.
    CEntityHandle<VelbinShape> mShapeActors[kMaxStacks];
    CModelInstance mShapeInstance; // the one instance every shape is drawn through
};
