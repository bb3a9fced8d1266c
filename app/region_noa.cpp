// Region setting of velbin_noa (America).
#include "engine/runtime/os/region.h"

const ERegion gBuildRegion = ERegion::NOA;
