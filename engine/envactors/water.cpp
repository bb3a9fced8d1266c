// Water state shared with the back end (see water.h).
#include "engine/envactors/water.h"

bool gUsePlanarReflectionUVMapping = true;
