// Writes the level water's animation file (".wdf") as the water reads it: the "WDF2" magic,
// frames a second, length, frame count, grid size and height multiplier (little-endian), then
// the frames of signed height bytes, z rows of x.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One swell of a generated sea: a sine wave whose crests run across the grid. Whole counts keep
// the sea seamless where the grid wraps and the animation seamless where it loops.
struct SWaterSwell {
    int height = 0;  // crest height in steps of the multiplier
    int acrossX = 1; // wavelengths across the grid along x and along z
    int acrossZ = 0;
    int cycles = 1; // periods a point goes through over the animation's frames (negative: the other way)
};

struct SWaterAnimationDesc {
    char magic[4] = {'W', 'D', 'F', '2'};
    int32_t fps = 30;
    int32_t seconds = -1; // -1: the frames at `fps` a second, rounded up
    int32_t frames = 1;
    int32_t size = 4; // written as it stands; the bytes follow it when it is 1 or more
    float multiplier = 0.1f;
    // The height byte of frame f at cell (x, z), in this order of choice: the swells summed
    // (each byte held to -127..127), the function, or two generated crossing swells.
    std::vector<SWaterSwell> swells;
    int8_t (*height)(int f, int x, int z, int size) = nullptr;
    int32_t truncateFrames = -1; // -1: every frame; else the file ends after that many
};
std::string writeWaterAnimation(const SWaterAnimationDesc& desc);
// Generated waves: two crossing swells that move a cell a frame, heights up to 100 steps.
std::string writeWaterAnimation(int frames, int size, float multiplier);
// The generated waves' byte at frame f, cell (x, z) of a grid of that size.
int8_t generatedWaveHeight(int f, int x, int z, int size);
// The swells' byte at frame f of `frames`, cell (x, z) of a grid of that size.
int8_t swellHeight(const std::vector<SWaterSwell>& swells, int f, int frames, int x, int z, int size);
