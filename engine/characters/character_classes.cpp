// Start-up registration of the characters and cinematics subsystem (see character_classes.h).
#include "engine/characters/character_classes.h"

void CinematGlobals::initClass() {}

void CharacterGlobals::initClass() {}

void CharacterTypesGlobals::initClass() {}

void SScriptWalkInfo::initClass() {}

CEntityClassType CCharacterBase::registryEntry("CCharacterBase");

void CCharacterBase::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CCharacter::registryEntry("CCharacter");

void CCharacter::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CHuman::registryEntry("CHuman");

void CHuman::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CMainCharacter::registryEntry("CMainCharacter");

void CMainCharacter::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CSplinePath::registryEntry("CSplinePath");

void CSplinePath::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CCameraPathActor::registryEntry("CCameraPathActor");

void CCameraPathActor::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
