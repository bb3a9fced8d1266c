// Start-up registration of the entity folder's remaining classes (see entity_classes.h).
#include "engine/entity/entity_classes.h"

CEntityClassType CTrigger::registryEntry("CTrigger", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CTrigger::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
