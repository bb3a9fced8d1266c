// Rigid-body world manager entry points (see physics.h).
#include "engine/physics/physics.h"

namespace {
CPhysics ourPhysics;
}

CPhysics* gPhysics = &ourPhysics;

void CPhysics::init() {}
void CPhysics::kill() {}

void CPhysics::process(float dt, int subSteps) {
    mSimulatedTime += double(dt);
    mLastSubSteps = subSteps;
    ++mStepCount;
}

void CPhysics::stop() {}
