// The synthesiser (see synth_writer.h).
#include "tools/content/synth_writer.h"

#include <algorithm>
#include <cmath>

const char* const kSynthWaveNames[7] = {"sine", "triangle", "square", "saw", "noise", "pluck", "bell"};

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A decay reaches its sustain level to within e^-5 (0.7 %, -43 dB from full) in its time.
constexpr double kDecayDepth = 5.0;
// Filtered noise is brought to this RMS whatever its cutoff: its peaks then stay near 1.
constexpr double kNoiseRms = 0.35;
// Per second, the pluck's harmonic k fades by e^-(k - 1) times this; the bell's partial of
// ratio r by e^-(r - 1) times its own.
constexpr double kPluckFade = 6.0;
constexpr double kBellFade = 2.5;
constexpr int kPluckHarmonics = 8;
constexpr double kPluckPeak = 1.85; // the eight harmonics' sum at its highest, which scales it to 1
constexpr double kBellRatios[4] = {1.0, 2.76, 5.40, 8.93};
constexpr double kBellLevels[4] = {1.0, 0.5, 0.25, 0.12};
constexpr double kBellPeak = 1.87;

// xorshift32: white noise from a seed (a seed of 0 takes another, as the shift needs a bit set).
struct SNoise {
    uint32_t state;
    explicit SNoise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    // Evenly from -1 to 1.
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(int32_t(state)) / 2147483648.0;
    }
};

double onePoleFactor(double cutoff, uint32_t rate) {
    return 1.0 - std::exp(-kTwoPi * cutoff / double(rate));
}

// The band-limiting step of a wave's jump at phase 0, for the samples either side of it.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The timbre's sound before its envelope, a sample at a time.
class CSynthTone {
  public:
    CSynthTone(const STimbre& timbre, double hertz, uint32_t rate, uint32_t seed)
        : mT(timbre), mHertz(hertz), mRate(double(rate)), mNoise(seed) {
        mToneFactor = mT.lowpass > 0.0f ? onePoleFactor(mT.lowpass, rate) : 1.0;
        // The partials' fades, a factor a sample each.
        for (int k = 0; k < kPluckHarmonics; ++k) {
            mFade[k] = 1.0;
            const double perSecond =
                mT.wave == eSynthBell ? (k < 4 ? kBellFade * (kBellRatios[k] - 1.0) : 0.0) : kPluckFade * double(k);
            mFadeStep[k] = std::exp(-perSecond / mRate);
        }
    }

    double next() {
        const double t = double(mSample++) / mRate;
        double f = mHertz;
        if (mT.glideTime > 0.0f && t < mT.glideTime) {
            f *= std::pow(double(mT.glide), 1.0 - t / mT.glideTime);
        }
        if (mT.vibrato > 0.0f) {
            f *= std::exp2(mT.vibrato / 1200.0 * std::sin(kTwoPi * mT.vibratoRate * t));
        }
        const double dt = std::min(f / mRate, 0.5);
        double v = wave(f, dt);
        mPhase += dt;
        mPhase -= std::floor(mPhase);
        if (mT.noise > 0.0f) {
            v = (1.0 - mT.noise) * v + mT.noise * mNoise.next();
        }
        if (mT.lowpass > 0.0f) {
            mTone1 += mToneFactor * (v - mTone1);
            mTone2 += mToneFactor * (mTone1 - mTone2);
            v = mTone2;
        }
        if (mT.tremolo > 0.0f) {
            v *= 1.0 - mT.tremolo * (0.5 - 0.5 * std::cos(kTwoPi * mT.tremoloRate * t));
        }
        return v;
    }

  private:
    double wave(double f, double dt) {
        const double p = mPhase;
        switch (mT.wave) {
        case eSynthSine:
            return std::sin(kTwoPi * p);
        case eSynthTriangle:
            return 1.0 - 4.0 * std::fabs(p - 0.5);
        case eSynthSquare: {
            const double duty = mT.duty;
            double fall = p - duty;
            fall -= std::floor(fall);
            return (p < duty ? 1.0 : -1.0) + polyBlep(p, dt) - polyBlep(fall, dt);
        }
        case eSynthSaw:
            return 2.0 * p - 1.0 - polyBlep(p, dt);
        case eSynthNoise: {
            // One pole at the pitch, its loss of power at low cutoffs made up: a/(2 - a) of it passes.
            const double a = onePoleFactor(std::min(f, mRate * 0.45), uint32_t(mRate));
            mNoiseLow += a * (mNoise.next() - mNoiseLow);
            return mNoiseLow * kNoiseRms * std::sqrt(3.0 * (2.0 - a) / a);
        }
        case eSynthPluck: {
            // sin kx by the recurrence sin (k + 1)x = 2 cos x sin kx - sin (k - 1)x.
            const double x = kTwoPi * p;
            const double c2 = 2.0 * std::cos(x);
            double before = 0.0, now = std::sin(x), sum = 0.0;
            for (int k = 1; k <= kPluckHarmonics && double(k) * f < mRate * 0.5; ++k) {
                sum += now / double(k) * mFade[k - 1];
                const double next = c2 * now - before;
                before = now;
                now = next;
            }
            stepFades();
            return sum / kPluckPeak;
        }
        case eSynthBell: {
            // Inharmonic partials keep phases of their own, stepped with the fundamental's.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                if (kBellRatios[k] * f < mRate * 0.5) {
                    sum += kBellLevels[k] * std::sin(kTwoPi * mPartials[k]) * mFade[k];
                }
                mPartials[k] += kBellRatios[k] * dt;
                mPartials[k] -= std::floor(mPartials[k]);
            }
            stepFades();
            return sum / kBellPeak;
        }
        }
        return 0.0;
    }

    void stepFades() {
        for (int k = 0; k < kPluckHarmonics; ++k) {
            mFade[k] *= mFadeStep[k];
        }
    }

    const STimbre& mT;
    double mHertz;
    double mRate;
    SNoise mNoise;
    uint64_t mSample = 0;
    double mPhase = 0.0;
    double mPartials[4] = {};
    double mFade[kPluckHarmonics] = {};
    double mFadeStep[kPluckHarmonics] = {};
    double mNoiseLow = 0.0;
    double mToneFactor = 1.0;
    double mTone1 = 0.0, mTone2 = 0.0;
};

// The level `t` seconds into a note held for `held`: a straight attack, a curve down to the
// sustain level, and from the note's end a straight fall to silence.
double envelopeAt(const STimbre& e, double t, double held) {
    auto heldLevel = [&e](double s) {
        if (s < e.attack) {
            return s / e.attack;
        }
        if (e.decay <= 0.0f) {
            return double(e.sustain);
        }
        return e.sustain + (1.0 - e.sustain) * std::exp(-kDecayDepth * (s - e.attack) / e.decay);
    };
    if (t < held) {
        return heldLevel(t);
    }
    if (e.release <= 0.0f) {
        return 0.0;
    }
    return heldLevel(held) * std::max(0.0, 1.0 - (t - held) / e.release);
}

} // namespace

const std::vector<STimbreKey>& timbreKeys() {
    static const std::vector<STimbreKey> keys = {
        {"duty", &STimbre::duty, 0.05f, 0.95f, "the square's share of each cycle spent high"},
        {"noise", &STimbre::noise, 0.0f, 1.0f, "the share of noise mixed in"},
        {"attack", &STimbre::attack, 0.0f, 10.0f, "seconds to full level"},
        {"decay", &STimbre::decay, 0.0f, 10.0f, "seconds down to the sustain level"},
        {"sustain", &STimbre::sustain, 0.0f, 1.0f, "the level held"},
        {"release", &STimbre::release, 0.0f, 10.0f, "seconds to silence after the note"},
        {"glide", &STimbre::glide, 0.125f, 8.0f, "the starting pitch as a ratio of the note's"},
        {"glideTime", &STimbre::glideTime, 0.0f, 10.0f, "seconds the glide takes"},
        {"vibrato", &STimbre::vibrato, 0.0f, 1200.0f, "cents either way"},
        {"vibratoRate", &STimbre::vibratoRate, 0.1f, 50.0f, "Hz"},
        {"tremolo", &STimbre::tremolo, 0.0f, 1.0f, "the depth of the level's wobble"},
        {"tremoloRate", &STimbre::tremoloRate, 0.1f, 100.0f, "Hz"},
        {"lowpass", &STimbre::lowpass, 0.0f, 15000.0f, "the tone control's cutoff in Hz, 0 for none"},
    };
    return keys;
}

std::string timbreKeyRange(const STimbreKey& key) {
    auto text = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') {
            s.pop_back();
        }
        return s;
    };
    return "a number from " + text(key.min) + " to " + text(key.max) + " (" + key.what + ")";
}

std::vector<float> synthNote(const STimbre& timbre, double hertz, double heldSeconds, uint32_t rate, uint32_t seed) {
    const size_t count = size_t(std::lround((heldSeconds + timbre.release) * double(rate)));
    std::vector<float> out(count);
    CSynthTone tone(timbre, hertz, rate, seed);
    for (size_t i = 0; i < count; ++i) {
        out[i] = float(tone.next() * envelopeAt(timbre, double(i) / double(rate), heldSeconds));
    }
    return out;
}

bool steadyTimbre(const STimbre& timbre) {
    return timbre.attack == 0.0f && (timbre.decay == 0.0f || timbre.sustain == 1.0f) && timbre.release == 0.0f &&
           (timbre.glide == 1.0f || timbre.glideTime == 0.0f) && timbre.wave != eSynthPluck &&
           timbre.wave != eSynthBell;
}

std::vector<float> synthLoop(const STimbre& timbre, double hertz, uint32_t samples, uint32_t rate, uint32_t seed) {
    // The sound runs on past the loop's length; that run-on fades in over the start while the
    // start's own first samples (and the filters' settling) fade out. A straight fade: a steady
    // tone meets itself there and keeps its level (noise dips by 3 dB at the middle).
    const uint32_t fade = std::min(samples / 4, rate / 10);
    CSynthTone tone(timbre, hertz, rate, seed);
    // A steady timbre holds one level: full, or its sustain when nothing decays to it.
    const double level = timbre.decay > 0.0f ? 1.0 : double(timbre.sustain);
    std::vector<float> raw(size_t(samples) + fade);
    for (float& v : raw) {
        v = float(tone.next() * level);
    }
    std::vector<float> out(raw.begin(), raw.begin() + samples);
    for (uint32_t i = 0; i < fade; ++i) {
        const double in = (double(i) + 0.5) / double(fade);
        out[i] = float(raw[i] * in + raw[size_t(samples) + i] * (1.0 - in));
    }
    return out;
}

float synthPeak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float v : samples) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

std::vector<int16_t> synthPcm16(const std::vector<float>& samples, float peak) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        out[i] = int16_t(std::clamp(std::lround(double(samples[i]) * peak * 32767.0), -32768L, 32767L));
    }
    return out;
}
