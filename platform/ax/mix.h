// The console's mixing library (MIX) on the host: per voice a channel of input level, pan,
// surround pan (span) and fader, turned into the voice's two main sends by the sound mode.
//
// Levels are attenuations in tenths of a dB (0 unity, -904 or below silence). Pan runs from 0
// (left) over 64 (centre) to 127 (right), span from 0 (front) to 127 (back). The pan law is
// constant power: at pan p the angle is θ = p/127 × π/2, left = cos θ, right = sin θ (centre
// -3 dB each side). By sound mode:
//   mono      both sides the same, the pan's power shared: √((left² + right²)/2);
//   stereo    the pan law; span is not heard;
//   surround  front and back pairs (back = sin of the span's angle), folded into the two host
//             channels with their power kept, so it sounds as stereo.
// MIXUpdateSettings writes the channels changed since the last call to their voices' sends;
// the audio frame callback calls it.
#pragma once

#include <cstdint>

struct AXVPB;

enum { MIX_SOUND_MODE_MONO = 0, MIX_SOUND_MODE_STEREO = 1, MIX_SOUND_MODE_SURROUND = 2 };
constexpr int MIX_SILENCE = -904;

void MIXInit();
void MIXQuit();
void MIXSetSoundMode(uint32_t mode);
uint32_t MIXGetSoundMode();
void MIXUpdateSettings();

// Channels: one per voice, reset (unity input and fader, centre, front) on first use and by
// MIXInitChannel.
void MIXInitChannel(AXVPB* voice, int input, int pan, int span, int fader);
void MIXReleaseChannel(AXVPB* voice);
void MIXSetInput(AXVPB* voice, int input);
void MIXSetPan(AXVPB* voice, int pan);
void MIXSetSPan(AXVPB* voice, int span);
void MIXSetFader(AXVPB* voice, int fader);
int MIXGetPan(AXVPB* voice);
int MIXGetFader(AXVPB* voice);
