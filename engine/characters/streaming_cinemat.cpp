// Streamed cinematics (see streaming_cinemat.h).
#include "engine/characters/streaming_cinemat.h"

void CStreamingCinemat::packageHandler__cin(int, const char*, CInStream&) {}
void processStreamingCinemats(float) {}
void applyStreamingCinemats() {}
void stopStreamingCinemats() {}

void resetStreamingCinematCache() {}
