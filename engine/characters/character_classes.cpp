// Start-up registration of the characters and cinematics subsystem (see character_classes.h).
#include "engine/characters/character_classes.h"

#include "engine/entity/actor.h"

ENTITY_STAND_IN_CLASS(CHuman, CCharacter);

ENTITY_STAND_IN_CLASS(CMainCharacter, CHuman);
