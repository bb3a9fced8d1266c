// The engine's frame counter (see frame_number.h).
#include "engine/runtime/frame_number.h"

int gFrameNumber = 0;
