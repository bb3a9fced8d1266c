// Runs one of the engine's codecs over a whole buffer through its memory core, so that the
// writers compress with the very code the game decompresses against.
#pragma once

#include "engine/files/codec/codec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Runs a started codec (either direction) over all of data, growing out as it fills; false
// when the codec fails, out then holding what it produced up to the failure.
bool runCodecOver(CCodec& codec, const uint8_t* data, size_t size, std::vector<uint8_t>& out);
