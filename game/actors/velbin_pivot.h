// VelbinPivot: a scripted rotating mover placed in a level. It turns about its own up axis,
// for ever or a set number of turns per trigger, or swings between two angles, and up to 50
// linked actors orbit with it keeping their offsets; two angle thresholds call script events
// when the angle passes them. Script, its start flag and the tower's blocking volumes (through
// trigger) set it going.
#pragma once

#include "engine/actors/eventobj.h"
#include "engine/render/model_instance.h"
#include "game/actors/mover_links.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class VelbinPivot : public VelbinActor {
  public:
    VelbinPivot();
    ~VelbinPivot() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getVelbinActorType() override { return 13; }

    // The actor's set-up, both threshold events bound, the model cached (its failure fails
    // set-up), the linked actors taken from the handles, the axes and the swing direction.
    bool setup(String& error, CStrList& warnings) override;
    // The first frame records the linked actors' placements (and starts a pivot that starts
    // active); then, while cycles remain, the turn or swing, thresholds, orbit and placements.
    void process(float dt) override;
    void prepareRender(bool) override {}
    void addToDisplayList(CDisplayList& list) override;
    void aboutToRemoveActor(CActor* actor) override;

    // A new batch of cycles, unless some remain.
    void trigger();
    // A swing that stops at the end angle.
    void halfPivotTrigger();
    bool linkTo(CActor* actor) { return mLinks.link(actor, pos); }
    bool unlinkFrom(CActor* actor) { return mLinks.unlink(actor); }
    // Degrees per second at the current angle, by the ramp.
    float getVel() const;

    bool mInitialized = false;
    int32_t mCyclesPerTrigger = 0;
    int32_t mCyclesLeft = 0;
    bool mStartActive = false;
    bool mDrawGizmo = true;
    CModelInstance mModel;
    float mDPS = 0.0f;
    bool mPosOnly = true;
    bool mOscillate = false;
    float mOscillateEndDeg = 0.0f;
    float mOscillateStartDeg = 0.0f;
    float mMinOscSpeed = 0.01f;
    float mMaxOscSpeed = 0.0f; // 0: no cap
    int32_t mRampType = 0;
    float mAngle = 0.0f; // degrees
    CVector mAxis;
    int32_t mDirection = 1;
    CVector mStartForward;
    CEntityHandle<CActor> hChild[VelbinMoverLinks::kMaxLinks];
    VelbinMoverLinks mLinks;
    float mDegreeRotationTriggerValue1 = 0.0f; // a level that leaves it unset: 0
    CEventCommand mRotationTrigger1;
    float mDegreeRotationTriggerValue2 = 0.0f;
    CEventCommand mRotationTrigger2;
    bool mHalfPivot = false;

    ENTITY_CLASS_MEMBERS();

  private:
    void swingEnds();
    void fireThresholds(float next);
    void orbitAttached(float degrees);
};

// The VelbinPivot natives (argument blocks as the script machine passes them).
void VelbinPivot_kelvoTrigger_proxy(void* block);
void VelbinPivot_kelvoHalfPivotTrigger_proxy(void* block);
void VelbinPivot_unlinkFrom_proxy(void* block);
void VelbinPivot_linkTo_proxy(void* block);
