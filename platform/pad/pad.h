// The GameCube-controller library. Only recalibration exists so far; it does nothing until
// the pads are built.
#pragma once

#include <cstdint>

constexpr uint32_t PAD_CHAN0_BIT = 0x80000000u;
constexpr uint32_t PAD_CHAN1_BIT = 0x40000000u;
constexpr uint32_t PAD_CHAN2_BIT = 0x20000000u;
constexpr uint32_t PAD_CHAN3_BIT = 0x10000000u;

// Recalibrates the channels in `mask`; true when the request was taken.
bool PADRecalibrate(uint32_t mask);
