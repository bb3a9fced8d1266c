// Constants the physics tests share: the stride of a contact list, an unbounded row limit and
// the game's fixed step.
#pragma once

#include "engine/physics/geom.h"

#include <limits>

// Byte stride between contacts in a list the colliders fill.
inline constexpr int kStride = int(sizeof(ContactGeom));
// The limit of a constraint row that has none.
inline constexpr float kInf = std::numeric_limits<float>::infinity();
// One step at 60 Hz.
inline constexpr float kH = 1.0f / 60.0f;
