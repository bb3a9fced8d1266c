// Region setting of velbin_noe (Europe).
#include "engine/ground/os/region.h"

const ERegion gBuildRegion = ERegion::NOE;
