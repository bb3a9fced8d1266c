// The float unit (see float_constants.h).
#include "engine/ground/os/float_constants.h"

#include <bit>
#include <cstdint>

int OneAsInteger = std::bit_cast<int32_t>(1.0f);
int kSqrShift = OneAsInteger >> 1;
// Must stay below kSqrShift: initialisers here run in definition order, and this reads it.
int kInvShift = OneAsInteger + kSqrShift;

void initFloat() {}
void killFloat() {}
