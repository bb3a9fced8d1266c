// Sound engine entry points (see sound_engine.h).
#include "engine/sound/sound_engine.h"

namespace {
CSoundEngine ourSound;
}

CSoundEngine* gSound = &ourSound;

void killSoundImmediately() {}

void CSoundEngine::init(const char*, bool) {}
void CSoundEngine::kill() {}
void CSoundEngine::process(float) {}
void CSoundEngine::stop() {}
void CSoundEngine::pause(bool, bool) {}
void CSoundEngine::setListener(const CVector*, const CVector*, const CEulerAngles*, int) {}
void CSoundEngine::setMasterReverb(int) {}
void CSoundEngine::packageHandler__smp(int, const char*, CInStream&) {}
void CSoundEngine::packageHandler_ssmp(int, const char*, CInStream&) {}
void CSoundEngine::packageHandler_dsmp(int, const char*, CInStream&) {}

void CSoundEngine::removeUnused() {}
void CSoundEngine::stopMusic() {}
void CSoundEngine::stopAmbience() {}
void CSoundEngine::startMusic() {}
void CSoundEngine::startAmbience() {}

void CSoundEngine::addDebugToDisplayList(CDisplayList&) {}
