// The sound engine's tests' set-up (see sound_engine_fixture.h).
#include "tests/engine/media/sound/sound_engine_fixture.h"

#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/async_load_manager.h"
#include "platform/dvd/dvd.h"

// Runs the whole engine through the base fixture's hooks. startSound brings up only the
// asynchronous I/O, because the engine needs its definition on the disc first and so waits for
// start(). Each step pumps the loads before the engine's process, and stopSound ends the engine
// before the load manager and the I/O under it.
void SoundEngineFixture::startSound() {
    mSavedUid = HSoundInstance::nextUid;
    initAsyncIO();
}

void SoundEngineFixture::stopSound() {
    gSound->kill();
    // init with a null name reloads the last file, so a name left here would carry over into the
    // next test.
    gSound->mFileName = "";
    gSound->mDebugMode = 0;
    gAsyncLoadManager->kill();
    killAsyncIO();
    HSoundInstance::nextUid = mSavedUid;
}

void SoundEngineFixture::step(float dt) {
    // Reads finish within the frame: the drive is waited for between the manager's steps.
    for (int i = 0; i < 8; ++i) {
        // A load that needs several manager steps gets up to eight per frame, with the drive idle
        // before each next one.
        gAsyncLoadManager->process();
        DVDHostWaitIdle();
    }
    gSound->process(dt);
}

bool SoundEngineFixture::start(const SSoundDefinitionDesc& desc) {
    mDisc->add("sound/test.snb", soundDefinitionBytes(desc));
    mDisc->mount();
    return gSound->init("test", false);
}

void SoundEngineFixture::addSample(const std::string& name, const std::vector<int16_t>& pcm, bool loop) {
    SSampleFileOptions options;
    options.loop = loop;
    mDisc->add("sound/" + name + ".smp", sampleFileBytes(pcm, options));
    mDisc->mount();
}

void SoundEngineFixture::addTone(const std::string& name, uint32_t samples, bool loop) {
    addSample(name, sineTone(1000.0, 8000.0, samples), loop);
}

SSoundCueDesc SoundEngineFixture::cue(const std::string& name, const std::vector<std::string>& samples, int limit) {
    SSoundCueDesc c;
    c.name = name;
    c.limit = limit;
    c.sounds = {soundOfSamples(samples)};
    return c;
}

HSound SoundEngineFixture::cached(const char* name) {
    HSound sound;
    String error;
    CStrList errors;
    // A failed expectation does not return, so the caller still receives the handle and should
    // check it.
    EXPECT_TRUE(sound.cache(name, error, errors, true)) << static_cast<const char*>(error);
    EXPECT_EQ(errors.count(), 0) << (errors.count() ? errors.get(0) : "");
    return sound;
}
