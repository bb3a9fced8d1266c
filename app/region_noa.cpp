// Region setting of velbin_noa (America).
#include "engine/ground/os/region.h"

const ERegion gBuildRegion = ERegion::NOA;
