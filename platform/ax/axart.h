// The console's articulation library (AXART) on the host: a sound is a voice with a chain of
// articulators, which AXARTServiceSounds (once per audio frame, from the frame callback) turns
// into the voice's volume, rate, and the mixing library's channel (mix.h).
//
// Articulators, their values 16.16 fixed point where they are integers:
//   volume  gain in tenths of a dB (+60 is +6.0 dB; -904 or below silence); heard on every output;
//   pitch   cents: the rate is 2^(cents/1200) × the sound's sample rate ÷ 32000;
//   fader   tenths of a dB on the main output only (the remote outputs do not hear it);
//   remote  `on` 1 lets the voice's remote outputs play, 0 mutes them;
//   3D      horizontal angle (radians, 0 ahead, +π/2 right), vertical angle, distance term and
//           closing speed, read when `update` is set (then cleared). The horizontal angle pans
//           with constant power: pan = (sin h + 1)/2 × 127 and span = (1 − cos h)/2 × 127 (mix.h);
//           the distance term d attenuates the main output by 1 / (1 + d ÷ distance scale),
//           in tenths of a dB 200 log10 of that (the scale is AXARTSet3DDistanceScale's, 1.0
//           until set). The vertical angle and the closing speed change nothing: there is no
//           Doppler shift, whatever the Doppler scale.
// Several articulators of a kind add up.
#pragma once

#include <cstdint>

struct AXVPB;

enum { AXART_TYPE_3D = 0, AXART_TYPE_PITCH = 1, AXART_TYPE_VOLUME = 2, AXART_TYPE_FADER = 3, AXART_TYPE_RMT = 4 };

struct AXART_ART {
    AXART_ART* next;
    uint32_t type;
};

struct AXART_VOLUME {
    AXART_ART art;
    int32_t attenuation; // tenths of a dB, 16.16
};

struct AXART_PITCH {
    AXART_ART art;
    int32_t cents; // 16.16
};

struct AXART_FADER {
    AXART_ART art;
    int32_t attenuation; // tenths of a dB, 16.16
};

struct AXART_RMT {
    AXART_ART art;
    uint16_t on;
    uint16_t reserved;
};

struct AXART_3D {
    AXART_ART art;
    float hAngle;
    float vAngle;
    float dist;
    float closingSpeed;
    uint32_t update;
    // What the last update made of them.
    int32_t pan;
    int32_t span;
    int32_t attenuation; // tenths of a dB
};

struct AXART_SOUND {
    AXART_SOUND* next;
    AXART_SOUND* prev;
    AXVPB* axvpb;
    float sampleRate;
    AXART_ART* articulators;
};

void AXARTInit();
void AXARTQuit(); // forgets every sound
void AXARTServiceSounds();
void AXARTSet3DDopplerScale(float scale);
void AXARTSet3DDistanceScale(float scale);
float AXARTGet3DDistanceScale();

// A sound of the voice with no articulators; its mixing channel starts centred at unity.
void AXARTInitSound(AXART_SOUND* sound, AXVPB* voice, uint32_t sampleRate);
void AXARTAddSound(AXART_SOUND* sound);
void AXARTRemoveSound(AXART_SOUND* sound);
// Appends to the sound's chain.
void AXARTAddArticulator(AXART_SOUND* sound, AXART_ART* articulator);

// Each articulator starts neutral: 0 dB, 0 cents, on, centred ahead at distance 0.
void AXARTInitArtVolume(AXART_VOLUME* art);
void AXARTInitArtPitch(AXART_PITCH* art);
void AXARTInitArtFader(AXART_FADER* art);
void AXARTInitArtRmt(AXART_RMT* art);
void AXARTInitArt3D(AXART_3D* art);
