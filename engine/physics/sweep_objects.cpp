// The sweep-and-prune broad phase (see sweep_objects.h).
#include "engine/physics/sweep_objects.h"

namespace {
CSweepObjects ourSweepObjects;
}

CSweepObjects* gSweepObjects = &ourSweepObjects;

void CSweepObjects::init() {}
