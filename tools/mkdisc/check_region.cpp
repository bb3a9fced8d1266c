// The program's loaders are linked into the disc tool, and the engine asks for the build's
// region; nothing the check loads depends on it.
#include "engine/ground/os/region.h"

const ERegion gBuildRegion = ERegion::NOE;
