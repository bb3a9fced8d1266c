// Bodies and worlds (see body.h).
#include "engine/physics/body.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/ground/math/vector.h"
#include "engine/physics/float3.h"
#include "engine/physics/geom.h"
#include "engine/physics/joint.h"

#include <cstring>
#include <new>

// Implements rigid bodies and the worlds that list them. A world keeps every body on one list and
// the awake ones on a second, and a body is on the second exactly when kBodyDisabled is clear.
// Setters and force calls write into the body, and many also reset its rest timer, but none of
// them wakes a sleeping body; that takes the enable calls, which spread over joints. Locking
// spreads the same way and keeps bodies asleep until they are unlocked. Creation, destruction and
// the enable and disable helpers keep the links and counts that validate checks.
float gBodyImpulseScale = 60.0f;

namespace {

// The full rest timer. BodyIsAutoDisableCandidate tests for less than 1.0, so a body just set to
// this value is not a candidate.
constexpr float kAwake = 1.0f;

// Also clears the fourth float, so the target must have room for four.
void set3(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = 0.0f;
}

float clampAbs(float v, float limit) {
    return v > limit ? limit : (v < -limit ? -limit : v);
}

// Pushes the body on the front. It must not be on the list already; the flag and the count are
// left to enableOne.
void insertEnabled(dxBody* b) {
    dxWorld* w = b->world;
    b->prevEnabled = nullptr;
    b->nextEnabled = w->firstEnabled;
    if (w->firstEnabled) {
        w->firstEnabled->prevEnabled = b;
    }
    w->firstEnabled = b;
}

// The body must be on the list. Only the head has no predecessor, which is why the other branch
// can use prevEnabled without a test.
void removeEnabled(dxBody* b) {
    dxWorld* w = b->world;
    if (w->firstEnabled == b) {
        w->firstEnabled = b->nextEnabled;
        if (b->nextEnabled) {
            b->nextEnabled->prevEnabled = nullptr;
        }
    } else {
        b->prevEnabled->nextEnabled = b->nextEnabled;
        if (b->nextEnabled) {
            b->nextEnabled->prevEnabled = b->prevEnabled;
        }
    }
    b->nextEnabled = b->prevEnabled = nullptr;
}

// The body must be disabled; enabling it twice would link it to itself and count it twice.
void enableOne(dxBody* b) {
    insertEnabled(b);
    b->flags &= ~kBodyDisabled;
    b->world->enabledCount++;
    b->previousContacts = nullptr;
}

// Velocities are dropped, those of the last step too, so a body that wakes later starts from rest.
// Accumulated forces are not cleared here.
void disableOne(dxBody* b) {
    removeEnabled(b);
    b->world->enabledCount--;
    b->previousContacts = nullptr;
    b->flags |= kBodyDisabled;
    std::memset(b->lvel, 0, sizeof(b->lvel));
    std::memset(b->avel, 0, sizeof(b->avel));
    std::memset(b->lastLvel, 0, sizeof(b->lastLvel));
    std::memset(b->lastAvel, 0, sizeof(b->lastAvel));
}

// Locks and puts to sleep every body reachable over joints. A null body in a node is the static
// world, which does not carry the flood further.
void lockFlood(dxBody* b) {
    for (dxJointNode* n = b->firstJoint; n; n = n->next) {
        dxBody* o = n->body;
        if (o && !(o->flags & kBodyLocked)) {
            // Marked before the recursion, so a ring of joints ends the flood instead of looping
            // for ever.
            o->flags |= kBodyLocked;
            BodyDisable(o);
            lockFlood(o);
        }
    }
}

// Passes only through bodies that are still locked and clears the flag before going on, which ends
// it on rings. It wakes nothing.
void unlockFlood(dxBody* b) {
    for (dxJointNode* n = b->firstJoint; n; n = n->next) {
        dxBody* o = n->body;
        if (o && (o->flags & kBodyLocked)) {
            o->flags &= ~kBodyLocked;
            unlockFlood(o);
        }
    }
}

// A teleport: every geom hears of it, offset geoms get their new world pose and no sweep.
void updateGeoms(dxBody* b) {
    for (dxGeom* g = b->firstGeom; g; g = g->mBodyNext) {
        GeomMoved(g);
        if (GeomIsTransformed(g)) {
            GeomUpdateTransform(g);
            std::memcpy(g->mLastPos, g->mPos, 4 * sizeof(float));
        }
    }
}

} // namespace

// Changes nothing and stops at the first failure; why may be null. Body links are checked first,
// then the enabled list, then the joints, since the later passes rely on the earlier counts and
// lists.
bool dxWorld::validate(const char** why) const {
    auto fail = [why](const char* reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    int bodies = 0;
    int disabledBodies = 0;
    // Tracks the address of the pointer that led to the current body, which is what its tome must
    // hold.
    dxBody* const* link = &firstBody;
    for (dxBody* b = firstBody; b; b = b->next) {
        if (b->world != this) {
            return fail("body of another world");
        }
        if (b->tome != link) {
            return fail("body back link");
        }
        link = &b->next;
        // A looped list would never reach null, so a bound on the count ends the walk.
        if (++bodies > 1000000) {
            return fail("body list cycle");
        }
        if (b->flags & kBodyDisabled) {
            ++disabledBodies;
            if (b->nextEnabled || b->prevEnabled || firstEnabled == b) {
                return fail("disabled body linked as enabled");
            }
        } else if (b->flags & kBodyLocked) {
            return fail("locked body enabled");
        }
        // For a joint between A and B, node[0].body is A and node[1].body is B. A's list holds
        // node[1], so a node found in a list names the body at the far end.
        for (dxJointNode* n = b->firstJoint; n; n = n->next) {
            dxJoint* j = n->joint;
            // Node 1 sits in the first body's list, node 0 in the second's.
            const bool placed =
                (n == &j->node[1] && j->node[0].body == b) || (n == &j->node[0] && j->node[1].body == b);
            if (!placed) {
                return fail("joint node in the wrong body list");
            }
        }
    }
    if (bodies != bodyCount) {
        return fail("body count");
    }
    int enabled = 0;
    const dxBody* prev = nullptr;
    for (dxBody* b = firstEnabled; b; b = b->nextEnabled) {
        if (b->prevEnabled != prev || (b->flags & kBodyDisabled) || b->world != this) {
            return fail("enabled list");
        }
        prev = b;
        // The enabled list cannot be longer than the body list, so this also ends a loop.
        if (++enabled > bodies) {
            return fail("enabled list longer than body list");
        }
    }
    // The second test catches a body whose disabled flag is clear but which is missing from the
    // enabled list.
    if (enabled != enabledCount || enabled != bodies - disabledBodies) {
        return fail("enabled count");
    }
    int joints = 0;
    dxJoint* const* jlink = &firstJoint;
    for (dxJoint* j = firstJoint; j; j = j->next) {
        if (j->tome != jlink || j->world != this) {
            return fail("joint list");
        }
        jlink = &j->next;
        ++joints;
        for (int i = 0; i < 2; ++i) {
            // Node i lives in the list of the body the other node names.
            dxBody* holder = j->node[1 - i].body;
            bool found = false;
            // No holder means this end is the static world, which has no list to search.
            if (holder) {
                for (dxJointNode* n = holder->firstJoint; n; n = n->next) {
                    found = found || n == &j->node[i];
                }
                if (!found) {
                    return fail("joint missing from its body's list");
                }
            }
        }
        // A joint to the static world must name its one body in node 0.
        if (!j->node[0].body && j->node[1].body) {
            return fail("joint with only a second body");
        }
    }
    if (joints != jointCount) {
        return fail("joint count");
    }
    return true;
}

dxWorld* WorldCreate() {
    dxWorld* w = new (std::nothrow) dxWorld;
    if (!w) {
        GTFO("WorldCreate - Out of memory");
    }
    // Zeroing gives empty lists, zero counts and no gravity; only erp and cfm need other starting
    // values.
    std::memset(w, 0, sizeof(*w));
    w->erp = 0.2f;
    w->cfm = 9.9999997e-06f;
    return w;
}

// Frees the bodies directly, without BodyDestroy, so geoms are not detached here. In both loops
// the next pointer is read before the current item goes.
void WorldDestroy(dxWorld* w) {
    for (dxBody* b = w->firstBody; b;) {
        dxBody* next = b->next;
        delete b;
        b = next;
    }
    for (dxJoint* j = w->firstJoint; j;) {
        dxJoint* next = j->next;
        // A joint in a group is not freed here, only cut off from the world and bodies that are
        // going away.
        if (j->flags & kJointInGroup) {
            debugPrintf("WorldDestroy - world contains joint group");
            j->world = nullptr;
            j->node[0].body = j->node[1].body = nullptr;
            j->node[0].next = j->node[1].next = nullptr;
        } else {
            freeJoint(j);
        }
        j = next;
    }
    delete w;
}

void WorldSetGravity(dxWorld* w, float x, float y, float z) {
    set3(w->gravity, x, y, z);
}

void WorldSetERP(dxWorld* w, float erp) {
    w->erp = erp;
}

void WorldSetCFM(dxWorld* w, float cfm) {
    w->cfm = cfm;
}

// The new body is asleep: it is on the body list but not the enabled one, so enabledCount stays as
// it is and the caller must enable it. It starts at the origin with identity rotation, mass 1 and
// unit inertia.
dxBody* BodyCreate(dxWorld* w) {
    dxBody* b = new (std::nothrow) dxBody;
    if (!b) {
        GTFO("BodyCreate - Out of memory");
    }
    std::memset(b, 0, sizeof(*b));
    b->world = w;
    b->next = w->firstBody;
    // The old head is now reached through the new body's next, so its back link must move there.
    if (b->next) {
        b->next->tome = &b->next;
    }
    b->tome = &w->firstBody;
    w->firstBody = b;
    w->bodyCount++;
    b->fidelity = eSimFidelityNormal;
    b->timeFactor = 1.0f;
    b->flags = kBodyDisabled;
    dRSetIdentity(b->R);
    b->invMass = 1.0f;
    b->gravityScale = 1.0f;
    MassSetParameters(&b->mass, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0);
    dRSetIdentity(b->invI);
    b->q[0] = 1.0f;
    b->maxAngularSpeed = 15.707964f;
    b->maxLinearSpeed = 1000.0f;
    return b;
}

void BodyDestroy(dxBody* b) {
    // Takes the body off the enabled list and corrects the count before the memory goes.
    if (!(b->flags & kBodyDisabled)) {
        BodyDisable(b);
    }
    for (dxGeom* g = b->firstGeom; g;) {
        // Read first, because detaching the geom may change its link.
        dxGeom* next = g->mBodyNext;
        GeomSetBody(g, nullptr);
        g = next;
    }
    for (dxJointNode* n = b->firstJoint; n;) {
        dxJointNode* next = n->next;
        dxJoint* j = n->joint;
        // Careful: the joint's other node names this body; clearing it first keeps the
        // reference removal from walking this body's list while we walk it.
        dxJointNode* other = (n == &j->node[0]) ? &j->node[1] : &j->node[0];
        other->body = nullptr;
        n->next = nullptr;
        removeJointReferencesFromAttachedBodies(j);
        n = next;
    }
    // tome is the address of whichever pointer leads here, the world's firstBody or the previous
    // body's next, so one assignment unlinks the body in either case.
    b->firstJoint = nullptr;
    *b->tome = b->next;
    if (b->next) {
        b->next->tome = b->tome;
    }
    b->world->bodyCount--;
    delete b;
}

int BodyGetSizeInBytes(dxBody*) {
    return int(sizeof(dxBody));
}

// A jump, not a movement: lastPos is set to the same place, so no travel shows between the two. A
// sleeping body stays asleep.
void BodySetPosition(dxBody* b, float x, float y, float z) {
    set3(b->pos, x, y, z);
    set3(b->lastPos, x, y, z);
    b->tunnelState = 0;
    b->autoDisableTimer = kAwake;
    updateGeoms(b);
}

// Goes through a normalized quaternion and rebuilds R from it, so q and R agree and small scale
// errors in the input do not reach the body.
void BodySetRotation(dxBody* b, const float* R) {
    float q[4];
    dRtoQ(R, q);
    Normalize4(q);
    std::memcpy(b->q, q, sizeof(q));
    dQtoR(b->q, b->R);
    b->autoDisableTimer = kAwake;
    updateGeoms(b);
}

// Limits each axis by itself, not the length: with limit 1000, (1500, -20, 0) becomes (1000, -20,
// 0), and the speed can still reach about 1732 on a diagonal.
void BodySetLinearVel(dxBody* b, float x, float y, float z) {
    const float l = b->maxLinearSpeed;
    set3(b->lvel, clampAbs(x, l), clampAbs(y, l), clampAbs(z, l));
    b->autoDisableTimer = kAwake;
}

void BodySetAngularVel(dxBody* b, float x, float y, float z) {
    const float l = b->maxAngularSpeed;
    set3(b->avel, clampAbs(x, l), clampAbs(y, l), clampAbs(z, l));
    b->autoDisableTimer = kAwake;
}

// Applies to later BodySetLinearVel calls; the present velocity is not clamped here.
void BodySetLinearVelLimit(dxBody* b, float limit) {
    b->maxLinearSpeed = limit;
}

void BodySetAngularVelLimit(dxBody* b, float limit) {
    b->maxAngularSpeed = limit;
}

// k is the share that is kept: 0.9 leaves 90 percent of both velocities and 1 changes nothing. The
// rest timer is not reset, so drag does not keep a body awake.
void BodyAddDrag(dxBody* b, float k) {
    for (int i = 0; i < 3; ++i) {
        b->lvel[i] *= k;
        b->avel[i] *= k;
    }
}

// Returns the body's own storage, valid until the body is destroyed. Writing through it skips the
// geom update and timer reset that BodySetPosition does.
float* BodyGetPosition(dxBody* b) {
    return b->pos;
}

float* BodyGetRotation(dxBody* b) {
    return b->R;
}

float* BodyGetLinearVel(dxBody* b) {
    return b->lvel;
}

float* BodyGetAngularVel(dxBody* b) {
    return b->avel;
}

float* BodyGetLastLinearVel(dxBody* b) {
    return b->lastLvel;
}

namespace {

// Linear velocity plus angular velocity crossed with the arm from origin: lv (5, 0, 0), av (0, 0,
// 2) and an arm of (1, 0, 0) give (5, 2, 0).
void pointVel(const float* lv, const float* av, const float* origin, float px, float py, float pz, float* out) {
    const float p[3] = {px - origin[0], py - origin[1], pz - origin[2]};
    float w[3];
    cross3(av, p, w);
    out[0] = lv[0] + w[0];
    out[1] = lv[1] + w[1];
    out[2] = lv[2] + w[2];
}

// The force counts in full wherever it acts, and the arm adds torque: force (3, 0, 0) at an arm of
// (0, 0, 2) adds torque (0, 6, 0). The point is in the same frame as origin.
void addAtPos(float* force, float* torque, const float* origin, float fx, float fy, float fz, float px, float py,
              float pz) {
    const float f[3] = {fx, fy, fz};
    const float r[3] = {px - origin[0], py - origin[1], pz - origin[2]};
    float t[3];
    cross3(r, f, t);
    for (int i = 0; i < 3; ++i) {
        force[i] += f[i];
        torque[i] += t[i];
    }
}

void add3(float* v, float x, float y, float z) {
    v[0] += x;
    v[1] += y;
    v[2] += z;
}

} // namespace

void BodyGetPointVel(dxBody* b, float px, float py, float pz, float* out) {
    pointVel(b->lvel, b->avel, b->pos, px, py, pz, out);
}

// Uses lastPos as well as the last velocities, so the arm and the motion belong to the same
// moment.
void BodyGetLastPointVel(dxBody* b, float px, float py, float pz, float* out) {
    pointVel(b->lastLvel, b->lastAvel, b->lastPos, px, py, pz, out);
}

void BodySetMass(dxBody* b, const Mass* m) {
    b->mass = *m;
    // Zero mass gets zero inverses, the usual form for a body that forces cannot move, and returns
    // before the division below.
    if (m->mass == 0.0f) {
        std::memset(b->invI, 0, sizeof(b->invI));
        b->invMass = 0.0f;
        return;
    }
    if (!InvertPDMatrix(m->I, b->invI, 3)) {
        debugPrintf("p_BodySetMass - inertia not positive definite");
        // An inertia that cannot be inverted is replaced by a unit inverse so that invI stays
        // usable; b->mass keeps the values passed in.
        dRSetIdentity(b->invI);
    }
    b->invMass = 1.0f / m->mass;
}

void BodyGetMass(dxBody* b, Mass* m) {
    *m = b->mass;
}

float BodyGetMassValue(dxBody* b) {
    return b->mass.mass;
}

// Adds to what has already gathered in facc. The timer reset keeps an awake body awake but does
// not enable a sleeping one.
void BodyAddForce(dxBody* b, float x, float y, float z) {
    add3(b->facc, x, y, z);
    b->autoDisableTimer = kAwake;
}

void BodyAddTorque(dxBody* b, float x, float y, float z) {
    add3(b->tacc, x, y, z);
    b->autoDisableTimer = kAwake;
}

void BodyAddForceAtPos(dxBody* b, float fx, float fy, float fz, float px, float py, float pz) {
    addAtPos(b->facc, b->tacc, b->pos, fx, fy, fz, px, py, pz);
    b->autoDisableTimer = kAwake;
}

// At scale 60 an impulse of 2 becomes a force of 120, which over 1/60 s changes the momentum by 2.
void BodyAddImpulse(dxBody* b, const CVector& j) {
    add3(b->facc, j.x * gBodyImpulseScale, j.y * gBodyImpulseScale, j.z * gBodyImpulseScale);
    b->autoDisableTimer = kAwake;
}

// External forces gather apart from facc and are refused while the body is locked, so none are
// left waiting for the unlock. BodyAddForce makes no such test.
void BodyAddExternalForce(dxBody* b, float x, float y, float z) {
    if (b->flags & kBodyLocked) {
        return;
    }
    add3(b->extForce, x, y, z);
    b->autoDisableTimer = kAwake;
}

void BodyAddExternalTorque(dxBody* b, float x, float y, float z) {
    if (b->flags & kBodyLocked) {
        return;
    }
    add3(b->extTorque, x, y, z);
    b->autoDisableTimer = kAwake;
}

void BodyAddExternalForceAtPos(dxBody* b, float fx, float fy, float fz, float px, float py, float pz) {
    if (b->flags & kBodyLocked) {
        return;
    }
    addAtPos(b->extForce, b->extTorque, b->pos, fx, fy, fz, px, py, pz);
    b->autoDisableTimer = kAwake;
}

// Same sum as BodyAddForce but without the timer reset, so damping a slow body does not stop it
// from coming to rest.
void BodyAddDampeningForce(dxBody* b, float x, float y, float z) {
    add3(b->facc, x, y, z);
}

void BodyAddDampeningTorque(dxBody* b, float x, float y, float z) {
    add3(b->tacc, x, y, z);
}

// Replaces whatever has gathered so far, and leaves the rest timer alone.
void BodySetForce(dxBody* b, float x, float y, float z) {
    set3(b->facc, x, y, z);
}

void BodySetTorque(dxBody* b, float x, float y, float z) {
    set3(b->tacc, x, y, z);
}

// The caller must know that the body is disabled and not locked, since neither is tested for the
// first body. Neighbours over joints are tested and woken in turn.
void BodyEnableNoTest(dxBody* b) {
    enableOne(b);
    for (dxJointNode* n = b->firstJoint; n; n = n->next) {
        dxBody* o = n->body;
        // enableOne has cleared the flag on bodies already visited, so rings of joints end here. A
        // locked neighbour stays asleep and is not passed through.
        if (o && (o->flags & kBodyDisabled) && !(o->flags & kBodyLocked)) {
            BodyEnableNoTest(o);
        }
    }
}

void BodyEnable(dxBody* b) {
    if (!(b->flags & kBodyDisabled) || (b->flags & kBodyLocked)) {
        return;
    }
    b->world->lockDepth++;
    BodyEnableNoTest(b);
    b->world->lockDepth--;
    // Only the body asked for gets a full timer; those woken through joints keep theirs.
    b->autoDisableTimer = kAwake;
}

// Same tests as BodyEnable, but it touches neither lockDepth nor the rest timer.
void BodyEnableAlreadyLocked(dxBody* b) {
    if (!(b->flags & kBodyLocked) && (b->flags & kBodyDisabled)) {
        BodyEnableNoTest(b);
    }
}

// Puts only this body to sleep; unlike enabling, it does not spread over joints. A second call
// does nothing.
void BodyDisable(dxBody* b) {
    if (b->flags & kBodyDisabled) {
        return;
    }
    b->world->lockDepth++;
    disableOne(b);
    b->world->lockDepth--;
}

void BodyDisableAlreadyLocked(dxBody* b) {
    if (!(b->flags & kBodyDisabled)) {
        disableOne(b);
    }
}

void BodyLock(dxBody* b) {
    // Set before the flood, which would otherwise come back to this body through its neighbours.
    b->flags |= kBodyLocked;
    BodyDisable(b);
    lockFlood(b);
}

// Locks are not counted: one unlock frees all locked bodies joined to this one, even if several
// were locked separately. They remain asleep until something enables them.
void BodyUnlock(dxBody* b) {
    b->flags &= ~kBodyLocked;
    unlockFlood(b);
}

int BodyIsEnabled(dxBody* b) {
    return (b->flags & kBodyDisabled) ? 0 : 1;
}

int BodyIsLocked(dxBody* b) {
    return (b->flags & kBodyLocked) ? 1 : 0;
}

bool BodyIsAutoDisableCandidate(dxBody* b) {
    return b->autoDisableTimer < 1.0f;
}

void BodySetAutoDisableTimerToMax(dxBody* b) {
    b->autoDisableTimer = kAwake;
}

void BodyInputNextFrame(dxBody* b) {
    b->flags |= kBodyInputNextFrame;
    // Just under 1.0, so the body at once counts as an auto-disable candidate.
    b->autoDisableTimer = 0.9f;
}

void BodySetFiniteRotationMode(dxBody* b, int mode) {
    // Both flags are cleared first, so mode 0 turns the axis variant off too. The axis is looked
    // at only now; changing it later does not update the flag until this is called again.
    b->flags &= ~(kBodyFiniteRotation | kBodyFiniteRotationAxis);
    if (mode) {
        b->flags |= kBodyFiniteRotation;
        if (b->finiteRotAxis[0] != 0.0f || b->finiteRotAxis[1] != 0.0f || b->finiteRotAxis[2] != 0.0f) {
            b->flags |= kBodyFiniteRotationAxis;
        }
    }
}

void BodySetFidelity(dxBody* b, ESimFidelity fidelity) {
    b->fidelity = fidelity;
}

void BodySetTimeFactor(dxBody* b, float factor) {
    b->timeFactor = factor;
}

void BodySetGravityScale(dxBody* b, float scale) {
    b->gravityScale = scale;
}

void BodySetActor(dxBody* b, CActor* actor) {
    b->actor = actor;
}

// Only the pointer is kept, so what it points at must live as long as callbacks can use it.
void BodySetNotifyContext(dxBody* b, void* context) {
    b->notifyContext = context;
}

void BodySetNotifyMovedCallback(dxBody* b, void (*callback)(void*)) {
    b->movedCallback = callback;
}

void BodySetDerivativeCallback(dxBody* b, void (*callback)(void*, float*, float*, float)) {
    b->derivativeCallback = callback;
}
