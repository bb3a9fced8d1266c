// Field readers for the bodies of effect files: little-endian words read four bytes at a time,
// vectors and angles as three words, flags as a word tested for non-zero, names zero-terminated
// and padded to a multiple of four bytes. Each returns false when the data ended before the
// whole field, leaving the target as it was.
#pragma once

#include <cstdint>

class CInStream;
class CVector;
class CEulerAngles;
class DynamicString;

bool readEffectVector(CInStream& stream, CVector* out);
bool readEffectAngles(CInStream& stream, CEulerAngles* out);
bool readEffectFlag(CInStream& stream, bool* out);
bool readEffectName(CInStream& stream, DynamicString* out);
