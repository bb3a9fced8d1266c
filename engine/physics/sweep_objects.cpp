// The sweep-and-prune broad phase (see sweep_objects.h).
#include "engine/physics/sweep_objects.h"

namespace {
CSweepObjects ourSweepObjects;
}

CSweepObjects* gSweepObjects = &ourSweepObjects;

void CSweepObjects::init() {}

// No broad phase yet: there is nothing to register the geom in, and no pair set to walk.
int CSweepObjects::addObject(dxGeom*) {
    return 1;
}

void CSweepObjects::activateIslandRecursive(int, bool) {}
