// The joint framework (see joint.h).
#include "engine/physics/joint.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/heap.h"
#include "engine/physics/float3.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kSqrtHalf = 0.70710677f;

// Finds the entry by its joint, so the caller need not know which of the two nodes hangs in this
// body's list. A joint that is not listed changes nothing.
void unhook(dxBody* b, dxJoint* j) {
    for (dxJointNode** link = &b->firstJoint; *link; link = &(*link)->next) {
        if ((*link)->joint == j) {
            *link = (*link)->next;
            return;
        }
    }
}

// tome is the address of whichever pointer leads to this joint, the world's head or the previous
// joint's next, so the first joint needs no special case.
void unlinkFromWorld(dxJoint* j) {
    *j->tome = j->next;
    if (j->next) {
        j->next->tome = j->tome;
    }
    j->world->jointCount--;
}

} // namespace

// Allocates vtable->size bytes, so a joint type's own fields follow the common part. A group that
// cannot supply the memory yields null, which callers must expect; a failed heap allocation is
// fatal instead.
dxJoint* createJoint(dxWorld* w, dxJointGroup* group, const dxJointVtable* vtable) {
    dxJoint* j;
    if (group) {
        j = static_cast<dxJoint*>(JointGroupAlloc(group, vtable->size));
        if (!j) {
            return nullptr;
        }
        group->num++;
    } else {
        j = static_cast<dxJoint*>(ourMalloc(vtable->size));
        if (!j) {
            GTFO("createJoint - Out of memory");
        }
    }
    std::memset(static_cast<void*>(j), 0, vtable->size);
    JointInit(w, j);
    j->vtable = vtable;
    if (group) {
        // Set after JointInit, which clears the flags. JointDestroy relies on this bit to keep
        // group memory away from the heap's free.
        j->flags |= kJointInGroup;
    }
    if (vtable->init) {
        // Runs last, so the type's own setup can already read the world and overwrite the common
        // defaults.
        vtable->init(j);
    }
    return j;
}

void JointInit(dxWorld* w, dxJoint* j) {
    j->world = w;
    j->next = w->firstJoint;
    if (j->next) {
        j->next->tome = &j->next;
    }
    j->tome = &w->firstJoint;
    w->firstJoint = j;
    w->jointCount++;
    j->tag = 0;
    j->flags = 0;
    j->node[0] = {j, nullptr, nullptr};
    j->node[1] = {j, nullptr, nullptr};
    j->feedback = nullptr;
    j->erpOverride = -1.0f;
    j->cfmOverride = -1.0f;
    std::memset(j->rowForces, 0, sizeof(j->rowForces));
    j->actor = nullptr;
}

void freeJoint(dxJoint* j) {
    ourFree(j);
}

void JointDestroy(dxJoint* j) {
    // A grouped joint lives in its group's stack and can't be released singly; the call does
    // nothing, and the joint stays attached until the group is emptied.
    if (j->flags & kJointInGroup) {
        return;
    }
    removeJointReferencesFromAttachedBodies(j);
    if (j->world) {
        unlinkFromWorld(j);
    }
    freeJoint(j);
}

dxJointGroup* JointGroupCreate(int maxSize) {
    dxJointGroup* g = new (std::nothrow) dxJointGroup;
    dxObjectStack* a = new (std::nothrow) dxObjectStack{};
    dxObjectStack* b = new (std::nothrow) dxObjectStack{};
    if (!g || !a || !b) {
        GTFO("JointGroupCreate - Out of memory");
    }
    g->num = 0;
    g->stackA = a;
    g->stackB = b;
    g->current = a;
    if (maxSize) {
        a->preAlloc(maxSize);
        b->preAlloc(maxSize);
    }
    return g;
}

void* JointGroupAlloc(dxJointGroup* group, int n) {
    return group->current->alloc(n);
}

// Switches stacks and resets only the one switched to, so the joints of the batch just ended keep
// their memory until the next clear. Nothing is unlinked here; JointGroupEmpty does that first.
void JointGroupClear(dxJointGroup* group) {
    group->num = 0;
    group->current = group->current == group->stackA ? group->stackB : group->stackA;
    group->current->reset();
}

void JointGroupEmpty(dxJointGroup* group) {
    dxObjectStack* s = group->current;
    // Listed first: unlinking from the last to the first keeps the world list's order intact.
    int count = 0;
    // The stack stores no sizes: each step is the joint's own vtable->size, the same number
    // createJoint allocated. Anything else placed in the group would throw the walk off.
    for (void* p = s->rewind(); p; p = s->next(static_cast<dxJoint*>(p)->vtable->size)) {
        ++count;
    }
    dxJoint** list = count ? new dxJoint*[count] : nullptr;
    int i = 0;
    for (void* p = s->rewind(); p; p = s->next(static_cast<dxJoint*>(p)->vtable->size)) {
        list[i++] = static_cast<dxJoint*>(p);
    }
    for (i = count - 1; i >= 0; --i) {
        dxJoint* j = list[i];
        if (j->world) {
            removeJointReferencesFromAttachedBodies(j);
            unlinkFromWorld(j);
        }
    }
    delete[] list;
    JointGroupClear(group);
}

void JointGroupDestroy(dxJointGroup* group) {
    // Emptying comes before freeing because bodies and the world list still point into the stacks'
    // memory.
    JointGroupEmpty(group);
    group->stackA->freeAll();
    group->stackB->freeAll();
    delete group->stackA;
    delete group->stackB;
    delete group;
}

void removeJointReferencesFromAttachedBodies(dxJoint* j) {
    for (int i = 0; i < 2; ++i) {
        if (dxBody* b = j->node[i].body) {
            unhook(b, j);
        }
    }
    // With the bodies cleared, a second call finds nothing to unhook and is harmless.
    j->node[0].body = j->node[1].body = nullptr;
    j->node[0].next = j->node[1].next = nullptr;
}

void JointAttach(dxJoint* j, dxBody* b1, dxBody* b2) {
    if (j->node[0].body || j->node[1].body) {
        removeJointReferencesFromAttachedBodies(j);
    }
    // A lone body always goes into node 0, so the row builders need only test node 1 for the
    // static world. The flag remembers the swap for JointGetBody and the anchor getters.
    if (!b1) {
        b1 = b2;
        b2 = nullptr;
        j->flags |= kJointReversed;
    } else {
        j->flags &= ~kJointReversed;
    }
    j->node[0].body = b1;
    j->node[1].body = b2;
    if (b1) {
        // The nodes are crossed: node 1, which names b2, hangs in b1's list, and node 0 in b2's.
        // Walking a body's list therefore gives the body at the other end directly, and null for
        // the static world.
        j->node[1].next = b1->firstJoint;
        b1->firstJoint = &j->node[1];
    } else {
        j->node[1].next = nullptr;
    }
    if (b2) {
        j->node[0].next = b2->firstJoint;
        b2->firstJoint = &j->node[0];
    } else {
        j->node[0].next = nullptr;
    }
    // The exclusive or is true when exactly one of the two is locked; that one is unlocked.
    if (b1 && b2 && ((b1->flags ^ b2->flags) & kBodyLocked)) {
        debugPrintf("velocity_JointAttach - Attaching an unlocked body to a locked body.  Unlocking it.\n");
        BodyUnlock((b1->flags & kBodyLocked) ? b1 : b2);
    }
}

dxBody* JointGetBody(dxJoint* j, int index) {
    if (index != 0 && index != 1) {
        return nullptr;
    }
    // Gives the bodies in the order they were attached. After attaching (null, B), B sits in node
    // 0, yet index 0 returns null and index 1 returns B.
    if (j->flags & kJointReversed) {
        index = 1 - index;
    }
    return j->node[index].body;
}

int JointGetType(dxJoint* j) {
    return j->vtable->typeId;
}

int JointGetSizeInBytes(dxJoint* j) {
    return j->vtable->size;
}

void JointSetActor(dxJoint* j, CActor* actor) {
    j->actor = actor;
}

void JointSetFeedback(dxJoint* j, JointFeedback* feedback) {
    j->feedback = feedback;
}

int AreConnectedExcluding(dxBody* a, dxBody* b, int type) {
    // Joints of the excluded type are passed over, not taken as an answer, so a further joint of
    // another type still counts. A null b matches joints to the static world.
    for (dxJointNode* n = a->firstJoint; n; n = n->next) {
        if (n->body == b && JointGetType(n->joint) != type) {
            return 1;
        }
    }
    return 0;
}

void dxJointLimitMotor::init(dxWorld* w) {
    vel = 0.0f;
    fmax = 0.0f;
    lostop = -kInf;
    histop = kInf;
    fudgeFactor = 1.0f;
    // The world's values are copied, so changing them later does not affect a motor already set
    // up.
    normalCfm = w->cfm;
    stopErp = w->erp;
    stopCfm = w->cfm;
    bounce = 0.0f;
    limit = 0;
    limitErr = 0.0f;
}

void dxJointLimitMotor::set(int code, float value) {
    // Only the low byte picks the parameter. A negative force or a fudge factor outside 0 to 1 is
    // dropped without notice, and the old value stays.
    switch (code & 0xff) {
    case eParamLoStop:
        lostop = value;
        break;
    case eParamHiStop:
        histop = value;
        break;
    case eParamVel:
        vel = value;
        break;
    case eParamFMax:
        if (value >= 0.0f) {
            fmax = value;
        }
        break;
    case eParamFudgeFactor:
        if (value >= 0.0f && value <= 1.0f) {
            fudgeFactor = value;
        }
        break;
    case eParamBounce:
        bounce = value;
        break;
    case eParamCFM:
        normalCfm = value;
        break;
    case eParamStopERP:
        stopErp = value;
        break;
    case eParamStopCFM:
        stopCfm = value;
        break;
    default:
        break;
    }
}

float dxJointLimitMotor::get(int code) const {
    switch (code & 0xff) {
    case eParamLoStop:
        return lostop;
    case eParamHiStop:
        return histop;
    case eParamVel:
        return vel;
    case eParamFMax:
        return fmax;
    case eParamFudgeFactor:
        return fudgeFactor;
    case eParamBounce:
        return bounce;
    case eParamCFM:
        return normalCfm;
    case eParamStopERP:
        return stopErp;
    case eParamStopCFM:
        return stopCfm;
    default:
        return 0.0f;
    }
}

bool dxJointLimitMotor::stopsUsable(bool rotational) const {
    // At least one stop must be able to act, and they must be in order. For angles, stops of -4
    // and 4 both lie beyond half a turn and do not count, while no low stop with a high stop of 1
    // does.
    return rotational ? ((lostop >= -kPi || histop <= kPi) && lostop <= histop)
                      : ((lostop > -kInf || histop < kInf) && lostop <= histop);
}

void dxJointLimitMotor::testLimit(float x, bool rotational) {
    limit = 0;
    if (stopsUsable(rotational)) {
        checkStops(x, rotational);
    }
}

void dxJointLimitMotor::checkStops(float x, bool wrapAngle) {
    limit = 0;
    // Stops are set one at a time and may be out of order for a while; no limit is reported then.
    if (lostop > histop) {
        return;
    }
    // The error is negative below the low stop and positive above the high one: a low stop of -0.5
    // and x = -0.7 give limit 1 and -0.2. Equal stops always report a limit. limitErr means
    // nothing while limit is 0.
    if (x <= lostop) {
        limit = 1;
        limitErr = x - lostop;
    } else if (x >= histop) {
        limit = 2;
        limitErr = x - histop;
    } else {
        return;
    }
    if (wrapAngle) {
        // Keeps the correction on the short way round: with both stops at -3.1 and x = 3.1 the raw
        // error is 6.2, but the joint is only about 0.08 away.
        limitErr = wrapPi(limitErr);
    }
}

// Writes at most one row and returns how many it used. limit must be fresh from testLimit, and
// node 0 must have a body. Only entries that matter are written, so the row must arrive zeroed.
int dxJointLimitMotor::addLimot(dxJoint* j, dxJoint::Info2* info, int row, const float* a, int rotational) {
    bool powered = fmax > 0.0f;
    if (!powered && limit == 0) {
        return 0;
    }
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    const int s = row * info->rowskip;
    float* J1 = rotational ? info->J1a : info->J1l;
    float* J2 = rotational ? info->J2a : info->J2l;
    J1[s] = a[0];
    J1[s + 1] = a[1];
    J1[s + 2] = a[2];
    if (b2) {
        J2[s] = -a[0];
        J2[s + 1] = -a[1];
        J2[s + 2] = -a[2];
    }
    // A linear row between two bodies acts at their midpoint, so it adds no spurious torque.
    float ltd[3] = {0.0f, 0.0f, 0.0f};
    if (!rotational && b2) {
        const float d[3] = {0.5f * (b2->pos[0] - b1->pos[0]), 0.5f * (b2->pos[1] - b1->pos[1]),
                            0.5f * (b2->pos[2] - b1->pos[2])};
        // Both bodies get the same angular part: seen from body 2 the arm to the midpoint is -d
        // and the direction is -a, and the two signs cancel.
        cross3(d, a, ltd);
        for (int i = 0; i < 3; ++i) {
            info->J1a[s + i] = ltd[i];
            info->J2a[s + i] = ltd[i];
        }
    }
    // Equal stops leave no room to move, so the motor is ignored and the row only holds the
    // position.
    if (limit && lostop == histop) {
        powered = false;
    }
    if (powered) {
        info->cfm[row] = normalCfm;
        if (!limit) {
            info->c[row] = vel;
            info->lo[row] = -fmax;
            info->hi[row] = fmax;
        } else {
            // The row belongs to the limit: the motor pushes as a direct force.
            float fm = fmax;
            // The sign is turned because body 1 receives -fm along the axis: with fmax 10 and a
            // positive vel, fm is -10 and body 1 is pushed by +10, body 2 by -10.
            if (vel > 0.0f || (vel == 0.0f && limit == 2)) {
                fm = -fm;
            }
            // True when the motor drives away from the stop it rests on; only then does the fudge
            // factor weaken it.
            if ((limit == 1 && vel > 0.0f) || (limit == 2 && vel < 0.0f)) {
                fm *= fudgeFactor;
            }
            if (rotational) {
                BodyAddTorque(b1, -fm * a[0], -fm * a[1], -fm * a[2]);
                if (b2) {
                    BodyAddTorque(b2, fm * a[0], fm * a[1], fm * a[2]);
                }
            } else {
                BodyAddForce(b1, -fm * a[0], -fm * a[1], -fm * a[2]);
                if (b2) {
                    BodyAddForce(b2, fm * a[0], fm * a[1], fm * a[2]);
                    BodyAddTorque(b1, -fm * ltd[0], -fm * ltd[1], -fm * ltd[2]);
                    BodyAddTorque(b2, -fm * ltd[0], -fm * ltd[1], -fm * ltd[2]);
                }
            }
        }
    }
    if (limit) {
        // Speed that takes out part of the error in one step: 60 steps a second, stopErp 0.2 and
        // an error of -0.05 give +0.6. This also replaces the cfm set for the motor.
        info->c[row] = -info->fps * stopErp * limitErr;
        info->cfm[row] = stopCfm;
        if (lostop == histop) {
            info->lo[row] = -kInf;
            info->hi[row] = kInf;
        } else {
            // A stop may only push back into the allowed range, so the force is one-sided:
            // positive at the low stop, negative at the high one.
            if (limit == 1) {
                info->lo[row] = 0.0f;
                info->hi[row] = kInf;
            } else {
                info->lo[row] = -kInf;
                info->hi[row] = 0.0f;
            }
            if (bounce > 0.0f) {
                float v = dot3(a, rotational ? b1->avel : b1->lvel);
                if (b2) {
                    v -= dot3(a, rotational ? b2->avel : b2->lvel);
                }
                // Bounce counts only while moving into the stop, and the stronger of rebound and
                // correction wins: bounce 0.5 at v = -4 gives 2, which replaces a correction of
                // 0.6.
                if (limit == 1 && v < 0.0f) {
                    const float bc = -bounce * v;
                    if (bc > info->c[row]) {
                        info->c[row] = bc;
                    }
                } else if (limit == 2 && v > 0.0f) {
                    const float bc = -bounce * v;
                    if (bc < info->c[row]) {
                        info->c[row] = bc;
                    }
                }
            }
        }
    }
    return 1;
}

void setAnchors(dxJoint* j, float x, float y, float z, float* anchor1, float* anchor2) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (b1) {
        const float d1[3] = {x - b1->pos[0], y - b1->pos[1], z - b1->pos[2]};
        // The world point is turned into each body's own frame so that it moves with the body.
        // Without a second body it stays in world space, as anchorOn and setBall expect.
        multiplyT3(b1->R, d1, anchor1);
        if (b2) {
            const float d2[3] = {x - b2->pos[0], y - b2->pos[1], z - b2->pos[2]};
            multiplyT3(b2->R, d2, anchor2);
        } else {
            anchor2[0] = x;
            anchor2[1] = y;
            anchor2[2] = z;
        }
    }
    anchor1[3] = 0.0f;
    anchor2[3] = 0.0f;
}

void setAxes(dxJoint* j, float x, float y, float z, float* axis1, float* axis2) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (!b1) {
        return;
    }
    float n[4] = {x, y, z, 0.0f};
    Normalize3(n);
    // Either output may be null for a joint that keeps one axis only. Without a body in node 0
    // both are left as they were.
    if (axis1) {
        multiplyT3(b1->R, n, axis1);
        axis1[3] = 0.0f;
    }
    if (axis2) {
        if (b2) {
            multiplyT3(b2->R, n, axis2);
        } else {
            axis2[0] = x;
            axis2[1] = y;
            axis2[2] = z;
        }
        axis2[3] = 0.0f;
    }
}

// Fills three angular rows from start, one per world axis, that hold the bodies at the relative
// rotation qrel, as computeRelativeRotation records it. The error quaternion is the identity while
// that rotation is kept.
void setFixedOrientation(dxJoint* j, dxJoint::Info2* info, const float* qrel, int start) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    const int s = info->rowskip;
    for (int i = 0; i < 3; ++i) {
        info->J1a[(start + i) * s + i] = 1.0f;
        if (b2) {
            info->J2a[(start + i) * s + i] = -1.0f;
        }
    }
    float e[4];
    if (b2) {
        float t[4];
        dQMultiply1(t, b1->q, b2->q);
        dQMultiply2(e, t, qrel);
    } else {
        dQMultiply3(e, b1->q, qrel);
    }
    // A quaternion and its negative are the same rotation; the one with a positive first part
    // turns the shorter way. e[0] is not used again, so it keeps its sign.
    if (e[0] < 0.0f) {
        e[1] = -e[1];
        e[2] = -e[2];
        e[3] = -e[3];
    }
    // The vector part is the sine of half the angle, so doubling it gives nearly the angle for
    // small errors: 0.1 rad yields 2 × 0.04998. Body 1's rotation then takes it to world space.
    const float k = 2.0f * info->fps * info->erp;
    for (int i = 0; i < 3; ++i) {
        const float v = b1->R[i * 4] * e[1] + b1->R[i * 4 + 1] * e[2] + b1->R[i * 4 + 2] * e[3];
        info->c[start + i] = k * v;
    }
}

// Builds p and q so that n, p and q are mutually perpendicular, with q = n × p; n must have unit
// length. For n = (0, 0, 1), p is (0, -1, 0) and q is (1, 0, 0).
void planeSpace(const float* n, float* p, float* q) {
    // The branch picks two components whose squares add up to at least one half, so the division
    // below never comes near zero.
    if (std::fabs(n[2]) > kSqrtHalf) {
        const float a = n[1] * n[1] + n[2] * n[2];
        const float k = 1.0f / std::sqrt(a);
        p[0] = 0.0f;
        p[1] = -n[2] * k;
        p[2] = n[1] * k;
        q[0] = a * k;
        q[1] = -n[0] * p[2];
        q[2] = n[0] * p[1];
    } else {
        const float a = n[0] * n[0] + n[1] * n[1];
        const float k = 1.0f / std::sqrt(a);
        p[0] = -n[1] * k;
        p[1] = n[0] * k;
        p[2] = 0.0f;
        q[0] = -n[2] * p[1];
        q[1] = n[2] * p[0];
        q[2] = a * k;
    }
}

// Uses rows 0 to 2, so a joint's further rows start at 3. Only nonzero entries are written and the
// rows must arrive zeroed. The erp comes from the caller, not from info.
void setBall(dxJoint* j, dxJoint::Info2* info, const float* anchor1, const float* anchor2, float erp) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    const int s = info->rowskip;
    float a1[3];
    multiply3(b1->R, anchor1, a1);
    // Row i holds the anchors together along world axis i: J1a = a1 × e_i.
    for (int i = 0; i < 3; ++i) {
        info->J1l[i * s + i] = 1.0f;
    }
    info->J1a[1] = a1[2];
    info->J1a[2] = -a1[1];
    info->J1a[s] = -a1[2];
    info->J1a[s + 2] = a1[0];
    info->J1a[2 * s] = a1[1];
    info->J1a[2 * s + 1] = -a1[0];
    const float k = info->fps * erp;
    if (b2) {
        float a2[3];
        multiply3(b2->R, anchor2, a2);
        for (int i = 0; i < 3; ++i) {
            info->J2l[i * s + i] = -1.0f;
        }
        info->J2a[1] = -a2[2];
        info->J2a[2] = a2[1];
        info->J2a[s] = a2[2];
        info->J2a[s + 2] = -a2[0];
        info->J2a[2 * s] = -a2[1];
        info->J2a[2 * s + 1] = a2[0];
        for (int i = 0; i < 3; ++i) {
            // The gap between the two world anchors becomes a closing speed: 0.01 apart at 60
            // steps a second with erp 0.2 gives 0.12.
            info->c[i] = k * (a2[i] + b2->pos[i] - a1[i] - b1->pos[i]);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            info->c[i] = k * (anchor2[i] - a1[i] - b1->pos[i]);
        }
    }
}

// Body 2's rotation as seen from body 1, or the inverse of body 1's own for the static world. Take
// it while the bodies stand as they should be held; node 0 must have a body.
void computeRelativeRotation(dxJoint* j, float* qrel) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    if (b2) {
        dQMultiply1(qrel, b1->q, b2->q);
    } else {
        qrel[0] = b1->q[0];
        qrel[1] = -b1->q[1];
        qrel[2] = -b1->q[2];
        qrel[3] = -b1->q[3];
    }
}

namespace {

// R·anchor + pos on the body, or the stored world point for the static world.
void anchorOn(const dxBody* b, const float* anchor, float* out) {
    if (!b) {
        out[0] = anchor[0];
        out[1] = anchor[1];
        out[2] = anchor[2];
        return;
    }
    multiply3(b->R, anchor, out);
    for (int i = 0; i < 3; ++i) {
        out[i] += b->pos[i];
    }
}

} // namespace

void getAnchor(dxJoint* j, float* out, const float* anchor1, const float* anchor2) {
    // Answers for the first body the caller attached. When reversed, that side is the static world
    // in node 1, whose anchor is already a world point. A joint never attached leaves out
    // untouched.
    if (j->flags & kJointReversed) {
        anchorOn(j->node[1].body, anchor2, out);
    } else if (j->node[0].body) {
        anchorOn(j->node[0].body, anchor1, out);
    }
}

void getAnchor2(dxJoint* j, float* out, const float* anchor1, const float* anchor2) {
    if (!(j->flags & kJointReversed)) {
        anchorOn(j->node[1].body, anchor2, out);
    } else if (j->node[0].body) {
        anchorOn(j->node[0].body, anchor1, out);
    }
}

// Distance of body 1 along the world axis a from a reference point, given in body 2's frame or in
// world space without one. With a = (1, 0, 0), offset (1, 0, 0) and body 1 at (3, 5, 0), the
// result is 2.
float positionAlong(dxJoint* j, const float* a, const float* offset) {
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    float d[3];
    if (b2) {
        float o[3];
        multiply3(b2->R, offset, o);
        for (int i = 0; i < 3; ++i) {
            d[i] = b1->pos[i] - o[i] - b2->pos[i];
        }
    } else {
        sub3(b1->pos, offset, d);
    }
    return dot3(a, d);
}

void limitMotorInfo1(dxJoint* j, dxJointLimitMotor& limot, bool rotational, float (*position)(dxJoint*),
                     dxJoint::Info1* info) {
    // Cleared first because addLimot reads it later, even when the stops are unusable and no test
    // runs.
    limot.limit = 0;
    if (!j->node[0].body) {
        info->m = info->nub = 0;
        return;
    }
    info->nub = 5;
    // Five rows always hold; a sixth is reserved for a motor or a reached stop. This must match
    // addLimot's own test, or the rows reserved and written would differ.
    info->m = limot.fmax > 0.0f ? 6 : 5;
    if (limot.stopsUsable(rotational)) {
        limot.testLimit(position(j), rotational);
        if (limot.limit) {
            info->m = 6;
        }
    }
}
