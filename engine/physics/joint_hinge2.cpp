// The hinge-2 joint: two hinges in series, as on a steered wheel. The first axis (on the first
// body) steers and carries a soft suspension; the second (on the second body) is the axle.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/float3.h"
#include "engine/physics/joint_types.h"

#include <cmath>
#include <cstring>

namespace {

// The cast is unchecked, so the joint passed in must really be a dxJointHinge2.
dxJointHinge2* hinge2(dxJoint* j) {
    return static_cast<dxJointHinge2*>(j);
}

bool bothBodies(const dxJoint* j) {
    return j->node[0].body && j->node[1].body;
}

// Remembers the angle between the axes as they are now: the joint holds it.
void takeAxisAngle(dxJointHinge2* j) {
    // Both bodies are dereferenced here, so callers check them first.
    float ax1[3], ax2[3], u[3];
    multiply3(j->node[0].body->R, j->axis1, ax1);
    multiply3(j->node[1].body->R, j->axis2, ax2);
    cross3(ax1, ax2, u);
    // The length of the cross product is never negative, so the stored angle lies between 0 and π.
    // Axes at right angles give s0 = 1 and c0 = 0.
    j->s0 = std::sqrt(dot3(u, u));
    j->c0 = dot3(ax1, ax2);
}

void setBodyAxis(const dxBody* b, float x, float y, float z, float* axis) {
    float n[4] = {x, y, z, 0.0f};
    Normalize3(n);
    // The transpose of a rotation is its inverse, so this takes the world direction into b's own
    // frame.
    multiplyT3(b->R, n, axis);
    axis[3] = 0.0f;
}

// The steering angle: the axle seen from the first body, measured in (v1, v2).
float hinge2Angle1(dxJointHinge2* j) {
    // Needs both bodies. The angle is 0 in the pose where makeHinge2V1andV2 last took v1 and v2.
    // The minus sign makes it the turn of the first body relative to the second: with axis1 = z,
    // v1 = x and v2 = y, an axle turned by +90° to y gives atan2(1, 0) and so returns -π/2.
    float w[3], a[3];
    multiply3(j->node[1].body->R, j->axis2, w);
    multiplyT3(j->node[0].body->R, w, a);
    return -std::atan2(dot3(j->v2, a), dot3(j->v1, a));
}

} // namespace

const dxJointVtable __hinge2_vtable = {int(sizeof(dxJointHinge2)), [](dxJoint* j) { hinge2Init(hinge2(j)); },
                                       [](dxJoint* j, dxJoint::Info1* i) { hinge2GetInfo1(hinge2(j), i); },
                                       [](dxJoint* j, dxJoint::Info2* i) { hinge2GetInfo2(hinge2(j), i); },
                                       eJointTypeHinge2};

dxJoint* JointCreateHinge2(dxWorld* w, dxJointGroup* group) {
    return createJoint(w, group, &__hinge2_vtable);
}

void hinge2Init(dxJointHinge2* j) {
    std::memset(j->anchor1, 0, sizeof(j->anchor1));
    std::memset(j->anchor2, 0, sizeof(j->anchor2));
    std::memset(j->axis1, 0, sizeof(j->axis1));
    std::memset(j->axis2, 0, sizeof(j->axis2));
    std::memset(j->v1, 0, sizeof(j->v1));
    std::memset(j->v2, 0, sizeof(j->v2));
    j->axis1[0] = 1.0f;
    j->axis2[1] = 1.0f;
    // While both are 0 the correction in row 3 is 0 as well; takeAxisAngle fills them once an axis
    // is set with both bodies attached.
    j->c0 = 0.0f;
    j->s0 = 0.0f;
    j->v1[0] = 1.0f;
    j->v2[1] = 1.0f;
    j->limot1.init(j->world);
    j->limot2.init(j->world);
    // The suspension starts from copies of the world's values, so a later change to the world does
    // not reach it.
    j->suspErp = j->world->erp;
    j->suspCfm = j->world->cfm;
}

void hinge2GetInfo1(dxJointHinge2* j, dxJoint::Info1* info) {
    // Cleared first because testLimit runs only when the stops are usable; an old limit would
    // otherwise still claim a row.
    j->limot1.limit = 0;
    j->limot2.limit = 0; // the axle has no stops
    // Both bodies' rotations are read: without either the joint holds nothing.
    if (!bothBodies(j)) {
        info->m = info->nub = 0;
        return;
    }
    // Three rows hold the anchor and one holds the angle between the axes. Steering and axle may
    // add one each, so m is at most 6.
    info->m = 4;
    info->nub = 4;
    if (j->limot1.stopsUsable(true)) {
        j->limot1.testLimit(hinge2Angle1(j), true);
    }
    if (j->limot1.limit || j->limot1.fmax > 0.0f) {
        info->m++;
    }
    if (j->limot2.fmax > 0.0f) {
        info->m++;
    }
}

void hinge2GetInfo2(dxJointHinge2* j, dxJoint::Info2* info) {
    if (!bothBodies(j)) {
        return;
    }
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    const int s = info->rowskip;
    float ax1[3], ax2[3], u[4];
    multiply3(b1->R, j->axis1, ax1);
    multiply3(b2->R, j->axis2, ax2);
    cross3(ax1, ax2, u);
    // Must be read before Normalize3 overwrites u, since the length of the raw cross product is
    // the sine.
    const float sinA = std::sqrt(dot3(u, u));
    Normalize3(u);
    const float cosA = dot3(ax1, ax2);

    float p1[3], p2[3];
    // The anchor is held along ax1 and two directions square to it, not along x, y and z, so that
    // row 0 alone carries the suspension's softness.
    planeSpace(ax1, p1, p2);
    float a1[3], a2[3];
    multiply3(b1->R, j->anchor1, a1);
    multiply3(b2->R, j->anchor2, a2);
    const float* dirs[3] = {ax1, p1, p2};
    for (int r = 0; r < 3; ++r) {
        float t[3];
        // The arm comes first because dir · (ω × a) equals ω · (a × dir), which makes a × dir the
        // angular part of the row.
        cross3(a1, dirs[r], t);
        for (int i = 0; i < 3; ++i) {
            info->J1l[r * s + i] = dirs[r][i];
            info->J1a[r * s + i] = t[i];
        }
        cross3(a2, dirs[r], t);
        for (int i = 0; i < 3; ++i) {
            info->J2l[r * s + i] = -dirs[r][i];
            info->J2a[r * s + i] = -t[i];
        }
    }
    // The anchor drift along the first axis is corrected at the suspension's own ERP.
    const float k1 = info->fps * j->suspErp;
    // Turns an error into a correcting speed: at 60 steps per second and an ERP of 0.2, k is 12,
    // and a drift of 0.1 asks for 1.2 per second.
    const float k = info->fps * info->erp;
    float d[3];
    for (int i = 0; i < 3; ++i) {
        // Points from the first body's anchor to the second's, so a positive right-hand side pulls
        // the first body towards the second.
        d[i] = (a2[i] + b2->pos[i]) - (a1[i] + b1->pos[i]);
    }
    info->c[0] = k1 * dot3(ax1, d);
    info->c[1] = k * dot3(p1, d);
    info->c[2] = k * dot3(p2, d);

    // Row 3 drives the angle between the axes back to its value at set-up.
    for (int i = 0; i < 3; ++i) {
        info->J1a[3 * s + i] = u[i];
        info->J2a[3 * s + i] = -u[i];
    }
    // This is k · sin(A - A0), with A the present angle and A0 the stored one. For A0 = 90° and A
    // = 100° it gives 0 + 0.174, a positive turn about u, which carries ax1 towards ax2 and closes
    // the angle.
    info->c[3] = k * (j->c0 * sinA - j->s0 * cosA);

    // The axle's row follows the steering row only if one was written: row 5 when addLimot returns
    // 1, row 4 when it returns 0.
    const int r = 4 + j->limot1.addLimot(j, info, 4, ax1, 1);
    j->limot2.addLimot(j, info, r, ax2, 1);
    info->cfm[0] = j->suspCfm;
}

void JointSetHinge2Anchor(dxJoint* j, float x, float y, float z) {
    setAnchors(j, x, y, z, hinge2(j)->anchor1, hinge2(j)->anchor2);
    // Also makes the present pose the zero of the steering angle, so setting the anchor resets
    // that measure.
    makeHinge2V1andV2(hinge2(j));
}

void JointSetHinge2Axis1(dxJoint* j, float x, float y, float z) {
    dxJointHinge2* h = hinge2(j);
    // Without its body the axis is left unchanged. With both bodies attached each axis setter
    // retakes the angle, so the two may be called in either order.
    if (j->node[0].body) {
        setBodyAxis(j->node[0].body, x, y, z, h->axis1);
        if (j->node[1].body) {
            takeAxisAngle(h);
        }
    }
    makeHinge2V1andV2(h);
}

void JointSetHinge2Axis2(dxJoint* j, float x, float y, float z) {
    dxJointHinge2* h = hinge2(j);
    if (j->node[1].body) {
        setBodyAxis(j->node[1].body, x, y, z, h->axis2);
        if (j->node[0].body) {
            takeAxisAngle(h);
        }
    }
    makeHinge2V1andV2(h);
}

void makeHinge2V1andV2(dxJointHinge2* j) {
    if (!bothBodies(j)) {
        return;
    }
    dxBody* b1 = j->node[0].body;
    float ax1[3], ax2[3];
    multiply3(b1->R, j->axis1, ax1);
    multiply3(j->node[1].body->R, j->axis2, ax2);
    const bool zero1 = ax1[0] == 0.0f && ax1[1] == 0.0f && ax1[2] == 0.0f;
    const bool zero2 = ax2[0] == 0.0f && ax2[1] == 0.0f && ax2[2] == 0.0f;
    const bool same = ax1[0] == ax2[0] && ax1[1] == ax2[1] && ax1[2] == ax2[2];
    // Neither case gives a usable plane to measure in, so the earlier v1 and v2 stay. The
    // comparison is exact, not within a tolerance.
    if (zero1 || zero2 || same) {
        return;
    }
    // v1: the axle's direction square to the first axis; v2 completes the measuring pair.
    const float k = dot3(ax1, ax2);
    // Removes the part of the axle along ax1, which relies on ax1 having unit length. For ax1 =
    // (0, 0, 1) and ax2 = (0.6, 0, 0.8), k is 0.8, w becomes (1, 0, 0) and t becomes (0, 1, 0).
    float w[4] = {ax2[0] - k * ax1[0], ax2[1] - k * ax1[1], ax2[2] - k * ax1[2], 0.0f};
    Normalize3(w);
    float t[3];
    multiplyT3(b1->R, w, j->v1);
    cross3(ax1, w, t);
    multiplyT3(b1->R, t, j->v2);
    j->v1[3] = 0.0f;
    j->v2[3] = 0.0f;
}

void JointSetHinge2Param(dxJoint* j, int code, float value) {
    dxJointHinge2* h = hinge2(j);
    // A second byte of 1 selects the axle, so 0x102 sets its parameter 2. Codes that match no
    // branch are ignored.
    if ((code & 0xff00) == 0x100) {
        h->limot2.set(code & 0xff, value);
    } else if (code == eParamSuspensionERP) {
        h->suspErp = value;
    } else if (code == eParamSuspensionCFM) {
        h->suspCfm = value;
    } else if (code >= 0 && code <= eParamStopCFM) {
        h->limot1.set(code, value);
    }
}
