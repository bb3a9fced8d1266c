// Start-up registration of the level props and machinery (see levelactor_classes.h).
#include "game/actors/levelactor_classes.h"

#include "engine/entity/actor.h"
#include "game/core/core_classes.h"

CEntityClassType VelbinCineCam::registryEntry("VelbinCineCam", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void VelbinCineCam::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinLight::registryEntry("VelbinLight", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinLight::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinSwitch::registryEntry("VelbinSwitch", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinSwitch::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinBlockingVolume::registryEntry("VelbinBlockingVolume", nullptr, nullptr, 1,
                                                     &VelbinActor::registryEntry, 0);

void VelbinBlockingVolume::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinPivot::registryEntry("VelbinPivot", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinPivot::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinLinearActuator::registryEntry("VelbinLinearActuator", nullptr, nullptr, 1,
                                                     &VelbinActor::registryEntry, 0);

void VelbinLinearActuator::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinUnderwaterBubbles::registryEntry("VelbinUnderwaterBubbles", nullptr, nullptr, 1,
                                                        &VelbinActor::registryEntry, 0);

void VelbinUnderwaterBubbles::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinUnderwaterBubbleEmitter::registryEntry("VelbinUnderwaterBubbleEmitter", nullptr, nullptr, 1,
                                                              &CActor::registryEntry, 0);

void VelbinUnderwaterBubbleEmitter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinUnderwaterBubbleBV::registryEntry("VelbinUnderwaterBubbleBV", nullptr, nullptr, 1,
                                                         &CActor::registryEntry, 0);

void VelbinUnderwaterBubbleBV::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinAnimatedTagAttachments::registryEntry("VelbinAnimatedTagAttachments", nullptr, nullptr, 1,
                                                             &VelbinActor::registryEntry, 0);

void VelbinAnimatedTagAttachments::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinPirateJoustingGameType::registryEntry("VelbinPirateJoustingGameType", nullptr, nullptr, 1,
                                                             &VelbinGameType::registryEntry, 0);

void VelbinPirateJoustingGameType::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinPirateShip::registryEntry("VelbinPirateShip", nullptr, nullptr, 1, &VelbinActor::registryEntry,
                                                 0);

void VelbinPirateShip::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinClouds::registryEntry("VelbinClouds", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinClouds::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinLightSwitch::registryEntry("VelbinLightSwitch", nullptr, nullptr, 1, &VelbinActor::registryEntry,
                                                  0);

void VelbinLightSwitch::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinModelEmitter::registryEntry("VelbinModelEmitter", nullptr, nullptr, 1,
                                                   &VelbinActor::registryEntry, 0);

void VelbinModelEmitter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinProp::registryEntry("VelbinProp", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinProp::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinEnvironmentProp::registryEntry("VelbinEnvironmentProp", nullptr, nullptr, 1,
                                                      &VelbinActor::registryEntry, 0);

void VelbinEnvironmentProp::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
