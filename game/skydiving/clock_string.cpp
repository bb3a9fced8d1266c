// The clock strings of the sky rings (see clock_string.h).
#include "game/skydiving/clock_string.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kMaxTextLength = 64;
constexpr int kDegreesPerHour = 30;
constexpr int kDegreesAtNoHour = 180;
constexpr long kHoursAsWritten = 24; // either way
constexpr long kHoursPerTurn = 12;

// An hour names a place on the clock face: one more than a day either way is taken round the face
// by whole turns, so that its degrees stay within a few turns however many digits it has. (Hours
// within a day keep their degrees, -6 with its 0 that ends the list.)
long hourOnTheFace(long hour) {
    if (hour >= -kHoursAsWritten && hour <= kHoursAsWritten) {
        return hour;
    }
    return (hour % kHoursPerTurn + kHoursPerTurn) % kHoursPerTurn;
}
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
        degrees[count++] = int(hourOnTheFace(std::strtol(cursor, nullptr, 10))) * kDegreesPerHour + kDegreesAtNoHour;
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
