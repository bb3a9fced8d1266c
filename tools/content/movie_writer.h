// Writes movies in the movie player's container (platform/thp/thp_player.h): solid-colour
// JPEG frames, each with its own stereo sound samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SMovieFrameDesc {
    uint8_t r, g, b;
    std::vector<int16_t> sound; // interleaved left/right; empty for a silent frame
};

struct SMovieDesc {
    int width = 64;
    int height = 48;
    float frameRate = 30.0f;
    bool sound = true; // false: the header declares no sound (frames must have none)
    std::vector<SMovieFrameDesc> frames;
};

std::string writeMovie(const SMovieDesc& desc);
// A baseline JPEG of one colour.
std::string encodeSolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// Field offsets for tests that damage a written movie.
constexpr int kMovieFrameCountOffset = 16;
constexpr int kMovieIndexOffsetOffset = 36;
constexpr int kMovieFirstEntryOffset = 48;
