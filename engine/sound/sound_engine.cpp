// Sound engine entry points (see sound_engine.h).
#include "engine/sound/sound_engine.h"

#include "engine/files/strings/kstring.h"
#include "engine/files/strings/strlist.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sound_device.h"

namespace {
CSoundEngine ourSound;
}

CSoundEngine* gSound = &ourSound;

void killSoundImmediately() {
    gSoundDevice->kill();
}

// Until cues are built the engine only runs the device and the sample cache, so that the
// mixer's output (and the movies' sound through it) runs from start-up to shut-down.
void CSoundEngine::init(const char*, bool) {
    gSoundDevice->init();
    gSampleCache->init();
}

void CSoundEngine::kill() {
    gSampleCache->kill();
    gSoundDevice->kill();
}

void CSoundEngine::process(float dt) {
    gSoundDevice->process(dt);
    gSampleCache->process(dt);
}
void CSoundEngine::stop() {}
void CSoundEngine::pause(bool, bool) {}
void CSoundEngine::setListener(const CVector*, const CVector*, const CEulerAngles*, int) {}
void CSoundEngine::setMasterReverb(int) {}
namespace {

// Caches the chunk's sample; the handler keeps no reference.
void cacheChunk(const char* handler, const char* what, const char* name, CInStream& stream,
                ESampleCacheControl control) {
    String error;
    CStrList errors;
    if (gSampleCache->cache(stream, name, control, error, errors) < 0) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, handler, "Could not load %s'%s' from package, error: %s\n", what, name,
                      static_cast<const char*>(error));
    }
}

} // namespace

void CSoundEngine::packageHandler__smp(int, const char* name, CInStream& stream) {
    cacheChunk("CSoundEngine::packageHandler__smp", "sample ", name, stream, eSampleCacheControl_Static);
}

void CSoundEngine::packageHandler_ssmp(int, const char* name, CInStream& stream) {
    cacheChunk("CSoundEngine::packageHandler_ssmp", "streaming sample ", name, stream, eSampleCacheControl_Stream);
}

void CSoundEngine::packageHandler_dsmp(int, const char* name, CInStream& stream) {
    cacheChunk("CSoundEngine::packageHandler_dsmp", "on demand sample ", name, stream, eSampleCacheControl_Demand);
}

void CSoundEngine::removeUnused() {
    gSampleCache->removeUnused();
}
void CSoundEngine::stopMusic() {}
void CSoundEngine::stopAmbience() {}
void CSoundEngine::startMusic() {}
void CSoundEngine::startAmbience() {}

void CSoundEngine::addDebugToDisplayList(CDisplayList&) {}
