// The motor joints: the angular motor (up to three motorised or limited rotational axes,
// given directly or as Euler angles) and the linear motor (the same along up to three
// translational axes, with a position measure).
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/float3.h"
#include "engine/physics/joint_types.h"

#include <cmath>
#include <cstring>

namespace {

dxJointAMotor* amotor(dxJoint* j) {
    return static_cast<dxJointAMotor*>(j);
}

dxJointLMotor* lmotor(dxJoint* j) {
    return static_cast<dxJointLMotor*>(j);
}

// Brings i into 0..hi. Callers pass 2 for an axis slot and 3 for a count of axes, so a bad index
// lands on the nearest slot instead of outside the arrays.
int clampIndex(int i, int hi) {
    return i < 0 ? 0 : (i > hi ? hi : i);
}

// Stores a world direction relative to the body rel names (0 world, 1 first, 2 second; 2
// becomes 1 without a second body), normalised. Returns the code stored.
int storeAxis(dxJoint* j, int rel, float x, float y, float z, float* axis) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (rel == 2 && !b2) {
        rel = 1;
    }
    const float v[3] = {x, y, z};
    // With no first body the vector is kept unrotated while the code stays 1; globalAxis treats an
    // absent body the same way, so the direction comes back as given.
    if (rel == 1 && b1) {
        multiplyT3(b1->R, v, axis);
    } else if (rel == 2) {
        multiplyT3(b2->R, v, axis);
    } else {
        std::memcpy(axis, v, sizeof(v));
    }
    // Rotation keeps length, so normalising afterwards serves all three branches.
    Normalize3(axis);
    axis[3] = 0.0f;
    return rel;
}

// The world direction of an axis stored relative to a body.
void globalAxis(dxJoint* j, int rel, const float* axis, float* out) {
    // The inverse of storeAxis: it must be given the code storeAxis returned, not the one the
    // caller asked for.
    dxBody* body = rel == 1 ? j->node[0].body : (rel == 2 ? j->node[1].body : nullptr);
    if (body) {
        multiply3(body->R, axis, out);
    } else {
        std::memcpy(out, axis, 3 * sizeof(float));
    }
}

// Parameter codes carry the axis in their second byte.
dxJointLimitMotor& motorOf(dxJointLimitMotor* limot, int code) {
    // 0x002 picks slot 0, 0x102 slot 1 and 0x202 slot 2; higher codes end in slot 2. The low byte
    // is left for the caller to pass on as the parameter.
    return limot[clampIndex(code >> 8, 2)];
}

// Records where each outer axis lies as seen from the other side: axis 2 in the first body's
// frame, and axis 0 in the second body's frame or the world. Angles 0 and 2 are later measured
// from these, so they read 0 in the pose where this runs.
void setEulerReferences(dxJointAMotor* j) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (!b1) {
        return;
    }
    float t[3];
    if (b2) {
        multiply3(b2->R, j->axis[2], t);
        multiplyT3(b1->R, t, j->reference1);
        multiply3(b1->R, j->axis[0], t);
        multiplyT3(b2->R, t, j->reference2);
    } else {
        multiplyT3(b1->R, j->axis[2], j->reference1);
        multiply3(b1->R, j->axis[0], j->reference2);
    }
    j->reference1[3] = 0.0f;
    j->reference2[3] = 0.0f;
}

// Euler mode's three world axes; needs a first body.
void eulerAxes(dxJointAMotor* j, float* ax0, float* ax1, float* ax2) {
    // Axis 0 is read through the first body and axis 2 through the second, or as a world direction
    // without one, whatever rel says.
    multiply3(j->node[0].body->R, j->axis[0], ax0);
    globalAxis(j, j->node[1].body ? 2 : 0, j->axis[2], ax2);
    // The middle axis is derived from the outer two, so a stored axis[1] has no part in Euler
    // mode. When ax0 and ax2 are parallel the product is zero and gives no direction.
    cross3(ax2, ax0, ax1);
    Normalize3(ax1);
}

} // namespace

const dxJointVtable __amotor_vtable = {int(sizeof(dxJointAMotor)), [](dxJoint* j) { amotorInit(amotor(j)); },
                                       [](dxJoint* j, dxJoint::Info1* i) { amotorGetInfo1(amotor(j), i); },
                                       [](dxJoint* j, dxJoint::Info2* i) { amotorGetInfo2(amotor(j), i); },
                                       eJointTypeAMotor};

const dxJointVtable __lmotor_vtable = {int(sizeof(dxJointLMotor)), [](dxJoint* j) { lmotorInit(lmotor(j)); },
                                       [](dxJoint* j, dxJoint::Info1* i) { lmotorGetInfo1(lmotor(j), i); },
                                       [](dxJoint* j, dxJoint::Info2* i) { lmotorGetInfo2(lmotor(j), i); },
                                       eJointTypeLMotor};

dxJoint* JointCreateAMotor(dxWorld* w, dxJointGroup* group) {
    return createJoint(w, group, &__amotor_vtable);
}

dxJoint* JointCreateLMotor(dxWorld* w, dxJointGroup* group) {
    return createJoint(w, group, &__lmotor_vtable);
}

void amotorInit(dxJointAMotor* j) {
    // With no axes in use the motor adds no rows until a count or Euler mode is set.
    j->num = 0;
    j->mode = kAMotorUser;
    for (int i = 0; i < 3; ++i) {
        j->rel[i] = 0;
        std::memset(j->axis[i], 0, sizeof(j->axis[i]));
        j->limot[i].init(j->world);
        j->angle[i] = 0.0f;
    }
    std::memset(j->reference1, 0, sizeof(j->reference1));
    std::memset(j->reference2, 0, sizeof(j->reference2));
}

void amotorComputeEulerAngles(dxJointAMotor* j, const float* ax0, const float* ax1, const float* ax2) {
    float ref1[3], ref2[3], t[3];
    multiply3(j->node[0].body->R, j->reference1, ref1);
    globalAxis(j, j->node[1].body ? 2 : 0, j->reference2, ref2);
    // Angle 0 is the turn of ax2 about ax0, starting from ref1. In the reference pose ax2 equals
    // ref1, so the sine part is 0 and the angle is 0.
    cross3(ax0, ref1, t);
    j->angle[0] = -std::atan2(dot3(ax2, t), dot3(ax2, ref1));
    // Angle 1 is measured from the outer axes being square, not from the reference pose. With ax0
    // = x and ax2 = (0.5, 0, 0.866), ax1 is y and t is z, which gives -atan2(0.5, 0.866), or -30°.
    // The second argument is the length of ax2 × ax0 and never negative, so the angle stays within
    // ±90°.
    cross3(ax0, ax1, t);
    j->angle[1] = -std::atan2(dot3(ax2, ax0), dot3(ax2, t));
    // Angle 2 is found as angle 0 was, by turning about ax2 and comparing with ref2, the first
    // axis as it stood in the reference pose.
    cross3(ax1, ax2, t);
    j->angle[2] = -std::atan2(dot3(ref2, ax1), dot3(ref2, t));
}

void amotorGetInfo1(dxJointAMotor* j, dxJoint::Info1* info) {
    info->m = 0;
    // A motor has only limit and motor rows, whose forces are bounded, so none count as unbounded.
    info->nub = 0;
    if (!j->node[0].body) {
        return;
    }
    // The angles must be fresh before the loop, which tests the stops against them.
    if (j->mode == kAMotorEuler) {
        JointComputeAMotorAngles(j);
    }
    for (int i = 0; i < j->num; ++i) {
        j->limot[i].checkStops(j->angle[i], true);
        if (j->limot[i].limit || j->limot[i].fmax > 0.0f) {
            info->m++;
        }
    }
}

void amotorGetInfo2(dxJointAMotor* j, dxJoint::Info2* info) {
    float dir[3][3];
    if (j->mode == kAMotorEuler) {
        // The directions along which each Euler angle's rate vanishes for the other two.
        float ax0[3], ax1[3], ax2[3];
        // Reads the first body without a check; amotorGetInfo1 asks for no rows when there is
        // none.
        eulerAxes(j, ax0, ax1, ax2);
        // With the outer axes square, as x and z, these products give back ax0 and ax2; otherwise
        // they lean away so that each row sees one rate only.
        cross3(ax1, ax2, dir[0]);
        std::memcpy(dir[1], ax1, sizeof(ax1));
        cross3(ax0, ax1, dir[2]);
    } else {
        for (int i = 0; i < j->num; ++i) {
            globalAxis(j, j->rel[i], j->axis[i], dir[i]);
        }
    }
    int r = 0;
    for (int i = 0; i < j->num; ++i) {
        // Rows are packed: an axis for which addLimot returns 0 leaves no gap, so the next one
        // takes its row. The last argument is 1 for rotation; the linear motor passes 0.
        r += j->limot[i].addLimot(j, info, r, dir[i], 1);
    }
}

void JointSetAMotorNumAxes(dxJoint* j, int n) {
    dxJointAMotor* m = amotor(j);
    // Euler mode fixes the count at 3 whatever n is; otherwise 5 becomes 3 and -1 becomes 0.
    m->num = m->mode == kAMotorEuler ? 3 : clampIndex(n, 3);
}

void JointSetAMotorAxis(dxJoint* j, int index, int rel, float x, float y, float z) {
    dxJointAMotor* m = amotor(j);
    index = clampIndex(index, 2);
    m->rel[index] = storeAxis(j, rel, x, y, z, m->axis[index]);
    // A new axis makes the old references meaningless, so they are retaken from the present pose,
    // which also zeroes angles 0 and 2.
    if (m->mode == kAMotorEuler) {
        setEulerReferences(m);
    }
}

void JointSetAMotorMode(dxJoint* j, int mode) {
    dxJointAMotor* m = amotor(j);
    m->mode = mode;
    // Taking the references here lets the axes be set before the mode is chosen. Going back to
    // user mode leaves num at 3.
    if (mode == kAMotorEuler) {
        m->num = 3;
        setEulerReferences(m);
    }
}

void JointSetAMotorParam(dxJoint* j, int code, float value) {
    motorOf(amotor(j)->limot, code).set(code & 0xff, value);
}

float JointGetAMotorParam(dxJoint* j, int code) {
    return motorOf(amotor(j)->limot, code).get(code & 0xff);
}

void JointComputeAMotorAngles(dxJoint* j) {
    dxJointAMotor* m = amotor(j);
    if (m->mode != kAMotorEuler || !j->node[0].body) {
        return;
    }
    float ax0[3], ax1[3], ax2[3];
    eulerAxes(m, ax0, ax1, ax2);
    amotorComputeEulerAngles(m, ax0, ax1, ax2);
}

float JointGetAMotorAngle(dxJoint* j, int index) {
    // Returns the stored angle without recomputing it: it is as old as the last amotorGetInfo1 or
    // JointComputeAMotorAngles in Euler mode.
    return amotor(j)->angle[clampIndex(index, 2)];
}

void lmotorInit(dxJointLMotor* j) {
    j->num = 0;
    for (int i = 0; i < 3; ++i) {
        j->rel[i] = 0;
        std::memset(j->axis[i], 0, sizeof(j->axis[i]));
        j->limot[i].init(j->world);
    }
    std::memset(j->offset, 0, sizeof(j->offset));
}

void lmotorGetInfo1(dxJointLMotor* j, dxJoint::Info1* info) {
    info->m = 0;
    info->nub = 0;
    if (!j->node[0].body) {
        return;
    }
    for (int i = 0; i < j->num; ++i) {
        // Positions are measured afresh for each axis, unlike the angular motor's stored angles;
        // false marks the stops as distances.
        j->limot[i].checkStops(JointGetLMotorPosition(j, i), false);
        if (j->limot[i].limit || j->limot[i].fmax > 0.0f) {
            info->m++;
        }
    }
}

void lmotorGetInfo2(dxJointLMotor* j, dxJoint::Info2* info) {
    int r = 0;
    for (int i = 0; i < j->num; ++i) {
        float a[3];
        globalAxis(j, j->rel[i], j->axis[i], a);
        r += j->limot[i].addLimot(j, info, r, a, 0);
    }
}

void JointSetLMotorNumAxes(dxJoint* j, int n) {
    dxJointLMotor* m = lmotor(j);
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    // The count is kept even without a first body, but the offset is then left as it was.
    m->num = clampIndex(n, 3);
    if (!b1) {
        return;
    }
    if (b2) {
        float d[3];
        // Call this with the bodies in their reference pose, since each call replaces the offset
        // that JointGetLMotorPosition measures from.
        sub3(b1->pos, b2->pos, d);
        multiplyT3(b1->R, d, m->offset);
    } else {
        std::memcpy(m->offset, b1->pos, 3 * sizeof(float));
    }
    m->offset[3] = 0.0f;
}

void JointSetLMotorAxis(dxJoint* j, int index, int rel, float x, float y, float z) {
    dxJointLMotor* m = lmotor(j);
    index = clampIndex(index, 2);
    // rel may come back changed, so the returned code is stored; without a second body a request
    // for 2 is kept as 1.
    m->rel[index] = storeAxis(j, rel, x, y, z, m->axis[index]);
}

void JointSetLMotorParam(dxJoint* j, int code, float value) {
    motorOf(lmotor(j)->limot, code).set(code & 0xff, value);
}

float JointGetLMotorPosition(dxJoint* j, int index) {
    dxJointLMotor* m = lmotor(j);
    if (!j->node[0].body) {
        return 0.0f;
    }
    index = clampIndex(index, 2);
    float a[3];
    globalAxis(j, m->rel[index], m->axis[index], a);
    // The offset was taken in the first body's frame but is turned by the second body's
    // rotation here, as the motor has always measured it.
    return positionAlong(j, a, m->offset);
}
