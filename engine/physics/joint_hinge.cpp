// The hinge: a shared point and a shared axis, with an optional limit and motor on the angle.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/float3.h"
#include "engine/physics/joint_types.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;

dxJointHinge* hinge(dxJoint* j) {
    return static_cast<dxJointHinge*>(j);
}

// Makes the present pose the zero of the hinge angle. The anchor and axis setters all end here, so
// calling one after the bodies have moved resets the angle that the stops are measured from.
void setRelativeRotation(dxJointHinge* j) {
    if (j->node[0].body) {
        computeRelativeRotation(j, j->qrel);
    }
}

// The angle the limit test uses (the negated rotation about axis 1 since set-up); needs a
// first body.
float hingeAngle(dxJointHinge* j) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    float e[4];
    if (b2) {
        float t[4];
        dQMultiply1(t, b1->q, b2->q);
        dQMultiply2(e, t, j->qrel);
    } else {
        dQMultiply3(e, b1->q, j->qrel);
    }
    // The quaternion e holds the half angle, and is the identity in the pose where qrel was taken.
    const float cosA = e[0];
    const float sinA = std::sqrt(e[1] * e[1] + e[2] * e[2] + e[3] * e[3]);
    // sinA has lost its sign, so the side comes from comparing the vector part with axis1;
    // negating cosA then amounts to using -e, the same rotation. A turn of -90° gives cosA = sinA
    // = 0.707 with a negative dot product: atan2 yields 135°, doubled 270°, wrapped -90°, and the
    // function returns +90°.
    float theta = dot3(e + 1, j->axis1) >= 0.0f ? 2.0f * std::atan2(sinA, cosA) : 2.0f * std::atan2(sinA, -cosA);
    if (theta > kPiF) {
        theta -= kTwoPiF;
    }
    return -theta;
}

} // namespace

const dxJointVtable __hinge_vtable = {int(sizeof(dxJointHinge)), [](dxJoint* j) { hingeInit(hinge(j)); },
                                      [](dxJoint* j, dxJoint::Info1* i) { hingeGetInfo1(hinge(j), i); },
                                      [](dxJoint* j, dxJoint::Info2* i) { hingeGetInfo2(hinge(j), i); },
                                      eJointTypeHinge};

dxJoint* JointCreateHinge(dxWorld* w, dxJointGroup* group) {
    return createJoint(w, group, &__hinge_vtable);
}

void hingeInit(dxJointHinge* j) {
    std::memset(j->anchor1, 0, sizeof(j->anchor1));
    std::memset(j->anchor2, 0, sizeof(j->anchor2));
    std::memset(j->axis1, 0, sizeof(j->axis1));
    std::memset(j->axis2, 0, sizeof(j->axis2));
    std::memset(j->qrel, 0, sizeof(j->qrel));
    // The axes start as unit vectors because planeSpace needs one; both default to x.
    j->axis1[0] = 1.0f;
    j->axis2[0] = 1.0f;
    j->limot.init(j->world);
}

// The angle is passed as a function so that it is worked out only when the stops can be reached.
void hingeGetInfo1(dxJointHinge* j, dxJoint::Info1* info) {
    limitMotorInfo1(
        j, j->limot, true, [](dxJoint* h) { return hingeAngle(hinge(h)); }, info);
}

void hingeGetInfo2(dxJointHinge* j, dxJoint::Info2* info) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    const int s = info->rowskip;
    // Rows 0 to 2 hold the point, 3 and 4 the axis, and 5 is left to the limit and motor.
    setBall(j, info, j->anchor1, j->anchor2, info->erp);

    float ax1[3], p[3], q[3];
    multiply3(b1->R, j->axis1, ax1);
    planeSpace(ax1, p, q);
    // Relative spin along p and q is held, which leaves only turning about ax1 free.
    for (int i = 0; i < 3; ++i) {
        info->J1a[3 * s + i] = p[i];
        info->J1a[4 * s + i] = q[i];
        if (b2) {
            info->J2a[3 * s + i] = -p[i];
            info->J2a[4 * s + i] = -q[i];
        }
    }
    float ax2[3], u[3];
    if (b2) {
        multiply3(b2->R, j->axis2, ax2);
    } else {
        std::memcpy(ax2, j->axis2, sizeof(ax2));
    }
    // The axes drift apart by u; the two rows turn them back together.
    cross3(ax1, ax2, u);
    // The length of u is the sine of the angle between the axes. At fps 60 and ERP 0.2, k is 12,
    // so a drift of 0.1 rad along p asks for about 1.2 rad/s in row 3 and nothing in row 4.
    const float k = info->fps * info->erp;
    info->c[3] = k * dot3(u, p);
    info->c[4] = k * dot3(u, q);
    j->limot.addLimot(j, info, 5, ax1, 1);
}

void JointSetHingeAnchor(dxJoint* j, float x, float y, float z) {
    setAnchors(j, x, y, z, hinge(j)->anchor1, hinge(j)->anchor2);
    setRelativeRotation(hinge(j));
}

// Sets the second anchor alone, unconverted, and still takes a new zero angle.
void JointSetHingeAnchorX(dxJoint* j, float x, float y, float z) {
    dxJointHinge* h = hinge(j);
    if (j->node[0].body) {
        h->anchor2[0] = x;
        h->anchor2[1] = y;
        h->anchor2[2] = z;
    }
    h->anchor1[3] = 0.0f;
    h->anchor2[3] = 0.0f;
    setRelativeRotation(h);
}

void JointSetHingeAxis(dxJoint* j, float x, float y, float z) {
    setAxes(j, x, y, z, hinge(j)->axis1, hinge(j)->axis2);
    setRelativeRotation(hinge(j));
}

void JointGetHingeAnchor(dxJoint* j, float* out) {
    getAnchor(j, out, hinge(j)->anchor1, hinge(j)->anchor2);
}

void JointGetHingeAnchor2(dxJoint* j, float* out) {
    getAnchor2(j, out, hinge(j)->anchor1, hinge(j)->anchor2);
}

void JointSetHingeParam(dxJoint* j, int code, float value) {
    // The whole code: an axis byte makes it a code the block ignores.
    if (code >= 0 && code <= eParamStopCFM) {
        hinge(j)->limot.set(code, value);
    }
}

// Codes outside 0 to 8 read as 0, including those with an axis byte: 0x102 is 258.
float JointGetHingeParam(dxJoint* j, int code) {
    return code >= 0 && code <= eParamStopCFM ? hinge(j)->limot.get(code) : 0.0f;
}

float JointGetHingeAngle(dxJoint* j) {
    if (!j->node[0].body) {
        return 0.0f;
    }
    const float a = hingeAngle(hinge(j));
    // A reversed joint keeps the caller's second body in node[0], so the sign flips to match the
    // order the caller gave.
    return (j->flags & kJointReversed) ? -a : a;
}

// Spin of the first body relative to the second about the world-space axis, with the same sign as
// the angle: positive while JointGetHingeAngle grows.
float JointGetHingeAngleRate(dxJoint* j) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (!b1) {
        return 0.0f;
    }
    float a[3];
    multiply3(b1->R, hinge(j)->axis1, a);
    float rate = dot3(a, b1->avel);
    if (b2) {
        rate -= dot3(a, b2->avel);
    }
    return (j->flags & kJointReversed) ? -rate : rate;
}
