// The stream manager's entry points (see sample_stream.h).
#include "engine/sound/sample_stream.h"

#include "engine/sound/sample_cache.h"

namespace {
// Provides the shared stream manager, whose open, begin and close calls return false and whose
// other calls do nothing, so callers must cope with refusal.
CStreamManager ourStreamManager;
}

CStreamManager* gStreamManager = &ourStreamManager;

bool CStreamManager::openStream(HSample) {
    return false;
}

bool CStreamManager::beginStreaming(HSample, bool) {
    return false;
}

bool CStreamManager::closeStream(HSample) {
    return false;
}

void CStreamManager::pollStreams() {}

void CStreamManager::renderDebug(CDisplayList*) {}
