// Character information (see character_info.h).
#include "engine/characters/character_info.h"

void CCharacterInfoManager::packageHandler__cib(int, const char*, CInStream&) {}
void CCharacterInfoManager::kill() {}

void CCharacterInfoManager::reset() {}
