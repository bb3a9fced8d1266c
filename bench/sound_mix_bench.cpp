// Mixing 96 panned, pitched voices into 10 s of 32 kHz stereo, in audio frames of 96 samples:
// the platform's mixer on ADPCM samples (decode, resample, articulation and pan each frame),
// and beside it, when OpenAL Soft is installed, its loopback device rendering 96 PCM sources of
// the same tones, pitches and directions, 96 samples a call. The counter's seconds per thousand
// video frames of output are the milliseconds of mixing per 16.7 ms video frame.
#include "platform/ax/ax.h"
#include "platform/ax/axart.h"
#include "platform/ax/mix.h"
#include "tools/content/sample_writer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#ifdef VELBIN_HAVE_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#endif

namespace {

constexpr int kVoices = 96;
constexpr int kSeconds = 10;
constexpr int kFrames = kSeconds * 32000 / AX_SAMPLES_PER_FRAME; // 3333 frames of 96 samples
constexpr int kToneSamples = 32000;                              // one looping second each
constexpr int kVideoFramesOfOutput = kSeconds * 60;

// Voice v's tone, pitch and direction, the same on both sides.
double toneOf(int v) {
    return 220.0 + 20.0 * v;
}
float pitchOf(int v) {
    return std::exp2(float((v % 13) - 6) * 100.0f / 1200.0f); // -600 to +600 cents
}
float headingOf(int v) {
    return -1.5f + 3.0f * float(v) / float(kVoices - 1);
}

void reportPerVideoFrame(benchmark::State& state) {
    // Seconds per thousand video frames of output, which is milliseconds per video frame.
    state.counters["s_per_1000_video_frames"] =
        benchmark::Counter(double(state.iterations()) * kVideoFramesOfOutput / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct SVoiceArt {
    AXART_SOUND sound;
    AXART_VOLUME volume;
    AXART_PITCH pitch;
    AXART_3D threeD;
};

void frameCallback() {
    AXARTServiceSounds();
    MIXUpdateSettings();
}

void BM_PlatformMixer(benchmark::State& state) {
    AXInit();
    AXARTInit();
    MIXInit();
    AXARTSet3DDistanceScale(0.0625f);
    AXRegisterCallback(frameCallback);
    std::vector<std::vector<uint8_t>> data(kVoices);
    std::vector<SVoiceArt> arts(kVoices);
    for (int v = 0; v < kVoices; ++v) {
        SEncodedAdpcm enc = encodeAdpcm(sineTone(toneOf(v), 6000.0, kToneSamples), 0);
        data[size_t(v)].assign(enc.data.begin(), enc.data.end());
        AXVPB* voice = AXAcquireVoice(31, nullptr, nullptr);
        uint32_t base = uint32_t(uintptr_t(data[size_t(v)].data())) * 2;
        AXPBADDR addr = {1, AX_PB_FORMAT_ADPCM, base + enc.loopNibble, base + enc.endNibble, base};
        AXPBADPCM adpcm = {};
        for (int i = 0; i < 8; ++i) {
            adpcm.a[i][0] = uint16_t(kSampleWriterCoefs[i][0]);
            adpcm.a[i][1] = uint16_t(kSampleWriterCoefs[i][1]);
        }
        adpcm.pred_scale = enc.firstPredScale;
        AXPBADPCMLOOP loop = {enc.loopPredScale, uint16_t(enc.loopYn1), uint16_t(enc.loopYn2)};
        AXSetVoiceAddr(voice, &addr);
        AXSetVoiceAdpcm(voice, &adpcm);
        AXSetVoiceAdpcmLoop(voice, &loop);
        SVoiceArt& a = arts[size_t(v)];
        AXARTInitSound(&a.sound, voice, 32000);
        AXARTInitArtVolume(&a.volume);
        AXARTInitArtPitch(&a.pitch);
        AXARTInitArt3D(&a.threeD);
        a.volume.attenuation = -200 << 16;
        a.pitch.cents = int32_t(std::lround(1200.0 * std::log2(double(pitchOf(v))))) << 16;
        a.threeD.hAngle = headingOf(v);
        a.threeD.dist = 0.1f;
        AXARTAddArticulator(&a.sound, &a.volume.art);
        AXARTAddArticulator(&a.sound, &a.pitch.art);
        AXARTAddArticulator(&a.sound, &a.threeD.art);
        AXARTAddSound(&a.sound);
        AXSetVoiceState(voice, AX_PB_STATE_RUN);
    }
    int16_t out[2 * AX_SAMPLES_PER_FRAME];
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            // The listener turns once a video frame: every voice is placed again.
            if (f % 6 == 0) {
                for (SVoiceArt& a : arts) {
                    a.threeD.hAngle = -a.threeD.hAngle;
                    a.threeD.update = 1;
                }
            }
            AXHostRunFrame(out);
        }
        benchmark::DoNotOptimize(out);
    }
    reportPerVideoFrame(state);
    AXQuit();
    AXARTQuit();
}
BENCHMARK(BM_PlatformMixer)->Unit(benchmark::kMillisecond);

#ifdef VELBIN_HAVE_OPENAL
void BM_OpenALSoftLoopback(benchmark::State& state) {
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device || !render) {
        state.SkipWithError("no OpenAL Soft loopback device");
        return;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,           ALC_FREQUENCY,   32000,
                                 ALC_MONO_SOURCES,         kVoices,         0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    ALuint buffers[kVoices], sources[kVoices];
    alGenBuffers(kVoices, buffers);
    alGenSources(kVoices, sources);
    for (int v = 0; v < kVoices; ++v) {
        std::vector<int16_t> tone = sineTone(toneOf(v), 6000.0, kToneSamples);
        alBufferData(buffers[v], AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), 32000);
        alSourcei(sources[v], AL_BUFFER, ALint(buffers[v]));
        alSourcei(sources[v], AL_LOOPING, AL_TRUE);
        alSourcef(sources[v], AL_PITCH, pitchOf(v));
        alSourcef(sources[v], AL_GAIN, 0.1f);
        alSource3f(sources[v], AL_POSITION, 2.0f * std::sin(headingOf(v)), 0.0f, -2.0f * std::cos(headingOf(v)));
        alSourcePlay(sources[v]);
    }
    int16_t out[2 * AX_SAMPLES_PER_FRAME];
    float facing = 1.0f;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            if (f % 6 == 0) {
                // The listener turns once a video frame, as on the other side.
                facing = -facing;
                const ALfloat orientation[6] = {0.0f, 0.0f, -facing, 0.0f, 1.0f, 0.0f};
                alListenerfv(AL_ORIENTATION, orientation);
            }
            render(device, out, AX_SAMPLES_PER_FRAME);
        }
        benchmark::DoNotOptimize(out);
    }
    reportPerVideoFrame(state);
    alDeleteSources(kVoices, sources);
    alDeleteBuffers(kVoices, buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_OpenALSoftLoopback)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
