// Closed-form polynomial roots (see roots.h). Discriminants within the float epsilon of zero
// count as zero, so double and near-double roots are not lost to rounding.
#include "engine/ground/math/roots.h"

#include <cfloat>
#include <cmath>

namespace {

float snapToZero(float v) {
    return std::fabs(v) <= FLT_EPSILON ? 0.0f : v;
}

// std::pow returns NaN for a negative base with a fractional exponent, so the sign is taken out
// first: -8 becomes -pow(8, 1/3), about -2.
float cubeRoot(float x) {
    return x >= 0.0f ? std::pow(x, 0.33333334f) : -std::pow(-x, 0.33333334f);
}

} // namespace

// n is set on every path, and roots is written only when the result is true. For 2 - 3x + x², disc
// is 1 and k is 0.5, so the roots are 1 and 2.
bool CalcRootA(float* roots, int& n, float c0, float c1, float c2, float tol) {
    if (std::fabs(c2) <= tol) {
        // With c1 below tol too, the polynomial is a constant and no root is reported, even for c0
        // = 0.
        if (std::fabs(c1) >= tol) {
            roots[0] = -c0 / c1;
            n = 1;
            return true;
        }
        n = 0;
        return false;
    }
    float disc = snapToZero(c1 * c1 - 4.0f * c0 * c2);
    if (disc < 0.0f) {
        n = 0;
        return false;
    }
    float k = 0.5f / c2;
    if (disc > 0.0f) {
        float s = std::sqrt(disc);
        roots[0] = k * (-c1 - s);
        roots[1] = k * (-c1 + s);
        n = 2;
    } else {
        // A double root is stored once here, whereas the cubic stores it twice.
        roots[0] = -k * c1;
        n = 1;
    }
    return true;
}

// Divides by c3 and substitutes x = t - A/3, which removes the square term and leaves t³ + p·t +
// q. Each root found for t is shifted back by o.
bool CalcRootA(float* roots, int& n, float c0, float c1, float c2, float c3, float tol) {
    if (std::fabs(c3) <= tol) {
        return CalcRootA(roots, n, c0, c1, c2, tol);
    }
    float inv = 1.0f / c3;
    float A = c2, B = c1, C = c0;
    if (inv != 1.0f) {
        A *= inv;
        B *= inv;
        C *= inv;
    }
    float o = A / 3.0f;
    float p = B - A * o;
    float q = C + A * (2.0f * A * A - 9.0f * B) / 27.0f;
    float hq = q / 2.0f;
    float disc = snapToZero(hq * hq + p * p * p / 27.0f);
    // One real root. For x³ - 8, hq = -4 and disc = 16, so the root is cubeRoot(8) + cubeRoot(0) =
    // 2.
    if (disc > 0.0f) {
        float s = std::sqrt(disc);
        roots[0] = cubeRoot(-hq + s) + cubeRoot(-hq - s) - o;
        n = 1;
    } else if (disc < 0.0f) {
        // A negative disc requires p < 0, so this root is real. For x³ - x, r is 0.577 and theta
        // is π/6, giving 1, -1 and 0.
        float r = std::sqrt(-p / 3.0f);
        float theta = std::atan2(std::sqrt(-disc), -hq) / 3.0f;
        float c = std::cos(theta), s = std::sin(theta);
        const float sqrt3 = 1.7320508f;
        roots[0] = 2.0f * r * c - o;
        roots[1] = -r * (c + sqrt3 * s) - o;
        roots[2] = -r * (c - sqrt3 * s) - o;
        n = 3;
    } else {
        // A repeated root: x³ - 3x + 2 has u = -1, giving -2, 1 and 1. A triple root appears three
        // times.
        float u = -cubeRoot(hq);
        roots[0] = 2.0f * u - o;
        roots[1] = -u - o;
        roots[2] = -u - o;
        n = 3;
    }
    return true;
}

// Uses a real root y of the resolvent cubic to split the quartic into two quadratics. For x⁴ - 5x²
// + 4, y = 4 and R = 3, so D = E = 1 and the roots are 2, 1, -1 and -2.
bool CalcRootA(float* roots, int& n, float c0, float c1, float c2, float c3, float c4, float tol) {
    if (std::fabs(c4) <= tol) {
        return CalcRootA(roots, n, c0, c1, c2, c3, tol);
    }
    float inv = 1.0f / c4;
    float b = c3, c = c2, d = c1, e = c0;
    if (inv != 1.0f) {
        b *= inv;
        c *= inv;
        d *= inv;
        e *= inv;
    }
    float resolvent[3];
    // A leading coefficient of 1 keeps this a true cubic for any tol below 1, and a cubic has at
    // least one real root. n is only scratch here and is reset before roots are counted.
    CalcRootA(resolvent, n, 4.0f * c * e - b * b * e - d * d, b * d - 4.0f * e, -c, 1.0f, tol);
    float y = resolvent[0];
    n = 0;
    // Zero within the rounding of its terms: an absolute epsilon alone turns the exact zero of
    // a biquadratic (b = d = 0, y = c) into a small negative value once |c| exceeds 1, and every
    // real root is lost.
    float R2 = 0.25f * b * b - c + y;
    const float R2scale = std::fmax(1.0f, std::fabs(0.25f * b * b) + std::fabs(c) + std::fabs(y));
    if (std::fabs(R2) <= FLT_EPSILON * R2scale) {
        R2 = 0.0f;
    }
    float quarterB = -b / 4.0f;
    if (R2 > 0.0f) {
        float R = std::sqrt(R2);
        float base = 0.75f * b * b - R2 - 2.0f * c;
        float skew = (4.0f * b * c - 8.0f * d - b * b * b) / (4.0f * R);
        float D2 = snapToZero(base + skew);
        float E2 = snapToZero(base - skew);
        // A negative D2 or E2 means that pair is complex and is left out. Zero stores the same
        // root twice, so n still grows by two.
        if (D2 >= 0.0f) {
            float D = std::sqrt(D2);
            roots[n++] = quarterB + (R + D) / 2.0f;
            roots[n++] = quarterB + (R - D) / 2.0f;
        }
        if (E2 >= 0.0f) {
            float E = std::sqrt(E2);
            roots[n++] = quarterB + (E - R) / 2.0f;
            roots[n++] = quarterB - (E + R) / 2.0f;
        }
    } else if (R2 == 0.0f) {
        float T = y * y - 4.0f * e;
        if (T >= -FLT_EPSILON) {
            float W = T >= 0.0f ? 2.0f * std::sqrt(T) : 0.0f;
            float F = 0.75f * b * b - 2.0f * c;
            if (F + W >= FLT_EPSILON) {
                float s = std::sqrt(F + W) / 2.0f;
                roots[n++] = quarterB + s;
                roots[n++] = quarterB - s;
            }
            if (F - W >= FLT_EPSILON) {
                float s = std::sqrt(F - W) / 2.0f;
                roots[n++] = quarterB + s;
                roots[n++] = quarterB - s;
            }
        }
    }
    return n > 0;
}
