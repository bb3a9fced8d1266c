// The joint types built on the joint framework: ball, hinge, slider and fixed joints, the
// hinge-2 (a steered, sprung wheel), the universal joint and the angular and linear motors.
// Each has its record, its type descriptor, its row count and rows for the solver, and the
// setters and getters the game uses. Anchors and axes are kept in the frames of the bodies
// they belong to, so that the joint moves with them.
#pragma once

#include "engine/physics/joint.h"

// Type ids as JointGetType reports them.
enum EJointType : int {
    eJointTypeBall = 1,
    eJointTypeHinge = 3,
    eJointTypeSlider = 4,
    eJointTypeContact = 5,
    eJointTypeUniversal = 6,
    eJointTypeHinge2 = 7,
    eJointTypeFixed = 8,
    eJointTypeAMotor = 9,
    eJointTypeLMotor = 10,
};

struct dxJointBall : dxJoint {
    float anchor1[4]; // first body's frame
    float anchor2[4]; // second body's frame, or a world point without one
};

struct dxJointHinge : dxJoint {
    float anchor1[4];
    float anchor2[4];
    float axis1[4]; // first body's frame
    float axis2[4]; // second body's frame, or world without one
    float qrel[4];  // relative rotation when the joint was set up
    dxJointLimitMotor limot;
};

struct dxJointSlider : dxJoint {
    float axis1[4];
    float qrel[4];
    float offset[4]; // second body's frame, or a world point without one
    dxJointLimitMotor limot;
};

struct dxJointFixed : dxJoint {
    float qrel[4];
    float offset[4]; // first body's frame, or a world point without a second body
};

struct dxJointHinge2 : dxJoint {
    float anchor1[4];
    float anchor2[4];
    float axis1[4]; // first body's frame: the steering and suspension axis
    float axis2[4]; // second body's frame: the wheel axle
    float c0;       // cosine and sine of the angle between the axes when they were set
    float s0;
    float v1[4]; // first body's frame: the pair in which the first angle is measured
    float v2[4];
    dxJointLimitMotor limot1;
    dxJointLimitMotor limot2;
    float suspErp;
    float suspCfm;
};

struct dxJointUniversal : dxJoint {
    float anchor1[4];
    float anchor2[4];
    float axis1[4];
    float axis2[4]; // second body's frame, or world without one
    float qrel1[4];
    float qrel2[4];
    dxJointLimitMotor limot1;
    dxJointLimitMotor limot2;
};

// Angular motor modes.
constexpr int kAMotorUser = 0;
constexpr int kAMotorEuler = 1;

struct dxJointAMotor : dxJoint {
    int num;
    int mode;
    int rel[3]; // 0 world, 1 first body, 2 second body
    float axis[3][4];
    dxJointLimitMotor limot[3];
    float angle[3];
    float reference1[4]; // Euler mode: first body's frame
    float reference2[4]; // Euler mode: second body's frame, or world without one
};

struct dxJointLMotor : dxJoint {
    int num;
    int rel[3];
    float axis[3][4];
    float offset[4]; // first body's frame, or a world point without a second body
    dxJointLimitMotor limot[3];
};

extern const dxJointVtable __ball_vtable;
extern const dxJointVtable __hinge_vtable;
extern const dxJointVtable __slider_vtable;
extern const dxJointVtable __fixed_vtable;
extern const dxJointVtable __hinge2_vtable;
extern const dxJointVtable __universal_vtable;
extern const dxJointVtable __amotor_vtable;
extern const dxJointVtable __lmotor_vtable;

dxJoint* JointCreateBall(dxWorld* w, dxJointGroup* group);
dxJoint* JointCreateHinge(dxWorld* w, dxJointGroup* group);
dxJoint* JointCreateSlider(dxWorld* w, dxJointGroup* group);
dxJoint* JointCreateFixed(dxWorld* w, dxJointGroup* group);
dxJoint* JointCreateHinge2(dxWorld* w, dxJointGroup* group);
dxJoint* JointCreateUniversal(dxWorld* w, dxJointGroup* group);
dxJoint* JointCreateAMotor(dxWorld* w, dxJointGroup* group);
dxJoint* JointCreateLMotor(dxWorld* w, dxJointGroup* group);

// Ball.
void ballInit(dxJointBall* j);
void ballGetInfo1(dxJointBall* j, dxJoint::Info1* info);
void ballGetInfo2(dxJointBall* j, dxJoint::Info2* info);
void JointSetBallAnchor(dxJoint* j, float x, float y, float z);
// Stores the vector directly as anchor 2 (second body's frame, or world point).
void JointSetBallAnchorX(dxJoint* j, float x, float y, float z);
void JointGetBallAnchor(dxJoint* j, float* out);
void JointGetBallAnchor2(dxJoint* j, float* out);

// Hinge.
void hingeInit(dxJointHinge* j);
void hingeGetInfo1(dxJointHinge* j, dxJoint::Info1* info);
void hingeGetInfo2(dxJointHinge* j, dxJoint::Info2* info);
void JointSetHingeAnchor(dxJoint* j, float x, float y, float z);
void JointSetHingeAnchorX(dxJoint* j, float x, float y, float z);
void JointSetHingeAxis(dxJoint* j, float x, float y, float z);
void JointGetHingeAnchor(dxJoint* j, float* out);
void JointGetHingeAnchor2(dxJoint* j, float* out);
void JointSetHingeParam(dxJoint* j, int code, float value);
float JointGetHingeParam(dxJoint* j, int code);
// Radians from the set-up pose; 0.0 without a first body.
float JointGetHingeAngle(dxJoint* j);
float JointGetHingeAngleRate(dxJoint* j);

// Slider.
void sliderInit(dxJointSlider* j);
void sliderGetInfo1(dxJointSlider* j, dxJoint::Info1* info);
void sliderGetInfo2(dxJointSlider* j, dxJoint::Info2* info);
void JointSetSliderAxis(dxJoint* j, float x, float y, float z);
void JointSetSliderParam(dxJoint* j, int code, float value);
// Feet along the axis from the set-up pose; 0.0 without a first body.
float JointGetSliderPosition(dxJoint* j);

// Fixed.
void fixedInit(dxJointFixed* j);
void fixedGetInfo1(dxJointFixed* j, dxJoint::Info1* info);
void fixedGetInfo2(dxJointFixed* j, dxJoint::Info2* info);
// erp, cfm: this joint's own ERP and CFM, -1 for the world's; then freezes the relative pose.
void JointSetFixed(dxJoint* j, float erp, float cfm);

// Hinge-2: needs both bodies; without either it adds no rows.
void hinge2Init(dxJointHinge2* j);
void hinge2GetInfo1(dxJointHinge2* j, dxJoint::Info1* info);
void hinge2GetInfo2(dxJointHinge2* j, dxJoint::Info2* info);
void JointSetHinge2Anchor(dxJoint* j, float x, float y, float z);
void JointSetHinge2Axis1(dxJoint* j, float x, float y, float z);
void JointSetHinge2Axis2(dxJoint* j, float x, float y, float z);
void makeHinge2V1andV2(dxJointHinge2* j);
// 0x1nn: the second axis's parameter nn; 9 and 10: suspension ERP and CFM; else the first axis.
void JointSetHinge2Param(dxJoint* j, int code, float value);

// Universal.
void universalInit(dxJointUniversal* j);
void universalGetInfo1(dxJointUniversal* j, dxJoint::Info1* info);
void universalGetInfo2(dxJointUniversal* j, dxJoint::Info2* info);
void JointSetUniversalAnchor(dxJoint* j, float x, float y, float z);
void JointSetUniversalAnchorX(dxJoint* j, float x, float y, float z);
void JointSetUniversalAxis1(dxJoint* j, float x, float y, float z);
void JointSetUniversalAxis2(dxJoint* j, float x, float y, float z);
void universalComputeInitialRelativeRotations(dxJointUniversal* j);
void JointGetUniversalAnchor(dxJoint* j, float* out);
void JointGetUniversalAnchor2(dxJoint* j, float* out);
void JointSetUniversalParam(dxJoint* j, int code, float value);
float JointGetUniversalAngle1Rate(dxJoint* j);
float JointGetUniversalAngle2Rate(dxJoint* j);

// Angular motor.
void amotorInit(dxJointAMotor* j);
void amotorGetInfo1(dxJointAMotor* j, dxJoint::Info1* info);
void amotorGetInfo2(dxJointAMotor* j, dxJoint::Info2* info);
void amotorComputeEulerAngles(dxJointAMotor* j, const float* ax0, const float* ax1, const float* ax2);
void JointSetAMotorNumAxes(dxJoint* j, int n);
// rel: 0 world, 1 first body, 2 second body; the direction is given in world coordinates.
void JointSetAMotorAxis(dxJoint* j, int index, int rel, float x, float y, float z);
void JointSetAMotorMode(dxJoint* j, int mode);
void JointSetAMotorParam(dxJoint* j, int code, float value);
float JointGetAMotorParam(dxJoint* j, int code);
void JointComputeAMotorAngles(dxJoint* j);
float JointGetAMotorAngle(dxJoint* j, int index);

// Linear motor.
void lmotorInit(dxJointLMotor* j);
void lmotorGetInfo1(dxJointLMotor* j, dxJoint::Info1* info);
void lmotorGetInfo2(dxJointLMotor* j, dxJoint::Info2* info);
// Also takes the reference offset from the bodies' current positions.
void JointSetLMotorNumAxes(dxJoint* j, int n);
void JointSetLMotorAxis(dxJoint* j, int index, int rel, float x, float y, float z);
void JointSetLMotorParam(dxJoint* j, int code, float value);
float JointGetLMotorPosition(dxJoint* j, int index);
