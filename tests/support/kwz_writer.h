// Writes ".kwz" compressed-file images: the 12-byte header {magic "kwz\0", version (16-bit),
// compression (16-bit), unpacked size} in little-endian order, then the data as given.
#pragma once

#include <cstdint>
#include <string>

std::string writeKWZ(int compression, uint32_t unpackedSize, const std::string& data, int version = 0,
                     const std::string& magic = std::string("kwz\0", 4));
