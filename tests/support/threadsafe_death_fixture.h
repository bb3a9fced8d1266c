// Death tests that mount a disc run in a re-executed child: the drive's worker thread does not
// survive a plain fork. Held for the test's scope, then the style the run had is put back.
#pragma once

#include <gtest/gtest.h>
#include <string>

struct SThreadsafeDeathTests {
    SThreadsafeDeathTests() : saved(GTEST_FLAG_GET(death_test_style)) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    ~SThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, saved); }
    std::string saved;
};
