// Sound definitions: the input is a ".snb" file. It loads or is refused with a message (a wrong
// version or a damaged dependency list is meant to stop the program); the cues of one that loads
// are looked up by name and short name and asked for their loops and lengths.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/sound_engine.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/sound_def_writer.h"

namespace {

constexpr int kCuesAsked = 64;

void run(const uint8_t* data, size_t size) {
    gSoundCache->init();
    CInStreamMemory in(data, int(size));
    String error;
    CStrList warnings;
    if (!gSound->loadBinary(in, error, warnings)) {
        FUZZ_CHECK(error[0] != 0);
        return;
    }
    FUZZ_CHECK(gSound->mChannelCount >= 0 && gSound->mChannelCount <= kMaxSoundChannels);
    FUZZ_CHECK(gSound->mPriorityCount >= 0 && gSound->mPriorityCount <= kMaxSoundPriorities);
    for (int i = 0; i < gSoundCache->getCount() && i < kCuesAsked; ++i) {
        const CSoundCue& cue = *gSoundCache->getCue(i);
        FUZZ_CHECK(cue.mSounds.mCount <= kMaxCueSounds);
        FUZZ_CHECK(gSoundCache->find(cue.mName) >= -1);
        gSoundCache->find(cue.mShortName);
        cue.isOneshot();
        cue.getLengthInSeconds();
    }
    gSound->processRealTimeMix(0.25f); // the mix reads the priority table by rank
}

void seeds(FuzzSeeds& out) {
    SSoundDefinitionDesc plain;
    plain.cues.resize(2);
    plain.cues[0].name = "a";
    plain.cues[0].sounds = {soundOfSamples({"x", "y"})};
    plain.cues[1].name = "dialog/line";
    plain.cues[1].channel = 1;
    plain.cues[1].sounds = {soundOfSamples({"en-US\\line"}), soundOfSamples({"z"}, true)};
    out.push_back({"two_cues", soundDefinitionBytes(plain)});
    SSoundDefinitionDesc mix;
    mix.dependencies = {"sources\\mix.xml"};
    mix.priorities = {{2, "low", 0.5f}, {0, "mid", 0.2f}, {1, "high", 0.0f}};
    mix.priorityFadeTime = 0.5f;
    SSoundNodeDesc sum = soundOfSamples({"p", "q"});
    sum.type = 2;
    SSoundNodeDesc outer;
    outer.crossfade = true;
    outer.crossfadeTime = 1.0f;
    outer.children = {sum};
    mix.cues = {SSoundCueDesc{}};
    mix.cues[0].name = "nested";
    mix.cues[0].sounds = {outer};
    out.push_back({"nested_mix", soundDefinitionBytes(mix)});
}

// A file of another version, or one whose dependency list runs off its end, is meant to stop
// the program.
const char* const kStops[] = {"Wrong sound binary version", "Corrupt skipping asset build dependency list", nullptr};
const SFuzzTarget kTarget = {"sound_definition", nullptr, run, seeds, kStops, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
