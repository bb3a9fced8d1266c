// The checked reader every binary loader reads its records through: every field is read whole
// or the reader fails, and once failed it reads nothing more, so a short or damaged file ends
// in one message of one form wherever it is read ("Unexpected end of file", "Bad <table> count
// <n> (limit <l>)", or the loader's own words through fail). Counts that size an allocation are
// checked against the bytes that remain in the stream before anything is allocated for them.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"

#include <cstdint>

class CInStream;
class FastString;

class CSetReader {
  public:
    explicit CSetReader(CInStream& stream) : mStream(stream) {}

    bool ok() const { return !mFailed; }
    bool failed() const { return mFailed; }
    // The first failure's message (empty while ok).
    const char* message() const { return mMessage; }
    // Records a failure of the data itself (a count beyond its table, an index out of range).
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // For loaders whose damaged files are fatal: once failed, the fatal stop
    // "<loader> - '<file>': <message>" ("<loader> - <message>" for a record that does not know
    // its file: a null file).
    void stopIfFailed(const char* loader, const char* file) const;

    bool bytes(void* dst, int n);
    // Steps over n bytes (read through, so that it works on every stream).
    bool skip(int n);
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
    // With recordBytes > 0 the limit is also what the bytes left in the stream can hold, at
    // recordBytes (at least) per record.
    int count(const char* what, int limit, int recordBytes = 0);
    // A count read as it stands (i32), checked as count does.
    int checkCount(const char* what, int32_t n, int limit, int recordBytes = 0);
    // A zero-terminated name of n bytes; the copy is always terminated.
    void name(char* dst, int n);
    // A string padded so that it, its terminator and the padding take a multiple of 4 bytes.
    void paddedString(char* dst, int capacity);
    // A NUL-terminated string field read as FastString::readBinary(stream, size) reads it.
    bool string(FastString& out, int size);
    // Records that a record read through stream() found the data ended: the reader's end-of-file
    // failure (false).
    bool endOfData();
    // The bytes left in the stream (at most: a text read may drop some), or -1 when the stream
    // cannot tell.
    int remaining();
    // True when the stream has no byte left (for optional trailing records); a failed reader
    // is at its end too.
    bool atEnd();
    CInStream& stream() { return mStream; }

  private:
    CInStream& mStream;
    bool mFailed = false;
    char mMessage[160] = {};
};
