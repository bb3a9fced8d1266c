// Start-up registration of the sound engine (see sound_classes.h).
#include "engine/sound/sound_classes.h"

// Keeps a flag and a counter and plays nothing: cache sets the flag, start counts requests while
// it is set, and assigning an int clears both.
void SoundGlobals::initClass() {}

void HSound::initClass() {}

bool HSound::cache(const char* name, String&, CStrList&, bool) {
    // A null or empty name returns false; the count restarts either way.
    cached = name && *name;
    startCount = 0;
    return cached;
}

// The value is ignored, so any int releases the cue.
HSound& HSound::operator=(int) {
    cached = false;
    startCount = 0;
    return *this;
}

HSoundInstance HSound::start(const CVector&, void*, const char*, int) {
    startCount += cached ? 1 : 0;
    return HSoundInstance();
}

HSoundInstance HSound::start(const CVector*, void*, const char*, int) {
    startCount += cached ? 1 : 0;
    return HSoundInstance();
}

HSoundInstance HSound::start(void*, const char*, int, bool) {
    startCount += cached ? 1 : 0;
    return HSoundInstance();
}

void HSoundInstance::initClass() {}

void SSfxInfo::initClass() {}
