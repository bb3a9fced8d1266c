// The main character's registration (see main_character.h).
#include "engine/characters/main_character.h"

#include "engine/characters/human.h"

bool gCharacterAllowTrot = true;

ENTITY_STAND_IN_CLASS(CMainCharacter, CHuman);
