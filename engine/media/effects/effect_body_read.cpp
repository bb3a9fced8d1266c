// Field readers of effect bodies (see effect_body_read.h).
#include "engine/media/effects/effect_body_read.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"

namespace {

// Reads compound fields so that data ending early never leaves a target half written. The values
// go into locals first and are stored once the last has arrived: if z is missing, x and y are
// discarded too.
bool readThree(CInStream& stream, float* a, float* b, float* c) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!readLittleEndianFloat(stream, &x) || !readLittleEndianFloat(stream, &y) ||
        !readLittleEndianFloat(stream, &z)) {
        return false;
    }
    *a = x;
    *b = y;
    *c = z;
    return true;
}

} // namespace

bool readEffectVector(CInStream& stream, CVector* out) {
    return readThree(stream, &out->x, &out->y, &out->z);
}

// The file order is pitch, heading, bank, and must not be swapped.
bool readEffectAngles(CInStream& stream, CEulerAngles* out) {
    return readThree(stream, &out->pitch, &out->heading, &out->bank);
}

// Consumes a whole word; 2 and -1 both give true.
bool readEffectFlag(CInStream& stream, bool* out) {
    int32_t word = 0;
    if (!readLittleEndianInt(stream, &word)) {
        return false;
    }
    *out = word != 0;
    return true;
}

bool readEffectName(CInStream& stream, DynamicString* out) {
    return out->readBinary(stream, -4);
}
