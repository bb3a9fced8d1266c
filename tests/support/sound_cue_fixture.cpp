// Real cues for tests (see sound_cue_fixture.h).
#include "tests/support/sound_cue_fixture.h"

#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_engine.h"
#include "tools/content/sample_writer.h"
#include "tools/content/sound_def_writer.h"

#include <gtest/gtest.h>

// The order matters: the engine starts, the definition is loaded into it, and the samples that the
// cues refer to by name are delivered last. Failed steps are recorded as expectations, so the
// constructor runs to its end and the test goes on.
CSoundCueSetup::CSoundCueSetup(const std::vector<std::string>& cues, int limit,
                               const std::vector<std::string>& loopingCues, int toneSamples) {
    gSound->mFileName = "";
    EXPECT_TRUE(gSound->init(nullptr, false)); // no file: the three default channels
    SSoundDefinitionDesc desc;
    for (const std::string& name : cues) {
        SSoundCueDesc cue;
        cue.name = name;
        cue.limit = limit;
        cue.sounds = {soundOfSamples({"test_cue_tone"})};
        desc.cues.push_back(cue);
    }
    // These cues share the limit of the one-shot cues and differ in being spatial and in naming
    // the looping sample.
    for (const std::string& name : loopingCues) {
        SSoundCueDesc cue;
        cue.name = name;
        cue.limit = limit;
        cue.spatial = true;
        cue.sounds = {soundOfSamples({"test_cue_loop"}, true)};
        desc.cues.push_back(cue);
    }
    // The bytes stay in a named string because the stream is built from a pointer into it and must
    // not outlive it.
    const std::string file = soundDefinitionBytes(desc);
    CInStreamMemory in(file.data(), int(file.size()));
    String error;
    CStrList warnings;
    EXPECT_TRUE(gSound->loadBinary(in, error, warnings)) << static_cast<const char*>(error);
    SSampleFileOptions looping;
    looping.loop = true;
    const struct {
        const char* name;
        std::string chunk;
    } samples[] = {{"test_cue_tone", sampleChunkBytes(sineTone(1000.0, 8000.0, uint32_t(toneSamples)))},
                   {"test_cue_loop", sampleChunkBytes(sineTone(1000.0, 8000.0, 1400), looping)}};
    // Both samples are delivered even when no looping cue was asked for; their names must match
    // those given to soundOfSamples above.
    for (const auto& sample : samples) {
        CInStreamMemory chunk(sample.chunk.data(), int(sample.chunk.size()));
        String refusal;
        CSoundEngine::packageHandler__smp(int(sample.chunk.size()), sample.name, chunk, refusal);
    }
}

CSoundCueSetup::~CSoundCueSetup() {
    gSound->kill();
    gSound->mFileName = "";
}

// A slot counts when its handle is not 0 and its cue equals the one asked for, so three live
// starts of this cue beside one of another give 3.
int CSoundCueSetup::liveInstancesOf(const HSound& cue) {
    int count = 0;
    for (int slot = 0; slot < kMaxSoundInstances; ++slot) {
        const CSoundCueInstance& instance = gSound->instance(slot);
        count += instance.mHandle != 0 && instance.mCue == cue ? 1 : 0;
    }
    return count;
}

void CSoundCueSetup::stopAll() {
    gSound->stop();
}
