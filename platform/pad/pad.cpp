// Pad library placeholder (see pad.h).
#include "platform/pad/pad.h"

bool PADRecalibrate(uint32_t) {
    return true;
}
