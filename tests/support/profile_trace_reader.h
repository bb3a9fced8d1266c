// Reads a profiler trace file back: the lead bytes, the clock rate, the two flags, the tag
// names, the end mark and the events. ok is false, with the reason in error, when the bytes
// do not hold a whole trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProfileTraceEvent {
    uint64_t time;
    uint16_t code;
};

struct ProfileTrace {
    bool ok = false;
    std::string error;
    unsigned char lead[5] = {};
    uint64_t clockRate = 0;
    uint16_t beginFlag = 0;
    uint16_t endFlag = 0;
    std::vector<std::string> tagNames; // in id order
    uint32_t endMark = 0xFFFFFFFF;     // the word after the names
    std::vector<ProfileTraceEvent> events;
    size_t trailingBytes = 0;
};

ProfileTrace readProfileTrace(const std::string& bytes);
ProfileTrace readProfileTraceFile(const std::string& hostPath);
