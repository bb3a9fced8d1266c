// The region seen by test programs, which link the engine without an app/ region file.
#include "engine/ground/os/region.h"

const ERegion gBuildRegion = ERegion::NOE;
