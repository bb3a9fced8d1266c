// Region setting of velbin_noa (America).
#include "engine/runtime/region.h"

const ERegion gBuildRegion = ERegion::NOA;
