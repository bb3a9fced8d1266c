// The mixing library's channels and sound modes (see mix.h).
#include "platform/ax/mix.h"

#include "platform/ax/ax.h"
#include "platform/os/os_thread.h"

#include <algorithm>
#include <cmath>

namespace {

struct SMixChannel {
    bool used;
    // Set when a setting changes and cleared when MIXUpdateSettings applies it, so several changes
    // between updates cost one application.
    bool dirty;
    int input;
    int pan;
    int span;
    int fader;
};

// What a channel's sends were last worked out from: the powers and the pan law's cosine and
// sine again only for inputs that changed.
struct SMixSends {
    bool valid;
    int input, fader, pan;
    uint32_t mode;
    // `level` depends on input and fader, `left` and `right` on pan and mode, so each part can be
    // refreshed without the other.
    float level, left, right;
};
SMixSends ourMixSends[AX_MAX_VOICES];

SMixChannel ourMixChannels[AX_MAX_VOICES];
uint32_t ourMixMode = MIX_SOUND_MODE_STEREO;

// Finds the voice's channel, claiming an unused one with centred, unity defaults and marking it
// dirty. Gives null for a null voice or an index outside the table.
SMixChannel* channelOf(AXVPB* voice) {
    if (!voice || voice->index >= uint32_t(AX_MAX_VOICES)) {
        return nullptr;
    }
    SMixChannel& c = ourMixChannels[voice->index];
    if (!c.used) {
        c = SMixChannel{true, true, 0, 64, 0, 0};
    }
    return &c;
}

float gainOf(int tenthsOfDb) {
    // Silence is a true zero, not a very small power; -60 gives about 0.501.
    return tenthsOfDb <= MIX_SILENCE ? 0.0f : std::pow(10.0f, float(tenthsOfDb) / 200.0f);
}

uint16_t sendOf(float gain) {
    // Unity is 32768; gains near 2 and above stop at 65535 instead of wrapping.
    return uint16_t(std::clamp(std::lround(double(gain) * 32768.0), 0L, 65535L));
}

void applyMix(AXVPB* voice, const SMixChannel& c, SMixSends& sends) {
    if (!sends.valid || sends.input != c.input || sends.fader != c.fader) {
        sends.level = gainOf(c.input) * gainOf(c.fader);
    }
    if (!sends.valid || sends.pan != c.pan || sends.mode != ourMixMode) {
        // Constant power pan: 0 is fully left, 127 fully right, and 64 gives about 0.703 and
        // 0.711, as the exact centre is 63.5.
        const float theta = float(std::clamp(c.pan, 0, 127)) / 127.0f * 1.5707964f;
        sends.left = std::cos(theta);
        sends.right = std::sin(theta);
        if (ourMixMode == MIX_SOUND_MODE_MONO) {
            // The root mean square of both sides is about 0.707 at any pan, so in mono panning
            // does not change the loudness.
            sends.left = sends.right = std::sqrt((sends.left * sends.left + sends.right * sends.right) * 0.5f);
        }
    }
    // Must follow both tests, which compare against the previous inputs.
    sends = {true, c.input, c.fader, c.pan, ourMixMode, sends.level, sends.left, sends.right};
    const float level = sends.level;
    const float left = sends.left;
    const float right = sends.right;
    // Surround: a side's front (cos φ) and back (sin φ) sends fold into it with their power
    // kept, √(cos² φ + sin² φ) = 1, which leaves the stereo gains.
    AXPBMIX mix = {sendOf(left * level), sendOf(right * level)};
    AXSetVoiceMix(voice, &mix);
}

} // namespace

// Leaves the sound mode as it was. Channels become unused, and the next call that looks one up
// gives it the defaults.
void MIXInit() {
    OSInterruptGuard off;
    for (SMixChannel& c : ourMixChannels) {
        c = SMixChannel{};
    }
    for (SMixSends& sends : ourMixSends) {
        sends.valid = false;
    }
}

void MIXQuit() {
    MIXInit();
}

void MIXSetSoundMode(uint32_t mode) {
    OSInterruptGuard off;
    // Unknown modes are ignored, and repeating the current one causes no rework.
    if (mode > MIX_SOUND_MODE_SURROUND || mode == ourMixMode) {
        return;
    }
    ourMixMode = mode;
    for (SMixChannel& c : ourMixChannels) {
        // The new mode is heard only after the next MIXUpdateSettings.
        c.dirty = c.used;
    }
}

uint32_t MIXGetSoundMode() {
    return ourMixMode;
}

void MIXUpdateSettings() {
    OSInterruptGuard off;
    for (uint32_t i = 0; i < uint32_t(AX_MAX_VOICES); ++i) {
        SMixChannel& c = ourMixChannels[i];
        if (c.used && c.dirty) {
            c.dirty = false;
            applyMix(AXHostVoice(i), c, ourMixSends[i]);
        }
    }
}

// Replaces all settings and marks the channel dirty even if nothing differs, so the voice's sends
// are written again.
void MIXInitChannel(AXVPB* voice, int input, int pan, int span, int fader) {
    OSInterruptGuard off;
    if (SMixChannel* c = channelOf(voice)) {
        *c = SMixChannel{true, true, input, pan, span, fader};
    }
}

void MIXReleaseChannel(AXVPB* voice) {
    OSInterruptGuard off;
    // Checks the index itself because channelOf would claim an unused channel. The voice keeps the
    // sends last applied to it.
    if (voice && voice->index < uint32_t(AX_MAX_VOICES)) {
        ourMixChannels[voice->index] = SMixChannel{};
    }
}

void MIXSetInput(AXVPB* voice, int input) {
    OSInterruptGuard off;
    if (SMixChannel* c = channelOf(voice); c && c->input != input) {
        c->input = input;
        c->dirty = true;
    }
}

void MIXSetPan(AXVPB* voice, int pan) {
    OSInterruptGuard off;
    if (SMixChannel* c = channelOf(voice); c && c->pan != pan) {
        c->pan = pan;
        c->dirty = true;
    }
}

// Marks the channel dirty, though applyMix gives the same sends for any span.
void MIXSetSPan(AXVPB* voice, int span) {
    OSInterruptGuard off;
    if (SMixChannel* c = channelOf(voice); c && c->span != span) {
        c->span = span;
        c->dirty = true;
    }
}

void MIXSetFader(AXVPB* voice, int fader) {
    OSInterruptGuard off;
    if (SMixChannel* c = channelOf(voice); c && c->fader != fader) {
        c->fader = fader;
        c->dirty = true;
    }
}

// Reading an unused channel also claims it, so the next update writes default sends to that voice.
// Without a channel the answer is the centre, 64.
int MIXGetPan(AXVPB* voice) {
    OSInterruptGuard off;
    SMixChannel* c = channelOf(voice);
    return c ? c->pan : 64;
}

int MIXGetFader(AXVPB* voice) {
    OSInterruptGuard off;
    SMixChannel* c = channelOf(voice);
    return c ? c->fader : 0;
}
