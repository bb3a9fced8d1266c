// Rigid bodies and the worlds that own them: pose, mass, velocities, the three kinds of force,
// sleep (enable, disable, lock floods over joints), the auto-disable timer and owner hooks.
#pragma once

#include "engine/physics/mass.h"

class CActor;
class CVector;
class dxGeom;
struct dxBody;
struct dxJoint;
struct dxContactGroupLink; // a node of a body's contact-group lists, made by contact processing

enum ESimFidelity : int {
    eSimFidelityLow = 0,
    eSimFidelityNormal = 1,
    eSimFidelityHigh = 2,
};

// Body flags.
constexpr unsigned kBodyFiniteRotation = 0x1;
constexpr unsigned kBodyFiniteRotationAxis = 0x2;
constexpr unsigned kBodyDisabled = 0x4;
constexpr unsigned kBodyInputNextFrame = 0x10;
constexpr unsigned kBodyLocked = 0x20;
constexpr unsigned kBodyExtraIterations = 0x40;
constexpr unsigned kBodyContactNotify = 0x80;
constexpr unsigned kBodyObjectFlag = 0x100;

// How a joint reaches a body: the body's list holds one node per attached joint; `body` is the
// joint's other body (null for the static world).
struct dxJointNode {
    dxJoint* joint;
    dxBody* body;
    dxJointNode* next;
};

struct dxWorld {
    dxBody* firstBody;
    dxJoint* firstJoint; // joints made with a world link, newest first
    int bodyCount;
    int jointCount;
    float gravity[4];
    float erp;
    float cfm;
    dxBody* firstEnabled;
    int enabledCount;
    int stepContactCount;
    int lockDepth; // raised by passes that walk or relink the enabled list; never tested

    // Walks both lists and every body's joint links; false (with the reason) on the first
    // broken invariant.
    bool validate(const char** why = nullptr) const;
};

struct dxBody {
    dxWorld* world;
    dxBody* next;
    dxBody** tome;
    int tag;
    dxBody* prevEnabled;
    ESimFidelity fidelity;
    float timeFactor;
    dxContactGroupLink* previousContacts;
    unsigned flags;
    dxJointNode* firstJoint;
    int tunnelState;
    float R[12];
    float pos[4];
    float lastPos[4];
    dxBody* nextEnabled;
    float invMass;
    dxGeom* firstGeom;
    dxContactGroupLink* currentContacts;
    int island;
    float autoDisableTimer; // seconds of rest left; 1.0 is awake
    float gravityScale;
    Mass mass;
    float invI[12];
    float q[4]; // w, x, y, z
    float lvel[4];
    float avel[4];
    float facc[4];
    float tacc[4];
    float extForce[4];
    float extTorque[4];
    float finiteRotAxis[4];
    float lastLvel[4];
    float lastAvel[4];
    float maxAngularSpeed;
    float maxLinearSpeed;
    CActor* actor;
    void* notifyContext;
    void (*movedCallback)(void* context);
    // (context, force out, torque out, step); outputs may be null at the end of a frame.
    void (*derivativeCallback)(void* context, float* force, float* torque, float step);
};

// The scale of BodyAddImpulse: the simulation rate, so that one sub-step's force changes the
// momentum by the impulse.
extern float gBodyImpulseScale;

dxWorld* WorldCreate();
void WorldDestroy(dxWorld* w);
void WorldSetGravity(dxWorld* w, float x, float y, float z);
void WorldSetERP(dxWorld* w, float erp);
void WorldSetCFM(dxWorld* w, float cfm);

dxBody* BodyCreate(dxWorld* w);
void BodyDestroy(dxBody* b);
int BodyGetSizeInBytes(dxBody* b);

void BodySetPosition(dxBody* b, float x, float y, float z);
void BodySetRotation(dxBody* b, const float* R);
void BodySetLinearVel(dxBody* b, float x, float y, float z);
void BodySetAngularVel(dxBody* b, float x, float y, float z);
void BodySetLinearVelLimit(dxBody* b, float limit);
void BodySetAngularVelLimit(dxBody* b, float limit);
void BodyAddDrag(dxBody* b, float k);
float* BodyGetPosition(dxBody* b);
float* BodyGetRotation(dxBody* b);
float* BodyGetLinearVel(dxBody* b);
float* BodyGetAngularVel(dxBody* b);
float* BodyGetLastLinearVel(dxBody* b);
void BodyGetPointVel(dxBody* b, float px, float py, float pz, float* out);
void BodyGetLastPointVel(dxBody* b, float px, float py, float pz, float* out);

void BodySetMass(dxBody* b, const Mass* m);
void BodyGetMass(dxBody* b, Mass* m);
float BodyGetMassValue(dxBody* b);

void BodyAddForce(dxBody* b, float x, float y, float z);
void BodyAddTorque(dxBody* b, float x, float y, float z);
void BodyAddForceAtPos(dxBody* b, float fx, float fy, float fz, float px, float py, float pz);
void BodyAddImpulse(dxBody* b, const CVector& j);
void BodyAddExternalForce(dxBody* b, float x, float y, float z);
void BodyAddExternalTorque(dxBody* b, float x, float y, float z);
void BodyAddExternalForceAtPos(dxBody* b, float fx, float fy, float fz, float px, float py, float pz);
void BodyAddDampeningForce(dxBody* b, float x, float y, float z);
void BodyAddDampeningTorque(dxBody* b, float x, float y, float z);
void BodySetForce(dxBody* b, float x, float y, float z);
void BodySetTorque(dxBody* b, float x, float y, float z);

void BodyEnable(dxBody* b);
void BodyEnableNoTest(dxBody* b);
void BodyEnableAlreadyLocked(dxBody* b);
void BodyDisable(dxBody* b);
void BodyDisableAlreadyLocked(dxBody* b);
void BodyLock(dxBody* b);
void BodyUnlock(dxBody* b);
int BodyIsEnabled(dxBody* b);
int BodyIsLocked(dxBody* b);
bool BodyIsAutoDisableCandidate(dxBody* b);
void BodySetAutoDisableTimerToMax(dxBody* b);
void BodyInputNextFrame(dxBody* b);
void BodySetFiniteRotationMode(dxBody* b, int mode);
void BodySetFidelity(dxBody* b, ESimFidelity fidelity);
void BodySetTimeFactor(dxBody* b, float factor);
void BodySetGravityScale(dxBody* b, float scale);

void BodySetActor(dxBody* b, CActor* actor);
void BodySetNotifyContext(dxBody* b, void* context);
void BodySetNotifyMovedCallback(dxBody* b, void (*callback)(void*));
void BodySetDerivativeCallback(dxBody* b, void (*callback)(void*, float*, float*, float));
