// What one fuzz target gives the shared driver (fuzz_driver.cpp): its set-up, one run over an
// input, its seed inputs, and the fatal stops that are the loader's own answer to bad data.
//
// All targets live in one libFuzzer program, velbin_fuzz (one link instead of one per target);
// the name it is started under picks the target: fuzz_<name> is a link to it, or the
// environment variable VELBIN_FUZZ_TARGET names one. `fuzz_<name> corpus_dir
// -max_total_time=N` fuzzes, `fuzz_<name> --seeds=DIR` writes the seed inputs into DIR and
// exits, `velbin_fuzz --list` names the targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SFuzzSeed {
    std::string name;
    std::string bytes;
};
using FuzzSeeds = std::vector<SFuzzSeed>;

struct SFuzzTarget {
    const char* name;
    void (*init)();                                // once, before the first input; may be null
    void (*run)(const uint8_t* data, size_t size); // one input
    void (*seeds)(FuzzSeeds& out);
    // Beginnings of the fatal-stop messages that a damaged file is meant to end in (null
    // ended; null when none is). Any other stop is a finding.
    const char* const* acceptedStops;
    // After an accepted stop: puts the loader's global state back (may be null).
    void (*afterStop)();
};

// A target file registers its targets with static instances of this.
class CFuzzRegistration {
  public:
    explicit CFuzzRegistration(const SFuzzTarget& target);
};

// Helpers for targets.
// A property every input must keep: a failed check ends the run as a finding.
#define FUZZ_CHECK(condition) ((condition) ? (void)0 : fuzzCheckFailed(#condition, __FILE__, __LINE__))
[[noreturn]] void fuzzCheckFailed(const char* condition, const char* file, int line);
// A little-endian 32-bit word appended to bytes.
void fuzzPutWord(std::string& bytes, uint32_t word);
// The input cut at NUL bytes into at most maxParts parts (the last takes the rest).
std::vector<std::string> fuzzSplit(const uint8_t* data, size_t size, size_t maxParts);
// Joins parts with NUL bytes, the inverse of fuzzSplit.
std::string fuzzJoin(const std::vector<std::string>& parts);
// Decodes data whole through a started codec's memory core into out, up to limit bytes: 1 done,
// 0 the codec failed, 2 stopped at the limit (kCodecDone, kCodecFailed, kCodecOutputFull).
class CCodec;
int fuzzDecodeWhole(CCodec& codec, const uint8_t* data, size_t size, size_t limit, std::string& out);
// Writes a file on the scratch disc the target works on; fuzzDiscMount rescans the disc and
// resets the file-name cache and lookups so that new contents are seen. fuzzDiscFile does both.
void fuzzDiscWrite(const std::string& discPath, const std::string& bytes);
void fuzzDiscMount();
void fuzzDiscFile(const std::string& discPath, const std::string& bytes);
