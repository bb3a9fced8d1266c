// The ball joint: the two bodies share one point.
#include "engine/physics/joint_types.h"

#include <cstring>

const dxJointVtable __ball_vtable = {
    int(sizeof(dxJointBall)), [](dxJoint* j) { ballInit(static_cast<dxJointBall*>(j)); },
    [](dxJoint* j, dxJoint::Info1* i) { ballGetInfo1(static_cast<dxJointBall*>(j), i); },
    [](dxJoint* j, dxJoint::Info2* i) { ballGetInfo2(static_cast<dxJointBall*>(j), i); }, eJointTypeBall};

// Each function here and in the table casts to dxJointBall without a check, so they may only be
// handed joints made with this table.
dxJoint* JointCreateBall(dxWorld* w, dxJointGroup* group) {
    return createJoint(w, group, &__ball_vtable);
}

void ballInit(dxJointBall* j) {
    std::memset(j->anchor1, 0, sizeof(j->anchor1));
    std::memset(j->anchor2, 0, sizeof(j->anchor2));
}

// All rows are equality rows, hence nub equals m.
void ballGetInfo1(dxJointBall* j, dxJoint::Info1* info) {
    // Detached (no first body) it holds nothing.
    info->m = j->node[0].body ? 3 : 0;
    info->nub = info->m;
}

// A negative override means none was set; zero counts as one, so an ERP override of 0 switches off
// drift correction. The CFM goes into rows 0 to 2, the same rows setBall fills.
void ballGetInfo2(dxJointBall* j, dxJoint::Info2* info) {
    // The overrides apply to this joint's rows only; the record keeps the world's ERP.
    const float erp = j->erpOverride >= 0.0f ? j->erpOverride : info->erp;
    if (j->cfmOverride >= 0.0f) {
        info->cfm[0] = info->cfm[1] = info->cfm[2] = j->cfmOverride;
    }
    setBall(j, info, j->anchor1, j->anchor2, erp);
}

void JointSetBallAnchor(dxJoint* j, float x, float y, float z) {
    dxJointBall* b = static_cast<dxJointBall*>(j);
    setAnchors(j, x, y, z, b->anchor1, b->anchor2);
}

// Moves only the second anchor and takes it as given, with no conversion: the coordinates must
// already be in the second body's frame, or in world space without one. Since anchor1 stays put,
// any gap between the two becomes an error that setBall's rows close over the following steps.
void JointSetBallAnchorX(dxJoint* j, float x, float y, float z) {
    dxJointBall* b = static_cast<dxJointBall*>(j);
    if (j->node[0].body) {
        b->anchor2[0] = x;
        b->anchor2[1] = y;
        b->anchor2[2] = z;
    }
    b->anchor1[3] = 0.0f;
    b->anchor2[3] = 0.0f;
}

void JointGetBallAnchor(dxJoint* j, float* out) {
    dxJointBall* b = static_cast<dxJointBall*>(j);
    getAnchor(j, out, b->anchor1, b->anchor2);
}

void JointGetBallAnchor2(dxJoint* j, float* out) {
    dxJointBall* b = static_cast<dxJointBall*>(j);
    getAnchor2(j, out, b->anchor1, b->anchor2);
}
