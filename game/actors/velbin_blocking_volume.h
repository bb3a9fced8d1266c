// VelbinBlockingVolume: an oriented box placed in a tower level, optionally drawn with a model.
// While active it blocks the tower: stacks falling along a shape path through the box hit it,
// stacks landed where the box reaches are cut off where it begins, and a hit can set off linear
// actuators and pivots. A shooter carries one at its barrel and fires it through the tower.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/ground/math/vector.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"
#include "game/tower/velbin_blocker.h"

#include <cstdint>

class VelbinBlockingVolume;
class VelbinSplineSegment;
class VelbinTower;

// The volume's face towards the airspaces: the columns of one platform it crosses and where.
class VelbinBlockingVolumeBlocker : public VelbinBlocker {
  public:
    void resetVars() override { mVolume = nullptr; }
    int getType() const override { return eBlockerVolume; }
    bool isActive() const override;
    int getOwnerPlatform() const override;
    bool isInAirspace(RadialPos rp) const override;
    void getSpanForAirspace(RadialPos rp, float& top, float& bottom) const override;
    void handleStackCollision(int stack) override;

    VelbinBlockingVolume* mVolume = nullptr;
};

class VelbinBlockingVolume : public VelbinActor {
  public:
    static constexpr int kMaxTriggers = 4;
    static constexpr int kRadialPositions = 5;
    static constexpr float kNoSpan = -100.0f;

    VelbinBlockingVolume();
    ~VelbinBlockingVolume() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 15; }
    VelbinBlocker* getBlocker() override { return &mBlocker; }

    void resetVars();
    // Flags 266, the model cached (its failure fails set-up) with its box as the actor's, the
    // start state, and the trigger actors listed with their own conditions.
    bool setup(String& error, CStrList& warnings) override;
    // The first frame finds the tower; later ones find the crossed shape paths and cut the
    // landed stacks the box reaches, while active.
    void process(float dt) override;
    void prepareRender(bool prepare) override;
    void addToDisplayList(CDisplayList& list) override;

    // The first platform (from the top) whose shape paths cross the box, with their spans.
    void findIntersections();
    // A segment through its coarse polyline: entry and exit as fractions of the polyline's
    // length; only the first run of crossing pieces counts.
    bool splineIntersection(const VelbinSplineSegment& segment, float& entry, float& exit) const;
    // A slab test in the box's frame: t0 and t1 are distances from a along the segment (both -1
    // when it misses).
    bool segmentIntersection(const CVector& a, const CVector& b, float& t0, float& t1) const;
    // A falling stack met the box: cut, chipped or bounced by the response, and the triggers.
    void handleStackCollision(int stack);

    static void initProperties();

    VelbinTower* mTower;
    bool mTowerFound;
    bool mEnabled;
    CVector mSize;
    bool mStartActive;
    bool mDrawGizmo;
    CModelInstance mModel;
    bool mActive;
    VelbinBlockingVolumeBlocker mBlocker;
    int32_t mOwnerPlatform;
    bool mInAirspace[kRadialPositions];
    float mSpanTop[kRadialPositions];
    float mSpanBottom[kRadialPositions];
    int32_t mColResponse;
    bool mDeactivateOnFastHit;
    CEntityHandle<CActor> hChild0;
    CEntityHandle<CActor> hChild1;
    CEntityHandle<CActor> hChild2;
    CEntityHandle<CActor> hChild3;
    int32_t mTC0;
    int32_t mTC1;
    int32_t mTC2;
    int32_t mTC3;
    int32_t mNumTriggerActors;
    CActor* mTriggerActors[kMaxTriggers];
    int32_t mTriggerConditions[kMaxTriggers];

    ENTITY_CLASS_MEMBERS();

  private:
    void clearAirspaces();
    void cutLandedStacks();
    void trigger(bool boosted);
};
