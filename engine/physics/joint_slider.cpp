// The slider: the bodies keep their relative orientation and slide along one axis, with an
// optional limit and motor on the distance.
#include "engine/physics/float3.h"
#include "engine/physics/joint_types.h"

#include <cstring>

namespace {

dxJointSlider* slider(dxJoint* j) {
    return static_cast<dxJointSlider*>(j);
}

// Needs a first body.
float sliderPosition(dxJointSlider* j) {
    float ax1[3];
    multiply3(j->node[0].body->R, j->axis1, ax1);
    return positionAlong(j, ax1, j->offset);
}

} // namespace

const dxJointVtable __slider_vtable = {int(sizeof(dxJointSlider)), [](dxJoint* j) { sliderInit(slider(j)); },
                                       [](dxJoint* j, dxJoint::Info1* i) { sliderGetInfo1(slider(j), i); },
                                       [](dxJoint* j, dxJoint::Info2* i) { sliderGetInfo2(slider(j), i); },
                                       eJointTypeSlider};

dxJoint* JointCreateSlider(dxWorld* w, dxJointGroup* group) {
    return createJoint(w, group, &__slider_vtable);
}

void sliderInit(dxJointSlider* j) {
    std::memset(j->axis1, 0, sizeof(j->axis1));
    // All zeros is not a rotation, so JointSetSliderAxis must record the real relative rotation
    // before the solver uses this joint.
    std::memset(j->qrel, 0, sizeof(j->qrel));
    std::memset(j->offset, 0, sizeof(j->offset));
    j->axis1[0] = 1.0f;
    j->limot.init(j->world);
}

void sliderGetInfo1(dxJointSlider* j, dxJoint::Info1* info) {
    // The lambda lets the shared code measure the distance itself; false marks it as a length, not
    // an angle.
    limitMotorInfo1(
        j, j->limot, false, [](dxJoint* sl) { return sliderPosition(slider(sl)); }, info);
}

void sliderGetInfo2(dxJointSlider* j, dxJoint::Info2* info) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    const int s = info->rowskip;
    // Holds the orientation from row 0 on. Its three rows are followed by the sideways rows 3 and
    // 4 and the optional limit or motor in row 5.
    setFixedOrientation(j, info, j->qrel, 0);

    float ax1[3], p[3], q[3];
    multiply3(b1->R, j->axis1, ax1);
    planeSpace(ax1, p, q);
    for (int i = 0; i < 3; ++i) {
        info->J1l[3 * s + i] = p[i];
        info->J1l[4 * s + i] = q[i];
    }
    const float k = info->fps * info->erp;
    if (b2) {
        // The sideways rows act at the midpoint between the bodies.
        float c[3], tp[3], tq[3];
        sub3(b2->pos, b1->pos, c);
        cross3(c, p, tp);
        cross3(c, q, tq);
        for (int i = 0; i < 3; ++i) {
            // The arms to the midpoint are c/2 and -c/2, and the second body enters with a minus
            // sign, so both get the same angular part. For c = (2, 0, 0) and p = (0, 1, 0) it is
            // (0, 0, 1).
            info->J1a[3 * s + i] = info->J2a[3 * s + i] = 0.5f * tp[i];
            info->J1a[4 * s + i] = info->J2a[4 * s + i] = 0.5f * tq[i];
            info->J2l[3 * s + i] = -p[i];
            info->J2l[4 * s + i] = -q[i];
        }
        float o[3];
        multiply3(b2->R, j->offset, o);
        for (int i = 0; i < 3; ++i) {
            // Only now does c turn from the arm between the bodies into the drift, so the products
            // above must come first. If the offset is (-2, 0, 0) and the second body now sits at
            // (2, 0.1, 0) from the first, unturned, c becomes (0, 0.1, 0). Its part along the axis
            // is left uncorrected.
            c[i] += o[i];
        }
        info->c[3] = k * dot3(p, c);
        info->c[4] = k * dot3(q, c);
    } else {
        float o[3];
        sub3(j->offset, b1->pos, o);
        info->c[3] = k * dot3(p, o);
        info->c[4] = k * dot3(q, o);
    }
    j->limot.addLimot(j, info, 5, ax1, 0);
}

void JointSetSliderAxis(dxJoint* j, float x, float y, float z) {
    dxJointSlider* sl = slider(j);
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (!b1) {
        return;
    }
    setAxes(j, x, y, z, sl->axis1, nullptr);
    // Rotation and offset are both taken from the present pose, so this call also makes it the
    // zero of the slider's distance. Place the bodies first.
    computeRelativeRotation(j, sl->qrel);
    if (b2) {
        float d[3];
        sub3(b1->pos, b2->pos, d);
        multiplyT3(b2->R, d, sl->offset);
    } else {
        std::memcpy(sl->offset, b1->pos, 3 * sizeof(float));
    }
    sl->offset[3] = 0.0f;
}

void JointSetSliderParam(dxJoint* j, int code, float value) {
    if (code >= 0 && code <= eParamStopCFM) {
        slider(j)->limot.set(code, value);
    }
}

float JointGetSliderPosition(dxJoint* j) {
    return j->node[0].body ? sliderPosition(slider(j)) : 0.0f;
}
