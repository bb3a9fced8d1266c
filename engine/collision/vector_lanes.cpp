// The processor check for the vector lanes (see vector_lanes.h).
#include "engine/collision/vector_lanes.h"

bool avx2LanesAvailable() {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}
