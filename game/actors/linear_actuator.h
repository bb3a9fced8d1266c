// VelbinLinearActuator: a scripted mover placed in a level. A point slides along the actuator's
// forward axis from 0 to its length, and up to 50 linked actors follow it keeping their offsets;
// it runs for ever, once per trigger or back and forth, under one of five speed ramps, and calls
// its cycle event when a run ends. Script, its start flag and the tower's blocking volumes
// (through trigger) set it going.
#pragma once

#include "engine/actors/eventobj.h"
#include "engine/render/model_instance.h"
#include "game/actors/mover_links.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinLinearActuator : public VelbinActor {
  public:
    VelbinLinearActuator();
    ~VelbinLinearActuator() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 17; }

    // The actor's set-up, the cycle event bound, the model cached (its failure fails set-up),
    // the linked actors taken from the handles, the axis and the start position.
    bool setup(String& error, CStrList& warnings) override;
    // The first frame records the linked actors' placements and starts an actuator that starts
    // active; then, while active, the point moves and the end rules apply.
    void process(float dt) override;
    void prepareRender(bool) override {}
    void addToDisplayList(CDisplayList& list) override;
    void aboutToRemoveActor(CActor* actor) override;

    // Active; at the end of a one-way run (reset type 0), back to the start first.
    void trigger();
    void stop() { mActive = false; }
    void reset() { mPos = mStartPos; }
    void gotoPositionAndDeactivate(float length);
    bool linkTo(CActor* actor) { return mLinks.link(actor, pos); }
    bool unlinkFrom(CActor* actor) { return mLinks.unlink(actor); }
    // The ramp's speed at the point's place along the length.
    float getVel() const;

    bool mInitialized = false;
    bool mActive = false;
    bool mStartActive = true;
    bool mDrawGizmo = true;
    bool mSnapToMe = false;
    CModelInstance mModel;
    bool mPosOnly = false;
    float mUPS = 0.0f;
    float mMinSpeed = 0.01f;
    float mLength = 0.0f;
    float mStartPos = 0.0f;
    int32_t mRampType = 0;
    int32_t mResetType = 0;
    int32_t mTriggerType = 0;
    float mPos = 0.0f;
    int32_t mDirection = 1;
    CVector mAxis;
    CEntityHandle<CActor> hChild[VelbinMoverLinks::kMaxLinks];
    VelbinMoverLinks mLinks;
    CEventCommand mCycleCompleted;

    ENTITY_CLASS_MEMBERS();

  private:
    void endRun();
    void moveAttached(float distance);
};

// The VelbinLinearActuator natives (argument blocks as the script machine passes them).
void VelbinLinearActuator_trigger_proxy(void* block);
void VelbinLinearActuator_stop_proxy(void* block);
void VelbinLinearActuator_reset_proxy(void* block);
void VelbinLinearActuator_gotoPositionAndDeactivate_proxy(void* block);
void VelbinLinearActuator_unlinkFrom_proxy(void* block);
void VelbinLinearActuator_linkTo_proxy(void* block);
