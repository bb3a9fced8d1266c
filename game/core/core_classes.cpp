// Start-up registration of the game core (see core_classes.h).
#include "game/core/core_classes.h"

void VelbinGameTypeGlobals::initClass() {}

void VelbinInputGlobals::initClass() {}

void VelbinStatGlobals::initClass() {}

CEntityClassType VelbinActor::registryEntry("VelbinActor");

void VelbinActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinGameType::registryEntry("VelbinGameType");

void VelbinGameType::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
