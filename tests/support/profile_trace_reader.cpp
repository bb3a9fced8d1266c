// Profiler trace reader (see profile_trace_reader.h).
#include "tests/support/profile_trace_reader.h"

#include <fstream>
#include <sstream>

namespace {

// Parses a profiler trace from bytes into a ProfileTrace. Cursor steps through the bytes and
// refuses a read past the end, and readProfileTrace takes the lead, header, tag names and events
// in file order. The first short read returns with error set and the parts read so far kept; ok is
// set only at the end.
class Cursor {
  public:
    explicit Cursor(const std::string& bytes) : mBytes(bytes) {}
    // n may be at most 8, the width of the result. A refused read moves nothing and leaves out
    // untouched.
    bool take(int n, uint64_t* out) {
        if (mAt + size_t(n) > mBytes.size()) {
            return false;
        }
        uint64_t value = 0;
        for (int i = 0; i < n; ++i) {
            // Lowest byte first: 0x34, 0x12 gives 0x1234. The unsigned cast keeps bytes from 0x80
            // up from being sign-extended.
            value |= uint64_t((unsigned char)mBytes[mAt + i]) << (8 * i);
        }
        mAt += size_t(n);
        *out = value;
        return true;
    }
    bool string(std::string* out) {
        size_t end = mBytes.find('\0', mAt);
        if (end == std::string::npos) {
            return false;
        }
        *out = mBytes.substr(mAt, end - mAt);
        // Steps over the terminator as well, so the next read starts after it.
        mAt = end + 1;
        return true;
    }
    size_t left() const { return mBytes.size() - mAt; }

  private:
    // Only a reference, so the bytes must outlive the cursor.
    const std::string& mBytes;
    size_t mAt = 0;
};

} // namespace

ProfileTrace readProfileTrace(const std::string& bytes) {
    ProfileTrace trace;
    Cursor in(bytes);
    uint64_t value = 0;
    for (unsigned char& b : trace.lead) {
        if (!in.take(1, &value)) {
            trace.error = "short lead";
            return trace;
        }
        b = (unsigned char)value;
    }
    uint64_t beginFlag = 0;
    uint64_t endFlag = 0;
    if (!in.take(8, &trace.clockRate) || !in.take(2, &beginFlag) || !in.take(2, &endFlag)) {
        trace.error = "short header";
        return trace;
    }
    trace.beginFlag = uint16_t(beginFlag);
    trace.endFlag = uint16_t(endFlag);
    for (;;) {
        std::string name;
        if (!in.string(&name)) {
            trace.error = "unterminated tag name";
            return trace;
        }
        // An empty name ends the tag list and is not stored.
        if (name.empty()) {
            break;
        }
        trace.tagNames.push_back(name);
    }
    uint64_t endMark = 0;
    uint64_t count = 0;
    if (!in.take(4, &endMark) || !in.take(4, &count)) {
        trace.error = "short event header";
        return trace;
    }
    trace.endMark = uint32_t(endMark);
    // An event is ten bytes: the low and high halves of a 64-bit value, then a 2-byte code. A
    // count larger than the data stops at the first short event.
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t low = 0;
        uint64_t high = 0;
        uint64_t code = 0;
        if (!in.take(4, &low) || !in.take(4, &high) || !in.take(2, &code)) {
            trace.error = "short event " + std::to_string(i);
            return trace;
        }
        trace.events.push_back({(high << 32) | low, uint16_t(code)});
    }
    // Bytes after the last event are counted, not treated as an error.
    trace.trailingBytes = in.left();
    trace.ok = true;
    return trace;
}

ProfileTrace readProfileTraceFile(const std::string& hostPath) {
    std::ifstream file(hostPath, std::ios::binary);
    if (!file) {
        ProfileTrace trace;
        trace.error = "cannot open " + hostPath;
        return trace;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();
    return readProfileTrace(bytes.str());
}
