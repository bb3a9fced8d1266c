// Invisible level actors that join two physics objects with one joint at their own pose: a hinge
// (limits, friction, ratchet, spring, gear link, bend and click sounds), a universal joint
// (limits, damping, breaking force, bend sound) and a fixed joint. Each builds its joint in
// setup and attaches it on its first process; a missing object means the static world.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/physics/joint.h"

class CPhysicsObject;
struct dxJoint;

// The bend sound's pitch for a turning rate (degrees/s) between the low and high rates; equal
// rates give the low-rate pitch.
float bendFrequency(float rate, float loRate, float hiRate, float loFreq, float hiFreq);
// Seconds between clicks at a turning rate (degrees/s) with this many clicks per revolution.
float clickInterval(float rate, int perRevolution);

class CJointActorBase : public CActor {
  public:
    CJointActorBase();
    ~CJointActorBase() override;
    // Attaches the joint(s) to the objects' bodies; run by the first process after setup.
    virtual void attach() = 0;
    // Detaches every joint and disables the actor.
    void breakJoint();
    // The base setup, the objects resolved from the handles and the fixed local box.
    bool setupCommon(String& error, CStrList& warnings, const CBoundingBox3D& box);
    dxBody* objectBody(int which) const;
    void destroyJoints();
    // The sound of bending at this rate (degrees/s), started, pitched or cut.
    void bendSound(float rate);

    CEntityHandle<CActor> hObject1;
    CEntityHandle<CActor> hObject2;
    dxJoint* joint = nullptr;
    dxJoint* springJoint = nullptr; // hinge only
    CPhysicsObject* object1 = nullptr;
    CPhysicsObject* object2 = nullptr;
    bool attachPending = false;
    // Bend sound (hinge and universal).
    String bentSound;
    float bentLoFreq = 0.1f;
    int bentLoRate = 0;
    float bentHiFreq = 1.0f;
    int bentHiRate = 30;
    HSound bentSfx;
    HSoundInstance bentSfxInstance;
};

class CFixedJointActor : public CJointActorBase {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void attach() override;

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
};

class CHingeActor : public CJointActorBase {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void stopProcessing(EStopProcessingReason reason) override;
    void attach() override;

    void setMinimumRotation(float degrees);
    void setMaximumRotation(float degrees);
    bool atMinimumRotation();
    bool atMaximumRotation();
    float getAngle();     // degrees
    float getAngleRate(); // degrees/s
    void setJointFriction(float value);
    void alignHingeAxis(const CVector& axis);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    bool useDryFriction = false;
    float maxFrictionForce = 100.0f;
    bool useRotationalLimits = false;
    float minRot = -90.0f; // degrees
    float maxRot = 90.0f;
    int ratchet = 0; // 1 the angle may only grow, 2 only shrink
    bool springFlag = false;
    float springERP = 0.1f;
    float springCFM = 0.1f;
    CEntityHandle<CActor> hHinge;
    float rotationScalar = 1.0f;
    bool collideWithSet = true;
    String cyclicSound;
    int cyclicSoundPerRevolution = 1;
    HSound clickSfx;
    HSoundInstance clickSfxInstance;
    float previousAngle = 0.0f; // radians
    float clickTimer = 0.0f;    // seconds
    CHingeActor* dependentHinge = nullptr;
};

class CUniversalJointActor : public CJointActorBase {
  public:
    CUniversalJointActor();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void attach() override;

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    float minRot = -30.0f;
    float maxRot = 30.0f;
    float maxBreakVelocity = 0.0f; // 0 never breaks
    bool dampenMe = true;
    JointFeedback feedback;
};

void CHingeActor_setMinimumRotation_proxy(void* block);
void CHingeActor_setMaximumRotation_proxy(void* block);
void CHingeActor_atMinimumRotation_proxy(void* block);
void CHingeActor_atMaximumRotation_proxy(void* block);
void CHingeActor_getAngle_proxy(void* block);
void CHingeActor_getAngleRate_proxy(void* block);
void CHingeActor_breakJoint_proxy(void* block);
void CHingeActor_setJointFriction_proxy(void* block);
void CHingeActor_alignHingeAxis_proxy(void* block);
void CUniversalJointActor_breakJoint_proxy(void* block);
