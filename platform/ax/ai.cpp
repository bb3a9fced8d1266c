// The audio interface's DMA and the program's audio output (see ai.h).
#include "platform/ax/ai.h"

#include "platform/ax/ai_sdl.h"
#include "platform/ax/wav_file.h"
#include "platform/os/os.h"
#include "platform/os/os_thread.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct SDMAState {
    AIDCallback callback = nullptr;
    const uint8_t* queued = nullptr; // the buffer the next start takes
    uint32_t queuedLength = 0;
    bool running = false;
    std::vector<int16_t> playing; // copied when it starts: the caller refills its memory meanwhile
    OSTime startTime = 0;         // on its own clock: when the DMA started
    uint64_t samplesBefore = 0;   // on its own clock: samples of this run ended before the playing buffer
    uint32_t position = 0;        // pulled: samples of the playing buffer already taken
    uint64_t samplesPlayed = 0;
    bool polling = false;
    bool pulled = false;
    bool initialised = false;
};

SDMAState ourDMA;

struct SOutput {
    CHostWavFile wav;
    bool sdlTried = false;
    bool exiting = false; // after exit began nothing opens again
    bool atExitSet = false;
};
SOutput ourOutput;

uint32_t playingSamples() {
    return uint32_t(ourDMA.playing.size() / 2);
}

OSTime endOfPlaying() {
    uint64_t end = ourDMA.samplesBefore + playingSamples();
    // Rounded up: a buffer has not ended before all of its length has passed.
    return ourDMA.startTime + OSTime((end * uint64_t(OS_TIMER_CLOCK) + kAIDMASampleRate - 1) / kAIDMASampleRate);
}

void startQueued() {
    uint32_t samples = ourDMA.queuedLength / 4;
    ourDMA.playing.assign(samples * 2, 0);
    if (samples) {
        std::memcpy(ourDMA.playing.data(), ourDMA.queued, samples * 4);
    }
    ourDMA.position = 0;
}

// The playing buffer has ended: the callback queues the next, which starts at once. False when
// the DMA stopped instead.
bool nextBuffer() {
    ourDMA.samplesPlayed += playingSamples();
    if (!ourDMA.callback) {
        // Nobody refills the buffers: the host stops rather than replay stale samples.
        ourDMA.running = false;
        ourDMA.playing.clear();
        return false;
    }
    ourDMA.callback();
    startQueued();
    return true;
}

void closeAtExit() {
    OSInterruptGuard off;
    ourOutput.exiting = true;
    ourOutput.wav.close();
    aiSdlClose(false);
}

void openOutputs() {
    if (ourOutput.exiting) {
        return;
    }
    if (!ourOutput.wav.isOpen()) {
        const char* path = PlatformGetSetting("audio-out");
        if (path && *path && !ourOutput.wav.open(path, kAIDMASampleRate, 2)) {
            OSReport("AI: cannot write the audio file '%s'\n", path);
        }
    }
    // With the window open a person is watching: the speakers play without a setting.
    bool sdl = PlatformSettingIs("audio", "sdl") || (PlatformSettingIs("audio", "auto") && VIHostWantsWindow());
    if (!ourOutput.sdlTried && sdl) {
        ourOutput.sdlTried = true;
        aiSdlOpen(kAIDMASampleRate);
    }
    if (!ourOutput.atExitSet && (ourOutput.wav.isOpen() || aiSdlIsOpen())) {
        ourOutput.atExitSet = true;
        std::atexit(closeAtExit);
    }
}

} // namespace

void AIInit(void*) {
    OSInterruptGuard off;
    ourDMA.initialised = true;
}

void AIReset() {
    OSInterruptGuard off;
    ourDMA.running = false;
    ourDMA.playing.clear();
    ourDMA.callback = nullptr;
    ourDMA.queued = nullptr;
    ourDMA.queuedLength = 0;
    ourDMA.initialised = false;
}

bool AICheckInit() {
    OSInterruptGuard off;
    return ourDMA.initialised;
}

AIDCallback AIRegisterDMACallback(AIDCallback callback) {
    OSInterruptGuard off;
    // Buffers that ended before the change belong to the old callback.
    AIHostPoll();
    AIDCallback previous = ourDMA.callback;
    ourDMA.callback = callback;
    return previous;
}

void AIInitDMA(void* start, uint32_t length) {
    OSInterruptGuard off;
    ourDMA.queued = static_cast<const uint8_t*>(start);
    ourDMA.queuedLength = start ? length & ~3u : 0;
}

void AIStartDMA() {
    OSInterruptGuard off;
    // A DMA that has run out by now is stopped before it is asked to start.
    AIHostPoll();
    if (ourDMA.running || ourDMA.queuedLength == 0) {
        return;
    }
    OSHostAddTimeHook(AIHostPoll);
    ourDMA.running = true;
    ourDMA.startTime = OSGetTime();
    ourDMA.samplesBefore = 0;
    startQueued();
}

void AIStopDMA() {
    OSInterruptGuard off;
    ourDMA.running = false;
    ourDMA.playing.clear();
}

bool AIIsDMARunning() {
    OSInterruptGuard off;
    return ourDMA.running;
}

void AIHostPoll() {
    OSInterruptGuard off;
    // The callback may queue, register or start: those must not play buffers again meanwhile.
    if (ourDMA.polling || ourDMA.pulled) {
        return;
    }
    ourDMA.polling = true;
    OSTime now = OSGetTime();
    while (ourDMA.running && !ourDMA.playing.empty() && now >= endOfPlaying()) {
        uint32_t samples = playingSamples();
        AIHostWriteOutput(ourDMA.playing.data(), samples);
        ourDMA.samplesBefore += samples;
        if (!nextBuffer()) {
            break;
        }
    }
    ourDMA.polling = false;
}

uint64_t AIHostSamplesPlayed() {
    OSInterruptGuard off;
    return ourDMA.samplesPlayed;
}

void AIHostSetDMAPulled(bool pulled) {
    OSInterruptGuard off;
    if (pulled == ourDMA.pulled) {
        return;
    }
    OSTime now = OSGetTime();
    if (pulled) {
        AIHostPoll();
        // The part of the playing buffer the clock has passed is played already.
        uint64_t elapsed =
            uint64_t(std::max<OSTime>(0, now - ourDMA.startTime)) * kAIDMASampleRate / uint64_t(OS_TIMER_CLOCK);
        uint64_t into = elapsed > ourDMA.samplesBefore ? elapsed - ourDMA.samplesBefore : 0;
        ourDMA.position = uint32_t(std::min<uint64_t>(into, playingSamples()));
    } else {
        // Its own clock goes on from where the frames left it.
        ourDMA.samplesBefore = 0;
        ourDMA.startTime = now - OSTime(uint64_t(ourDMA.position) * uint64_t(OS_TIMER_CLOCK) / kAIDMASampleRate);
        if (ourDMA.position > 0 && ourDMA.position < playingSamples()) {
            ourDMA.playing.erase(ourDMA.playing.begin(), ourDMA.playing.begin() + 2 * ourDMA.position);
            ourDMA.startTime = now;
        }
        ourDMA.position = 0;
    }
    ourDMA.pulled = pulled;
}

void AIHostPullDMA(int16_t* stereo, uint32_t samples) {
    OSInterruptGuard off;
    uint32_t done = 0;
    while (done < samples && ourDMA.running && !ourDMA.playing.empty()) {
        uint32_t take = std::min(samples - done, playingSamples() - ourDMA.position);
        std::memcpy(stereo + 2 * done, ourDMA.playing.data() + 2 * ourDMA.position, size_t(take) * 4);
        done += take;
        ourDMA.position += take;
        if (ourDMA.position == playingSamples() && !nextBuffer()) {
            break;
        }
    }
    std::fill(stereo + 2 * done, stereo + 2 * samples, int16_t(0));
}

void AIHostWriteOutput(const int16_t* stereo, uint32_t samples) {
    OSInterruptGuard off;
    openOutputs();
    ourOutput.wav.write(stereo, samples);
    aiSdlWrite(stereo, samples);
}

void AIHostCloseOutput() {
    OSInterruptGuard off;
    ourOutput.wav.close();
    aiSdlClose(true);
    ourOutput.sdlTried = false;
}

uint64_t AIHostSdlDropped() {
    return aiSdlDropped();
}

uint32_t AIHostSdlPending() {
    return aiSdlPending();
}
uint64_t AIHostSdlQueued() {
    return aiSdlQueued();
}
