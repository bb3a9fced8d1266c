// Signed and float forms of readLittleEndianWord (stream.h), for the assets that store such
// words: false, *out untouched, when the data ends or fails before the four bytes.
#pragma once

#include <cstdint>

class CInStream;

bool readLittleEndianInt(CInStream& in, int32_t* out);
bool readLittleEndianFloat(CInStream& in, float* out);
