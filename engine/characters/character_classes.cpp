// Start-up registration of the characters and cinematics subsystem (see character_classes.h).
#include "engine/characters/character_classes.h"

#include "engine/entity/actor.h"

namespace {
constexpr int kCinematEventCapacity = 64;
}

CEntityClassTypeRegistry gCinematEventRegistry(kCinematEventCapacity);

void CinematGlobals::initClass() {}

void CharacterGlobals::initClass() {}

void CharacterTypesGlobals::initClass() {}

void SScriptWalkInfo::initClass() {}

CEntityClassType CCharacterBase::registryEntry("CCharacterBase", nullptr, nullptr, 1, &CActor::registryEntry, 0);

void CCharacterBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CCharacter::registryEntry("CCharacter", nullptr, nullptr, 1, &CCharacterBase::registryEntry, 0);

void CCharacter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

void CCharacter::queueScriptWalkInfo(SScriptWalkInfo&, bool) {}

CEntityClassType CHuman::registryEntry("CHuman", nullptr, nullptr, 1, &CCharacter::registryEntry, 0);

void CHuman::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

CEntityClassType CMainCharacter::registryEntry("CMainCharacter", nullptr, nullptr, 1, &CHuman::registryEntry, 0);

void CMainCharacter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}
