// A small fixed-seed pseudo-random generator for tests that damage inputs or take random walks:
// the same seed gives the same sequence on every host.
#pragma once

#include <cstdint>

struct SXorShift32 {
    uint32_t s; // never 0
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // 0 to n - 1; 0 when n is not above 0.
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<uint32_t>(n)) : 0; }
};
