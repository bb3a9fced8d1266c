// The sound engine's tests' set-up: the common sound fixture with the whole engine instead of
// the device alone. A test writes a sound definition and samples on the scratch disc and
// starts the engine from them; each frame runs the asynchronous loads, then the engine's step.
// Everything is put back afterwards (the engine killed, its file name and the serial counter
// as they were, the asynchronous loads stopped).
#pragma once

#include "engine/media/sound/sound_engine.h"
#include "tests/engine/media/sound/sound_fixture.h"
#include "tests/support/wav_measures.h"
#include "tools/content/sample_writer.h"
#include "tools/content/sound_def_writer.h"

#include <cstdint>
#include <string>
#include <vector>

class SoundEngineFixture : public SoundFixture {
  protected:
    void startSound() override;
    void stopSound() override;
    void step(float dt) override;

    // Writes "sound\test.snb" and starts the engine with it; false when init fails.
    bool start(const SSoundDefinitionDesc& desc);
    // A sample file "sound\<name>.smp" on the disc (mounted at once).
    void addSample(const std::string& name, const std::vector<int16_t>& pcm, bool loop = false);
    // A one-shot 1 kHz tone of `samples` samples.
    void addTone(const std::string& name, uint32_t samples = 3200, bool loop = false);
    // A cue with one sound of the given samples.
    static SSoundCueDesc cue(const std::string& name, const std::vector<std::string>& samples, int limit = 8);
    // The cue cached by name (its samples loaded); fails the test when it is not.
    HSound cached(const char* name);

    uint32_t mSavedUid = 0;
};
