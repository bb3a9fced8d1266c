// Mass records and the Cholesky routines behind inertia checks (see mass.h).
#include "engine/physics/mass.h"

#include "engine/ground/diagnostics/fatal.h"

#include <cmath>
#include <cstring>

namespace {

// Four thirds of pi, the factor in a sphere's volume. MassSetCapsule uses it too, for the two
// half-sphere ends taken together.
constexpr float kFourThirdsPi = 4.1887903f;
constexpr float kMassPiF = 3.1415927f;

int padded(int n) {
    // Works because 4 is a power of two: 3 gives 4, 4 stays 4, 5 gives 8. The solvers below use
    // the result as their row stride, so a 3×3 matrix has the same layout as Mass::I.
    return (n + 3) & ~3;
}

// The cross-product matrix of v, squared: (v×)(v×), 3 rows of 4.
void crossSquared(const float* v, float* out) {
    // For v = (1, 2, 3) the diagonal is -13, -10, -5 and the xy term is 2. The diagonal is never
    // positive, so subtracting mass times this matrix from an inertia increases it, and adding it
    // takes the same share away.
    const float x = v[0], y = v[1], z = v[2];
    std::memset(out, 0, 12 * sizeof(float));
    out[0] = -(y * y + z * z);
    out[1] = x * y;
    out[2] = x * z;
    out[4] = x * y;
    out[5] = -(x * x + z * z);
    out[6] = y * z;
    out[8] = x * z;
    out[9] = y * z;
    out[10] = -(x * x + y * y);
}

// Overwrites one diagonal element: the factor 5 is one row of 4 plus one column, so directions 1,
// 2, 3 reach I[0], I[5], I[10]. A direction outside 1 to 3 changes nothing, which leaves the shape
// with the same inertia on all three axes.
void setAxisElement(Mass* m, int direction, float value) {
    if (direction >= 1 && direction <= 3) {
        m->I[(direction - 1) * 5] = value;
    }
}

void setDiagonal(Mass* m, float a, float b, float c) {
    m->I[0] = a;
    m->I[5] = b;
    m->I[10] = c;
}

} // namespace

void MassSetZero(Mass* m) {
    std::memset(m, 0, sizeof(Mass));
}

void MassSetParameters(Mass* m, float mass, float cx, float cy, float cz, float I11, float I22, float I33, float I12,
                       float I13, float I23) {
    MassSetZero(m);
    m->mass = mass;
    m->c[0] = cx;
    m->c[1] = cy;
    m->c[2] = cz;
    setDiagonal(m, I11, I22, I33);
    // Each off-diagonal value goes into both triangles, as the other routines expect a full
    // symmetric matrix.
    m->I[1] = m->I[4] = I12;
    m->I[2] = m->I[8] = I13;
    m->I[6] = m->I[9] = I23;
    checkMass(m);
}

void MassSetSphere(Mass* m, float density, float radius) {
    MassSetZero(m);
    m->mass = kFourThirdsPi * radius * radius * radius * density;
    // A solid sphere has 2/5 m r² about any axis through its centre, hence one value for the whole
    // diagonal. Mass 10 and radius 2 give 16.
    const float i = 0.4f * m->mass * radius * radius;
    setDiagonal(m, i, i, i);
}

void MassSetSphereTotal(Mass* m, float total, float radius) {
    MassSetZero(m);
    m->mass = total;
    const float i = 0.4f * total * radius * radius;
    setDiagonal(m, i, i, i);
}

void MassSetCapsule(Mass* m, float density, int direction, float radius, float length) {
    MassSetZero(m);
    const float r2 = radius * radius;
    // The length covers the straight part only: m1 is the cylinder and m2 the two caps, which
    // together make one full sphere.
    const float m1 = kMassPiF * r2 * length * density;
    const float m2 = kFourThirdsPi * r2 * radius * density;
    m->mass = m1 + m2;
    // Inertia across the axis: the cylinder's own term plus the caps', whose mass sits away from
    // the middle. With length 0 it shrinks to 0.4 · m2 · r², the value MassSetSphere gives.
    const float i = m1 * (0.25f * r2 + 0.083333336f * length * length) +
                    m2 * (0.4f * r2 + 0.375f * radius * length + 0.25f * length * length);
    // The crosswise value goes on all three axes first, then the lengthwise one replaces it on the
    // chosen axis. The order matters, since setDiagonal would wipe out the axis element.
    setDiagonal(m, i, i, i);
    setAxisElement(m, direction, r2 * (0.5f * m1 + 0.4f * m2));
}

void MassSetCylinder(Mass* m, float density, int direction, float radius, float length) {
    MassSetZero(m);
    const float r2 = radius * radius;
    m->mass = kMassPiF * r2 * length * density;
    // With radius 2 and length 6 this is mass · (1 + 3), so 4 per unit of mass across the axis,
    // against 2 along it from the line below.
    const float i = m->mass * (0.25f * r2 + 0.083333336f * length * length);
    setDiagonal(m, i, i, i);
    setAxisElement(m, direction, 0.5f * m->mass * r2);
}

void MassSetBox(Mass* m, float density, float lx, float ly, float lz) {
    MassSetBoxTotal(m, density * lx * ly * lz, lx, ly, lz);
}

void MassSetBoxTotal(Mass* m, float total, float lx, float ly, float lz) {
    MassSetZero(m);
    m->mass = total;
    const float k = total / 12.0f;
    // Each axis takes the two sides at right angles to it. A total of 12 with sides 1, 2, 3 makes
    // k equal 1 and the diagonal 13, 10, 5.
    setDiagonal(m, k * (ly * ly + lz * lz), k * (lx * lx + lz * lz), k * (lx * lx + ly * ly));
}

void MassAdjust(Mass* m, float newMass) {
    // Inertia is proportional to mass when the shape stays the same, so one ratio scales it all
    // and the centre stays put. The current mass must not be zero.
    const float scale = newMass / m->mass;
    m->mass = newMass;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m->I[r * 4 + c] *= scale;
        }
    }
}

void MassTranslate(Mass* m, float x, float y, float z) {
    float moved[3] = {m->c[0] + x, m->c[1] + y, m->c[2] + z};
    float oldSq[12], newSq[12];
    // Parallel axis theorem in one step: adding mass · oldSq brings the inertia back to the centre
    // of mass, and subtracting mass · newSq moves it out to the new offset. Mass 2 moved from the
    // origin to x = 3 gains 18 on the y and z diagonals.
    crossSquared(m->c, oldSq);
    crossSquared(moved, newSq);
    for (int r = 0; r < 3; ++r) {
        for (int c = r; c < 3; ++c) {
            m->I[r * 4 + c] += m->mass * (oldSq[r * 4 + c] - newSq[r * 4 + c]);
        }
    }
    // Exact symmetry: the lower triangle mirrors the upper one.
    m->I[4] = m->I[1];
    m->I[8] = m->I[2];
    m->I[9] = m->I[6];
    m->c[0] = moved[0];
    m->c[1] = moved[1];
    m->c[2] = moved[2];
}

void MassRotate(Mass* m, const float* R) {
    float t[12] = {};
    float out[12] = {};
    // t = I·Rᵀ, out = R·t
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) {
                // Indexing R by c first reads its rows as columns, which is the transpose; no
                // transposed copy is needed.
                s += m->I[r * 4 + k] * R[c * 4 + k];
            }
            t[r * 4 + c] = s;
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) {
                s += R[r * 4 + k] * t[k * 4 + c];
            }
            out[r * 4 + c] = s;
        }
    }
    // Rounding can make the two triangles differ slightly after the products, so the lower one is
    // copied from the upper.
    out[4] = out[1];
    out[8] = out[2];
    out[9] = out[6];
    std::memcpy(m->I, out, sizeof(out));
    // The centre turns as well, since the rotation is about the reference point and not about the
    // centre of mass. A temporary holds it because each new component needs all three old ones.
    float c[3];
    for (int r = 0; r < 3; ++r) {
        c[r] = R[r * 4] * m->c[0] + R[r * 4 + 1] * m->c[1] + R[r * 4 + 2] * m->c[2];
    }
    m->c[0] = c[0];
    m->c[1] = c[1];
    m->c[2] = c[2];
}

void MassAdd(Mass* m, const Mass* b) {
    if (b->mass <= 0.0f) {
        return;
    }
    const float total = m->mass + b->mass;
    for (int i = 0; i < 3; ++i) {
        // Mass-weighted average: 1 at x = 0 joined with 3 at x = 4 gives x = 3. It must run before
        // m->mass takes the total.
        m->c[i] = (m->mass * m->c[i] + b->mass * b->c[i]) / total;
    }
    m->mass = total;
    for (int i = 0; i < 12; ++i) {
        // Plain addition holds only while both inertias are about the same reference point and in
        // the same axes; translate or rotate b beforehand if they are not.
        m->I[i] += b->I[i];
    }
}

int checkMass(Mass* m) {
    if (m->mass <= 0.0f) {
        GTFO("Mass is negative");
    }
    // The factorisation overwrites its input, so it runs on a copy and the record stays as it was.
    float copy[12];
    std::memcpy(copy, m->I, sizeof(copy));
    if (!dFactorCholesky(copy, 3)) {
        GTFO("I is not positive definite");
    }
    float sq[12];
    crossSquared(m->c, sq);
    for (int i = 0; i < 12; ++i) {
        // Moves the inertia to the centre of mass and tests it there. An inertia can be positive
        // definite about the reference point and still be too small for its centre offset: with
        // mass 1, centre x = 2 and a y inertia of 3, this leaves -1, and the result is 0.
        copy[i] = m->I[i] + m->mass * sq[i];
    }
    return dFactorCholesky(copy, 3);
}

// Writes L, with A = L·Lᵀ, over the lower triangle and diagonal of A, row by row; the upper
// triangle is neither read nor changed. [4 2; 2 5] becomes 2, 1, 2. On a 0 result A is left partly
// overwritten.
int dFactorCholesky(float* A, int n) {
    const int s = padded(n);
    float recip[64];
    // Holds the reciprocals of the finished diagonal elements, so that later rows multiply instead
    // of divide. Sizes up to 64 stay on the stack.
    float* r = n <= 64 ? recip : new float[n];
    int ok = 1;
    for (int i = 0; i < n && ok; ++i) {
        for (int j = 0; j < i; ++j) {
            float sum = A[i * s + j];
            for (int k = 0; k < j; ++k) {
                sum -= A[i * s + k] * A[j * s + k];
            }
            A[i * s + j] = sum * r[j];
        }
        float d = A[i * s + i];
        for (int k = 0; k < i; ++k) {
            d -= A[i * s + k] * A[i * s + k];
        }
        // A pivot of zero or less means the matrix is not positive definite, and its square root
        // could not be used as a divisor.
        if (d <= 0.0f) {
            ok = 0;
            break;
        }
        A[i * s + i] = std::sqrt(d);
        r[i] = 1.0f / A[i * s + i];
    }
    if (r != recip) {
        delete[] r;
    }
    return ok;
}

// Solves in place: b enters as the right side and leaves as the solution. L must come from a
// successful dFactorCholesky with the same n.
void dSolveCholesky(const float* L, float* b, int n) {
    const int s = padded(n);
    for (int i = 0; i < n; ++i) {
        float sum = b[i];
        for (int k = 0; k < i; ++k) {
            sum -= L[i * s + k] * b[k];
        }
        b[i] = sum / L[i * s + i];
    }
    // The second pass solves with Lᵀ, so it runs from the last row up and reads L down column i.
    for (int i = n - 1; i >= 0; --i) {
        float sum = b[i];
        for (int k = i + 1; k < n; ++k) {
            sum -= L[k * s + i] * b[k];
        }
        b[i] = sum / L[i * s + i];
    }
}

int InvertPDMatrix(const float* A, float* Ainv, int n) {
    const int s = padded(n);
    float* L = new float[n * s];
    float* x = new float[n];
    // Padding is copied along with the values. A is not read after this, so Ainv may be the same
    // buffer.
    std::memcpy(L, A, sizeof(float) * n * s);
    int ok = dFactorCholesky(L, n);
    if (ok) {
        std::memset(Ainv, 0, sizeof(float) * n * s);
        for (int i = 0; i < n; ++i) {
            std::memset(x, 0, sizeof(float) * n);
            // Solving for a unit vector gives one column of the inverse, which is stored below in
            // column i.
            x[i] = 1.0f;
            dSolveCholesky(L, x, n);
            for (int j = 0; j < n; ++j) {
                Ainv[j * s + i] = x[j];
            }
        }
    }
    delete[] x;
    delete[] L;
    return ok;
}
