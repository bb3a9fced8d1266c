// Contact joints (see contact_joint.h).
#include "engine/physics/contact_joint.h"

#include "engine/physics/float3.h"

#include <cmath>
#include <limits>

namespace {

// Doubles as the "no limit" value for forces and as the friction coefficient that means no
// slipping.
constexpr float kContactInf = std::numeric_limits<float>::infinity();
constexpr float kPenetrationAllowance = 0.04f; // left uncorrected, so resting contacts do not jitter
constexpr float kMaxCorrectingVel = 30.0f;

// One row along direction d: J1l = d, J1a = r1 × d and, with a second body, the negatives.
void fillRow(dxJoint::Info2* info, int row, const float* d, const float* r1, const float* r2, bool second) {
    const int s = row * info->rowskip;
    float t[3];
    // The velocity of a point at arm r along d is d·v + (r × d)·w, so J1 and J2 together give the
    // speed at which the bodies separate along d.
    cross3(r1, d, t);
    for (int i = 0; i < 3; ++i) {
        info->J1l[s + i] = d[i];
        info->J1a[s + i] = t[i];
    }
    if (second) {
        cross3(r2, d, t);
        for (int i = 0; i < 3; ++i) {
            info->J2l[s + i] = -d[i];
            info->J2a[s + i] = -t[i];
        }
    }
}

void initThunk(dxJoint* j) {
    contactInit(static_cast<dxJointContact*>(j));
}

void info1Thunk(dxJoint* j, dxJoint::Info1* info) {
    contactGetInfo1(static_cast<dxJointContact*>(j), info);
}

void info2Thunk(dxJoint* j, dxJoint::Info2* info) {
    contactGetInfo2(static_cast<dxJointContact*>(j), info);
}

} // namespace

// The thunks cast without a check, so this table must only serve joints allocated with the size
// given here.
const dxJointVtable __contact_vtable = {int(sizeof(dxJointContact)), initThunk, info1Thunk, info2Thunk,
                                        kContactJointType};

// Sets nothing: the creator has to fill in contact before the rows are requested.
void contactInit(dxJointContact*) {}

void contactGetInfo1(dxJointContact* j, dxJoint::Info1* info) {
    SurfaceParameters& s = j->contact.surface;
    // The clamp is written back to the joint, so contactGetInfo2, which must run afterwards, gets
    // limits with lo no higher than hi.
    if (s.mu < 0.0f) {
        s.mu = 0.0f;
    }
    int m, nub;
    if (s.mode & kContactMu2) {
        m = s.mu > 0.0f ? 2 : 1;
        if (s.mu2 < 0.0f) {
            s.mu2 = 0.0f;
        }
        if (s.mu2 > 0.0f) {
            m++;
        }
        // Counts the friction rows whose limits are infinite on both sides. The normal row is not
        // among them, since its lower limit is 0.
        nub = (s.mu == kContactInf ? 1 : 0) + (s.mu2 == kContactInf ? 1 : 0);
    } else {
        m = s.mu > 0.0f ? 3 : 1;
        nub = s.mu == kContactInf ? 2 : 0;
    }
    j->rowsInUse = m;
    info->m = m;
    info->nub = nub;
}

void contactGetInfo2(dxJointContact* j, dxJoint::Info2* info) {
    j->rowsInUse = 3;
    const Contact& c = j->contact;
    const SurfaceParameters& s = c.surface;
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    float n[3] = {c.geom.normal[0], c.geom.normal[1], c.geom.normal[2]};
    // The bodies sit in the opposite order to the geoms, so the normal is turned to push node 0's
    // body the right way.
    if (j->flags & kJointReversed) {
        n[0] = -n[0];
        n[1] = -n[1];
        n[2] = -n[2];
    }
    // Body 1 must exist. Without a body 2 the contact is against the static world and r2 stays
    // zero.
    float r1[3], r2[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        r1[i] = c.geom.pos[i] - b1->pos[i];
        if (b2) {
            r2[i] = c.geom.pos[i] - b2->pos[i];
        }
    }
    fillRow(info, 0, n, r1, r2, b2 != nullptr);

    // The erp share of the error to remove per step, times steps per second, gives a speed. At 60
    // fps, erp 0.2 and depth 0.1, it is 12 × 0.06 = 0.72.
    const float k = info->fps * ((s.mode & kContactSoftERP) ? s.softErp : info->erp);
    const float excess = std::fmax(c.geom.depth - kPenetrationAllowance, 0.0f);
    info->c[0] = std::fmin(k * excess, kMaxCorrectingVel);
    if (s.mode & kContactSoftCFM) {
        info->cfm[0] = s.softCfm;
    }
    if (s.mode & kContactBounce) {
        float u = dot3(info->J1l, b1->lvel) + dot3(info->J1a, b1->avel);
        if (b2) {
            u += dot3(info->J2l, b2->lvel) + dot3(info->J2a, b2->avel);
        }
        // u is negative while the bodies approach. A negative bounceVel turns bouncing off, and
        // the larger speed wins, so a bounce may exceed kMaxCorrectingVel: bounce 0.5 at u = -80
        // asks for 40.
        if (s.bounceVel >= 0.0f && -u > s.bounceVel) {
            info->c[0] = std::fmax(info->c[0], -s.bounce * u);
        }
    }
    // The normal force can push but never pull.
    info->lo[0] = 0.0f;
    info->hi[0] = kContactInf;

    float t1[3], t2[3];
    // fdir1 is used as given, so it should be a unit vector perpendicular to the normal.
    if (s.mode & kContactFDir1) {
        t1[0] = c.fdir1[0];
        t1[1] = c.fdir1[1];
        t1[2] = c.fdir1[2];
        cross3(n, t1, t2);
    } else {
        planeSpace(n, t1, t2);
    }
    fillRow(info, 1, t1, r1, r2, b2 != nullptr);
    if (s.mode & kContactMotion1) {
        info->c[1] = s.motion1;
    }
    info->lo[1] = -s.mu;
    info->hi[1] = s.mu;
    // Index 0 is the normal row: the solver then scales mu by the normal force. Otherwise mu is
    // itself the force limit.
    if (s.mode & kContactApprox1_1) {
        info->findex[1] = 0;
    }
    if (s.mode & kContactFrictionCFM1) {
        info->cfm[1] = s.frictionCfm1;
    }

    fillRow(info, 2, t2, r1, r2, b2 != nullptr);
    if (s.mode & kContactMotion2) {
        info->c[2] = s.motion2;
    }
    const float mu2 = (s.mode & kContactMu2) ? s.mu2 : s.mu;
    info->lo[2] = -mu2;
    info->hi[2] = mu2;
    if (s.mode & kContactApprox1_2) {
        info->findex[2] = 0;
    }
    if (s.mode & kContactFrictionCFM2) {
        info->cfm[2] = s.frictionCfm2;
    }
}
