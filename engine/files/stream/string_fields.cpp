// Binary string fields read from streams (see kstring.h). This half of the strings lives with
// the streams so that the strings themselves stay on the ground floor, below the stream layer.
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"

#include <cstdint>

#define KVSTRING_GTFO(...) (gtfoSourceFile = "kvstring", gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))

namespace {

constexpr int kBinaryChunk = 512; // characters gathered before a binary string field is appended

} // namespace

bool FastString::readBinary(CInStream& stream, int size) {
    empty();
    int64_t count = 0;
    char chunk[kBinaryChunk + 1];
    int used = 0;
    bool complete = false;
    for (;;) {
        int c = stream.getChar();
        if (c < 0) {
            // The data ended or failed before the NUL: keep what came, report it.
            break;
        }
        ++count;
        if (c == 0) {
            complete = true;
            break;
        }
        chunk[used++] = char(c);
        if (used == kBinaryChunk) {
            chunk[used] = 0;
            appendFast(chunk);
            used = 0;
        }
    }
    chunk[used] = 0;
    appendFast(chunk);
    if (!complete) {
        return false;
    }
    int64_t pad = 0;
    if (size > 0) {
        pad = size - count;
        if (pad < 0) {
            KVSTRING_GTFO("FastString - Alignment error");
        }
    } else if (size < 0) {
        int64_t alignment = -int64_t(size);
        pad = (alignment - count % alignment) % alignment;
    }
    for (; pad > 0; --pad) {
        if (stream.getChar() < 0) {
            return false;
        }
    }
    return true;
}

bool DynamicString::readBinary(CInStream& stream, int size) {
    FastString field;
    bool ok = field.readBinary(stream, size);
    dynamicAssign(field);
    field.empty();
    return ok;
}
