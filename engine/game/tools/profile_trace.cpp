// The profiler's trace file: the tag names and the recorded events, little-endian, for the
// desktop trace viewer. It sits above the ground floor because it writes through the file
// streams.
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <cstdio>
#include <cstring>

namespace {

void putLittleEndian(COutStream& out, uint64_t value, int bytes) {
    unsigned char data[8];
    for (int i = 0; i < bytes; ++i) {
        data[i] = (unsigned char)(value >> (8 * i));
    }
    out.write(data, bytes);
}

} // namespace

void profileDumpFilename(const char* name) {
    if (bufferInfo == 0) {
        debugPrintf("PROFILE_DUMP_FILENAME - no events to write\n");
        return;
    }
    // Stopped while dumping, so that instrumented code under the writer records nothing.
    int status = gProfileStatus;
    gProfileStatus = 2;

    char path[256];
    std::snprintf(path, sizeof(path), "%s", name ? name : "");
    COutStreamFile out;
    if (!out.open(path, "wb")) {
        gtfoSourceFile = "profile";
        gtfoSourceLine = __LINE__;
        reallyGTFO("Can't create %s.", path);
    }
    debugPrintf("Writing execution profile to %s:\n", path);
    debugPrintIndent(1);

    static const unsigned char kLead[5] = {5, 8, 2, 0, 0};
    out.write(kLead, sizeof(kLead));
    // The rate goes out as two words, a zero high word after the low one.
    putLittleEndian(out, uint32_t(profileClockRate()), 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, kProfileBeginEvent, 2);
    putLittleEndian(out, kProfileEndEvent, 2);

    debugPrintf("Writing tags...");
    int tags = 0;
    for (ProfileTag* tag = profileTagListFirst; tag; tag = tag->mNext) {
        out.write(tag->mName, int(std::strlen(tag->mName)) + 1);
        ++tags;
    }
    out.putChar(0);
    debugPrintf("OK, %d tags output\n", tags);

    putLittleEndian(out, 0, 4);
    putLittleEndian(out, uint32_t(bufferInfo), 4);
    debugPrintf("Writing %d events...\n", bufferInfo);
    for (int i = 0; i < bufferInfo; ++i) {
        putLittleEndian(out, eventBuf[i].mTimeLow, 4);
        putLittleEndian(out, eventBuf[i].mTimeHigh, 4);
        putLittleEndian(out, eventBuf[i].mCode & 0xFFFF, 2);
    }
    out.close();
    debugPrintf("Done.\n");
    gProfileStatus = status;
    debugPrintIndent(-1);
}
