// Start-up registration of the tower game (see tower_classes.h).
#include "game/tower/tower_classes.h"

CEntityClassType VelbinTower::registryEntry("VelbinTower");

void VelbinTower::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinPlatform::registryEntry("VelbinPlatform");

void VelbinPlatform::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinInputModels::registryEntry("VelbinInputModels");

void VelbinInputModels::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinShape::registryEntry("VelbinShape");

void VelbinShape::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinBlockingVolumeShooter::registryEntry("VelbinBlockingVolumeShooter");

void VelbinBlockingVolumeShooter::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinPibbetSpawn::registryEntry("VelbinPibbetSpawn");

void VelbinPibbetSpawn::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinHammerBlocker::registryEntry("VelbinHammerBlocker");

void VelbinHammerBlocker::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinPhysicsModel::registryEntry("VelbinPhysicsModel");

void VelbinPhysicsModel::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinShapePhys::registryEntry("VelbinShapePhys");

void VelbinShapePhys::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinPibbet::registryEntry("VelbinPibbet");

void VelbinPibbet::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
