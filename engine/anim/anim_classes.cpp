// Start-up registration of the skeletal animation subsystem (see anim_classes.h).
#include "engine/anim/anim_classes.h"

void AnimatedModelGlobals::initClass() {}

CEntityClassType CBoneSimActorBase::registryEntry("CBoneSimActorBase");

void CBoneSimActorBase::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CBoneSimActor::registryEntry("CBoneSimActor");

void CBoneSimActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CAnimatedModel::registryEntry("CAnimatedModel");

void CAnimatedModel::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
