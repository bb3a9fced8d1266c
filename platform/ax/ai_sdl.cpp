// The audio output's SDL2 device (see ai_sdl.h).
#include "platform/ax/ai_sdl.h"

#include "platform/os/host_sdl.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kQueueSamples = 8192; // stereo samples: a quarter of a second at 32 kHz

struct SQueue {
    std::mutex lock;
    std::condition_variable drained;
    std::condition_variable filled;
    int16_t samples[2 * kQueueSamples];
    uint32_t read = 0;
    uint32_t count = 0;
    uint64_t dropped = 0;
    uint64_t queued = 0;
    // Opened on the virtual clock: SDL's thread waits for the mixer instead of playing silence
    // when it runs dry, so that the device plays exactly the samples written, however the host
    // schedules the two threads.
    bool paced = false;
    bool draining = false; // the output is closing: what is left plays, then silence
};

SQueue ourQueue;
SDL_AudioDeviceID ourDevice = 0;

// Moves queued samples to `out` from `done` on, up to `wanted`; returns the new `done`.
uint32_t takeQueued(int16_t* out, uint32_t done, uint32_t wanted) {
    while (done < wanted && ourQueue.count > 0) {
        uint32_t run = std::min({wanted - done, ourQueue.count, kQueueSamples - ourQueue.read});
        std::memcpy(out + 2 * done, ourQueue.samples + 2 * ourQueue.read, size_t(run) * 4);
        done += run;
        ourQueue.read = (ourQueue.read + run) % kQueueSamples;
        ourQueue.count -= run;
    }
    return done;
}

// SDL's thread: what is queued, then silence. Paced, it waits for the rest of its buffer until
// the output closes: a virtual clock has no time of its own the device could keep up with.
void SDLCALL fill(void*, Uint8* stream, int bytes) {
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    uint32_t wanted = uint32_t(bytes) / 4;
    std::unique_lock<std::mutex> hold(ourQueue.lock);
    uint32_t done = takeQueued(out, 0, wanted);
    while (done < wanted && ourQueue.paced && !ourQueue.draining) {
        ourQueue.filled.wait(hold);
        done = takeQueued(out, done, wanted);
    }
    std::memset(out + 2 * done, 0, size_t(wanted - done) * 4);
    if (ourQueue.count == 0) {
        ourQueue.drained.notify_all();
    }
}

} // namespace

bool aiSdlOpen(uint32_t rate) {
    if (ourDevice) {
        return true;
    }
    // SDL's allocations are the host's, not the engine heaps'.
    OSHostAllocScope host;
    const SHostSdl* sdl = hostSdl();
    if (!sdl) {
        OSReport("AI: no SDL audio (%s); the run stays silent\n", hostSdlLoadError());
        return false;
    }
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        OSReport("AI: no SDL audio (%s); the run stays silent\n", sdl->GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 512;
    want.callback = fill;
    SDL_AudioSpec have;
    ourDevice = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!ourDevice) {
        OSReport("AI: no SDL audio device (%s); the run stays silent\n", sdl->GetError());
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(ourQueue.lock);
        ourQueue.read = ourQueue.count = 0;
        ourQueue.paced = OSIsVirtualTime();
        ourQueue.draining = false;
    }
    // SDL starts the device paused, so its thread is not in the callback yet: unpausing takes
    // the device's lock, which a paced callback holds while it waits.
    sdl->PauseAudioDevice(ourDevice, 0);
    return true;
}

bool aiSdlIsOpen() {
    return ourDevice != 0;
}

void aiSdlWrite(const int16_t* stereo, uint32_t samples) {
    if (!ourDevice) {
        return;
    }
    std::lock_guard<std::mutex> hold(ourQueue.lock);
    uint32_t room = kQueueSamples - ourQueue.count;
    uint32_t take = std::min(room, samples);
    for (uint32_t i = 0; i < take; ++i) {
        uint32_t at = (ourQueue.read + ourQueue.count + i) % kQueueSamples;
        ourQueue.samples[2 * at] = stereo[2 * i];
        ourQueue.samples[2 * at + 1] = stereo[2 * i + 1];
    }
    ourQueue.count += take;
    ourQueue.queued += take;
    ourQueue.dropped += samples - take;
    ourQueue.filled.notify_all();
}

void aiSdlClose(bool drain) {
    if (!ourDevice) {
        return;
    }
    {
        // A paced callback waits no longer (SDL's close takes the device's lock, which it holds).
        std::unique_lock<std::mutex> hold(ourQueue.lock);
        ourQueue.draining = true;
        ourQueue.filled.notify_all();
        if (drain) {
            // Paced, the device's thread plays out everything however long a busy host keeps it
            // waiting (a bound only against a device that never takes anything).
            auto limit = ourQueue.paced ? std::chrono::seconds(30) : std::chrono::seconds(1);
            ourQueue.drained.wait_for(hold, limit, [] { return ourQueue.count == 0; });
        }
    }
    OSHostAllocScope host;
    const SHostSdl* sdl = hostSdl();
    sdl->CloseAudioDevice(ourDevice);
    ourDevice = 0;
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
}

uint64_t aiSdlDropped() {
    std::lock_guard<std::mutex> hold(ourQueue.lock);
    return ourQueue.dropped;
}

uint32_t aiSdlPending() {
    std::lock_guard<std::mutex> hold(ourQueue.lock);
    return ourQueue.count;
}

uint64_t aiSdlQueued() {
    std::lock_guard<std::mutex> hold(ourQueue.lock);
    return ourQueue.queued;
}
