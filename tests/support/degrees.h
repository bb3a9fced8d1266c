// One degree in radians, for tests that state angles in degrees.
#pragma once

#include "engine/ground/math/scalar_helpers.h"

inline constexpr float kDeg = kPi / 180.0f;
