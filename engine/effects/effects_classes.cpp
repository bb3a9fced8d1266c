// Start-up registration of the effects subsystem (see effects_classes.h).
#include "engine/effects/effects_classes.h"

void ParticleFxGlobals::initClass() {}
