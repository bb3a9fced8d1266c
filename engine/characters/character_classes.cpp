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

ENTITY_STAND_IN_CLASS(CCharacterBase, CActor);

ENTITY_STAND_IN_CLASS(CCharacter, CCharacterBase);

void CCharacter::queueScriptWalkInfo(SScriptWalkInfo&, bool) {}

ENTITY_STAND_IN_CLASS(CHuman, CCharacter);

ENTITY_STAND_IN_CLASS(CMainCharacter, CHuman);

ENTITY_STAND_IN_CLASS(CSplinePath, CActor);

ENTITY_STAND_IN_CLASS(CCameraPathActor, CSplinePath);

ENTITY_STAND_IN_CLASS(CCinematicSkeletonModel, CActor);
