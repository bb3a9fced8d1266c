// What every joint shares: the record and its links into the world and the bodies, the type
// descriptor, creation in a world or a joint group (double-buffered arena stacks), attaching,
// feedback, the row contract with the solver (Info1, Info2), the limit-and-motor block with
// its parameter codes, and the shared row builders.
#pragma once

#include "engine/physics/body.h"
#include "engine/physics/object_stack.h"

class CActor;

// Joint flags.
constexpr unsigned kJointInGroup = 0x1;
constexpr unsigned kJointReversed = 0x2; // attached with a null first body

struct JointFeedback {
    float f1[4];
    float t1[4];
    float f2[4];
    float t2[4];
};

struct dxJointVtable;

struct dxJoint {
    struct Info1 {
        int m;   // rows
        int nub; // unbounded rows
    };
    struct Info2 {
        float fps;
        float erp;
        float* J1l;
        float* J1a;
        float* J2l;
        float* J2a;
        int rowskip; // floats between rows
        float* c;
        float* cfm;
        float* lo;
        float* hi;
        int* findex;
    };

    dxWorld* world; // null once cut loose by WorldDestroy
    dxJoint* next;
    dxJoint** tome;
    int tag;
    const dxJointVtable* vtable;
    unsigned flags;
    dxJointNode node[2]; // node[0].body is the first body, linked into the second body's list
    JointFeedback* feedback;
    float erpOverride; // < 0: use the world's
    float cfmOverride;
    float rowForces[6];
    CActor* actor;
};

struct dxJointVtable {
    int size;
    void (*init)(dxJoint*);
    void (*getInfo1)(dxJoint*, dxJoint::Info1*);
    void (*getInfo2)(dxJoint*, dxJoint::Info2*);
    int typeId;
};

struct dxJointGroup {
    int num;
    dxObjectStack* current;
    dxObjectStack* stackA;
    dxObjectStack* stackB;
};

// Parameter codes: low byte the parameter, second byte the axis.
enum EJointParam : int {
    eParamLoStop = 0,
    eParamHiStop = 1,
    eParamVel = 2,
    eParamFMax = 3,
    eParamFudgeFactor = 4,
    eParamBounce = 5,
    eParamCFM = 6,
    eParamStopERP = 7,
    eParamStopCFM = 8,
    eParamSuspensionERP = 9,
    eParamSuspensionCFM = 10,
};

struct dxJointLimitMotor {
    float vel;
    float fmax; // 0: no motor
    float lostop;
    float histop;
    float fudgeFactor;
    float normalCfm;
    float stopErp;
    float stopCfm;
    float bounce;
    int limit; // 0 free, 1 at the low stop, 2 at the high stop
    float limitErr;

    void init(dxWorld* w);
    void set(int code, float value);
    float get(int code) const;
    // Whether the stops can be reached: for angles one of them within [-π, π], for distances
    // one of them finite; and never with the low stop above the high stop.
    bool stopsUsable(bool rotational) const;
    // Sets limit and limit error for the position x when the stops are usable (limit 0
    // otherwise); angles wrap into [-π, π].
    void testLimit(float x, bool rotational);
    // The same test without the usability check, as the motor joints run it.
    void checkStops(float x, bool wrapAngle);
    // 1 when it wrote the row, 0 when no row is needed.
    int addLimot(dxJoint* j, dxJoint::Info2* info, int row, const float* axis, int rotational);
};

dxJoint* createJoint(dxWorld* w, dxJointGroup* group, const dxJointVtable* vtable);
void JointInit(dxWorld* w, dxJoint* j);
void JointDestroy(dxJoint* j);
// Releases a heap joint without touching its links.
void freeJoint(dxJoint* j);
dxJointGroup* JointGroupCreate(int maxSize);
void JointGroupDestroy(dxJointGroup* group);
void JointGroupEmpty(dxJointGroup* group);
void JointGroupClear(dxJointGroup* group);
// Room for n bytes in the group's current stack; null when the request is too large.
void* JointGroupAlloc(dxJointGroup* group, int n);
void JointAttach(dxJoint* j, dxBody* b1, dxBody* b2);
void removeJointReferencesFromAttachedBodies(dxJoint* j);
dxBody* JointGetBody(dxJoint* j, int index);
int JointGetType(dxJoint* j);
int JointGetSizeInBytes(dxJoint* j);
void JointSetActor(dxJoint* j, CActor* actor);
void JointSetFeedback(dxJoint* j, JointFeedback* feedback);
int AreConnectedExcluding(dxBody* a, dxBody* b, int type);

void setAnchors(dxJoint* j, float x, float y, float z, float* anchor1, float* anchor2);
void setAxes(dxJoint* j, float x, float y, float z, float* axis1, float* axis2);
void setFixedOrientation(dxJoint* j, dxJoint::Info2* info, const float* qrel, int startRow);
// Two unit vectors perpendicular to the unit vector n and to each other (the contact joint's
// friction basis, the hinges' rotation rows).
void planeSpace(const float* n, float* p, float* q);
// Rows 0-2 that hold anchor 1 (first body's frame) on anchor 2 (second body's frame, or a world
// point without one), corrected at fps × erp.
void setBall(dxJoint* j, dxJoint::Info2* info, const float* anchor1, const float* anchor2, float erp);
// The bodies' relative orientation: conj(q1) ⊗ q2, or conj(q1) without a second body. Needs a
// first body.
void computeRelativeRotation(dxJoint* j, float* qrel);
// The anchor on the body passed first (second) to JointAttach, in world coordinates: the world
// point itself for the static world; nothing is written when the first body is absent.
void getAnchor(dxJoint* j, float* out, const float* anchor1, const float* anchor2);
void getAnchor2(dxJoint* j, float* out, const float* anchor1, const float* anchor2);
// a·(pos1 − R2·offset − pos2), or a·(pos1 − offset) without a second body: how far the first
// body has moved along a since the offset was taken. Needs a first body.
float positionAlong(dxJoint* j, const float* a, const float* offset);
// Info1 of a joint with five fixed rows and one limit-motor: 6 with a motor or at a stop, else
// 5, none without a first body. position is read only when the stops can be reached.
void limitMotorInfo1(dxJoint* j, dxJointLimitMotor& limot, bool rotational, float (*position)(dxJoint*),
                     dxJoint::Info1* info);
