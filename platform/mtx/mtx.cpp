// The matrix library on the host (see mtx.h).
#include "platform/mtx/mtx.h"

#include <cmath>
#include <cstring>

// The spans r - l, t - b and f - n are divisors and must not be zero. With n = 1 and f = 11, z =
// -1 gives 0.1 - 1.1 = -1 and z = -11 gives 1.1 - 1.1 = 0.
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i][j] = 0.0f;
        }
    }
    m[0][0] = 2.0f / (r - l);
    m[0][3] = -(r + l) / (r - l);
    m[1][1] = 2.0f / (t - b);
    m[1][3] = -(t + b) / (t - b);
    m[2][2] = -1.0f / (f - n);
    m[2][3] = -f / (f - n);
    m[3][3] = 1.0f;
}

void PSMTXIdentity(Mtx m) {
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

uint32_t PSMTXInverse(const Mtx src, Mtx inv) {
    const float(*a)[4] = src;
    float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // The test is exact: a nearly singular matrix is still inverted, with very large entries.
    if (det == 0.0f) {
        return 0;
    }
    float r = 1.0f / det;
    // Built aside and copied at the end, so src and inv may be the same matrix.
    Mtx out;
    out[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * r;
    out[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * r;
    out[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * r;
    out[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * r;
    out[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * r;
    out[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * r;
    out[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * r;
    out[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * r;
    out[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * r;
    // The translation is the inverse rotation applied to the negated translation.
    for (int i = 0; i < 3; ++i) {
        // For a scale of 2 and a translation of 6 along x, the inverse has 0.5 and -(0.5 * 6) =
        // -3.
        out[i][3] = -(out[i][0] * a[0][3] + out[i][1] * a[1][3] + out[i][2] * a[2][3]);
    }
    std::memcpy(inv, out, sizeof(Mtx));
    return 1;
}

void PSMTXTranspose(const Mtx src, Mtx xpose) {
    // A separate result keeps an in-place transpose from reading entries it has already
    // overwritten.
    Mtx out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r][c] = src[c][r];
        }
        out[r][3] = 0.0f;
    }
    std::memcpy(xpose, out, sizeof(Mtx));
}
