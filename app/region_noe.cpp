// Region setting of velbin_noe (Europe).
#include "engine/runtime/region.h"

const ERegion gBuildRegion = ERegion::NOE;
