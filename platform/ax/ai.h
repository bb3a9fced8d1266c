// The audio interface's DMA: the movie player's sound goes out through it. Only the calls the
// console layer makes exist so far; they do nothing until the audio output is built.
#pragma once

#include <cstdint>

typedef void (*AIDCallback)();

AIDCallback AIRegisterDMACallback(AIDCallback callback); // returns the previous callback
void AIInitDMA(void* start, uint32_t length);
