// Revision setting of the programs built at the release revision.
#include "engine/ground/os/revision.h"

const ERevision gBuildRevision = ERevision::Release;
