// The statistic a hammered or netted model raises, by the words in its name.
#include "game/screens/stat_counters.h"

#include <gtest/gtest.h>

namespace {

TEST(StatCountersTest, AModelsNamePicksTheStatisticItsCatchRaises) {
    const struct {
        const char* name;
        int stat;
    } cases[] = {
        {"GoldFish.smf", 62},
        {"pibbet_small", 23},
        {"ASTEROID3", 63},
        {"seagullFlap.dfm", 64},
        {"Stingray.smf", 66},
        {"VampireBat.smf", 67},
        {"butterfly.dfm", 68},
        {"rock.smf", 75},
        {"batfish.smf", 62}, // the first word in the order wins
        {"", 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(int(GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(c.name)), c.stat) << c.name;
    }
}

} // namespace
