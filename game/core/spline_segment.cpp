// The game's curve pieces and colour blend (see spline_segment.h).
#include "game/core/spline_segment.h"

unsigned LerpARGB(unsigned from, unsigned to, float t) {
    if (t < 0.0f) {
        t = 0.0f;
    } else if (!(t <= 1.0f)) {
        t = 1.0f;
    }
    unsigned result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float a = float((from >> shift) & 0xFF);
        float b = float((to >> shift) & 0xFF);
        unsigned c = unsigned(a + (b - a) * t + 0.5f);
        result |= (c > 255 ? 255 : c) << shift;
    }
    return result;
}
