// The universal joint: a shared point and two hinge axes, one on each body, kept square to
// each other; each axis may have a limit and a motor.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/float3.h"
#include "engine/physics/joint_types.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kUniversalPiF = 3.1415927f;
constexpr float kUniversalTwoPiF = 6.2831855f;

dxJointUniversal* universal(dxJoint* j) {
    return static_cast<dxJointUniversal*>(j);
}

// The axes in world coordinates; needs a first body.
void worldAxes(dxJointUniversal* j, float* ax1, float* ax2) {
    // The first body is not checked here, so each caller returns early without one.
    multiply3(j->node[0].body->R, j->axis1, ax1);
    if (dxBody* b2 = j->node[1].body) {
        multiply3(b2->R, j->axis2, ax2);
    } else {
        std::memcpy(ax2, j->axis2, 3 * sizeof(float));
    }
}

// The orientation of the frame whose first axis is a and whose second is b made square to a.
void frameQuat(const float* a, const float* b, float* q) {
    float R[12];
    dRSetIdentity(R);
    dRFrom2Axes(R, a[0], a[1], a[2], b[0], b[1], b[2]);
    dRtoQ(R, q);
}

// The rotation of e about axis, in (-π, π].
float angleAbout(const float* e, const float* axis) {
    // e holds the scalar part first. Since e and -e are the same rotation, the scalar's sign is
    // flipped when the vector part points against the axis. A quarter turn along it gives 2 ·
    // atan2(0.707, 0.707) = π/2; one against it gives 2 · atan2(0.707, -0.707) = 3π/2, which the
    // wrap below turns into -π/2.
    const float sinA = std::sqrt(e[1] * e[1] + e[2] * e[2] + e[3] * e[3]);
    float t = dot3(e + 1, axis) >= 0.0f ? 2.0f * std::atan2(sinA, e[0]) : 2.0f * std::atan2(sinA, -e[0]);
    if (t > kUniversalPiF) {
        t -= kUniversalTwoPiF;
    }
    return t;
}

// The angles about both axes since the relative rotations were taken; 0 without a first body.
void universalAngles(dxJointUniversal* j, float* theta1, float* theta2) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (!b1) {
        *theta1 = *theta2 = 0.0f;
        return;
    }
    float ax1[3], ax2[3], qc[4], t[4], e[4];
    worldAxes(j, ax1, ax2);
    // The frame spanned by both axes acts as the cross between the two shafts: how far it has
    // turned within a body is that body's angle about its own axis.
    frameQuat(ax1, ax2, qc);
    // t is the frame as seen from the first body, and e is what it has turned since qrel1 was
    // taken. Both are in body coordinates, which is why e is compared with the stored axis1 and
    // not with ax1.
    dQMultiply1(t, b1->q, qc);
    dQMultiply2(e, t, j->qrel1);
    *theta1 = -angleAbout(e, j->axis1);
    // The axes swap places so that the frame is now built on the second axis. Only the first angle
    // is negated, so both grow as the first body turns ahead of the second, matching the sign of
    // rateAbout.
    frameQuat(ax2, ax1, qc);
    if (b2) {
        dQMultiply1(t, b2->q, qc);
        dQMultiply2(e, t, j->qrel2);
    } else {
        // The second axis is then fixed in the world, so there is no body rotation to take out.
        dQMultiply2(e, qc, j->qrel2);
    }
    *theta2 = angleAbout(e, j->axis2);
}

} // namespace

const dxJointVtable __universal_vtable = {
    int(sizeof(dxJointUniversal)), [](dxJoint* j) { universalInit(universal(j)); },
    [](dxJoint* j, dxJoint::Info1* i) { universalGetInfo1(universal(j), i); },
    [](dxJoint* j, dxJoint::Info2* i) { universalGetInfo2(universal(j), i); }, eJointTypeUniversal};

dxJoint* JointCreateUniversal(dxWorld* w, dxJointGroup* group) {
    return createJoint(w, group, &__universal_vtable);
}

void universalInit(dxJointUniversal* j) {
    std::memset(j->anchor1, 0, sizeof(j->anchor1));
    std::memset(j->anchor2, 0, sizeof(j->anchor2));
    std::memset(j->axis1, 0, sizeof(j->axis1));
    std::memset(j->axis2, 0, sizeof(j->axis2));
    // Zeros are only placeholders; each anchor and axis setter replaces them once a first body is
    // attached.
    std::memset(j->qrel1, 0, sizeof(j->qrel1));
    std::memset(j->qrel2, 0, sizeof(j->qrel2));
    j->axis1[0] = 1.0f;
    j->axis2[1] = 1.0f;
    j->limot1.init(j->world);
    j->limot2.init(j->world);
}

void universalGetInfo1(dxJointUniversal* j, dxJoint::Info1* info) {
    // Cleared here because testLimit is skipped for stops that are not usable, and a stale limit
    // would still be counted as a row below.
    j->limot1.limit = 0;
    j->limot2.limit = 0;
    if (!j->node[0].body) {
        info->m = info->nub = 0;
        return;
    }
    info->m = 4;
    info->nub = 4;
    const bool use1 = j->limot1.stopsUsable(true);
    const bool use2 = j->limot2.stopsUsable(true);
    // The angles cost several quaternion products, so they are worked out only when at least one
    // axis has usable stops.
    if (use1 || use2) {
        float theta1, theta2;
        universalAngles(j, &theta1, &theta2);
        if (use1) {
            j->limot1.testLimit(theta1, true);
        }
        if (use2) {
            j->limot2.testLimit(theta2, true);
        }
    }
    if (j->limot1.limit || j->limot1.fmax > 0.0f) {
        info->m++;
    }
    if (j->limot2.limit || j->limot2.fmax > 0.0f) {
        info->m++;
    }
}

void universalGetInfo2(dxJointUniversal* j, dxJoint::Info2* info) {
    const int s = info->rowskip;
    // Fills the three point rows, so the row that keeps the axes square is number 3 and limits or
    // motors start at 4.
    setBall(j, info, j->anchor1, j->anchor2, info->erp);
    float ax1[3], ax2[3], u[3];
    worldAxes(j, ax1, ax2);
    // A positive turn of the first body about u moves ax1 towards ax2 and raises their dot
    // product, hence the minus sign in c[3]. A dot product of 0.1 at 60 steps per second and an
    // ERP of 0.2 asks for -1.2.
    cross3(ax1, ax2, u);
    Normalize3(u);
    for (int i = 0; i < 3; ++i) {
        info->J1a[3 * s + i] = u[i];
        if (j->node[1].body) {
            info->J2a[3 * s + i] = -u[i];
        }
    }
    // Keeps the axes square: their dot product is driven back to 0.
    info->c[3] = -info->fps * info->erp * dot3(ax1, ax2);
    // The second axis takes row 5 if the first wrote a row, else row 4.
    const int r = 4 + j->limot1.addLimot(j, info, 4, ax1, 1);
    j->limot2.addLimot(j, info, r, ax2, 1);
}

void JointSetUniversalAnchor(dxJoint* j, float x, float y, float z) {
    setAnchors(j, x, y, z, universal(j)->anchor1, universal(j)->anchor2);
    // Retaking the rotations makes the present pose the zero of both angles; every setter of an
    // anchor or axis here does so.
    universalComputeInitialRelativeRotations(universal(j));
}

void JointSetUniversalAnchorX(dxJoint* j, float x, float y, float z) {
    dxJointUniversal* u = universal(j);
    // The values go in unconverted, so they must already be in the second body's frame, or the
    // world's without one. anchor1 keeps its position.
    if (j->node[0].body) {
        u->anchor2[0] = x;
        u->anchor2[1] = y;
        u->anchor2[2] = z;
    }
    u->anchor1[3] = 0.0f;
    u->anchor2[3] = 0.0f;
    universalComputeInitialRelativeRotations(u);
}

void JointSetUniversalAxis1(dxJoint* j, float x, float y, float z) {
    dxJointUniversal* u = universal(j);
    // A reversed joint keeps the axis the caller calls first in the second slot.
    if (j->flags & kJointReversed) {
        setAxes(j, x, y, z, nullptr, u->axis2);
    } else {
        setAxes(j, x, y, z, u->axis1, nullptr);
    }
    universalComputeInitialRelativeRotations(u);
}

void JointSetUniversalAxis2(dxJoint* j, float x, float y, float z) {
    dxJointUniversal* u = universal(j);
    if (j->flags & kJointReversed) {
        setAxes(j, x, y, z, u->axis1, nullptr);
    } else {
        setAxes(j, x, y, z, nullptr, u->axis2);
    }
    universalComputeInitialRelativeRotations(u);
}

void universalComputeInitialRelativeRotations(dxJointUniversal* j) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (!b1) {
        return;
    }
    float ax1[3], ax2[3], qc[4];
    worldAxes(j, ax1, ax2);
    // Must build the frames with the same axis order as universalAngles; only then does the
    // rotation found there come out as none, and the angle as 0, in this pose.
    frameQuat(ax1, ax2, qc);
    dQMultiply1(j->qrel1, b1->q, qc);
    frameQuat(ax2, ax1, qc);
    if (b2) {
        dQMultiply1(j->qrel2, b2->q, qc);
    } else {
        std::memcpy(j->qrel2, qc, sizeof(qc));
    }
}

void JointGetUniversalAnchor(dxJoint* j, float* out) {
    getAnchor(j, out, universal(j)->anchor1, universal(j)->anchor2);
}

void JointGetUniversalAnchor2(dxJoint* j, float* out) {
    getAnchor2(j, out, universal(j)->anchor1, universal(j)->anchor2);
}

void JointSetUniversalParam(dxJoint* j, int code, float value) {
    dxJointUniversal* u = universal(j);
    // A second byte of 1 picks the second axis: 0x103 sets its parameter 3. Other codes outside
    // 0..eParamStopCFM are ignored.
    if ((code & 0xff00) == 0x100) {
        u->limot2.set(code & 0xff, value);
    } else if (code >= 0 && code <= eParamStopCFM) {
        u->limot1.set(code, value);
    }
}

namespace {

// a·ω1 − a·ω2 for the world axis a.
float rateAbout(dxJoint* j, const float* a) {
    // Needs a first body. Without a second, the rate is relative to the world; speeds of 3 and 1
    // about a give 2.
    float rate = dot3(a, j->node[0].body->avel);
    if (dxBody* b2 = j->node[1].body) {
        rate -= dot3(a, b2->avel);
    }
    return rate;
}

} // namespace

float JointGetUniversalAngle1Rate(dxJoint* j) {
    if (!j->node[0].body) {
        return 0.0f;
    }
    float ax1[3], ax2[3];
    worldAxes(universal(j), ax1, ax2);
    // On a reversed joint the caller's first axis lives in the second slot, as
    // JointSetUniversalAxis1 stored it, so the world axes are swapped to match.
    return rateAbout(j, (j->flags & kJointReversed) ? ax2 : ax1);
}

float JointGetUniversalAngle2Rate(dxJoint* j) {
    if (!j->node[0].body) {
        return 0.0f;
    }
    float ax1[3], ax2[3];
    worldAxes(universal(j), ax1, ax2);
    return rateAbout(j, (j->flags & kJointReversed) ? ax1 : ax2);
}
