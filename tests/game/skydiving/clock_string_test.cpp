// The rings' clock strings: hours into degrees, at most 13, the list ended by a 0 entry.
#include "game/skydiving/clock_string.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ClockString, HoursBecomeDegreesEndedByZero) {
    int degrees[kMaxClockPositions];
    std::fill(degrees, degrees + kMaxClockPositions, 7);
    ASSERT_TRUE(BuildArrayOfDegreesFromClockFormattedString(degrees, "12 3  6 9"));
    EXPECT_EQ(degrees[0], 540);
    EXPECT_EQ(degrees[1], 270);
    EXPECT_EQ(degrees[2], 360);
    EXPECT_EQ(degrees[3], 450);
    EXPECT_EQ(degrees[4], 0);
    EXPECT_EQ(degrees[5], 7) << "nothing after the terminator";
    EXPECT_EQ(CountClockPositions(degrees), 4);
}

TEST(ClockString, EmptyAndNullTextsGiveNothing) {
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        int degrees[kMaxClockPositions];
        degrees[0] = 99;
        EXPECT_FALSE(BuildArrayOfDegreesFromClockFormattedString(degrees, text));
        EXPECT_EQ(degrees[0], 0);
        EXPECT_EQ(CountClockPositions(degrees), 0);
    }
}

TEST(ClockString, ThirteenAtMostAndNoTerminatorWhenFull) {
    int degrees[kMaxClockPositions];
    ASSERT_TRUE(BuildArrayOfDegreesFromClockFormattedString(degrees, "1 2 3 4 5 6 7 8 9 10 11 12 1 2"));
    for (int i = 0; i < kMaxClockPositions; ++i) {
        EXPECT_EQ(degrees[i], ((i % 12) + 1) * 30 + 180) << i;
    }
    EXPECT_EQ(CountClockPositions(degrees), 13);
}

TEST(ClockString, AnHourMakingZeroEndsTheList) {
    int degrees[kMaxClockPositions];
    ASSERT_TRUE(BuildArrayOfDegreesFromClockFormattedString(degrees, "3 -6 9"));
    EXPECT_EQ(degrees[1], 0);
    EXPECT_EQ(degrees[2], 450);
    EXPECT_EQ(CountClockPositions(degrees), 1);
    ASSERT_TRUE(BuildArrayOfDegreesFromClockFormattedString(degrees, "0"));
    EXPECT_EQ(degrees[0], 180);
    // Only the first 64 characters are read.
    const std::string longText = std::string(63, ' ') + "12 3";
    ASSERT_TRUE(BuildArrayOfDegreesFromClockFormattedString(degrees, longText.c_str()));
    EXPECT_EQ(degrees[0], 210);
    EXPECT_EQ(CountClockPositions(degrees), 1);
}

// Hours of any size keep their place on the face: past a day either way they go round by whole
// turns instead of multiplying out of range, and never into the 0 that ends the list.
TEST(ClockString, FarHoursGoRoundTheFaceByWholeTurns) {
    const struct {
        const char* hour;
        int degrees;
    } cases[] = {
        {"24", 900},          {"-24", -540},        {"25", 210},         {"-30", 360},
        {"99999999999", 270}, {"-2147483649", 270}, {"2147483648", 420}, {"99999999999999999999999", 390},
    };
    for (const auto& c : cases) {
        int degrees[kMaxClockPositions];
        ASSERT_TRUE(BuildArrayOfDegreesFromClockFormattedString(degrees, c.hour));
        EXPECT_EQ(degrees[0], c.degrees) << c.hour;
        EXPECT_EQ(CountClockPositions(degrees), 1) << c.hour;
    }
}

} // namespace
