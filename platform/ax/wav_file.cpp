// WAV files written as samples arrive (see wav_file.h).
#include "platform/ax/wav_file.h"

#include <cstring>
#include <unistd.h>

namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

bool CHostWavFile::open(const char* path, uint32_t sampleRate, uint16_t channels) {
    close();
    mFile = std::fopen(path, "wb");
    if (!mFile) {
        return false;
    }
    mChannels = channels;
    mDataBytes = 0;
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, channels);
    put32(h + 24, sampleRate);
    put32(h + 28, sampleRate * 2u * channels);
    put16(h + 32, uint16_t(2 * channels));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, 0);
    std::fwrite(h, 1, sizeof h, mFile);
    std::fflush(mFile);
    return true;
}

void CHostWavFile::write(const int16_t* samples, uint32_t frames) {
    if (!mFile || frames == 0) {
        return;
    }
    // A file stops short of 4 GB, the format's limit: the rest is not kept.
    uint64_t bytes = uint64_t(frames) * 2u * mChannels;
    if (uint64_t(mDataBytes) + bytes > 0xFFFFFFFFull - 36) {
        return;
    }
    std::fwrite(samples, 1, size_t(bytes), mFile);
    std::fflush(mFile);
    mDataBytes += uint32_t(bytes);
    writeSizes();
}

void CHostWavFile::writeSizes() {
    // The two sizes in place, without moving the stream's position.
    uint8_t riff[4], data[4];
    put32(riff, 36 + mDataBytes);
    put32(data, mDataBytes);
    int fd = fileno(mFile);
    if (pwrite(fd, riff, 4, 4) != 4 || pwrite(fd, data, 4, 40) != 4) {
        return; // the data is there; a player reads the shorter size
    }
}

void CHostWavFile::close() {
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
}
