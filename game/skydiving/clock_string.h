// The clock strings of the sky rings: a level places things around a ring by clock hours
// separated by blanks ("12 3 6 9"), which read as degrees around the ring (hour × 30 + 180; an
// hour beyond a day either way first goes round the face by whole turns of twelve).
#pragma once

constexpr int kMaxClockPositions = 13;

// A null or empty text: degrees[0] = 0, false. Otherwise up to 13 tokens of the text (at most
// 64 characters) give their degrees in order; with fewer, the entry after the last is 0; true.
// Readers take entries until the first 0 and never more than 13.
bool BuildArrayOfDegreesFromClockFormattedString(int (&degrees)[kMaxClockPositions], const char* text);

// The number of entries a reader takes: those before the first 0, at most 13.
int CountClockPositions(const int (&degrees)[kMaxClockPositions]);
