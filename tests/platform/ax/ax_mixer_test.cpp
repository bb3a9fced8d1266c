// The audio library's mixer, measured numerically on what it writes (never against recordings
// of its own output): pitch, volume, fader, pan, distance, sound modes, loops, ends, the DMA
// stream, the remote outputs, determinism and the SDL2 device.
#include "platform/ax/ai.h"
#include "platform/ax/ax.h"
#include "platform/ax/axart.h"
#include "platform/ax/mix.h"
#include "platform/ax/wenc.h"
#include "platform/os/host_sdl.h"
#include "platform/os/os.h"
#include "platform/pad/input.h"
#include "platform/pad/wpad.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi_window.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/wav_measures.h"
#include "tools/content/sample_writer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

void frameCallback() {
    AXARTServiceSounds();
    MIXUpdateSettings();
}

// Ticks of `frames` audio frames.
OSTime framesTicks(int frames) {
    return OSTime((uint64_t(frames) * AX_SAMPLES_PER_FRAME * uint64_t(OS_TIMER_CLOCK) + AX_SAMPLE_RATE - 1) /
                  AX_SAMPLE_RATE);
}

// One voice playing an encoded sample, with the articulators a caller may set.
struct SVoice {
    AXVPB* voice = nullptr;
    std::vector<uint8_t> memory; // in the engine heaps, so inside the memory banks
    AXART_SOUND sound;
    AXART_VOLUME volume;
    AXART_PITCH pitch;
    AXART_FADER fader;
    AXART_3D threeD;
};

class AXMixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        mOut = makeScratchDirectory("ax_") + "/out.wav";
        PlatformOverrideSetting("audio-out", mOut.c_str());
        AXInit();
        AXARTInit();
        MIXInit();
        MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
        AXRegisterCallback(frameCallback);
    }
    void TearDown() override {
        AXQuit();
        AXARTQuit();
        MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
        AIHostCloseOutput();
        PlatformOverrideSetting("audio-out", nullptr);
    }

    // Starts `v` on the sample (ADPCM), looping from the start when asked.
    void start(SVoice& v, const std::vector<int16_t>& pcm, bool loop, bool spatial = false) {
        SEncodedAdpcm enc = encodeAdpcm(pcm, loop ? 0 : -1);
        v.memory.assign(enc.data.begin(), enc.data.end());
        v.voice = AXAcquireVoice(31, nullptr, nullptr);
        ASSERT_NE(v.voice, nullptr);
        uint32_t base = uint32_t(uintptr_t(v.memory.data())) * 2;
        AXPBADDR addr = {uint16_t(loop), AX_PB_FORMAT_ADPCM, base + enc.loopNibble, base + enc.endNibble, base};
        AXPBADPCM adpcm = {};
        for (int i = 0; i < 8; ++i) {
            adpcm.a[i][0] = uint16_t(kSampleWriterCoefs[i][0]);
            adpcm.a[i][1] = uint16_t(kSampleWriterCoefs[i][1]);
        }
        adpcm.pred_scale = enc.firstPredScale;
        AXPBADPCMLOOP loopBlock = {enc.loopPredScale, uint16_t(enc.loopYn1), uint16_t(enc.loopYn2)};
        AXSetVoiceAddr(v.voice, &addr);
        AXSetVoiceAdpcm(v.voice, &adpcm);
        AXSetVoiceAdpcmLoop(v.voice, &loopBlock);
        AXARTInitSound(&v.sound, v.voice, 32000);
        AXARTInitArtVolume(&v.volume);
        AXARTInitArtPitch(&v.pitch);
        AXARTInitArtFader(&v.fader);
        AXARTAddArticulator(&v.sound, &v.volume.art);
        AXARTAddArticulator(&v.sound, &v.pitch.art);
        AXARTAddArticulator(&v.sound, &v.fader.art);
        if (spatial) {
            AXARTInitArt3D(&v.threeD);
            AXARTAddArticulator(&v.sound, &v.threeD.art);
        }
        AXARTAddSound(&v.sound);
        AXSetVoiceState(v.voice, AX_PB_STATE_RUN);
    }

    // Runs `frames` audio frames on the clock and returns the output written so far, past the
    // first frame (where the voices start).
    SWavData run(int frames) {
        OSAdvanceVirtualTime(framesTicks(frames));
        AIHostCloseOutput();
        SWavData wav = readWav(mOut);
        EXPECT_TRUE(wav.ok);
        return wav;
    }

    static std::vector<int16_t> left(const SWavData& w) { return channelOf(w.samples, 2, 0); }
    static std::vector<int16_t> right(const SWavData& w) { return channelOf(w.samples, 2, 1); }

    std::string mOut;
};

TEST_F(AXMixerTest, PitchInCentsScalesTheFrequency) {
    struct {
        int cents;
        double hz;
    } cases[] = {{0, 1000.0}, {1200, 2000.0}, {-1200, 500.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cents);
        SVoice v;
        start(v, sineTone(1000.0, 12000.0, 3200), true);
        v.pitch.cents = c.cents << 16;
        SWavData wav = run(100);
        EXPECT_NEAR(measureFrequency(left(wav), wav.rate), c.hz, c.hz * 0.005);
        AXFreeVoice(v.voice);
        AXARTRemoveSound(&v.sound);
    }
}

TEST_F(AXMixerTest, MinusSixDecibelsHalvesTheLevelAndTheFaderSilencesTheMainOutput) {
    SVoice v;
    start(v, sineTone(1000.0, 12000.0, 3200), true);
    SWavData full = run(50);
    std::vector<int16_t> fullLeft = left(full);
    double rmsFull = measureRms(std::vector<int16_t>(fullLeft.begin() + 960, fullLeft.end()));
    ASSERT_GT(rmsFull, 1000.0);

    v.volume.attenuation = -60 << 16;
    SWavData half = run(50);
    std::vector<int16_t> halfLeft = left(half);
    EXPECT_NEAR(measureRms(std::vector<int16_t>(halfLeft.begin() + 960, halfLeft.end())) / rmsFull,
                std::pow(10.0, -6.0 / 20.0), 0.01);

    v.fader.attenuation = -904 << 16;
    SWavData faded = run(50);
    std::vector<int16_t> fadedLeft = left(faded);
    std::vector<int16_t> fadedRight = right(faded);
    EXPECT_EQ(measureRms(std::vector<int16_t>(fadedLeft.begin() + 960, fadedLeft.end())), 0.0);
    EXPECT_EQ(measureRms(std::vector<int16_t>(fadedRight.begin() + 960, fadedRight.end())), 0.0);
}

TEST_F(AXMixerTest, HeadingPansWithConstantPowerAndDistanceAttenuates) {
    struct {
        float heading;
        float distance;
        double leftShare; // of the power
    } cases[] = {{1.5707964f, 0.0f, 0.0}, {-1.5707964f, 0.0f, 1.0}, {0.0f, 0.0f, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        SVoice v;
        start(v, sineTone(1000.0, 12000.0, 3200), true, true);
        v.threeD.hAngle = c.heading;
        v.threeD.dist = c.distance;
        v.threeD.update = 1;
        SWavData wav = run(50);
        double l = measureRms(left(wav));
        double r = measureRms(right(wav));
        EXPECT_NEAR(l * l / (l * l + r * r), c.leftShare, 0.02);
        AXFreeVoice(v.voice);
        AXARTRemoveSound(&v.sound);
    }

    double previous = 1e9;
    for (float distance : {0.0f, 0.25f, 1.0f}) {
        SVoice v;
        start(v, sineTone(1000.0, 12000.0, 3200), true, true);
        v.threeD.dist = distance;
        v.threeD.update = 1;
        SWavData wav = run(50);
        double level = measureRms(left(wav));
        EXPECT_LT(level, previous) << "distance term " << distance;
        previous = level;
        AXFreeVoice(v.voice);
        AXARTRemoveSound(&v.sound);
    }
}

TEST_F(AXMixerTest, MonoGivesEqualChannelsWherePanned) {
    MIXSetSoundMode(MIX_SOUND_MODE_MONO);
    SVoice v;
    start(v, sineTone(700.0, 9000.0, 3200), true, true);
    v.threeD.hAngle = 1.2f;
    SWavData wav = run(30);
    EXPECT_GT(measureRms(left(wav)), 1000.0);
    EXPECT_EQ(left(wav), right(wav));
}

TEST_F(AXMixerTest, ASoundModeChangeReachesAVoiceAlreadyPanned) {
    SVoice v;
    start(v, sineTone(700.0, 9000.0, 3200), true, true);
    v.threeD.hAngle = 1.2f;
    SWavData stereo = run(30);
    EXPECT_GT(measureRms(right(stereo)), 2.0 * measureRms(left(stereo))) << "panned right";
    // Nothing else changes: the pan stays where it was, and mono evens it out from then on.
    MIXSetSoundMode(MIX_SOUND_MODE_MONO);
    AIHostCloseOutput();
    SWavData mono = run(30);
    const std::vector<int16_t> l = left(mono), r = right(mono);
    EXPECT_GT(measureRms(l), 1000.0);
    EXPECT_EQ(std::vector<int16_t>(l.begin() + 2 * 96, l.end()), std::vector<int16_t>(r.begin() + 2 * 96, r.end()));
}

TEST_F(AXMixerTest, ALoopShowsNoJumpAndAVoiceStopsAtItsEnd) {
    // 1 kHz: 32 samples a period, so 3200 samples hold whole periods and the loop joins them.
    SVoice looped;
    start(looped, sineTone(1000.0, 12000.0, 3200), true);
    SWavData wav = run(200); // 6 loops
    std::vector<int16_t> l = left(wav);
    int biggest = 0;
    for (size_t i = 97; i < l.size(); ++i) {
        biggest = std::max(biggest, std::abs(int(l[i]) - int(l[i - 1])));
    }
    // The steepest step of the tone at the output gain (-3 dB centre): 12000 × 2π/32 × 0.707.
    EXPECT_LT(biggest, int(12000.0 * 2.0 * M_PI / 32.0 * 0.7071 * 1.1));
    AXFreeVoice(looped.voice);
    AXARTRemoveSound(&looped.sound);

    AIHostCloseOutput();
    SVoice once;
    start(once, sineTone(1000.0, 12000.0, 3200), false);
    SWavData after = run(100);
    EXPECT_EQ(once.voice->pb.state, AX_PB_STATE_STOP);
    std::vector<int16_t> sound = trimSilence(left(after), 0);
    EXPECT_NEAR(double(sound.size()), 3200.0, 96.0) << "it played its length and no further";
}

TEST_F(AXMixerTest, SlowedRampsStayStraightAcrossFrameEnds) {
    // A straight line of 16-bit samples played at unity gain below its pitch: every output is
    // the line at its position, including a frame's last outputs, which lie between the frame's
    // last input sample and the next frame's first. A second voice at the normal rate runs
    // beside it, so anything read from elsewhere would show.
    std::vector<int16_t> line(30000), other(30000);
    for (size_t i = 0; i < line.size(); ++i) {
        line[i] = int16_t(i);
        other[i] = int16_t(-20000 + int(i % 7) * 5000);
    }
    AXVPB* voices[2];
    for (int n = 0; n < 2; ++n) {
        voices[n] = AXAcquireVoice(31, nullptr, nullptr);
        ASSERT_NE(voices[n], nullptr);
        const uint32_t base = uint32_t(uintptr_t((n == 0 ? other : line).data())) / 2;
        AXPBADDR addr = {0, AX_PB_FORMAT_PCM16, base, base + uint32_t(line.size()) - 1, base};
        AXSetVoiceAddr(voices[n], &addr);
        const AXPBMIX unity = {kAXUnityVolume, uint16_t(n == 0 ? 0 : kAXUnityVolume)};
        AXSetVoiceMix(voices[n], &unity);
    }
    const uint32_t ratio = 0x8000 + 0x1234; // about 0.57: frames end at every fraction
    AXSetVoiceSrcRatio(voices[1], float(ratio) / 65536.0f);
    ASSERT_EQ(voices[1]->pb.srcRatio, ratio);
    AXSetVoiceState(voices[0], AX_PB_STATE_RUN);
    AXSetVoiceState(voices[1], AX_PB_STATE_RUN);
    int16_t out[2 * AX_SAMPLES_PER_FRAME];
    int worst = 0, lastOfFrames = 0;
    for (int frame = 0; frame < 300; ++frame) {
        AXHostRunFrame(out);
        for (int k = 0; k < AX_SAMPLES_PER_FRAME; ++k) {
            const double position = double(uint64_t(frame * AX_SAMPLES_PER_FRAME + k) * ratio) / 65536.0;
            const int off = std::abs(int(out[2 * k + 1]) - int(std::lround(position)));
            worst = std::max(worst, off);
            lastOfFrames += k == AX_SAMPLES_PER_FRAME - 1 && off > 1;
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(lastOfFrames, 0) << "a frame's last output read a sample that was not the line's";
}

// 96 voices of every kind, from a fixed seed, mixed for 400 frames; returns what came out
// (main and remote outputs) and each voice's cursor, history and state after every frame.
// ADPCM voices play random bytes or encoded tones, from anywhere in them, looped over a
// stretch as short as one frame or as long as the sample, or to their ends, as normal or stream
// voices, some with coefficients too large for 32-bit sums; a tenth are 16-bit voices. A
// voice at unity pitch with a loop of whole audio frames ends some frames exactly at its end.
// Pitches run from 1/64 to 64 and change with the gains from frame to frame.
std::string mixEveryKindOfVoice() {
    uint32_t seed = 4242;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<std::vector<uint8_t>> memory(AX_MAX_VOICES);
    std::vector<AXVPB*> voices;
    // Each voice's memory in its format's address units: the runs compare where the voices stand
    // within their memory, which the heap may place elsewhere from one run to the next.
    std::vector<uint32_t> bases(AX_MAX_VOICES);
    for (int v = 0; v < AX_MAX_VOICES; ++v) {
        AXVPB* voice = AXAcquireVoice(31, nullptr, nullptr);
        voices.push_back(voice);
        std::vector<uint8_t>& bytes = memory[size_t(v)];
        AXPBADPCM adpcm = {};
        for (int p = 0; p < 8; ++p) {
            adpcm.a[p][0] = uint16_t(kSampleWriterCoefs[p][0]);
            adpcm.a[p][1] = uint16_t(kSampleWriterCoefs[p][1]);
        }
        if (v == 0) {
            // 672 samples (48 frames of 14, 7 audio frames of 96) looped whole; primed at
            // sample 95, each audio frame then ends on a sample 96 further on, the last one's too.
            SEncodedAdpcm enc = encodeAdpcm(sineTone(700.0, 9000.0, 672), 0);
            bytes.assign(enc.data.begin(), enc.data.end());
            const uint32_t base = uint32_t(uintptr_t(bytes.data())) * 2;
            bases[size_t(v)] = base;
            AXPBADDR addr = {1, AX_PB_FORMAT_ADPCM, base + enc.loopNibble, base + enc.endNibble,
                             base + 6 * 16 + 2 + 11};
            AXSetVoiceAddr(voice, &addr);
            AXPBADPCMLOOP loop = {enc.loopPredScale, uint16_t(enc.loopYn1), uint16_t(enc.loopYn2)};
            AXSetVoiceAdpcmLoop(voice, &loop);
            AXSetVoiceAdpcm(voice, &adpcm);
            AXSetVoiceState(voice, AX_PB_STATE_RUN);
            continue;
        }
        if (next(10) == 0) {
            // 16-bit samples
            bytes.resize(2 * (200 + next(3000)));
            for (uint8_t& b : bytes) {
                b = uint8_t(next(256));
            }
            const uint32_t base = uint32_t(uintptr_t(bytes.data())) / 2;
            bases[size_t(v)] = base;
            const uint32_t n = uint32_t(bytes.size() / 2);
            AXPBADDR addr = {uint16_t(next(2)), AX_PB_FORMAT_PCM16, base + next(n / 2), base + n - 1 - next(8),
                             base + next(n / 2)};
            AXSetVoiceAddr(voice, &addr);
        } else {
            // A sixth of them with every coefficient pair as large as it goes, on random bytes
            // (whose samples keep reaching the clamp): sums beyond 32 bits.
            const bool huge = next(6) == 0;
            if (huge || next(3) == 0) {
                bytes.resize(16 + next(4000));
                for (uint8_t& b : bytes) {
                    b = uint8_t(next(256));
                }
            } else {
                SEncodedAdpcm enc = encodeAdpcm(sineTone(100.0 + next(4000), 1000.0 + next(30000), 1 + next(3000)));
                bytes.assign(enc.data.begin(), enc.data.end());
            }
            const uint32_t base = uint32_t(uintptr_t(bytes.data())) * 2;
            bases[size_t(v)] = base;
            const uint32_t nibbles = uint32_t(2 * bytes.size());
            const uint32_t end = base + nibbles - 1 - next(nibbles / 4);
            // Loops from anywhere before the end, as short as 16 nibbles (one frame) now and then.
            const uint32_t loop = next(4) == 0 ? end - 16 : base + next(end - base);
            AXPBADDR addr = {uint16_t(next(3) != 0), AX_PB_FORMAT_ADPCM, loop, end, base + next(end - base)};
            AXSetVoiceAddr(voice, &addr);
            AXSetVoiceType(voice, next(4) == 0 ? AX_PB_TYPE_STREAM : AX_PB_TYPE_NORMAL);
            if (huge) {
                const uint16_t big = next(2) ? 0x8000 : 0x7FFF;
                for (int p = 0; p < 8; ++p) {
                    adpcm.a[p][0] = adpcm.a[p][1] = big;
                }
            }
            adpcm.pred_scale = uint16_t(next(256));
            adpcm.yn1 = uint16_t(next(65536));
            adpcm.yn2 = uint16_t(next(65536));
            AXSetVoiceAdpcm(voice, &adpcm);
            AXPBADPCMLOOP block = {uint16_t(next(256)), uint16_t(next(65536)), uint16_t(next(65536))};
            AXSetVoiceAdpcmLoop(voice, &block);
        }
        if (next(3) == 0) {
            AXPBRMTMIX remote = {};
            remote.words[4 * next(4)] = uint16_t(1 + next(0xFFFF));
            AXSetVoiceRmtMix(voice, &remote);
            AXSetVoiceRmtOn(voice, 1);
        }
        AXSetVoiceState(voice, AX_PB_STATE_RUN);
    }
    std::string heard;
    auto keep = [&heard](const void* p, size_t n) { heard.append(static_cast<const char*>(p), n); };
    for (int frame = 0; frame < 400; ++frame) {
        for (size_t v = 1; v < voices.size(); ++v) {
            const uint32_t change = next(12);
            if (change == 0) {
                AXSetVoiceSrcRatio(voices[v], next(8) == 0 ? (next(2) ? 64.0f : 1.0f / 64.0f)
                                                           : std::exp2(float(int(next(1200)) - 600) / 100.0f));
            } else if (change == 1) {
                const AXPBVE ve = {uint16_t(next(65536)), 0};
                AXSetVoiceVe(voices[v], &ve);
            } else if (change == 2) {
                const AXPBMIX mix = {uint16_t(next(65536)), uint16_t(next(65536))};
                AXSetVoiceMix(voices[v], &mix);
            }
        }
        int16_t out[2 * AX_SAMPLES_PER_FRAME];
        AXHostRunFrame(out);
        keep(out, sizeof out);
        for (int n = 0; n < AX_RMT_CHANNELS; ++n) {
            int16_t remote[AX_RMT_BUFFER_SAMPLES];
            keep(remote, 2 * AXRmtGetSamples(n, remote, AX_RMT_BUFFER_SAMPLES));
        }
        AXRmtAdvancePtr(AXRmtGetSamplesLeft());
        for (size_t v = 0; v < voices.size(); ++v) {
            const AXVPB* voice = voices[v];
            AXPBADDR addr = voice->pb.addr;
            addr.loopAddress -= bases[v];
            addr.endAddress -= bases[v];
            addr.currentAddress -= bases[v];
            keep(&voice->pb.state, sizeof voice->pb.state);
            keep(&addr, sizeof addr);
            keep(&voice->pb.adpcm, sizeof voice->pb.adpcm);
        }
    }
    for (AXVPB* voice : voices) {
        AXFreeVoice(voice);
    }
    return heard;
}

TEST_F(AXMixerTest, VoicesDecodedInLanesSoundAsEachDecodedAlone) {
    const std::string inLanes = mixEveryKindOfVoice();
    AXHostSetDecodeLanes(false);
    const std::string alone = mixEveryKindOfVoice();
    AXHostSetDecodeLanes(true);
    ASSERT_EQ(inLanes.size(), alone.size());
    EXPECT_GT(inLanes.size(), size_t(400 * 2 * AX_SAMPLES_PER_FRAME * 2));
    size_t differ = 0;
    while (differ < inLanes.size() && inLanes[differ] == alone[differ]) {
        ++differ;
    }
    EXPECT_EQ(differ, inLanes.size()) << "the first difference is at byte " << differ;
}

TEST_F(AXMixerTest, TwoRunsGiveIdenticalBytes) {
    std::string bytes[2];
    for (std::string& b : bytes) {
        AXQuit();
        AIHostCloseOutput();
        AXInit();
        AXRegisterCallback(frameCallback);
        SVoice a, c;
        start(a, sineTone(440.0, 8000.0, 7000), true, true);
        start(c, sineTone(1250.0, 5000.0, 5000), false);
        a.threeD.hAngle = 0.7f;
        a.threeD.dist = 0.3f;
        a.pitch.cents = 317 << 16;
        run(40);
        std::ifstream in(mOut, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
        AXARTRemoveSound(&a.sound);
        AXARTRemoveSound(&c.sound);
    }
    EXPECT_GT(bytes[0].size(), 44u + 40u * 96u * 4u - 1u);
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST_F(AXMixerTest, ARangeOutsideTheBanksStopsTheVoiceWithOneReport) {
    CReportCapture capture;
    AXVPB* v = AXAcquireVoice(31, nullptr, nullptr);
    static uint8_t notInBanks[64]; // the program's statics lie below the banks
    uint32_t base = uint32_t(uintptr_t(notInBanks)) * 2;
    AXPBADDR addr = {0, AX_PB_FORMAT_ADPCM, base, base + 100, base};
    AXSetVoiceAddr(v, &addr);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    run(3);
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
    EXPECT_NE(capture.text().find("outside the memory banks"), std::string::npos);
}

TEST_F(AXMixerTest, TheDMAStreamIsMixedIntoTheFrames) {
    static int16_t buffer[2 * 240];
    for (int i = 0; i < 240; ++i) {
        buffer[2 * i] = 1000;
        buffer[2 * i + 1] = -1000;
    }
    AIRegisterDMACallback([] { AIInitDMA(buffer, sizeof buffer); });
    AIInitDMA(buffer, sizeof buffer);
    uint64_t before = AIHostSamplesPlayed();
    AIStartDMA();
    SWavData wav = run(20);
    AIStopDMA();
    AIRegisterDMACallback(nullptr);
    ASSERT_EQ(wav.samples.size(), size_t(2 * 20 * 96));
    EXPECT_EQ(wav.samples[0], 1000);
    EXPECT_EQ(wav.samples[wav.samples.size() - 1], -1000);
    EXPECT_EQ(AIHostSamplesPlayed() - before, uint64_t(20 * 96)) << "eight buffers ended, none twice";
}

TEST_F(AXMixerTest, RemoteOutputsCarryTheRoutedVoiceAt6kHz) {
    SVoice v;
    start(v, sineTone(500.0, 12000.0, 3200), true);
    AXPBRMTMIX mix = {};
    mix.words[4 * 2] = 0x8000; // remote 2's main send
    AXSetVoiceRmtMix(v.voice, &mix);
    AXSetVoiceRmtOn(v.voice, 1);
    std::vector<int16_t> remote[4];
    for (int round = 0; round < 60; ++round) {
        run(2); // 36 samples each time: the ring keeps up
        int16_t samples[AX_RMT_BUFFER_SAMPLES];
        for (int n = 0; n < 4; ++n) {
            uint32_t got = AXRmtGetSamples(n, samples, AX_RMT_BUFFER_SAMPLES);
            remote[n].insert(remote[n].end(), samples, samples + got);
        }
        AXRmtAdvancePtr(AXRmtGetSamplesLeft());
    }
    EXPECT_NEAR(measureFrequency(remote[2], AX_RMT_SAMPLE_RATE), 500.0, 2.5);
    EXPECT_GT(measureRms(remote[2]), 5000.0) << "the remote send skips the main pan law";
    EXPECT_EQ(measureRms(remote[0]), 0.0);
    EXPECT_EQ(measureRms(remote[3]), 0.0);
}

TEST(WENCTest, FortySamplesMakeTwentyBytesThatDecodeNearTheInput) {
    std::vector<int16_t> tone = sineTone(500.0, 10000.0, 400, AX_RMT_SAMPLE_RATE);
    WENCInfo enc, dec;
    std::vector<int16_t> decoded(400);
    for (int p = 0; p < 10; ++p) {
        uint8_t packet[20];
        ASSERT_EQ(WENCGetEncodeData(&enc, p ? WENC_FLAG_CONT : WENC_FLAG_FIRST, &tone[40 * p], 40, packet), 20);
        WENCHostDecode(&dec, p ? WENC_FLAG_CONT : WENC_FLAG_FIRST, packet, 40, &decoded[40 * p]);
    }
    double error = 0;
    for (int i = 100; i < 400; ++i) {
        error += std::pow(double(decoded[i]) - double(tone[i]), 2);
    }
    EXPECT_LT(std::sqrt(error / 300.0), 0.1 * measureRms(tone));
    EXPECT_NEAR(measureFrequency(decoded, AX_RMT_SAMPLE_RATE), 500.0, 5.0);
}

// The sounding stretches of a mono stream, split where at least `gap` samples in a row are
// exactly zero (a device that ran dry plays silence between them), each without the silence at
// its ends. A device that starts before the first samples arrive opens with silence: it makes
// no stretch of its own.
std::vector<std::vector<int16_t>> soundingStretches(const std::vector<int16_t>& mono, size_t gap) {
    std::vector<std::vector<int16_t>> stretches;
    std::vector<int16_t> current;
    size_t zeros = 0;
    auto close = [&] {
        current = trimSilence(current, 0);
        if (!current.empty()) {
            stretches.push_back(std::move(current));
        }
        current.clear();
    };
    for (int16_t s : mono) {
        zeros = s == 0 ? zeros + 1 : 0;
        current.push_back(s);
        if (zeros == gap) {
            close();
        }
    }
    close();
    return stretches;
}

namespace {

bool sdlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libSDL2") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Read before main, when every library the program is linked with is already mapped.
const bool ourSdlMappedAtStart = sdlMapped();

} // namespace

namespace {

// SDL2's disk driver as the audio device for as long as it lives: what the device plays goes to
// a file in a scratch folder.
class CSdlDiskDevice {
  public:
    explicit CSdlDiskDevice(const char* prefix) : myPath(makeScratchDirectory(prefix) + "/device.raw") {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", myPath.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    ~CSdlDiskDevice() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }
    // The interleaved stereo samples played so far.
    std::vector<int16_t> samples() const {
        std::ifstream in(myPath, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }

  private:
    std::string myPath;
};

} // namespace

// SDL2 is loaded by the first SDL output, not at start-up: a test process that never opens the
// device does not pay for loading it.
TEST(AIHostSdlTest, SdlIsNotLoadedBeforeTheOutputAsksForIt) {
    EXPECT_FALSE(ourSdlMappedAtStart);
    EXPECT_EQ(hostSdlLoaded(), sdlMapped());
}

// SDL2's disk driver plays the device: the file it writes receives the tone, all of it.
TEST_F(AXMixerTest, SdlDiskDriverReceivesTheToneAtItsFrequency) {
    std::vector<int16_t> samples;
    {
        CSdlDiskDevice device("sdl_");
        PlatformOverrideSetting("audio", "sdl");
        SVoice v;
        start(v, sineTone(1000.0, 12000.0, 3200), true);
        OSAdvanceVirtualTime(framesTicks(80));
        AIHostCloseOutput(); // plays out the queue
        EXPECT_EQ(AIHostSdlPending(), 0u);
        PlatformOverrideSetting("audio", nullptr);
        samples = device.samples();
    }
    size_t sounding = 0;
    std::vector<int16_t> longest;
    for (const std::vector<int16_t>& stretch : soundingStretches(channelOf(samples, 2, 0), 64)) {
        sounding += stretch.size();
        if (stretch.size() > longest.size()) {
            longest = stretch;
        }
    }
    EXPECT_GE(sounding, size_t(79 * 96));
    ASSERT_GE(longest.size(), size_t(4 * 96));
    EXPECT_NEAR(measureFrequency(longest, 32000), 1000.0, 5.0);
    EXPECT_EQ(AIHostSdlDropped(), 0u);
    EXPECT_TRUE(hostSdlLoaded());
}

// With the window open and no audio setting, the device plays: it receives exactly the samples
// of the WAV output of the same run, with silence only before them (SDL's thread plays it while
// the device is still paused) and after them. Its thread runs on the host's clock, the mixer on
// the virtual one: this holds however busy the host is.
TEST_F(AXMixerTest, TheWindowPlaysTheSameSamplesAsTheWavOutputWithoutASetting) {
    std::vector<int16_t> device;
    SWavData wav;
    {
        CSdlDiskDevice disk("sdl_window_");
        PlatformOverrideSetting("video", "window");
        SVoice v;
        start(v, sineTone(700.0, 9000.0, 3200), true);
        wav = run(40); // closing the output plays the device's queue out
        EXPECT_EQ(AIHostSdlPending(), 0u);
        VIHostCloseWindow(); // later tests run without it
        PlatformOverrideSetting("video", nullptr);
        device = disk.samples();
    }
    auto sounding = [](const std::vector<int16_t>& stereo) {
        auto isSound = [](int16_t s) { return s != 0; };
        auto first = std::find_if(stereo.begin(), stereo.end(), isSound);
        auto last = std::find_if(stereo.rbegin(), stereo.rend(), isSound).base();
        return first < last ? std::vector<int16_t>(first, last) : std::vector<int16_t>();
    };
    std::vector<int16_t> written = sounding(wav.samples);
    ASSERT_GE(written.size(), size_t(2 * 39 * 96));
    std::vector<int16_t> played = sounding(device);
    EXPECT_EQ(played.size(), written.size());
    EXPECT_TRUE(played == written);
    EXPECT_EQ(AIHostSdlDropped(), 0u);
}

// The speaker calls: results by connection, the play state, packets kept and the speaker file.
TEST(WPADSpeakerTest, PacketsOfAPlayingSpeakerAreKeptAndWrittenDecoded) {
    OSSetVirtualTime(true);
    std::string dir = makeScratchDirectory("speakers_");
    PlatformOverrideSetting("speaker-out", dir.c_str());
    char error[128];
    ASSERT_TRUE(PlatformInputLoadText("0 remote 1 connect\n", "remotes", error, sizeof error)) << error;
    static int32_t theResult = 99;
    auto note = [](int32_t, int32_t result) { theResult = result; };
    EXPECT_EQ(WPADControlSpeaker(0, WPAD_SPEAKER_ON, note), WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(theResult, WPAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(WPADControlSpeaker(1, WPAD_SPEAKER_ON, note), WPAD_ERR_NONE);
    EXPECT_EQ(theResult, 0);
    EXPECT_TRUE(WPADIsSpeakerEnabled(1));
    uint8_t packet[20] = {};
    EXPECT_EQ(WPADSendStreamData(1, packet, 20), WPAD_ERR_BUSY) << "on, but not playing";
    WPADControlSpeaker(1, WPAD_SPEAKER_PLAY, nullptr);
    std::vector<int16_t> tone = sineTone(500.0, 9000.0, 1200, AX_RMT_SAMPLE_RATE);
    WENCInfo state;
    for (int p = 0; p < 30; ++p) {
        WENCGetEncodeData(&state, p ? WENC_FLAG_CONT : WENC_FLAG_FIRST, &tone[size_t(p) * 40], 40, packet);
        EXPECT_EQ(WPADSendStreamData(1, packet, 20), WPAD_ERR_NONE);
    }
    EXPECT_EQ(WPADSendStreamData(1, packet, 19), WPAD_ERR_INVALID);
    EXPECT_EQ(PlatformWPADSpeakerPacketCount(1), 30);
    EXPECT_EQ(std::memcmp(PlatformWPADSpeakerPacket(1, 29), packet, 20), 0);
    PlatformWPADResetSpeakers(); // closes the file
    PlatformOverrideSetting("speaker-out", nullptr);
    PlatformInputClear();

    SWavData wav = readWav(dir + "/remote_1.wav");
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.rate, AX_RMT_SAMPLE_RATE);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.samples.size(), 1200u);
    EXPECT_NEAR(measureFrequency(wav.samples, wav.rate), 500.0, 3.0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/remote_0.wav"));
}

} // namespace
