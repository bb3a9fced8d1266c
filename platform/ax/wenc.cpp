// The remote speakers' 4-bit code (see wenc.h).
#include "platform/ax/wenc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kSteps = 89;
constexpr int kIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct SStepTable {
    int32_t steps[kSteps];
    SStepTable() {
        for (int i = 0; i < kSteps; ++i) {
            steps[i] = int32_t(std::min(32767L, std::lround(7.0 * std::pow(1.1, i))));
        }
    }
};

const int32_t* stepTable() {
    static const SStepTable table;
    return table.steps;
}

// Applies one nibble to the state; returns the new predicted value.
int16_t decodeNibble(WENCInfo& info, int nibble) {
    const int32_t step = stepTable()[info.stepIndex];
    int32_t change = step >> 3;
    if (nibble & 4) {
        change += step;
    }
    if (nibble & 2) {
        change += step >> 1;
    }
    if (nibble & 1) {
        change += step >> 2;
    }
    info.predictor = std::clamp(info.predictor + ((nibble & 8) ? -change : change), -32768, 32767);
    info.stepIndex = std::clamp(info.stepIndex + kIndexMoves[nibble & 7], 0, kSteps - 1);
    return int16_t(info.predictor);
}

int encodeSample(WENCInfo& info, int16_t sample) {
    const int32_t step = stepTable()[info.stepIndex];
    int32_t diff = int32_t(sample) - info.predictor;
    int nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    if (diff >= step) {
        nibble |= 4;
        diff -= step;
    }
    if (diff >= step >> 1) {
        nibble |= 2;
        diff -= step >> 1;
    }
    if (diff >= step >> 2) {
        nibble |= 1;
    }
    decodeNibble(info, nibble);
    return nibble;
}

void startIf(WENCInfo* info, uint32_t flag) {
    if (flag == WENC_FLAG_FIRST) {
        std::memset(info, 0, sizeof *info);
    }
}

} // namespace

int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples, uint8_t* out) {
    startIf(info, flag);
    for (int32_t i = 0; i < samples; i += 2) {
        int high = encodeSample(*info, pcm[i]);
        int low = i + 1 < samples ? encodeSample(*info, pcm[i + 1]) : 0;
        out[i / 2] = uint8_t(high << 4 | low);
    }
    return (samples + 1) / 2;
}

void WENCHostDecode(WENCInfo* info, uint32_t flag, const uint8_t* data, int32_t samples, int16_t* out) {
    startIf(info, flag);
    for (int32_t i = 0; i < samples; ++i) {
        uint8_t b = data[i / 2];
        out[i] = decodeNibble(*info, (i & 1) ? (b & 15) : (b >> 4));
    }
}
