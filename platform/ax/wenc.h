// The remote speakers' encoder (WENC): 16-bit samples into our own 4-bit adaptive code, two
// samples a byte (the first in the high nibble), so 40 samples make the 20 bytes of one
// speaker packet. A host decoder beside it turns packets back into samples (speaker files, tests).
//
// The code: a predicted value p and a step s = round(7 × 1.1^i) for an index i of 0 to 88. A
// nibble is a sign bit (8) and a magnitude m of 3 bits; the change it stands for is
// (s ÷ 8) + (m & 4 ? s : 0) + (m & 2 ? s ÷ 2 : 0) + (m & 1 ? s ÷ 4 : 0) (integer halvings), added
// to or taken from p, which stays within 16 bits; then i moves by -1, -1, -1, -1, 2, 4, 6, 8 for
// m = 0 to 7, kept within 0 to 88. The encoder picks each nibble as the largest parts of the
// difference that fit, and runs the decoder's steps itself so both keep the same state.
#pragma once

#include <cstdint>

// The state of one stream (32 bytes, as the console's).
struct WENCInfo {
    int32_t predictor;
    int32_t stepIndex;
    uint8_t reserved[24];
};

// Flag 0 starts a stream (the state is zeroed first); 1 continues it.
enum { WENC_FLAG_FIRST = 0, WENC_FLAG_CONT = 1 };

// Encodes `samples` samples into (samples + 1) / 2 bytes at `out`; returns the bytes written.
int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples, uint8_t* out);

// ---- Host side ----------------------------------------------------------------------------
// Decodes `samples` samples from (samples + 1) / 2 bytes; the flag as for encoding.
void WENCHostDecode(WENCInfo* info, uint32_t flag, const uint8_t* data, int32_t samples, int16_t* out);
