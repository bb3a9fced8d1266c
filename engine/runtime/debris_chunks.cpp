// Debris chunks (see debris_chunks.h).
#include "engine/runtime/debris_chunks.h"

namespace {
CChunkManager theChunkManager;
}

CChunkManager* gChunks = &theChunkManager;

void CChunkManager::init() {}
void CChunkManager::kill() {}
void CChunkManager::process(float) {}
