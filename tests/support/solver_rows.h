// Constraint rows as the solver hands them to a joint: zeroed Jacobians, c 0, the given CFM,
// unbounded multipliers, no friction index; up to six rows at a skip of eight floats.
#pragma once

#include "engine/physics/joint.h"

struct SSolverRows {
    static constexpr int kSkip = 8;
    float J1l[6 * kSkip] = {}, J1a[6 * kSkip] = {}, J2l[6 * kSkip] = {}, J2a[6 * kSkip] = {};
    float c[6] = {}, cfm[6], lo[6], hi[6];
    int findex[6];
    dxJoint::Info2 info;

    SSolverRows(float fps, float erp, float worldCfm = 1e-5f);
};
