// Start-up registration of the skeletal animation subsystem (see anim_classes.h).
#include "engine/anim/anim_classes.h"

#include "engine/entity/actor.h"
#include "engine/physobj/physical_actor_classes.h"

// Defines the registry entries of the skeletal animation classes and enters them in the registry
// passed to each initClass. An entry points to its parent's entry, which forms the chain
// CBoneSimActor, CBoneSimActorBase, CActor. The script group here has nothing to register.
void AnimatedModelGlobals::initClass() {}

CEntityClassType CBoneSimActorBase::registryEntry("CBoneSimActorBase", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CBoneSimActorBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CBoneSimActor::registryEntry("CBoneSimActor", nullptr, nullptr, 1, &CBoneSimActorBase::registryEntry,
                                              0);

void CBoneSimActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

// Descends from CProp, not from the bone-simulation classes above.
CEntityClassType CAnimatedModel::registryEntry("CAnimatedModel", nullptr, nullptr, 1, &CProp::registryEntry, 0);

void CAnimatedModel::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
