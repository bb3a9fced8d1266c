// Start-up registration of the level sets and portal world (see world_classes.h).
#include "engine/world/world_classes.h"

void CBreaker::initClass() {}

void CPortalLight::initClass() {}

void CRoom::initClass() {}

void PortalGlobals::initClass() {}
