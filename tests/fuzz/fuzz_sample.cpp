// Samples: the input is a ".smp" file on the scratch disc ("sample", "sample_stream") or, cut at
// its first NUL, a package chunk and the disc file a demand or streamed chunk reads its data
// from ("sample_chunk"). The sound engine starts on a definition whose cues play the sample
// resident (looping and once), on demand and streamed (looping and once); each cue that caches
// is played for a few frames of the virtual clock, its disc reads done between them, so that
// the voices' addresses reach the mixer. A sample loads or is refused with its message, and
// whatever plays stops when its cue does.
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/async_load_manager.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/media/sound/wii_sound_device.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "tests/fuzz/fuzz_stops.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/sample_writer.h"
#include "tools/content/sound_def_writer.h"

#include <string>
#include <vector>

namespace {

struct SFuzzCue {
    const char* cue;
    const char* sample;
    int control;
    bool loop;
};
const SFuzzCue kSampleCues[] = {
    {"resident", "fs", eSampleCacheControl_Static, true},    {"residentonce", "fs", eSampleCacheControl_Static, false},
    {"demand", "fd", eSampleCacheControl_Demand, false},     {"stream", "ft", eSampleCacheControl_Stream, true},
    {"streamonce", "fu", eSampleCacheControl_Stream, false},
};

void initSampleEngine() {
    OSSetVirtualTime(true);
    initAsyncIO();
    SSoundDefinitionDesc desc;
    for (const SFuzzCue& c : kSampleCues) {
        SSoundCueDesc cue;
        cue.name = c.cue;
        cue.sounds = {soundOfSamples({c.sample}, c.loop, c.control)};
        desc.cues.push_back(cue);
    }
    fuzzDiscFile("sound/fuzz.snb", soundDefinitionBytes(desc));
}

// Plays every cue that caches for `frames` frames, then stops the engine.
void playSampleCues(int frames) {
    std::vector<HSound> sounds;
    std::vector<HSoundInstance> playing;
    for (const SFuzzCue& c : kSampleCues) {
        HSound sound;
        String error;
        CStrList errors;
        if (sound.cache(c.cue, error, errors, true)) {
            playing.push_back(sound.start(nullptr, nullptr, 0, false));
            sounds.push_back(sound);
        }
    }
    for (int f = 0; f < frames; ++f) {
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        for (int i = 0; i < 4; ++i) {
            gAsyncLoadManager->process();
            DVDHostWaitIdle();
        }
        gSound->process(1.0f / 60.0f);
    }
    for (HSoundInstance& instance : playing) {
        instance.stop(true);
    }
    playing.clear();
    sounds.clear();
    gSound->kill();
    // The samples' buffers went with the engine, and their reads with them.
    FUZZ_CHECK(gAsyncLoadManager->getPendingCount() == 0);
}

void startSampleEngine() {
    FUZZ_CHECK(gSound->init("fuzz", false));
}

void runSampleFile(const uint8_t* data, size_t size, int frames) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"fs", "fd", "ft", "fu"}) {
        fuzzDiscWrite(std::string("sound/") + name + ".smp", bytes);
    }
    fuzzDiscMount();
    startSampleEngine();
    playSampleCues(frames);
}

void runSample(const uint8_t* data, size_t size) {
    runSampleFile(data, size, 4);
}

void runSampleStream(const uint8_t* data, size_t size) {
    runSampleFile(data, size, 12);
}

// The chunk handlers cache the chunk under each cue's sample name; a demand or streamed sample
// then reads its data from the disc file, when there is one.
void runSampleChunk(const uint8_t* data, size_t size) {
    const std::vector<std::string> parts = fuzzSplit(data, size, 2);
    for (const char* name : {"fs", "fd", "ft", "fu"}) {
        const std::string path = std::string("sound/") + name + ".smp";
        fuzzDiscWrite(path, parts.size() > 1 ? parts[1] : std::string());
    }
    fuzzDiscMount();
    startSampleEngine();
    const std::string& chunk = parts[0];
    const struct {
        bool (*handler)(int, const char*, CInStream&, String&);
        const char* name;
    } handlers[] = {{CSoundEngine::packageHandler__smp, "fs"},
                    {CSoundEngine::packageHandler_dsmp, "fd"},
                    {CSoundEngine::packageHandler_ssmp, "ft"},
                    {CSoundEngine::packageHandler_ssmp, "fu"}};
    for (const auto& h : handlers) {
        CInStreamMemory stream(chunk.data(), int(chunk.size()));
        String error;
        h.handler(0, h.name, stream, error);
    }
    playSampleCues(4);
}

std::vector<int16_t> tone(uint32_t samples) {
    return sineTone(1000.0, 8000.0, samples);
}

void seedsSample(FuzzSeeds& out) {
    out.push_back({"short", sampleFileBytes(tone(280))});
    SSampleFileOptions loop;
    loop.loop = true;
    loop.loopStart = 140;
    loop.dependencies = {"sources\\tone.wav"};
    out.push_back({"looping", sampleFileBytes(tone(1400), loop)});
}

void seedsSampleStream(FuzzSeeds& out) {
    out.push_back({"two_buffers", sampleFileBytes(tone(60000))});
    SSampleFileOptions loop;
    loop.loop = true;
    out.push_back({"one_buffer_loop", sampleFileBytes(tone(2800), loop)});
}

void seedsSampleChunk(FuzzSeeds& out) {
    const std::vector<int16_t> pcm = tone(1400);
    out.push_back({"chunk_and_file", fuzzJoin({sampleChunkBytes(pcm), sampleFileBytes(pcm)})});
    SSampleFileOptions loop;
    loop.loop = true;
    out.push_back({"chunk_alone", sampleChunkBytes(tone(280), loop)});
}

// A dependency list that runs off its end is meant to stop the program. The engine started on
// the input is killed after the stop: its cues stop with it.
const char* const kSampleStops[] = {FUZZ_DEPENDENCY_STOPS, nullptr};
void afterSampleStop() {
    gSound->kill();
}
const SFuzzTarget kSample = {"sample", initSampleEngine, runSample, seedsSample, kSampleStops, afterSampleStop};
const SFuzzTarget kSampleStream = {"sample_stream",   initSampleEngine, runSampleStream,
                                   seedsSampleStream, kSampleStops,     afterSampleStop};
const SFuzzTarget kSampleChunk = {"sample_chunk",   initSampleEngine, runSampleChunk,
                                  seedsSampleChunk, kSampleStops,     afterSampleStop};
const CFuzzRegistration theSample(kSample);
const CFuzzRegistration theSampleStream(kSampleStream);
const CFuzzRegistration theSampleChunk(kSampleChunk);

} // namespace
