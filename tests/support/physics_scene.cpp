// World-step test scenes (see physics_scene.h).
#include "tests/support/physics_scene.h"

#include "engine/ground/memory/scratch_memory.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/island_step.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "engine/physics/space.h"

// Runs the global physics manager for the life of one scene and fills it with bodies, ground and
// joints. The shape makers work out a mass, create a geom in the main space and hand both to body,
// which ties them together; the stacks and chains are built from these. frame and subStep advance
// the world and then check its structure through valid. The state lives in gPhysics, not in the
// object, so two scenes at once would share it. Returned pointers are of use only until the
// destructor shuts the manager down.
CPhysicsScene::CPhysicsScene() {
    // The level set's colliders build their queries on the scratch stack.
    if (!gScratchMemory) {
        initScratchMemory();
    }
    gPhysics->init();
    gPhysics->initSet();
}

// Undoes the constructor in reverse, level set before manager. Scratch memory started by the
// constructor stays up.
CPhysicsScene::~CPhysicsScene() {
    gPhysics->killSet();
    gPhysics->kill();
}

dxBody* CPhysicsScene::body(dxGeom* g, float x, float y, float z, const Mass& m) {
    dxBody* b = BodyCreate(gPhysics->mWorld);
    BodySetMass(b, &m);
    // The geom is tied to the body, so positioning the body is enough to place both.
    GeomSetBody(g, b);
    BodySetPosition(b, x, y, z);
    BodyEnable(b);
    return b;
}

dxBody* CPhysicsScene::sphere(float radius, float x, float y, float z, float mass) {
    Mass m;
    MassSetSphereTotal(&m, mass, radius);
    return body(CreateSphere(gPhysics->mSpace, radius), x, y, z, m);
}

dxBody* CPhysicsScene::box(float side, float x, float y, float z, float mass) {
    Mass m;
    MassSetBoxTotal(&m, mass, side, side, side);
    return body(CreateBox(gPhysics->mSpace, side, side, side), x, y, z, m);
}

dxBody* CPhysicsScene::capsule(float radius, float length, float x, float y, float z, float mass) {
    Mass m;
    // The mass is first worked out at density 1 about axis 3, which is z, and MassAdjust then
    // scales it, inertia included, to the total asked for.
    MassSetCapsule(&m, 1.0f, 3, radius, length);
    MassAdjust(&m, mass);
    return body(CreateCapsule(gPhysics->mSpace, radius, length), x, y, z, m);
}

dxGeom* CPhysicsScene::ground(float height) {
    return CreatePlane(gPhysics->mSpace, 0.0f, 1.0f, 0.0f, height);
}

// The box is 1 ft thick, so its centre sits half a foot below the top: top = 0 puts it at y =
// -0.5. It gets no body, which keeps it static.
dxGeom* CPhysicsScene::groundBox(float width, float top) {
    dxGeom* g = CreateBox(gPhysics->mSpace, width, 1.0f, width);
    GeomSetPosition(g, 0.0f, top - 0.5f, 0.0f);
    return g;
}

std::vector<dxBody*> CPhysicsScene::boxStacks(int stacks, int height) {
    std::vector<dxBody*> bodies;
    for (int s = 0; s < stacks; ++s) {
        for (int i = 0; i < height; ++i) {
            // The remainder picks the place along x and the quotient the row along z: stack 5
            // stands at x = 3, z = 3. Box i is centred at 0.5 + i, so the lowest one rests on y =
            // 0 and neighbours just touch.
            bodies.push_back(box(1.0f, float(s % 4) * 3.0f, 0.5f + float(i), float(s / 4) * 3.0f));
        }
    }
    return bodies;
}

// Bar i reaches from x + i to x + i + 1, and its hinge sits at the near end, where it meets the
// bar before.
std::vector<dxBody*> CPhysicsScene::hingedChain(int links, float x, float y, float z) {
    std::vector<dxBody*> bodies;
    Mass m;
    MassSetBoxTotal(&m, 1.0f, 1.0f, 0.2f, 0.2f);
    for (int i = 0; i < links; ++i) {
        dxBody* b = body(CreateBox(gPhysics->mSpace, 1.0f, 0.2f, 0.2f), x + 0.5f + float(i), y, z, m);
        dxJoint* j = JointCreateHinge(gPhysics->mWorld, nullptr);
        // A null second body ties the first bar to the world. Attaching comes before the anchor
        // and axis, which the joint stores relative to its attached bodies.
        JointAttach(j, b, bodies.empty() ? nullptr : bodies.back());
        JointSetHingeAnchor(j, x + float(i), y, z);
        JointSetHingeAxis(j, 0.0f, 0.0f, 1.0f);
        bodies.push_back(b);
    }
    return bodies;
}

// Capsule i reaches from z + i to z + i + 1: 0.6 of cylinder plus two caps of radius 0.2 make 1
// ft. The first has no joint, so the chain hangs on nothing. Links 1, 2 and 3 get a ball, a hinge
// and a universal joint, and link 4 starts again with a ball.
std::vector<dxBody*> CPhysicsScene::ragdollChain(int links, float x, float y, float z) {
    std::vector<dxBody*> bodies;
    for (int i = 0; i < links; ++i) {
        dxBody* b = capsule(0.2f, 0.6f, x, y, z + 0.5f + float(i));
        if (!bodies.empty()) {
            dxBody* prev = bodies.back();
            const float at = z + float(i);
            switch (i % 3) {
            case 1: {
                dxJoint* j = JointCreateBall(gPhysics->mWorld, nullptr);
                JointAttach(j, b, prev);
                JointSetBallAnchor(j, x, y, at);
                // The ball joint's swing is held back by a weak motor about the world axes.
                dxJoint* motor = JointCreateAMotor(gPhysics->mWorld, nullptr);
                JointAttach(motor, b, prev);
                JointSetAMotorNumAxes(motor, 3);
                for (int k = 0; k < 3; ++k) {
                    JointSetAMotorAxis(motor, k, 0, k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f);
                    // The axis number goes into the bits above the parameter, so k = 2 addresses
                    // group 0x200. A target speed of zero with a small maximum force makes the
                    // motor resist turning without locking the joint.
                    JointSetAMotorParam(motor, (k << 8) | eParamVel, 0.0f);
                    JointSetAMotorParam(motor, (k << 8) | eParamFMax, 0.5f);
                }
                break;
            }
            case 2: {
                dxJoint* j = JointCreateHinge(gPhysics->mWorld, nullptr);
                JointAttach(j, b, prev);
                JointSetHingeAnchor(j, x, y, at);
                JointSetHingeAxis(j, 1.0f, 0.0f, 0.0f);
                JointSetHingeParam(j, eParamLoStop, -1.0f);
                JointSetHingeParam(j, eParamHiStop, 1.0f);
                break;
            }
            default: {
                dxJoint* j = JointCreateUniversal(gPhysics->mWorld, nullptr);
                JointAttach(j, b, prev);
                JointSetUniversalAnchor(j, x, y, at);
                JointSetUniversalAxis1(j, 1.0f, 0.0f, 0.0f);
                JointSetUniversalAxis2(j, 0.0f, 1.0f, 0.0f);
                // 0 addresses the first axis and 0x100 the second; each may turn 0.8 radians
                // either way.
                for (int axis : {0, 0x100}) {
                    JointSetUniversalParam(j, axis | eParamLoStop, -0.8f);
                    JointSetUniversalParam(j, axis | eParamHiStop, 0.8f);
                }
                break;
            }
            }
        }
        bodies.push_back(b);
    }
    return bodies;
}

bool CPhysicsScene::frame(std::string* why) {
    gPhysics->process(1.0f / 30.0f, 2);
    return valid(why);
}

bool CPhysicsScene::subStep(std::string* why) {
    gPhysics->process(1.0f / 60.0f, 1);
    return valid(why);
}

bool CPhysicsScene::valid(std::string* why) const {
    const char* reason = "";
    // The checks run in order and stop at the first that fails, so the reason belongs to that one.
    // why may be null, and it is left alone when all pass.
    const bool ok = gPhysics->mWorld->validate(&reason) && validateIslands(gPhysics->mWorld, &reason) &&
                    gPhysics->mChunkWorld->validate(&reason) && gPhysics->mSpace->validate(&reason);
    if (!ok && why) {
        *why = reason;
    }
    return ok;
}
