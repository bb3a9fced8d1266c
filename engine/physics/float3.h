// Three-float vector helpers for the rigid-body layer's plain arrays.
#pragma once

inline float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out may not alias a or b.
inline void cross3(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline void sub3(const float* a, const float* b, float* out) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// R·v for a rotation stored as 3 rows of 4; out may not alias v.
inline void multiply3(const float* R, const float* v, float* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = R[i * 4] * v[0] + R[i * 4 + 1] * v[1] + R[i * 4 + 2] * v[2];
    }
}

// Rᵀ·v: a world vector in the rotation's own frame; out may not alias v.
inline void multiplyT3(const float* R, const float* v, float* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = R[i] * v[0] + R[4 + i] * v[1] + R[8 + i] * v[2];
    }
}
