// The time of one frame at 60 Hz, for tests that run the screens frame by frame.
#pragma once

inline constexpr float kDt = 1.0f / 60.0f;
