// Samples (".smp", under sound/) the sound bank's cues play, encoded to DSP-ADPCM from a WAV
// recording (sound/Click.smp.wav, read through libsndfile: one channel of 16-bit PCM at
// 32000 Hz, the one rate the sound device plays) or from a sound described in JSON
// (sound/Hum.smp.json):
//   {"frequency": 440, "seconds": 0.25, "amplitude": 0.5, "loop": false, "wave": "sine", ...}
// The sound is one note of a timbre (tools/content/synth_writer.h): its "wave" (sine unless
// named) at that frequency (below half the rate; where a glide ends), scaled by "amplitude" (a
// fraction of full scale, which the wave's peak may not push past), with any of the timbre's
// keys (envelope, glide, vibrato, tremolo, noise, tone control) beside. A one-shot is held for
// its seconds less its release, then released, so it lasts exactly its seconds. A looping one
// plays from its start again without a seam, so it must stay steady: no envelope or glide, no
// pluck or bell.
#include "tools/content/sample_writer.h"
#include "tools/content/synth_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sndfile.h>

namespace {

// The sound device takes no other rate; it does not resample.
constexpr int kSampleRate = 32000;
// Sixteen million samples: over eight minutes at 32 kHz, well past any sound the game plays.
constexpr sf_count_t kSampleMostSamples = 1 << 24;

void sampleCheckFolder(const std::string& source, const std::string& discPath) {
    if (discPath.rfind("sound/", 0) != 0) {
        throw CSourceError(source, "", "a sample under sound/, where the game reads them");
    }
}

// libsndfile reads the WAV from the source's bytes.
struct SSampleMemory {
    const std::string* bytes;
    sf_count_t at = 0;
};

sf_count_t sampleLength(void* user) {
    return sf_count_t(static_cast<SSampleMemory*>(user)->bytes->size());
}

sf_count_t sampleSeek(sf_count_t offset, int whence, void* user) {
    SSampleMemory& m = *static_cast<SSampleMemory*>(user);
    const sf_count_t size = sf_count_t(m.bytes->size());
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.at : size;
    m.at = std::clamp<sf_count_t>(base + offset, 0, size);
    return m.at;
}

sf_count_t sampleRead(void* out, sf_count_t count, void* user) {
    SSampleMemory& m = *static_cast<SSampleMemory*>(user);
    const sf_count_t n = std::min(count, sf_count_t(m.bytes->size()) - m.at);
    std::memcpy(out, m.bytes->data() + m.at, size_t(n));
    m.at += n;
    return n;
}

sf_count_t sampleWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t sampleTell(void* user) {
    return static_cast<SSampleMemory*>(user)->at;
}

std::string sampleEncodingName(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return "8-bit PCM";
    case SF_FORMAT_PCM_16:
        return "16-bit PCM";
    case SF_FORMAT_PCM_24:
        return "24-bit PCM";
    case SF_FORMAT_PCM_32:
        return "32-bit PCM";
    case SF_FORMAT_FLOAT:
        return "32-bit float";
    case SF_FORMAT_DOUBLE:
        return "64-bit float";
    default:
        return "another encoding";
    }
}

} // namespace

std::vector<SDiscFile> convertSampleWav(const std::string& source, const std::string& discPath,
                                        const std::string& bytes) {
    sampleCheckFolder(source, discPath);
    SF_VIRTUAL_IO io{sampleLength, sampleSeek, sampleRead, sampleWrite, sampleTell};
    SSampleMemory memory{&bytes};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!file) {
        throw CSourceError(source, "", std::string("a WAV recording (") + sf_strerror(nullptr) + ")");
    }
    std::vector<int16_t> pcm;
    std::string fault;
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) {
        fault = "a WAV recording, not another kind of sound file";
    } else if (info.channels != 1 || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
        fault = "one channel of 16-bit PCM, not " + std::to_string(info.channels) + " of " +
                sampleEncodingName(info.format);
    } else if (info.samplerate != kSampleRate) {
        fault = "a rate of " + std::to_string(kSampleRate) + " Hz, the one the sound device plays, not " +
                std::to_string(info.samplerate);
    } else if (info.frames < 1 || info.frames > kSampleMostSamples) {
        fault = "1 to " + std::to_string(kSampleMostSamples) + " samples, not " + std::to_string(info.frames);
    } else {
        pcm.resize(size_t(info.frames));
        const sf_count_t read = sf_readf_short(file, pcm.data(), info.frames);
        if (read != info.frames) {
            fault = "a WAV recording that reads whole (" + std::to_string(read) + " of its " +
                    std::to_string(info.frames) + " samples)";
        }
    }
    sf_close(file);
    if (!fault.empty()) {
        throw CSourceError(source, "", fault);
    }
    return {{discPath, sampleFileBytes(pcm)}};
}

std::vector<SDiscFile> convertSampleTone(const std::string& source, const std::string& discPath,
                                         const std::string& text) {
    sampleCheckFolder(source, discPath);
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    std::vector<const char*> keys = {"frequency", "seconds", "amplitude", "loop", "wave"};
    for (const STimbreKey& key : timbreKeys()) {
        keys.push_back(key.name);
    }
    root.allowOnly(keys);
    SSampleFileOptions options;
    options.sampleRate = kSampleRate;
    const CJsonValue frequency = root.at("frequency", "the tone's frequency in Hz");
    const float hertz = frequency.number();
    if (!(hertz >= 20.0f && hertz < float(options.sampleRate) / 2.0f)) {
        frequency.fail("a frequency from 20 Hz to below half the rate, " + std::to_string(options.sampleRate / 2));
    }
    const CJsonValue seconds = root.at("seconds", "the tone's length in seconds");
    const double length = seconds.number() * double(options.sampleRate);
    if (!(length >= 1.0 && length <= double(kSampleMostSamples))) {
        seconds.fail("a length of 1 to " + std::to_string(kSampleMostSamples) + " samples at the rate");
    }
    const float amplitude = root.numberOr("amplitude", 0.5f);
    if (!(amplitude > 0.0f && amplitude <= 1.0f)) {
        root.at("amplitude", "").fail("a peak more than 0 and at most 1 (full scale)");
    }
    options.loop = root.has("loop") && root.at("loop", "").boolean();
    STimbre timbre;
    if (root.has("wave")) {
        const CJsonValue wave = root.at("wave", "");
        timbre.wave =
            ESynthWave(wave.choice({kSynthWaveNames[0], kSynthWaveNames[1], kSynthWaveNames[2], kSynthWaveNames[3],
                                    kSynthWaveNames[4], kSynthWaveNames[5], kSynthWaveNames[6]}));
    }
    for (const STimbreKey& key : timbreKeys()) {
        if (root.has(key.name)) {
            const CJsonValue value = root.at(key.name, "");
            const float v = value.number();
            if (!(v >= key.min && v <= key.max)) {
                value.fail(timbreKeyRange(key));
            }
            timbre.*key.member = v;
        }
    }
    const uint32_t samples = uint32_t(std::lround(length));
    std::vector<float> sound;
    if (options.loop) {
        if (!steadyTimbre(timbre)) {
            root.fail("a loop that stays steady: no attack, decay below full sustain, release or glide, and no "
                      "pluck or bell");
        }
        sound = synthLoop(timbre, hertz, samples, options.sampleRate, 1);
    } else {
        const double held = double(samples) / double(options.sampleRate) - timbre.release;
        if (held < 0.0) {
            root.at("release", "").fail("a release no longer than the sound's seconds");
        }
        sound = synthNote(timbre, hertz, held, options.sampleRate, 1);
        sound.resize(samples, 0.0f);
    }
    const float peak = synthPeak(sound) * amplitude;
    if (peak > 1.0f) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "an amplitude that keeps the sound within full scale, but it peaks at %.2f of it", double(peak));
        root.at("amplitude", "").fail(text);
    }
    return {{discPath, sampleFileBytes(synthPcm16(sound, amplitude), options)}};
}
