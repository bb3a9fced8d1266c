// Revision setting of the programs built at the interim revision.
#include "engine/runtime/os/revision.h"

const ERevision gBuildRevision = ERevision::Interim;
