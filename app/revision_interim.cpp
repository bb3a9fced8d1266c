// Revision setting of the programs built at the interim revision.
#include "engine/ground/os/revision.h"

const ERevision gBuildRevision = ERevision::Interim;
