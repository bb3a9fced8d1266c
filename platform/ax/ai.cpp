// The audio interface's DMA and the WAV output (see ai.h).
#include "platform/ax/ai.h"

#include "platform/os/os.h"
#include "platform/settings/settings.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct SDMAState {
    AIDCallback callback = nullptr;
    const uint8_t* queued = nullptr; // the buffer the next start takes
    uint32_t queuedLength = 0;
    bool running = false;
    std::vector<int16_t> playing; // copied when it starts: the caller refills its memory meanwhile
    OSTime startTime = 0;         // when the DMA started
    uint64_t samplesBefore = 0;   // samples of this run ended before the playing buffer
    uint64_t samplesPlayed = 0;
};

SDMAState ourDMA;
OSMutex ourLock;
bool ourLockReady = false;

struct SWavOutput {
    FILE* file = nullptr;
    uint32_t dataBytes = 0;
};
SWavOutput ourWav;

OSMutex* lock() {
    // Made on first use: the DMA can be touched from static initialisers of tests.
    if (!ourLockReady) {
        OSInitMutex(&ourLock);
        ourLockReady = true;
    }
    return &ourLock;
}

class CLockHolder {
  public:
    CLockHolder() { OSLockMutex(lock()); }
    ~CLockHolder() { OSUnlockMutex(lock()); }
};

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The 44-byte header of a 16-bit stereo PCM file at the DMA's rate, sized for `dataBytes`.
void writeWavHeader(FILE* f, uint32_t dataBytes) {
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, 2);
    put32(h + 24, kAIDMASampleRate);
    put32(h + 28, kAIDMASampleRate * 4);
    put16(h + 32, 4);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
}

OSTime endOfPlaying() {
    uint64_t end = ourDMA.samplesBefore + ourDMA.playing.size() / 2;
    // Rounded up: a buffer has not ended before all of its length has passed.
    return ourDMA.startTime + OSTime((end * uint64_t(OS_TIMER_CLOCK) + kAIDMASampleRate - 1) / kAIDMASampleRate);
}

void startQueued() {
    uint32_t samples = ourDMA.queuedLength / 4;
    ourDMA.playing.assign(samples * 2, 0);
    if (samples) {
        std::memcpy(ourDMA.playing.data(), ourDMA.queued, samples * 4);
    }
}

} // namespace

AIDCallback AIRegisterDMACallback(AIDCallback callback) {
    CLockHolder hold;
    AIDCallback previous = ourDMA.callback;
    ourDMA.callback = callback;
    return previous;
}

void AIInitDMA(void* start, uint32_t length) {
    CLockHolder hold;
    ourDMA.queued = static_cast<const uint8_t*>(start);
    ourDMA.queuedLength = start ? length & ~3u : 0;
}

void AIStartDMA() {
    CLockHolder hold;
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
    CLockHolder hold;
    ourDMA.running = false;
    ourDMA.playing.clear();
}

bool AIIsDMARunning() {
    CLockHolder hold;
    return ourDMA.running;
}

void AIHostPoll() {
    CLockHolder hold;
    OSTime now = OSGetTime();
    while (ourDMA.running && !ourDMA.playing.empty() && now >= endOfPlaying()) {
        uint32_t samples = uint32_t(ourDMA.playing.size() / 2);
        AIHostWriteOutput(ourDMA.playing.data(), samples);
        ourDMA.samplesBefore += samples;
        ourDMA.samplesPlayed += samples;
        if (!ourDMA.callback) {
            // Nobody refills the buffers: the host stops rather than replay stale samples.
            ourDMA.running = false;
            ourDMA.playing.clear();
            break;
        }
        // The callback queues the next buffer, which starts the moment this one ends.
        ourDMA.callback();
        startQueued();
    }
}

uint64_t AIHostSamplesPlayed() {
    CLockHolder hold;
    return ourDMA.samplesPlayed;
}

void AIHostWriteOutput(const int16_t* stereo, uint32_t samples) {
    CLockHolder hold;
    if (!ourWav.file) {
        const char* path = PlatformGetSetting("audio-out");
        if (!path || !*path) {
            return;
        }
        ourWav.file = std::fopen(path, "wb");
        if (!ourWav.file) {
            return;
        }
        ourWav.dataBytes = 0;
        writeWavHeader(ourWav.file, 0);
    }
    // The file is little-endian, like the host.
    std::fwrite(stereo, 4, samples, ourWav.file);
    ourWav.dataBytes += samples * 4;
    // Sizes kept current: a run that ends without closing leaves a readable file.
    writeWavHeader(ourWav.file, ourWav.dataBytes);
    std::fflush(ourWav.file);
}

void AIHostCloseOutput() {
    CLockHolder hold;
    if (ourWav.file) {
        std::fclose(ourWav.file);
        ourWav.file = nullptr;
    }
}
