// Sample data the sound code reads, written from samples: the ADPCM encoder (8-byte frames of a
// predictor/scale byte and 14 nibbles, decoded as platform/ax/README.md defines), the ".smp"
// file and the package chunks "_smp", "ssmp" and "dsmp"; with tones to encode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- ADPCM --------------------------------------------------------------------------------
// The coefficient pairs (4.11) every written sample carries. Pair 0 is (0, 0): a frame coded
// with it needs no history, which is how a loop frame is coded.
extern const int16_t kSampleWriterCoefs[8][2];

struct SEncodedAdpcm {
    std::vector<uint8_t> data; // whole frames
    uint32_t samples = 0;
    uint32_t endNibble = 0;  // the nibble of the last sample, counted from the data's start
    uint32_t loopNibble = 0; // the header nibble of the loop frame (0 without a loop)
    uint16_t firstPredScale = 0;
    uint16_t loopPredScale = 0; // the loop frame's header byte, and the history before it
    int16_t loopYn1 = 0, loopYn2 = 0;
};

// Encodes with history 0 at the start; each frame takes the predictor and scale that decode
// closest to the input. `loopStart` (a multiple of 14, or -1 for none) makes its frame a pair-0
// frame, so the loop decodes alike on every pass.
SEncodedAdpcm encodeAdpcm(const std::vector<int16_t>& pcm, int loopStart = -1);
// The decoding the mixer does, over whole data (for checking the encoder).
std::vector<int16_t> decodeAdpcm(const SEncodedAdpcm& encoded);

// ---- The sample file ----------------------------------------------------------------------
struct SSampleFileOptions {
    uint32_t version = 6;
    uint32_t type = 2; // DSP-ADPCM
    uint32_t channels = 1;
    uint32_t bitsPerSample = 4;
    uint32_t sampleRate = 32000;
    bool loop = false;
    int loopStart = 0; // sample, a multiple of 14
    std::vector<std::string> dependencies;
};

// The 96-byte DSP-ADPCM header, little-endian, and the 12 bytes after it.
std::string sampleFormatHeader(const SEncodedAdpcm& encoded, const SSampleFileOptions& options);
// A ".smp" file: version, dependency list, seven words, 108-byte header, data at its offset.
std::string sampleFileBytes(const std::vector<int16_t>& pcm, const SSampleFileOptions& options = {});
// A package chunk's data: the same header fields with the data right after the 108 bytes.
std::string sampleChunkBytes(const std::vector<int16_t>& pcm, const SSampleFileOptions& options = {});
// Writes `name` (extension ".smp" added when missing) into `discDir`/sound.
void writeSampleFile(const std::string& discDir, const std::string& name, const std::vector<int16_t>& pcm,
                     const SSampleFileOptions& options = {});

// ---- Tones ----------------------------------------------------------------------------
// A sine of `frequency` Hz, `amplitude` peak, `samples` long at `rate`.
std::vector<int16_t> sineTone(double frequency, double amplitude, uint32_t samples, uint32_t rate = 32000);
