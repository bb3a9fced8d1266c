// The console's video interface as the engine calls it, on the host: set-up, black-out, the
// register flush, the vertical retrace at 60 Hz and the next external frame buffer. Nothing is
// shown yet; the retrace paces the frames on the real clock and advances the virtual clock by
// one frame, and the setting "frames" raises the power button after that many retraces.
#pragma once

#include <cstdint>

// Time-base ticks between two retraces (60 Hz).
constexpr int64_t kVIRetraceTicks = 60162048 / 60;

void VIInit();
void VISetBlack(bool black);
void VIFlush();
// Waits for the next retrace: on the real clock until the next 1/60 s boundary after the
// previous retrace, on the virtual clock by advancing it one frame at once.
void VIWaitForRetrace();
void VISetNextFrameBuffer(void* frameBuffer);

// Queries for the host and tests.
uint32_t VIGetRetraceCount();
bool VIIsBlack(); // the black state as last flushed
void* VIGetNextFrameBuffer();
