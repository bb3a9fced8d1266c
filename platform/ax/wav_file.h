// A 16-bit PCM WAV file written as samples arrive, its header rewritten after every write so
// that a run killed at any moment leaves a file every player reads. Used for the main output
// (ai.h) and the remote speakers (platform/pad).
#pragma once

#include <cstdint>
#include <cstdio>

class CHostWavFile {
  public:
    CHostWavFile() = default;
    ~CHostWavFile() { close(); }
    CHostWavFile(const CHostWavFile&) = delete;
    CHostWavFile& operator=(const CHostWavFile&) = delete;

    // Creates (or empties) the file; false when it cannot be written.
    bool open(const char* path, uint32_t sampleRate, uint16_t channels);
    bool isOpen() const { return mFile != nullptr; }
    // `frames` frames of interleaved samples in host order (the file's little-endian).
    void write(const int16_t* samples, uint32_t frames);
    void close();
    uint32_t dataBytes() const { return mDataBytes; }

  private:
    void writeSizes();

    FILE* mFile = nullptr;
    uint16_t mChannels = 0;
    uint32_t mDataBytes = 0;
};
