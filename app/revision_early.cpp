// Revision setting of the programs built at the early revision, the pre-release build 0.8.
#include "engine/ground/os/revision.h"

const ERevision gBuildRevision = ERevision::Early;
