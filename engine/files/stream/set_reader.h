// A checked reader over a stream for the level set's records: every field is read whole or the
// reader fails, and once failed it reads nothing more, so a truncated file ends in one message.
#pragma once

#include "engine/math/bbox.h"
#include "engine/math/vector.h"

#include <cstdint>

class CInStream;

class CSetReader {
  public:
    explicit CSetReader(CInStream& stream) : mStream(stream) {}

    bool ok() const { return !mFailed; }
    bool failed() const { return mFailed; }
    // The first failure's message (empty while ok).
    const char* message() const { return mMessage; }
    // Records a failure of the data itself (a count beyond its table, an index out of range).
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool bytes(void* dst, int n);
    // Little-endian fields.
    int32_t i32();
    int16_t i16();
    uint16_t u16();
    uint32_t u32();
    float f32();
    CVector vec();
    CBoundingBox3D box();
    // A word kept as the console holds it: big-endian in the file.
    uint32_t u32BE();
    // A count that must lie in [0, limit]; the failure names the table, the limit and the value.
    int count(const char* what, int limit);
    // A zero-terminated name of n bytes; the copy is always terminated.
    void name(char* dst, int n);
    // A string padded so that it, its terminator and the padding take a multiple of 4 bytes.
    void paddedString(char* dst, int capacity);
    CInStream& stream() { return mStream; }

  private:
    CInStream& mStream;
    bool mFailed = false;
    char mMessage[160] = {};
};
