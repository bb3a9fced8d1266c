// Island stepping and auto-disable (see island_step.h).
#include "engine/physics/island_step.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom.h"
#include "engine/physics/solver.h"
#include "engine/physics/space.h"

#include <alloca.h>
#include <new>

namespace {

// Either flag keeps a body out of the step: it gets no place in the solver's arrays, and the
// joints and contacts that lead to it are skipped.
constexpr unsigned kAsleep = kBodyDisabled | kBodyLocked;

// The body a contact group joins to p (null for static geometry).
dxBody* otherBody(const dxJointContactGroup* g, const dxBody* p) {
    // Only the first contact is read, and it speaks for the whole group, so the group must hold at
    // least one; the callers here test the count first.
    const dxJointContact& c = g->contacts()[0];
    return c.node[0].body == p ? c.node[1].body : c.node[0].body;
}

// Step-local arrays, sized after every body this step will reach is awake.
struct SIslandArrays {
    dxBody** bodies;
    int bodyCount;
    int bodyCap;
    dxJoint** joints;
    int jointCount;
    int jointCap;
    dxJoint** contacts;
    int contactCount;
    int contactCap;
    dxBody** stack;
    int stackCount;
};

// Tags p's unvisited joints and contact groups and the awake bodies behind them.
void visit(SIslandArrays& a, dxBody* p, int island) {
    // A joint between two awake bodies sits in both their lists. Its tag makes the second visit
    // pass over it, so the solver gets it once.
    for (dxJointNode* n = p->firstJoint; n; n = n->next) {
        dxJoint* j = n->joint;
        dxBody* o = n->body;
        // Careful: a joint to a body that is still asleep (only a locked one can be) has no row
        // index for that body; it takes no part in this step.
        if (j->tag || (o && (o->flags & kAsleep))) {
            continue;
        }
        j->tag = 1;
        if (a.jointCount >= a.jointCap) {
            GTFO("processBodiesAndJoints - Joint array overflow");
        }
        a.joints[a.jointCount++] = j;
        if (o && !o->tag) {
            // Tagged when pushed, not when popped, so a body reachable by several paths enters the
            // stack once and one slot per body is enough.
            o->tag = 1;
            o->island = island;
            a.stack[a.stackCount++] = o;
        }
    }
    for (dxContactGroupLink* l = p->currentContacts; l; l = l->next) {
        dxJointContactGroup* g = l->group;
        if (g->count < 1) {
            continue;
        }
        dxJointContact* first = g->contacts();
        if (first->tag) {
            continue;
        }
        // The first contact's tag stands for the whole group. It is set before the sleep test, so
        // a group skipped for a sleeping body is not examined again.
        first->tag = 1;
        dxBody* o = otherBody(g, p);
        if (o && (o->flags & kAsleep)) {
            continue;
        }
        if (o && !o->tag) {
            o->tag = 1;
            o->island = island;
            a.stack[a.stackCount++] = o;
        }
        if (a.contactCount + g->count > a.contactCap) {
            GTFO("processBodiesAndJoints - Contact array overflow");
        }
        for (int i = 0; i < g->count; ++i) {
            a.contacts[a.contactCount++] = first + i;
        }
    }
}

} // namespace

void WorldStepFast1(dxWorld* world, float stepSize, int) {
    processBodiesAndJoints(world, stepSize);
}

void processBodiesAndJoints(dxWorld* world, float h) {
    // With no enabled body the step ends here, before postSolverStep, so no contact list is
    // rotated either.
    if (!world->firstEnabled) {
        return;
    }
    // Bodies joined to awake ones wake too. So do sleepers named by this step's contact groups:
    // a wake-up that the full wake list dropped still left the body in a group.
    world->lockDepth++;
    for (dxBody* b = world->firstEnabled; b; b = b->nextEnabled) {
        for (dxJointNode* n = b->firstJoint; n; n = n->next) {
            if (n->body && (n->body->flags & kBodyDisabled)) {
                BodyEnableAlreadyLocked(n->body);
            }
        }
        for (dxContactGroupLink* l = b->currentContacts; l; l = l->next) {
            if (l->group->count < 1) {
                continue;
            }
            dxBody* o = otherBody(l->group, b);
            // A locked sleeper is left alone when merely touched, whereas the joint loop above
            // wakes a disabled neighbour whatever its lock flag says.
            if (o && (o->flags & kBodyDisabled) && !(o->flags & kBodyLocked)) {
                BodyEnableAlreadyLocked(o);
            }
        }
    }
    world->lockDepth--;

    // Sized now, after the wake-ups above, from what the enabled bodies can reach.
    SIslandArrays a{};
    // Both caps are upper bounds, since anything between two enabled bodies is counted from each
    // side: one group of 4 contacts adds 8 to contactCap but fills 4 slots.
    int jointCap = 0;
    int contactCap = 0;
    for (dxBody* b = world->firstEnabled; b; b = b->nextEnabled) {
        b->tag = 0;
        for (dxJointNode* n = b->firstJoint; n; n = n->next) {
            n->joint->tag = 0;
            ++jointCap;
        }
        for (dxContactGroupLink* l = b->currentContacts; l; l = l->next) {
            contactCap += l->group->count;
        }
    }
    for (dxJoint* j = world->firstJoint; j; j = j->next) {
        j->tag = 0;
    }
    a.bodyCap = world->enabledCount;
    a.jointCap = jointCap;
    a.contactCap = contactCap;
    // This memory lasts until the function returns, which covers the solver's run; allocating it
    // in a helper would leave dangling pointers. The extra slot keeps the sizes above zero.
    a.bodies = static_cast<dxBody**>(alloca((a.bodyCap + 1) * sizeof(dxBody*)));
    a.joints = static_cast<dxJoint**>(alloca((jointCap + 1) * sizeof(dxJoint*)));
    a.contacts = static_cast<dxJoint**>(alloca((contactCap + 1) * sizeof(dxJoint*)));
    a.stack = static_cast<dxBody**>(alloca((a.bodyCap + 1) * sizeof(dxBody*)));

    int island = 0;
    // Flood fill: each untagged awake body seeds an island and the stack brings in everything
    // reachable from it before the next seed. With A joined to B and C alone, A and B get island 0
    // and C gets island 1, in adjacent runs of the array.
    for (dxBody* b = world->firstEnabled; b; b = b->nextEnabled) {
        if ((b->flags & kAsleep) || b->tag) {
            continue;
        }
        b->tag = 1;
        b->island = island;
        a.bodies[a.bodyCount++] = b;
        visit(a, b, island);
        while (a.stackCount > 0) {
            dxBody* p = a.stack[--a.stackCount];
            if (a.bodyCount >= a.bodyCap) {
                GTFO("processBodiesAndJoints - Body array overflow");
            }
            a.bodies[a.bodyCount++] = p;
            visit(a, p, island);
        }
        ++island;
    }

    // The enabled list in island order.
    dxBody* prev = nullptr;
    // The links are rebuilt from the array, so each island becomes one unbroken run of the list.
    // postSolverStep finds the islands by those runs and must come after this.
    for (int i = 0; i < a.bodyCount; ++i) {
        dxBody* b = a.bodies[i];
        b->prevEnabled = prev;
        b->nextEnabled = i + 1 < a.bodyCount ? a.bodies[i + 1] : nullptr;
        prev = b;
    }
    world->firstEnabled = a.bodyCount ? a.bodies[0] : nullptr;

    SSolverInstance* solver = new (std::nothrow) SSolverInstance;
    if (!solver) {
        GTFO("CPhysics::startSolving - Out of memory");
    }
    solver->setup(world, a.bodies, a.bodyCount, a.joints, a.jointCount, a.contacts, a.contactCount, h);
    solver->runSolver();
    solver->freeMemory();
    delete solver;

    postSolverStep(world, h);
}

void postSolverStep(dxWorld* world, float h) {
    const int n = world->enabledCount;
    // The list is copied first because putting bodies to sleep below may change its links while
    // the islands are still being walked.
    dxBody** bodies = static_cast<dxBody**>(alloca((n + 1) * sizeof(dxBody*)));
    int count = 0;
    for (dxBody* b = world->firstEnabled; b && count < n; b = b->nextEnabled) {
        bodies[count++] = b;
    }
    for (int i = 0; i < count; ++i) {
        dxBody* b = bodies[i];
        for (dxGeom* g = b->firstGeom; g; g = g->mBodyNext) {
            g->mFlags |= kGeomDirty | kGeomBoxStale | kGeomMoved;
            // Moved geoms go to the head of their space, where its clean pass looks for them.
            if (g->mParentSpace) {
                g->mParentSpace->dirty(g);
            }
        }
        // The contacts just solved stay readable as the previous ones, and the next step's
        // contacts start from an empty list.
        b->previousContacts = b->currentContacts;
        b->currentContacts = nullptr;
    }
    world->stepContactCount = 0;

    world->lockDepth++;
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && bodies[end]->island == bodies[first]->island) {
            ++end;
        }
        float timer = 0.0f;
        bool slow = true;
        // The island shares one timer, the largest among its bodies, so a body that was active
        // recently keeps its whole island awake. Speeds are compared squared, and a single body at
        // 1 or above, linear or angular, makes the island count as moving.
        for (int i = first; i < end; ++i) {
            const dxBody* b = bodies[i];
            if (b->autoDisableTimer > timer) {
                timer = b->autoDisableTimer;
            }
            const float v2 = b->lvel[0] * b->lvel[0] + b->lvel[1] * b->lvel[1] + b->lvel[2] * b->lvel[2];
            const float w2 = b->avel[0] * b->avel[0] + b->avel[1] * b->avel[1] + b->avel[2] * b->avel[2];
            slow = slow && v2 < 1.0f && w2 < 1.0f;
        }
        float t = 1.0f;
        if (slow) {
            // A moving island goes back to a full second, a slow one counts down by the step. With
            // h = 0.25 the timer runs 0.75, 0.5, 0.25, 0, and the island sleeps on the fourth slow
            // step. The clamp to zero makes the exact comparison below reliable.
            t = timer - h;
            if (t < 0.0f) {
                t = 0.0f;
            }
        }
        for (int i = first; i < end; ++i) {
            bodies[i]->autoDisableTimer = t;
            if (t == 0.0f) {
                BodyDisableAlreadyLocked(bodies[i]);
            }
        }
        first = end;
    }
    world->lockDepth--;
}

bool validateIslands(const dxWorld* world, const char** why) {
    auto fail = [why](const char* reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    const dxBody* prev = nullptr;
    for (const dxBody* b = world->firstEnabled; b; b = b->nextEnabled) {
        // Tags must rise strictly along the list. The flood fill leaves 1 in each body, so this
        // holds only once the bodies have been renumbered after it.
        if (prev && (b->island < prev->island || b->tag <= prev->tag)) {
            return fail("enabled list out of island order");
        }
        prev = b;
        for (const dxJointNode* n = b->firstJoint; n; n = n->next) {
            const dxBody* o = n->body;
            if (o && !(o->flags & kAsleep) && o->island != b->island) {
                return fail("joined bodies in different islands");
            }
        }
        // The step has already moved its contacts to the previous list, so that is where the
        // groups that formed the islands are found.
        for (const dxContactGroupLink* l = b->previousContacts; l; l = l->next) {
            if (l->group->count < 1) {
                return fail("empty contact group");
            }
            const dxBody* o = otherBody(l->group, b);
            if (o && !(o->flags & kAsleep) && o->island != b->island) {
                return fail("touching bodies in different islands");
            }
        }
    }
    return true;
}
