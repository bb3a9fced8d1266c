// Start-up registration of the tower's bosses and flocks (see boss_classes.h).
#include "game/bosses/boss_classes.h"

#include "game/core/core_classes.h"

CEntityClassType VelbinFlock::registryEntry("VelbinFlock", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinFlock::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinFlockManipulator::registryEntry("VelbinFlockManipulator", nullptr, nullptr, 1,
                                                       &VelbinActor::registryEntry, 0);

void VelbinFlockManipulator::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinSquidBoss::registryEntry("VelbinSquidBoss", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinSquidBoss::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinVampireMonster::registryEntry("VelbinVampireMonster", nullptr, nullptr, 1,
                                                     &VelbinActor::registryEntry, 0);

void VelbinVampireMonster::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinYeti::registryEntry("VelbinYeti", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinYeti::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinRavoDevi::registryEntry("VelbinRavoDevi", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinRavoDevi::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType VelbinRobotBoss::registryEntry("VelbinRobotBoss", nullptr, nullptr, 1, &VelbinActor::registryEntry, 0);

void VelbinRobotBoss::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
