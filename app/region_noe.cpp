// Region setting of velbin_noe (Europe).
#include "engine/runtime/os/region.h"

const ERegion gBuildRegion = ERegion::NOE;
