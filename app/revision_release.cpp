// Revision setting of the programs built at the release revision.
#include "engine/runtime/os/revision.h"

const ERevision gBuildRevision = ERevision::Release;
