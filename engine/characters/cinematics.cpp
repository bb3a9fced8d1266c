// Streamed cinematics entry points (see cinematics.h).
#include "engine/characters/cinematics.h"

// Defines streamed cinematics and character-information entry points with empty bodies, so calling
// them changes nothing, plus the registry of cinematic event classes, constructed with 64.
void CStreamingCinemat::packageHandler__cin(int, const char*, CInStream&) {}
void CCharacterInfoManager::packageHandler__cib(int, const char*, CInStream&) {}
void CCharacterInfoManager::kill() {}
void processStreamingCinemats(float) {}
void applyStreamingCinemats() {}
void stopStreamingCinemats() {}

namespace {
constexpr int kCinematEventCapacity = 64;
}

CEntityClassTypeRegistry gCinematEventRegistry(kCinematEventCapacity);
