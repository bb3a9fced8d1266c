// World-step test scenes (see physics_scene.h).
#include "tests/support/physics_scene.h"

#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/island_step.h"
#include "engine/physics/physics.h"
#include "engine/physics/space.h"

CPhysicsScene::CPhysicsScene() {
    gPhysics->init();
    gPhysics->initSet();
}

CPhysicsScene::~CPhysicsScene() {
    gPhysics->killSet();
    gPhysics->kill();
}

dxBody* CPhysicsScene::body(dxGeom* g, float x, float y, float z, const Mass& m) {
    dxBody* b = BodyCreate(gPhysics->mWorld);
    BodySetMass(b, &m);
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

dxGeom* CPhysicsScene::ground(float height) {
    return CreatePlane(gPhysics->mSpace, 0.0f, 1.0f, 0.0f, height);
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
    const bool ok = gPhysics->mWorld->validate(&reason) && validateIslands(gPhysics->mWorld, &reason) &&
                    gPhysics->mChunkWorld->validate(&reason) && gPhysics->mSpace->validate(&reason);
    if (!ok && why) {
        *why = reason;
    }
    return ok;
}
