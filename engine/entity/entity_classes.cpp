// Start-up registration of the entity and actor base classes and the actor script group (see entity_classes.h).
#include "engine/entity/entity_classes.h"

void ActorBaseGlobals::initClass() {}

void CActorGroup::initClass() {}

CEntityClassType CEntity::registryEntry("CEntity");

void CEntity::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CGlobalEntity::registryEntry("CGlobalEntity");

void CGlobalEntity::initClass(CEntityClassTypeRegistry*) {
    // The global entity is never created by name, so it stays out of every registry.
}

CEntityClassType CActorBase::registryEntry("CActorBase");

void CActorBase::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CActor::registryEntry("CActor");

void CActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CTrigger::registryEntry("CTrigger");

void CTrigger::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
