// Real cues for tests (see sound_cue_setup.h).
#include "tests/support/sound_cue_setup.h"

#include "engine/files/stream/stream_memory.h"
#include "engine/files/strings/strlist.h"
#include "engine/sound/sound_engine.h"
#include "tests/support/sample_writer.h"
#include "tests/support/sound_def_writer.h"

#include <gtest/gtest.h>

// Starts the shared engine, loads a definition with one entry for each name, then delivers the one
// sample they all use. The sample name must be the same in the cue and in the package call.
CSoundCueSetup::CSoundCueSetup(const std::vector<std::string>& cues, int limit) {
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
    // This string backs the stream below and must stay unchanged until loadBinary returns.
    const std::string file = soundDefinitionBytes(desc);
    CInStreamMemory in(file.data(), int(file.size()));
    String error;
    CStrList warnings;
    EXPECT_TRUE(gSound->loadBinary(in, error, warnings)) << static_cast<const char*>(error);
    const std::string chunk = sampleChunkBytes(sineTone(1000.0, 8000.0, 1400));
    CInStreamMemory sample(chunk.data(), int(chunk.size()));
    CSoundEngine::packageHandler__smp(int(chunk.size()), "test_cue_tone", sample);
}

// The engine is one global object, so this also ends whatever a second living setup relied on;
// keep one at a time.
CSoundCueSetup::~CSoundCueSetup() {
    gSound->kill();
    gSound->mFileName = "";
}

// Walks the whole fixed table, since live instances may sit in any slot; a handle of 0 marks a
// slot that is not counted.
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
