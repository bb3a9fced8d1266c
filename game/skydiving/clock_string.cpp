// The clock strings of the sky rings (see clock_string.h).
#include "game/skydiving/clock_string.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kMaxTextLength = 64;
constexpr int kDegreesPerHour = 30;
constexpr int kDegreesAtNoHour = 180;
} // namespace

bool BuildArrayOfDegreesFromClockFormattedString(int (&degrees)[kMaxClockPositions], const char* text) {
    if (!text || !text[0]) {
        degrees[0] = 0;
        return false;
    }
    char copy[kMaxTextLength + 1];
    std::strncpy(copy, text, kMaxTextLength);
    copy[kMaxTextLength] = 0;
    int count = 0;
    char* cursor = copy;
    while (count < kMaxClockPositions) {
        while (*cursor == ' ' || *cursor == '\t') {
            ++cursor;
        }
        if (!*cursor) {
            break;
        }
        char* end = cursor;
        while (*end && *end != ' ' && *end != '\t') {
            ++end;
        }
        const char saved = *end;
        *end = 0;
        degrees[count++] = std::atoi(cursor) * kDegreesPerHour + kDegreesAtNoHour;
        *end = saved;
        cursor = end;
    }
    if (count < kMaxClockPositions) {
        degrees[count] = 0;
    }
    return true;
}

int CountClockPositions(const int (&degrees)[kMaxClockPositions]) {
    int n = 0;
    while (n < kMaxClockPositions && degrees[n] != 0) {
        ++n;
    }
    return n;
}
