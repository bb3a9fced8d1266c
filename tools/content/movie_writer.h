// Writes movies in the movie player's container (platform/thp/thp_player.h): JPEG frames, each
// a picture or one colour, each with its own stereo sound samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SMovieFrameDesc {
    uint8_t r, g, b;               // the frame's one colour, when it has no picture
    std::vector<int16_t> sound;    // interleaved left/right; empty for a silent frame
    std::vector<uint8_t> rgb = {}; // its picture, width x height RGB texels row by row; empty: the colour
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
// A baseline JPEG of a picture: width x height RGB texels, row by row.
std::string encodeJpeg(int width, int height, const std::vector<uint8_t>& rgb);
// Field offsets for tests that damage a written movie.
constexpr int kMovieFrameCountOffset = 16;
constexpr int kMovieIndexOffsetOffset = 36;
constexpr int kMovieFirstEntryOffset = 48;
