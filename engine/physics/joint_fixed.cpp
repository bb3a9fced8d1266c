// The fixed joint: the bodies keep the relative pose they had when it was set, optionally
// with an ERP and CFM of its own.
#include "engine/physics/float3.h"
#include "engine/physics/joint_types.h"

#include <cstring>

namespace {

dxJointFixed* fixed(dxJoint* j) {
    return static_cast<dxJointFixed*>(j);
}

} // namespace

const dxJointVtable __fixed_vtable = {int(sizeof(dxJointFixed)), [](dxJoint* j) { fixedInit(fixed(j)); },
                                      [](dxJoint* j, dxJoint::Info1* i) { fixedGetInfo1(fixed(j), i); },
                                      [](dxJoint* j, dxJoint::Info2* i) { fixedGetInfo2(fixed(j), i); },
                                      eJointTypeFixed};

dxJoint* JointCreateFixed(dxWorld* w, dxJointGroup* group) {
    return createJoint(w, group, &__fixed_vtable);
}

// An all-zero quaternion is not a rotation, so JointSetFixed has to run on the attached joint
// before the stored pose means anything.
void fixedInit(dxJointFixed* j) {
    std::memset(j->qrel, 0, sizeof(j->qrel));
    std::memset(j->offset, 0, sizeof(j->offset));
}

// Three position rows and three orientation rows. fixedGetInfo2 reads the first body untested, so
// it relies on a joint with zero rows being passed over.
void fixedGetInfo1(dxJointFixed* j, dxJoint::Info1* info) {
    info->m = j->node[0].body ? 6 : 0;
    info->nub = info->m;
}

void fixedGetInfo2(dxJointFixed* j, dxJoint::Info2* info) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    const int s = info->rowskip;
    // The override holds for this joint's rows only: the next joint sees the world's ERP again.
    const float worldErp = info->erp;
    if (j->erpOverride >= 0.0f) {
        info->erp = j->erpOverride;
    }
    if (j->cfmOverride >= 0.0f) {
        for (int i = 0; i < 6; ++i) {
            info->cfm[i] = j->cfmOverride;
        }
    }
    // Orientation takes rows 3 to 5. The function has no ERP parameter, so the override must
    // already sit in the record, and k must be computed before the world's value is put back.
    setFixedOrientation(j, info, j->qrel, 3);
    const float k = info->fps * info->erp;
    info->erp = worldErp;

    // Only nonzero entries are written, so the Jacobian buffers must arrive cleared.
    for (int i = 0; i < 3; ++i) {
        info->J1l[i * s + i] = 1.0f;
    }
    // The rows hold pos1 - pos2 = o, where o is the stored offset turned with the first body.
    // Differentiating gives v1 - v2 - w1 × o = 0, and J1a holds that last term. With o.x = 2,
    // pos2.x = 3 and pos1.x = 5.5, c[0] is -0.5k, which pulls the first body back.
    if (b2) {
        float o[3];
        multiply3(b1->R, j->offset, o);
        info->J1a[1] = -o[2];
        info->J1a[2] = o[1];
        info->J1a[s] = o[2];
        info->J1a[s + 2] = -o[0];
        info->J1a[2 * s] = -o[1];
        info->J1a[2 * s + 1] = o[0];
        for (int i = 0; i < 3; ++i) {
            info->J2l[i * s + i] = -1.0f;
            info->c[i] = k * (b2->pos[i] - b1->pos[i] + o[i]);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            info->c[i] = k * (j->offset[i] - b1->pos[i]);
        }
    }
}

// Call after attaching, since the current pose is what gets stored. The overrides are kept even
// without a first body.
void JointSetFixed(dxJoint* j, float erp, float cfm) {
    dxJointFixed* f = fixed(j);
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    j->erpOverride = erp;
    j->cfmOverride = cfm;
    if (!b1) {
        return;
    }
    computeRelativeRotation(j, f->qrel);
    if (b2) {
        float d[3];
        sub3(b1->pos, b2->pos, d);
        multiplyT3(b1->R, d, f->offset);
    } else {
        std::memcpy(f->offset, b1->pos, 3 * sizeof(float));
    }
    f->offset[3] = 0.0f;
}
