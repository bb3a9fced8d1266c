// The engine's frame counter (see frame_number.h).
#include "engine/render/frame_number.h"

int gFrameNumber = 0;
