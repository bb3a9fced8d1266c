// The checked record reader (see set_reader.h).
#include "engine/files/stream/set_reader.h"

#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/strings/kstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Reads fields from a stream while keeping one lasting failure: the first message is stored, and
// later failures leave it as it is. Fixed-size fields go through bytes(), which zeroes its
// destination on failure, so a loader can read a whole record and test ok() once afterwards.
// Counts pass through checkCount(), which returns 0 on failure so that loops sized by them do not
// run. stopIfFailed() turns the stored message into a fatal stop.
bool CSetReader::fail(const char* format, ...) {
    if (!mFailed) {
        mFailed = true;
        va_list args;
        va_start(args, format);
        std::vsnprintf(mMessage, sizeof(mMessage), format, args);
        va_end(args);
    }
    return false;
}

void CSetReader::stopIfFailed(const char* loader, const char* file) const {
    if (mFailed && file) {
        GTFO("%s - '%s': %s", loader, file, mMessage);
    }
    if (mFailed) {
        GTFO("%s - %s", loader, mMessage);
    }
}

bool CSetReader::bytes(void* dst, int n) {
    if (mFailed) {
        std::memset(dst, 0, size_t(n));
        return false;
    }
    if (n <= 0) {
        return true;
    }
    // A short read counts as a failure, and the part that did arrive is wiped, so no half-filled
    // field reaches the caller.
    if (mStream.read(dst, n) != n) {
        std::memset(dst, 0, size_t(n));
        return endOfData();
    }
    return true;
}

int32_t CSetReader::i32() {
    int32_t v;
    bytes(&v, 4);
    // After a failed read the bytes are all zero and swapping keeps them so, which makes the
    // result 0.
    SwapBytes(v);
    return v;
}

uint32_t CSetReader::u32() {
    uint32_t v;
    bytes(&v, 4);
    SwapBytes(v);
    return v;
}

int16_t CSetReader::i16() {
    int16_t v;
    bytes(&v, 2);
    SwapBytes(v);
    return v;
}

uint16_t CSetReader::u16() {
    uint16_t v;
    bytes(&v, 2);
    SwapBytes(v);
    return v;
}

float CSetReader::f32() {
    float v;
    bytes(&v, 4);
    SwapBytes(v);
    return v;
}

uint32_t CSetReader::u32BE() {
    uint32_t v;
    bytes(&v, 4);
    SwapBytesBE(v);
    return v;
}

CVector CSetReader::vec() {
    CVector v;
    // Separate statements fix the file order x, y, z; as arguments of one call the reads could run
    // in any order.
    v.x = f32();
    v.y = f32();
    v.z = f32();
    return v;
}

CBoundingBox3D CSetReader::box() {
    CBoundingBox3D b;
    b.min = vec();
    b.max = vec();
    return b;
}

int CSetReader::count(const char* what, int limit, int recordBytes) {
    const int32_t n = i32();
    return checkCount(what, n, limit, recordBytes);
}

int CSetReader::checkCount(const char* what, int32_t n, int limit, int recordBytes) {
    if (mFailed) {
        return 0;
    }
    // With limit 1000, 12-byte records and 100 bytes left, the limit drops to 100 / 12 = 8, so a
    // count of 9 fails. An unknown remainder (-1) leaves the limit alone.
    if (recordBytes > 0 && n > 0) {
        const int left = remaining();
        if (left >= 0 && left / recordBytes < limit) {
            limit = left / recordBytes;
        }
    }
    if (n < 0 || n > limit) {
        fail("Bad %s count %d (limit %d)", what, int(n), limit);
        return 0;
    }
    return n;
}

bool CSetReader::skip(int n) {
    char chunk[256];
    while (n > 0 && ok()) {
        const int step = n < int(sizeof(chunk)) ? n : int(sizeof(chunk));
        bytes(chunk, step);
        n -= step;
    }
    return ok();
}

bool CSetReader::string(FastString& out, int size) {
    if (mFailed) {
        out.empty();
        return false;
    }
    return out.readBinary(mStream, size) || endOfData();
}

bool CSetReader::endOfData() {
    return fail("Unexpected end of file");
}

int CSetReader::remaining() {
    const int end = mStream.length();
    const int position = mStream.tell();
    if (end < 0 || position < 0) {
        return -1;
    }
    return end > position ? end - position : 0;
}

bool CSetReader::atEnd() {
    return mFailed || mStream.peek() < 0;
}

void CSetReader::name(char* dst, int n) {
    bytes(dst, n);
    // A name that fills all n bytes loses its last character to the terminator.
    dst[n - 1] = 0;
}

void CSetReader::paddedString(char* dst, int capacity) {
    int used = 0;
    int stored = 0;
    for (;;) {
        char c;
        if (!bytes(&c, 1)) {
            break;
        }
        // Counts bytes consumed, not stored, so truncation does not upset the padding: "abcde"
        // with capacity 4 stores "abc", used reaches 6, and two pad bytes follow.
        ++used;
        if (c == 0) {
            break;
        }
        if (stored < capacity - 1) {
            dst[stored++] = c;
        }
    }
    dst[stored] = 0;
    while (ok() && (used & 3) != 0) {
        char pad;
        bytes(&pad, 1);
        ++used;
    }
}
