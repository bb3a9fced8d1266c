// The rigid-body world manager (see physics.h).
#include "engine/physics/physics.h"

#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/os/os_services.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_actors.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/float3.h"
#include "engine/physics/island_step.h"
#include "engine/physics/primitive_set.h"
#include "engine/physics/space.h"
#include "engine/physics/sweep_objects.h"
#include "engine/physics/sweep_space.h"

#include <alloca.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

CPhysics ourPhysics;

// Length of one second in getTime() units; it limits two repeating messages to about one a second.
constexpr unsigned kTicksPerSecond = 1179648;
constexpr int kContactBudget = 5;
// Some pair generators overshoot the budget; the array has room for them.
constexpr int kContactRoom = 16;
// One thirtieth of a second. The chunk world advances by this much in each process call with
// positive time, whatever dt and n are.
constexpr float kDebrisStep = 0.033333335f;
// A body whose y falls below this is disabled by notifyMoved instead of being reported as moved.
constexpr float kFloorOfTheWorld = -32667.0f;

ProfileTag profileTag_CPhysics_process("CPhysics_process");
ProfileTag profileTag_CPhysics_nearCallback("CPhysics_nearCallback");
ProfileTag profileTag_CPhysics_notifyContacts("CPhysics_notifyContacts");
ProfileTag profileTag_CPhysics_notify("CPhysics_notify");
ProfileTag profileTag_CPhysics_notifyContext("CPhysics_notifyContext");
ProfileTag profileTag_CPhysics_processChunks("CPhysics_processChunks");
ProfileTag profileTag_CPhysics_addSetContactsToNonMovingBodies("CPhysics_addSetContactsToNonMovingBodies");
ProfileTag profileTag_CPhysics_activateIslandBody("CPhysics_activateIslandBody");
ProfileTag profileTag_CPhysics_activateIslandBodyRecursive("CPhysics_activateIslandBodyRecursive");
ProfileTag profileTag_CPhysics_activateIslandGeom("CPhysics_activateIslandGeom");
ProfileTag profileTag_CPhysics_activateIslandGeomRecursive("CPhysics_activateIslandGeomRecursive");

// Bodies must not keep pointers into a contact group's stacks once the group is gone.
void forgetContacts(dxWorld* w) {
    if (!w) {
        return;
    }
    for (dxBody* b = w->firstBody; b; b = b->next) {
        b->currentContacts = nullptr;
        b->previousContacts = nullptr;
    }
}

// Takes the pointer by reference to null it, so a second call does nothing. Any world passed must
// still exist, because its bodies are walked to clear their contact pointers.
void destroyContactGroup(dxJointGroup*& group, dxWorld* w1, dxWorld* w2) {
    if (!group) {
        return;
    }
    forgetContacts(w1);
    forgetContacts(w2);
    // Contact blocks are not joints the group can walk: switch to the empty stack first, so
    // destroying finds nothing to unlink.
    JointGroupClear(group);
    JointGroupDestroy(group);
    group = nullptr;
}

// Prints each body, joint and geom left behind before stopping the program, so the log shows what
// was not removed. A null world skips the geom check too.
void isWorldEmpty(dxWorld* w, dxSpace* s) {
    if (!w) {
        return;
    }
    bool empty = true;
    if (w->firstBody) {
        debugPrintf("CPhysics::makeSureWorldIsEmpty - Body list is not NULL\n");
        for (dxBody* b = w->firstBody; b; b = b->next) {
            debugPrintf("body at %p\n", static_cast<void*>(b));
        }
        empty = false;
    }
    if (w->firstJoint) {
        debugPrintf("CPhysics::makeSureWorldIsEmpty - Joint list is not NULL\n");
        for (dxJoint* j = w->firstJoint; j; j = j->next) {
            debugPrintf("joint at %p is type %d\n", static_cast<void*>(j), JointGetType(j));
            if (j->actor) {
                debugPrintf("Actor name is %s\n", physicsActorName(j->actor));
            }
        }
        empty = false;
    }
    if (!empty) {
        GTFO("CPhysics::makeSureWorldIsEmpty - World is NOT empty");
    }
    if (s && s->mFirst) {
        debugPrintf("CPhysics::makeSureWorldIsEmpty - Geom list is not NULL\n");
        bool foreign = false;
        for (dxGeom* g = s->mFirst; g; g = g->mNext) {
            debugPrintf("geom at %p is type %d\n", static_cast<void*>(g), GeomGetClass(g));
            // The level's triangle set alone may remain in the space; any other geom stops the
            // program.
            foreign = foreign || g != odeSetID;
        }
        if (foreign) {
            GTFO("CPhysics::makeSureWorldIsEmpty - World is NOT empty");
        }
    }
}

// Adds to s instead of setting it, so the caller must start from zero. The result stays squared,
// to be compared with a squared threshold.
void addSquare(float& s, const float* a, const float* b) {
    for (int i = 0; i < 3; ++i) {
        const float d = a[i] - b[i];
        s += d * d;
    }
}

} // namespace

CPhysics* gPhysics = &ourPhysics;
// Null before initSet and again after killSet, so code that collides with the level tests it
// first.
dxGeom* odeSetID = nullptr;
float gPhysicsWeightScale = 1000.0f;

CPhysics::~CPhysics() {
    // kill nulls each pointer as it goes, so it does no harm that it may already have run.
    kill();
}

void CPhysics::init() {
    if (mWorld) {
        GTFO("CPhysics::init - World already created");
    }
    mWakeWarned = false; // a new world's first full wake list is always reported
    mWorld = WorldCreate();
    WorldSetCFM(mWorld, 0.00001f);
    WorldSetERP(mWorld, 0.5f);
    WorldSetGravity(mWorld, 0.0f, -32.0f, 0.0f);
    // A new world starts a fresh broad phase: slots are handed out in the same order every
    // time, so pair order and with it the simulation repeat exactly.
    gSweepObjects->init();
    gSweepObjects->reset();
    mSpace = dSweepSpaceCreate(nullptr);
    if (!mSpace) {
        GTFO("CPhysics::init - Out of memory");
    }
    // Gravity is set again through the member function because that also records
    // mGravityMagnitude, 32 here.
    setGravity(CVector(0.0f, -32.0f, 0.0f));
    mChunkWorld = WorldCreate();
    WorldSetCFM(mChunkWorld, 0.00001f);
    WorldSetERP(mChunkWorld, 0.5f);
    WorldSetGravity(mChunkWorld, 0.0f, -32.0f, 0.0f);
    mChunkSpace = dChunkSpaceCreate(nullptr);
    if (!mChunkSpace) {
        GTFO("CPhysics::init - Out of memory");
    }
    // Replaces the 0.5 given above. setSimRate touches only the main world, so the chunk world
    // stays at 0.75.
    WorldSetERP(mChunkWorld, 0.75f);
    setSimRate(60.0f);
}

void CPhysics::kill() {
    // Has to come before WorldDestroy: the main world's bodies are walked to drop their links into
    // this group.
    destroyContactGroup(mContactGroup, mWorld, nullptr);
    if (mSpace) {
        SpaceDestroy(mSpace);
        mSpace = nullptr;
    }
    if (mWorld) {
        WorldDestroy(mWorld);
        mWorld = nullptr;
    }
    if (mChunkSpace) {
        SpaceDestroy(mChunkSpace);
        mChunkSpace = nullptr;
    }
    if (mChunkWorld) {
        WorldDestroy(mChunkWorld);
        mChunkWorld = nullptr;
    }
    // Both worlds are gone by now, so no bodies are left to clear and null is passed for each.
    destroyContactGroup(mChunkContactGroup, nullptr, nullptr);
    mNumActivate = 0;
}

void CPhysics::initSet() {
    if (!odeSetID) {
        // The level's triangle set: outside every space, never dirty or moved, category 1.
        odeSetID = CreateSet(nullptr);
        odeSetID->mFlags &= ~(kGeomDirty | kGeomBoxStale | kGeomMoved);
        odeSetID->mCategoryBits = 1;
        odeSetID->mCollideBits = ~0u;
    }
    // Groups are created only when missing, so calling initSet again keeps the existing ones.
    if (!mContactGroup) {
        mContactGroup = JointGroupCreate(0);
    }
    if (!mChunkContactGroup) {
        mChunkContactGroup = JointGroupCreate(0);
    }
}

void CPhysics::killSet() {
    if (odeSetID) {
        GeomDestroy(odeSetID);
        odeSetID = nullptr;
    }
    // Both groups are cleared from both worlds, since the worlds outlive them here and their
    // bodies would otherwise keep stale links.
    destroyContactGroup(mContactGroup, mWorld, mChunkWorld);
    destroyContactGroup(mChunkContactGroup, mWorld, mChunkWorld);
}

void CPhysics::stop() {}

void CPhysics::makeSureWorldIsEmpty() {
    isWorldEmpty(mWorld, mSpace);
    isWorldEmpty(mChunkWorld, mChunkSpace);
}

void CPhysics::process(float dt, int n) {
    ProfileScope profile(profileTag_CPhysics_process);
    if (!mContactGroup) {
        mContactGroup = JointGroupCreate(0);
    }
    // With no time to simulate, the space's geoms are still brought up to date, but nothing
    // collides, steps or is notified.
    if (dt <= 0.0f) {
        mSpace->cleanGeoms();
        return;
    }
    // The frame is split into n equal substeps, so n must be at least 1: dt 0.05 with n 2 gives
    // 0.025 each.
    const float h = dt / float(n);
    mNumMoved = 0;
    for (int step = 0; step < n; ++step) {
        SPhysicsContext context{mWorld, mSpace, mContactGroup};
        // Each main-world collision pass starts with an empty wake list.
        mNumActivate = 0;
        SpaceCollide(mSpace, &context, nearCallback);
        // Sits between collision and stepping so that a body woken by this pass is enabled, with
        // its level contacts made, before the step moves it.
        enableCollidedBodies(&context);
        WorldStepFast1(mWorld, h, 1);
        // Contact callbacks run in each substep, while the moved callbacks below run once per
        // call, after the last substep.
        notifyContacts(context.world);
        JointGroupClear(context.contactGroup);
        for (int i = 0; i < mNumActivate; ++i) {
            dxGeom* g = mActivate[i];
            // Entries nulled by enableCollidedBodies are skipped, leaving the geoms whose bodies
            // this pass woke. Those still enabled after the step go on to wake their neighbours.
            if (g && g->mBody && BodyIsEnabled(g->mBody)) {
                gSweepObjects->activateIslandRecursive(g->mSweepSlot, false);
            }
        }
    }
    notifyMoved();
    if (mChunkContactGroup) {
        ProfileScope chunks(profileTag_CPhysics_processChunks);
        // The debris pass has no wake handling or callbacks, only collision and a single fixed
        // step.
        SPhysicsContext context{mChunkWorld, mChunkSpace, mChunkContactGroup};
        SpaceCollide(mChunkSpace, &context, nearCallback);
        WorldStepFast1(mChunkWorld, kDebrisStep, 1);
        JointGroupClear(mChunkContactGroup);
    }
}

void nearCallback(void* data, dxGeom* g1, dxGeom* g2) {
    ProfileScope profile(profileTag_CPhysics_nearCallback);
    Contact contacts[kContactRoom];
    // The stride is the size of a whole Contact, so each result lands in the geom part of its own
    // record.
    int n = Collide(g1, g2, kContactBudget, &contacts[0].geom, int(sizeof(Contact)));
    if (n > kContactRoom) {
        n = kContactRoom;
    }
    if (n > 0) {
        initContactRecords(contacts, n);
        gPhysics->processContacts(static_cast<SPhysicsContext*>(data), g1, g2, contacts, n);
    }
}

// True means the geom is on the list, false that the list is full. Only the last entry is
// compared, so A, A, B, A is stored as A, B, A; enableCollidedBodies nulls the later repeat
// because the body is enabled by then.
bool CPhysics::queueWake(dxGeom* g) {
    if (mNumActivate < kMaxActivate) {
        if (mNumActivate == 0 || mActivate[mNumActivate - 1] != g) {
            mActivate[mNumActivate++] = g;
        }
        return true;
    }
    const unsigned now = getTime();
    // Reports the first time, then once a second. A clock reading below the stored one also
    // reports, which restarts the interval if the counter has wrapped.
    if (!mWakeWarned || now < mWakeWarnTime || now - mWakeWarnTime >= kTicksPerSecond) {
        mWakeWarned = true;
        mWakeWarnTime = now;
        debugPrintf("CPhysics - Wake list full (%d entries): a struck body wakes in the step instead\n", kMaxActivate);
    }
    return false;
}

void enableCollidedBodies(SPhysicsContext* context) {
    CPhysics* p = gPhysics;
    // The count is read again on each turn, so wakes queued by the nearCallback below are handled
    // in this same loop.
    for (int i = 0; i < p->mNumActivate; ++i) {
        dxGeom* g = p->mActivate[i];
        if (!g) {
            continue;
        }
        dxBody* b = g->mBody;
        if (b && (b->flags & kBodyDisabled)) {
            BodyEnable(b);
            b->autoDisableTimer = 1.0f;
            // Bit 1 is the category initSet gives the level's set. The woken body gets its
            // contacts with the level here, ahead of the step.
            if ((g->mCollideBits & 1) && odeSetID) {
                nearCallback(context, g, odeSetID);
            }
        } else {
            // Nulled, not removed, so the other entries keep their places; process then skips
            // geoms whose body was already awake or that have none.
            p->mActivate[i] = nullptr;
        }
    }
}

void CPhysics::notifyContacts(dxWorld* world) {
    ProfileScope profile(profileTag_CPhysics_notifyContacts);
    static const float zero[4] = {0, 0, 0, 0};
    for (dxBody* b = world->firstEnabled; b;) {
        // Both the next body and the next link are read before any callback runs, since a callback
        // may disable this body and so change the enabled list.
        dxBody* nextBody = b->nextEnabled;
        for (dxContactGroupLink* l = b->previousContacts; l;) {
            dxContactGroupLink* nextLink = l->next;
            const dxJointContactGroup* group = l->group;
            dxGeom* g1 = group->geom1;
            dxGeom* g2 = group->geom2;
            l = nextLink;
            if (!g1 || !g2 || (!g1->mContactCallback && !g2->mContactCallback)) {
                continue;
            }
            // The body on the far side of the contact from b, or null when that geom has none.
            const dxBody* o = g1->mBody != b ? g1->mBody : g2->mBody;
            // A group between two bodies is visited from both: each side's callback fires from
            // one of the visits only.
            const bool single = group->contacts()[0].node[1].body == nullptr;
            const uintptr_t self = reinterpret_cast<uintptr_t>(b);
            const uintptr_t other = reinterpret_cast<uintptr_t>(o);
            // Addresses decide which visit fires which side. With bodies at 0x1000 and 0x2000, the
            // visit from the lower one fires geom2's callback and the visit from the higher one
            // geom1's. A group with a single body is visited once and fires both.
            bool fire1 = single || self > other;
            bool fire2 = single || self < other;
            const float t1 = g1->mContactThreshold;
            const float t2 = g2->mContactThreshold;
            if (t1 > 0.0f || t2 > 0.0f) {
                // A geom without a body counts as standing still.
                const float* va = g1->mBody ? g1->mBody->lastLvel : zero;
                const float* vb = g2->mBody ? g2->mBody->lastLvel : zero;
                float s = 0.0f;
                addSquare(s, va, vb);
                // Compares squared relative speed, which avoids a root. Velocities (3, 0, 0) and
                // (0, 4, 0) give 25: a threshold of 5 fires, 6 does not, and 0 passes at any
                // speed.
                fire1 = fire1 && s >= t1 * t1;
                fire2 = fire2 && s >= t2 * t2;
            }
            if (fire1 && g1->mContactCallback) {
                g1->mContactCallback(g1->mNotifyContext, group);
            }
            if (fire2 && g2->mContactCallback) {
                g2->mContactCallback(g2->mNotifyContext, group);
            }
        }
        b = nextBody;
    }
}

void CPhysics::notifyMoved() {
    ProfileScope profile(profileTag_CPhysics_notify);
    if (!mWorld->firstEnabled) {
        return;
    }
    // Held for the whole walk and released at the end; the early return above leaves before it is
    // taken, so the count stays balanced.
    mWorld->lockDepth++;
    // A copy: callbacks may enable or disable bodies.
    const int capacity = mWorld->enabledCount;
    // Stack memory, valid only until this method returns. The extra slot keeps the size above
    // zero.
    dxBody** moved = static_cast<dxBody**>(alloca((capacity + 1) * sizeof(dxBody*)));
    mNumMoved = 0;
    for (dxBody* b = mWorld->firstEnabled; b && mNumMoved < capacity; b = b->nextEnabled) {
        moved[mNumMoved++] = b;
    }
    for (int i = 0; i < mNumMoved; ++i) {
        dxBody* b = moved[i];
        // An earlier body's callback may have disabled this one after the copy was taken.
        if (b->flags & kBodyDisabled) {
            continue;
        }
        if (b->pos[1] < kFloorOfTheWorld) {
            BodyDisable(b);
            continue;
        }
        b->flags &= ~kBodyInputNextFrame;
        if (b->movedCallback) {
            ProfileScope context(profileTag_CPhysics_notifyContext);
            b->movedCallback(b->notifyContext);
        }
        // Cleared between the two callbacks: whatever the moved callback leaves in these fields is
        // wiped, while what the derivative callback writes remains for the next step.
        std::memset(b->extForce, 0, sizeof(b->extForce));
        std::memset(b->extTorque, 0, sizeof(b->extTorque));
        if (b->derivativeCallback) {
            b->derivativeCallback(b->notifyContext, nullptr, nullptr, 0.0f);
        }
    }
    mWorld->lockDepth--;
}

// Gives bodies that have not moved their previous level contacts again, copied into the context's
// group, with no new collision test.
void CPhysics::addSetContactsToNonMovingBodies(SPhysicsContext* context) {
    ProfileScope profile(profileTag_CPhysics_addSetContactsToNonMovingBodies);
    dxWorld* w = context->world;
    if (!odeSetID) {
        return;
    }
    w->lockDepth++;
    for (dxBody* b = w->firstEnabled; b; b = b->nextEnabled) {
        // The comparison is exact on purpose: old contact points hold only if the position is
        // unchanged to the last bit. Bodies flagged for input next frame are left out too.
        if ((b->flags & kBodyInputNextFrame) || b->pos[0] != b->lastPos[0] || b->pos[1] != b->lastPos[1] ||
            b->pos[2] != b->lastPos[2]) {
            continue;
        }
        for (dxContactGroupLink* l = b->previousContacts; l; l = l->next) {
            const dxJointContactGroup* old = l->group;
            // Only groups with the level's set as second geom are copied; contacts with other
            // geoms may have changed even though this body stayed still.
            if (old->geom2 != odeSetID) {
                continue;
            }
            dxJointContactGroup* copy =
                createContactJointLocal(b, nullptr, nullptr, odeSetID, w, context->contactGroup, &__contact_vtable,
                                        old->count, context->space == mSpace);
            if (!copy) {
                continue;
            }
            // The copy brings over the old joints' node fields as well, so attaching to b has to
            // come after it.
            std::memcpy(static_cast<void*>(copy->contacts()), old->contacts(), old->count * sizeof(dxJointContact));
            dJointAttachContactLocal(copy->contacts(), b, nullptr, old->count);
        }
    }
    w->lockDepth--;
}

void CPhysics::setSimRate(float rate) {
    mSimRate = rate;
    // Slower rates get the stronger error correction: 30 and below use 0.75, anything above uses
    // 0.5.
    const float erp = rate <= 30.0f ? 0.75f : 0.5f;
    if (mWorld) {
        WorldSetERP(mWorld, erp);
    }
    const unsigned now = getTime();
    // The first call only starts the clock and prints nothing, as does a call where the clock
    // reads lower than before. Later calls print once a full second has passed.
    if (!mRatePrintStarted || now < mRatePrintTime) {
        mRatePrintStarted = true;
        mRatePrintTime = now;
        return;
    }
    if (now - mRatePrintTime >= kTicksPerSecond) {
        char text[96];
        std::snprintf(text, sizeof(text), "CPhysics::setSimRate: %.1f fps, %.2f erp\n", rate, erp);
        debugPrint(text);
        mRatePrintTime = now;
    }
}

CVector CPhysics::getGravityVector() const {
    return CVector(mWorld->gravity[0], mWorld->gravity[1], mWorld->gravity[2]);
}

void CPhysics::setGravity(const CVector& g) {
    // Reaches the main world only; the chunk world keeps the gravity init gave it. mWorld must
    // exist.
    WorldSetGravity(mWorld, g.x, g.y, g.z);
    mGravityMagnitude = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
}

float CPhysics::convertLbsToMass(float lbs) {
    // Weights are limited to 0.5 to 10000 pounds, so the mass is never zero. At the initial scale
    // of 1000 that means 0.0005 to 10.
    if (lbs > 10000.0f) {
        lbs = 10000.0f;
    }
    if (lbs < 0.5f) {
        lbs = 0.5f;
    }
    return lbs / gPhysicsWeightScale;
}

float CPhysics::convertMassToLbs(float mass) {
    // Not limited, so a round trip need not return the input: 20000 pounds go in as mass 10 and
    // come back as 10000.
    return mass * gPhysicsWeightScale;
}

void CPhysics::activateIsland(dxBody* b) {
    ProfileScope profile(profileTag_CPhysics_activateIslandBody);
    mSpace->cleanGeoms();
    for (dxGeom* g = b->firstGeom; g; g = g->mBodyNext) {
        if (!(g->mFlags & kGeomEnabled)) {
            continue;
        }
        // A slot of -1 means the geom is not yet in the sweep structure. It has to be added first,
        // because the walk below starts from its slot.
        if (g->mSweepSlot == -1 && gSweepObjects->addObject(g) != 1) {
            GTFO("Error adding object to sweep and prune system");
        }
        ProfileScope recursive(profileTag_CPhysics_activateIslandBodyRecursive);
        gSweepObjects->activateIslandRecursive(g->mSweepSlot, false);
    }
}

// Starts from a single geom, and unlike the body version does so even when that geom is not
// enabled.
void CPhysics::activateIsland(dxGeom* g) {
    ProfileScope profile(profileTag_CPhysics_activateIslandGeom);
    mSpace->cleanGeoms();
    if (g->mSweepSlot == -1 && gSweepObjects->addObject(g) != 1) {
        GTFO("Error adding object to sweep and prune system");
    }
    ProfileScope recursive(profileTag_CPhysics_activateIslandGeomRecursive);
    gSweepObjects->activateIslandRecursive(g->mSweepSlot, false);
}

// Gives the velocity change along the normal, at the contact point, per unit of impulse: the
// linear part invMass plus a part from the spin the impulse causes.
float computeInvEffectiveMass(dxBody* b, const SCollisionResult& r) {
    const float n[3] = {r.normal.x, r.normal.y, r.normal.z};
    // Without a normal there is no direction for a lever arm, so only the linear part is returned.
    if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) {
        return b->invMass;
    }
    // Tests the squared length, so the tolerance on the length is about half as wide: 1.01 squares
    // to 1.0201 and is rejected, with 1 returned in place of a result.
    if (std::fabs(dot3(n, n) - 1.0f) >= 0.001f) {
        debugPrintf("*** ERROR *** computeInvEffectiveMass() - invalid collision normal '%f, %f, %f'\n", n[0], n[1],
                    n[2]);
        char text[160];
        std::snprintf(text, sizeof(text), "*** ERROR *** ODE body belongs to actor '%s'\n",
                      b->actor ? physicsActorName(b->actor) : "none");
        debugPrint(text);
        return 1.0f;
    }
    // Lever arm from the body's position to the contact point.
    const float p[3] = {r.point.x - b->pos[0], r.point.y - b->pos[1], r.point.z - b->pos[2]};
    float pn[3];
    cross3(p, n, pn);
    // R · I⁻¹ · Rᵀ · (p × n)
    float local[3], scaled[3], w[3];
    const float* R = b->R;
    for (int i = 0; i < 3; ++i) {
        // Reads R down its columns, the transpose, to bring p × n into body axes, where invI is
        // expressed. The last of the three loops turns the result back to world axes.
        local[i] = R[i] * pn[0] + R[4 + i] * pn[1] + R[8 + i] * pn[2];
    }
    for (int i = 0; i < 3; ++i) {
        scaled[i] = b->invI[4 * i] * local[0] + b->invI[4 * i + 1] * local[1] + b->invI[4 * i + 2] * local[2];
    }
    for (int i = 0; i < 3; ++i) {
        w[i] = R[4 * i] * scaled[0] + R[4 * i + 1] * scaled[1] + R[4 * i + 2] * scaled[2];
    }
    float wp[3];
    cross3(w, p, wp);
    // With invMass 1, an identity invI, normal (1, 0, 0) and arm (0, 2, 0), the spin part is 4 and
    // the result 5. An arm along the normal adds nothing and gives 1.
    return b->invMass + dot3(n, wp);
}
