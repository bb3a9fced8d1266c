// Start-up registration of the tower game (see tower_classes.h).
#include "game/tower/tower_classes.h"

#include "engine/entity/actor.h"
#include "engine/physobj/physics_object.h"
#include "game/core/core_classes.h"

CEntityClassType VelbinTower::registryEntry("VelbinTower", nullptr, nullptr, 1, &VelbinGameType::registryEntry, 0);

void VelbinTower::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinPlatform::registryEntry("VelbinPlatform", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinPlatform::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinInputModels::registryEntry("VelbinInputModels", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void VelbinInputModels::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinShape::registryEntry("VelbinShape", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinShape::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinBlockingVolumeShooter::registryEntry("VelbinBlockingVolumeShooter", nullptr, nullptr, 1,
                                                            &VelbinActor::registryEntry, 0);

void VelbinBlockingVolumeShooter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinPibbetSpawn::registryEntry("VelbinPibbetSpawn", nullptr, nullptr, 1, &VelbinActor::registryEntry,
                                                  0);

void VelbinPibbetSpawn::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinHammerBlocker::registryEntry("VelbinHammerBlocker", nullptr, nullptr, 1,
                                                    &VelbinActor::registryEntry, 0);

void VelbinHammerBlocker::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinPhysicsModel::registryEntry("VelbinPhysicsModel", nullptr, nullptr, 1,
                                                   &CPhysicsObject::registryEntry, 0);

void VelbinPhysicsModel::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinShapePhys::registryEntry("VelbinShapePhys", nullptr, nullptr, 1, &CPhysicsObject::registryEntry,
                                                0);

void VelbinShapePhys::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinPibbet::registryEntry("VelbinPibbet", nullptr, nullptr, 1, &CPhysicsObject::registryEntry, 0);

void VelbinPibbet::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
