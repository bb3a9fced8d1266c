// The contact joint: one contact point between two geoms as three constraint rows (the normal
// row and two friction rows) shaped by the contact's surface parameters.
#pragma once

#include "engine/physics/geom.h"
#include "engine/physics/joint.h"

// Surface mode bits.
constexpr unsigned kContactMu2 = 0x1;
constexpr unsigned kContactFDir1 = 0x2;
constexpr unsigned kContactBounce = 0x4;
constexpr unsigned kContactSoftERP = 0x8;
constexpr unsigned kContactSoftCFM = 0x10;
constexpr unsigned kContactMotion1 = 0x20;
constexpr unsigned kContactMotion2 = 0x40;
constexpr unsigned kContactFrictionCFM1 = 0x80;
constexpr unsigned kContactFrictionCFM2 = 0x100;
constexpr unsigned kContactApprox1_1 = 0x1000;
constexpr unsigned kContactApprox1_2 = 0x2000;

constexpr int kContactJointType = 5;

struct SurfaceParameters {
    unsigned mode;
    float mu;
    float mu2;
    float bounce;
    float bounceVel;
    float softErp;
    float softCfm;
    float motion1;
    float motion2;
    float frictionCfm1;
    float frictionCfm2;
};

// One contact as contact processing keeps it; the pair generators write only `geom`.
struct Contact {
    float point1[4]; // on geom 1, in its frame
    float point2[4]; // on geom 2, in its frame (world when it has none)
    float fdir1[4];  // first friction direction, world
    ContactGeom geom;
    SurfaceParameters surface;
};

struct dxJointContact : dxJoint {
    int rowsInUse;
    Contact contact;
};

extern const dxJointVtable __contact_vtable;

void contactInit(dxJointContact* j);
void contactGetInfo1(dxJointContact* j, dxJoint::Info1* info);
void contactGetInfo2(dxJointContact* j, dxJoint::Info2* info);
