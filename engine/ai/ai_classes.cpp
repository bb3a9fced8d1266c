// Start-up registration of AI and navigation (see ai_classes.h).
#include "engine/ai/ai_classes.h"

#include "engine/entity/actor.h"

void AIGlobals::initClass() {}

CEntityClassType CAINode::registryEntry("CAINode", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CAINode::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CMediumPeople::registryEntry("CMediumPeople", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CMediumPeople::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
