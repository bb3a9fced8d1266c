// The simple movie player: one movie at a time, read from the disc, its frames decoded and
// drawn full screen through GX and its sound handed out to the caller's audio buffers.
//
// The movie container is our own. All fields are little-endian.
//
//   header, 48 bytes:
//     0  "VTHP"            magic
//     4  u32 version       1
//     8  u32 width         1 .. 1024
//    12  u32 height        1 .. 1024
//    16  u32 frameCount    1 .. 100000
//    20  f32 frameRate     frames per second, 1 .. 120
//    24  u32 channels      2, or 0 for a movie without sound
//    28  u32 sampleRate    32000 (0 without sound)
//    32  u32 bitsPerSample 16 (0 without sound)
//    36  u32 indexOffset   where the frame index starts (at least 48)
//    40  u32 maxFrameSize  the largest frame's byte count (JPEG plus sound)
//    44  u32 reserved      0
//   frame index, frameCount entries of 16 bytes:
//     u32 offset, u32 jpegSize, u32 samples (stereo samples of sound), u32 reserved
//   frame data at its offset: the JPEG picture (baseline, width x height, colour), then the
//   frame's sound, `samples` interleaved 16-bit left/right pairs.
//
// Every field is checked at open: a missing file, a bad header, an index or frame outside the
// file, or a frame larger than maxFrameSize fails THPSimpleOpen (the "no movie" case). A frame
// whose JPEG does not decode to the header's size fails THPSimpleDecode.
#pragma once

#include <cstdint>

struct GXRenderModeObj;

struct THPVideoInfo {
    uint32_t xSize;
    uint32_t ySize;
    uint32_t videoType; // 0: progressive frames
};

constexpr uint32_t kTHPHeaderSize = 48;
constexpr uint32_t kTHPIndexEntrySize = 16;

// Results of THPSimpleDecode.
enum { THP_DECODE_OK = 0, THP_DECODE_FAILED = 1, THP_DECODE_NO_READ_BUFFER = 2 };

bool THPSimpleInit();
void THPSimpleQuit();
// Opens a movie of the disc; false when it is missing or damaged.
bool THPSimpleOpen(const char* path);
bool THPSimpleClose();
// Bytes of decode memory the open movie needs (0 without one).
uint32_t THPSimpleCalcNeedMemory();
// The decode memory (THPSimpleCalcNeedMemory bytes, 32-byte aligned), until close.
bool THPSimpleSetBuffer(uint8_t* buffer);
// Starts reading frames; false without a movie or buffer. Looping is not supported.
bool THPSimplePreLoad(bool loop);
void THPSimpleLoadStop();
bool THPSimpleGetVideoInfo(THPVideoInfo* info);
float THPSimpleGetFrameRate();
uint32_t THPSimpleGetTotalFrame();
// The movie's sound runs from here: decoded frames hand their samples to the output.
bool THPSimpleAudioStart();
bool THPSimpleAudioStop();
// Mixes up to `sampleCount` stereo 16-bit samples of the playing movie into `buffer` at
// `volume` (0 .. 127, 127 unchanged), saturating; returns the number of samples mixed.
int32_t THPSimpleAudioOutput(int16_t* buffer, int32_t sampleCount, int32_t volume);
// Reads and decodes the next frame: THP_DECODE_OK, THP_DECODE_FAILED (a damaged picture), or
// THP_DECODE_NO_READ_BUFFER (not loading, or no frame left).
int32_t THPSimpleDecode();
// Draws the frame decoded last over (x, y, width, height) of the frame buffer, the render mode
// giving the screen; returns its number (0 first), or -1 when none was decoded.
int32_t THPSimpleDrawCurrentFrame(const GXRenderModeObj* mode, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
