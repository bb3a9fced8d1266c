// Reads the WAV files the mixer writes and measures what they hold (frequency, RMS), for tests
// of what is heard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SWavData {
    bool ok = false;
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint32_t headerDataBytes = 0; // the data size the header claims
    std::vector<int16_t> samples; // interleaved
};
SWavData readWav(const std::string& path);
// One channel of interleaved samples.
std::vector<int16_t> channelOf(const std::vector<int16_t>& interleaved, int channels, int channel);

// Frequency by rising zero crossings between the first and last, interpolated; 0 without two.
double measureFrequency(const std::vector<int16_t>& mono, uint32_t rate);
double measureRms(const std::vector<int16_t>& mono);
// The whole frequency from loHz to hiHz with the most power in the Hann-windowed samples (one
// Goertzel filter per hertz): the loudest pitch of a mixture, where counting zero crossings
// would measure the sum. 0 for fewer than two samples.
int dominantFrequency(const std::vector<int16_t>& mono, uint32_t rate, int loHz, int hiHz);
// The samples between the first and the last whose magnitude exceeds `threshold`.
std::vector<int16_t> trimSilence(const std::vector<int16_t>& mono, int threshold = 0);
