// Writes the level water's animation file (".wdf") as the water reads it: the "WDF2" magic,
// frames a second, length, frame count, grid size and height multiplier (little-endian), then
// the frames of signed height bytes, z rows of x. And the flat sea the floating actors' tests
// stand their water on.
#pragma once

#include <cstdint>
#include <string>

struct SWaterAnimationDesc {
    char magic[4] = {'W', 'D', 'F', '2'};
    int32_t fps = 30;
    int32_t seconds = -1; // -1: the frames at 30 a second, rounded up
    int32_t frames = 1;
    int32_t size = 4; // written as it stands; the bytes follow it when it is 1 or more
    float multiplier = 0.1f;
    // The height byte of frame f at cell (x, z); null: generated waves.
    int8_t (*height)(int f, int x, int z, int size) = nullptr;
    int32_t truncateFrames = -1; // -1: every frame; else the file ends after that many
};
std::string writeWaterAnimation(const SWaterAnimationDesc& desc);
// Generated waves: two crossing swells that move a cell a frame, heights up to 100 steps.
std::string writeWaterAnimation(int frames, int size, float multiplier);
// The generated waves' byte at frame f, cell (x, z) of a grid of that size.
int8_t generatedWaveHeight(int f, int x, int z, int size);

// The level's water as a still sea at `height` for a test's lifetime: a one-frame animation of
// zero heights in gWater and the level set's water flag on. The destructor kills the water, puts
// its height back to 0 and the set's flag as it found it.
class CFlatSea {
  public:
    explicit CFlatSea(float height);
    ~CFlatSea();
    CFlatSea(const CFlatSea&) = delete;
    CFlatSea& operator=(const CFlatSea&) = delete;

  private:
    int32_t mSavedWaterFlag;
};
