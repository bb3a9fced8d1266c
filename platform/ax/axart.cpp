// The articulation library (see axart.h).
#include "platform/ax/axart.h"

#include "platform/ax/ax.h"
#include "platform/ax/mix.h"
#include "platform/os/os_thread.h"

#include <algorithm>
#include <cmath>

namespace {

// Head of a doubly linked list threaded through the callers' own sounds, newest first. Nothing is
// copied, so a sound must outlive its place in the list, and walks and changes run under
// OSInterruptGuard.
AXART_SOUND* ourSounds = nullptr;
float ourDistanceScale = 1.0f;
float ourDopplerScale = 1.0f;

// What each voice's sound was last set to from: most frames nothing changes, and the powers
// and roots are worked out again only when their inputs change.
struct SServicedVoice {
    bool valid;
    float volume; // tenths of a dB
    uint16_t ve;
    float cents;
    float sampleRate;
    float ratio;
};
SServicedVoice ourServiced[AX_MAX_VOICES];

// Tenths of a dB to a linear level where 32768 is unity: 0 gives 32768, +60 gives 65381, and from
// a little above that the clamp holds 65535. MIX_SILENCE or less gives exactly 0.
uint16_t volumeOf(SServicedVoice& memo, float volume) {
    if (!memo.valid || !(memo.volume == volume)) {
        memo.volume = volume;
        memo.ve = volume > float(MIX_SILENCE)
                      ? uint16_t(std::clamp(std::lround(32768.0 * std::pow(10.0, double(volume) / 200.0)), 0L, 65535L))
                      : 0;
    }
    return memo.ve;
}

// 1200 cents double the rate and -1200 halve it. Both inputs are compared, since either alone
// changes the ratio.
float ratioOf(SServicedVoice& memo, float cents, float sampleRate) {
    if (!memo.valid || !(memo.cents == cents) || !(memo.sampleRate == sampleRate)) {
        memo.cents = cents;
        memo.sampleRate = sampleRate;
        memo.ratio = std::exp2(cents / 1200.0f) * sampleRate / float(AX_SAMPLE_RATE);
    }
    return memo.ratio;
}

float fixedToFloat(int32_t v) {
    // 16.16 to float: 0x18000 becomes 1.5.
    return float(v) * (1.0f / 65536.0f);
}

// Turns angle and distance into whole mixer units kept in the articulator, which later services
// reuse until `update` is set again; a new distance scale alone does not refresh them. Straight
// ahead gives pan 64 (63.5 rounded) and span 0; π/2 gives pan 127 and span 64.
void update3D(AXART_3D& art) {
    const float s = std::sin(art.hAngle);
    const float c = std::cos(art.hAngle);
    art.pan = int32_t(std::lround((s + 1.0f) * 0.5f * 127.0f));
    art.span = int32_t(std::lround((1.0f - c) * 0.5f * 127.0f));
    const float d = std::max(art.dist, 0.0f);
    // The floor on the scale prevents a division by zero. Distance 1 at scale 1 gives gain 0.5, so
    // an attenuation of -60.
    const float gain = 1.0f / (1.0f + d / std::max(ourDistanceScale, 1e-6f));
    art.attenuation = int32_t(std::lround(200.0f * std::log10(gain)));
    art.update = 0;
}

// Folds the chain into totals, then hands them on by two routes: volume and rate go straight to
// the voice, while pan, span and fader go to its mixing channel and reach the voice at the next
// MIXUpdateSettings.
void serviceSound(AXART_SOUND& sound) {
    float volume = 0.0f;
    float cents = 0.0f;
    float fader = 0.0f;
    bool remoteOn = true;
    AXART_3D* threeD = nullptr;
    for (AXART_ART* a = sound.articulators; a; a = a->next) {
        // The casts below rely on `art` being the first member of each articulator struct, and on
        // `type` matching the real struct. Other types are skipped.
        switch (a->type) {
        case AXART_TYPE_VOLUME:
            volume += fixedToFloat(reinterpret_cast<AXART_VOLUME*>(a)->attenuation);
            break;
        case AXART_TYPE_PITCH:
            cents += fixedToFloat(reinterpret_cast<AXART_PITCH*>(a)->cents);
            break;
        case AXART_TYPE_FADER:
            fader += fixedToFloat(reinterpret_cast<AXART_FADER*>(a)->attenuation);
            break;
        case AXART_TYPE_RMT:
            // A single articulator that is off mutes the remote outputs, whatever the others say.
            remoteOn = remoteOn && reinterpret_cast<AXART_RMT*>(a)->on != 0;
            break;
        case AXART_TYPE_3D:
            // Positions are not summed: the last 3D articulator in the chain supplies pan, span
            // and attenuation.
            threeD = reinterpret_cast<AXART_3D*>(a);
            if (threeD->update) {
                update3D(*threeD);
            }
            break;
        }
    }
    AXVPB* voice = sound.axvpb;
    SServicedVoice scratch = {};
    // An index outside the table gets a blank memo, so its values are worked out afresh and
    // nothing is written out of bounds.
    SServicedVoice& memo = voice->index < uint32_t(AX_MAX_VOICES) ? ourServiced[voice->index] : scratch;
    const AXPBVE ve = {volumeOf(memo, volume), 0};
    AXSetVoiceVe(voice, &ve);
    AXSetVoiceSrcRatio(voice, ratioOf(memo, cents, sound.sampleRate));
    // Set only once both helpers have run; earlier, ratioOf could trust a ratio that was never
    // computed.
    memo.valid = true;
    if (!remoteOn) {
        AXSetVoiceRmtOn(voice, 0);
    }
    int pan = threeD ? threeD->pan : 64;
    int span = threeD ? threeD->span : 0;
    // The fader sum is rounded before the already whole 3D part is added: -60.5 becomes -61.
    int attenuation = int(std::lround(fader)) + (threeD ? threeD->attenuation : 0);
    MIXSetPan(voice, pan);
    MIXSetSPan(voice, span);
    // Sums below silence all become one value, so changes down there do not mark the channel
    // dirty.
    MIXSetFader(voice, std::max(attenuation, MIX_SILENCE));
}

} // namespace

void AXARTInit() {
    OSInterruptGuard off;
    ourSounds = nullptr;
    // Forces the first service of each voice to compute its values.
    for (SServicedVoice& memo : ourServiced) {
        memo.valid = false;
    }
    ourDistanceScale = 1.0f;
    ourDopplerScale = 1.0f;
}

void AXARTQuit() {
    OSInterruptGuard off;
    // Only the list is dropped; the sounds' links and voices are left as they are.
    ourSounds = nullptr;
}

void AXARTServiceSounds() {
    OSInterruptGuard off;
    for (AXART_SOUND* s = ourSounds; s; s = s->next) {
        if (s->axvpb) {
            serviceSound(*s);
        }
    }
}

void AXARTSet3DDopplerScale(float scale) {
    ourDopplerScale = scale;
}

void AXARTSet3DDistanceScale(float scale) {
    OSInterruptGuard off;
    ourDistanceScale = scale;
}

float AXARTGet3DDistanceScale() {
    return ourDistanceScale;
}

// Clears the links without unlinking, so a sound still in the list must be removed first. The
// voice's memo can stay, as its results depend only on the inputs it is compared with.
void AXARTInitSound(AXART_SOUND* sound, AXVPB* voice, uint32_t sampleRate) {
    OSInterruptGuard off;
    sound->next = sound->prev = nullptr;
    sound->axvpb = voice;
    sound->sampleRate = float(sampleRate);
    sound->articulators = nullptr;
    MIXInitChannel(voice, 0, 64, 0, 0);
}

void AXARTAddSound(AXART_SOUND* sound) {
    OSInterruptGuard off;
    // Linking a sound twice would corrupt the list: the head added again would become its own
    // successor and the service loop would never end.
    for (AXART_SOUND* s = ourSounds; s; s = s->next) {
        if (s == sound) {
            return;
        }
    }
    sound->prev = nullptr;
    sound->next = ourSounds;
    if (ourSounds) {
        ourSounds->prev = sound;
    }
    ourSounds = sound;
}

void AXARTRemoveSound(AXART_SOUND* sound) {
    OSInterruptGuard off;
    // The search comes first so that a sound not in the list is left untouched.
    for (AXART_SOUND* s = ourSounds; s; s = s->next) {
        if (s != sound) {
            continue;
        }
        if (s->prev) {
            s->prev->next = s->next;
        } else {
            ourSounds = s->next;
        }
        if (s->next) {
            s->next->prev = s->prev;
        }
        s->next = s->prev = nullptr;
        return;
    }
}

void AXARTAddArticulator(AXART_SOUND* sound, AXART_ART* articulator) {
    OSInterruptGuard off;
    articulator->next = nullptr;
    // Walks the links rather than the nodes, so an empty chain needs no special case.
    AXART_ART** at = &sound->articulators;
    while (*at) {
        if (*at == articulator) {
            return;
        }
        at = &(*at)->next;
    }
    *at = articulator;
}

void AXARTInitArtVolume(AXART_VOLUME* art) {
    art->art.next = nullptr;
    art->art.type = AXART_TYPE_VOLUME;
    art->attenuation = 0;
}

void AXARTInitArtPitch(AXART_PITCH* art) {
    art->art.next = nullptr;
    art->art.type = AXART_TYPE_PITCH;
    art->cents = 0;
}

void AXARTInitArtFader(AXART_FADER* art) {
    art->art.next = nullptr;
    art->art.type = AXART_TYPE_FADER;
    art->attenuation = 0;
}

void AXARTInitArtRmt(AXART_RMT* art) {
    art->art.next = nullptr;
    art->art.type = AXART_TYPE_RMT;
    art->on = 1;
    art->reserved = 0;
}

void AXARTInitArt3D(AXART_3D* art) {
    art->art.next = nullptr;
    art->art.type = AXART_TYPE_3D;
    art->hAngle = art->vAngle = art->dist = art->closingSpeed = 0.0f;
    // Makes the first service compute the position; the values below already match angle 0 at
    // distance 0.
    art->update = 1;
    art->pan = 64;
    art->span = 0;
    art->attenuation = 0;
}
