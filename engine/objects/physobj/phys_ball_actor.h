// CPhysBallActor: a vehicle that is one rolling sphere. A local player rolls it with torques
// about axes taken from the camera's heading, makes it jump and gives it bursts of speed along
// that heading; its speeds are capped and a drag slows it. Designers tune it through
// properties and script natives.
#pragma once

#include "engine/objects/physobj/vehicle.h"
#include "engine/render/model_instance.h"

class CGameView;

extern const char* const kPhysBallDefualtModel;

class CPhysBallActor : public CVehicle {
  public:
    CPhysBallActor();
    ~CPhysBallActor() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;

    // ---- Virtual operations of the ball --------------------------------------------------
    virtual void setMyBoundingBox();

    // ---- Operations ----------------------------------------------------------------------
    // The camera's heading on the ground plane, unit length, or zero when the camera looks
    // straight up or down (or there is no main view).
    static CVector getCameraHeading();
    // Sets the mass field and, with a body, the body's total mass (its inertia stays).
    void setMass(float value);

    static CEntity* CreateFunc();
    static void initProperties();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Fields ----------------------------------------------------------------------------
    CModelInstance modelInstance;
    float mass; // simulation units, not pounds
    float torque;
    float maxAngularVelocity; // rad/s
    float maxLinearVelocity;  // ft/s
    float dampeningForce;
    float burstForce;
    float jumpForce;
    float radius; // feet; setup recomputes it
    float inputX;
    float inputZ;
    bool jumpHeld;
    bool burstHeld;
    bool jumpLatch; // held when last seen: no new jump until released
    bool burstLatch;
    bool jumpTrigger; // went down this frame
    bool burstTrigger;
    CGameView* view; // the game view following the ball; the view sets it and clears it when it stops
};

// The script natives (receiver and one float each); a null receiver raises the script exception.
void CPhysBallActor_setMass_proxy(void* block);
void CPhysBallActor_setTorque_proxy(void* block);
void CPhysBallActor_setMaxAngularVelocity_proxy(void* block);
void CPhysBallActor_setMaxLinearVelocity_proxy(void* block);
void CPhysBallActor_setDampening_proxy(void* block);
void CPhysBallActor_setBurstForce_proxy(void* block);
void CPhysBallActor_setJumpForce_proxy(void* block);
