// Triangle list filters in vector lanes (see collide_tri_lanes.h).
#include "engine/collision/collide_tri_lanes.h"

#include "engine/collision/collide_primitive.h"
#include "engine/collision/vector_lanes.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kLanes = 8;

typedef float TriLanes __attribute__((vector_size(32)));
typedef int32_t TriMask __attribute__((vector_size(32)));
typedef float TriQuad __attribute__((vector_size(16)));
typedef int32_t TriQuadMask __attribute__((vector_size(16)));

// Four-float slot s of eight triangles (0: V0 and nx, 1: V1 and ny, 2: V2 and nz) as x, y, z and
// w lanes: two 4 × 4 transposes side by side.
__attribute__((always_inline)) inline void loadSlot(const SCollisionTri* t, int s, TriLanes& x, TriLanes& y,
                                                    TriLanes& z, TriLanes& w) {
    TriQuad q[kLanes];
#pragma GCC unroll 8
    for (int i = 0; i < kLanes; ++i) {
        std::memcpy(&q[i], reinterpret_cast<const char*>(t + i) + 4 * sizeof(float) * size_t(s), sizeof(TriQuad));
    }
    const TriLanes a0 = __builtin_shufflevector(q[0], q[4], 0, 1, 2, 3, 4, 5, 6, 7);
    const TriLanes a1 = __builtin_shufflevector(q[1], q[5], 0, 1, 2, 3, 4, 5, 6, 7);
    const TriLanes a2 = __builtin_shufflevector(q[2], q[6], 0, 1, 2, 3, 4, 5, 6, 7);
    const TriLanes a3 = __builtin_shufflevector(q[3], q[7], 0, 1, 2, 3, 4, 5, 6, 7);
    const TriLanes t0 = __builtin_shufflevector(a0, a1, 0, 8, 1, 9, 4, 12, 5, 13);
    const TriLanes t1 = __builtin_shufflevector(a2, a3, 0, 8, 1, 9, 4, 12, 5, 13);
    const TriLanes t2 = __builtin_shufflevector(a0, a1, 2, 10, 3, 11, 6, 14, 7, 15);
    const TriLanes t3 = __builtin_shufflevector(a2, a3, 2, 10, 3, 11, 6, 14, 7, 15);
    x = __builtin_shufflevector(t0, t1, 0, 1, 8, 9, 4, 5, 12, 13);
    y = __builtin_shufflevector(t0, t1, 2, 3, 10, 11, 6, 7, 14, 15);
    z = __builtin_shufflevector(t2, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    w = __builtin_shufflevector(t2, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

__attribute__((always_inline)) inline void splat(TriLanes& v, float f) {
    v = TriLanes{f, f, f, f, f, f, f, f};
}

// Lane by lane, m ? a : b.
__attribute__((always_inline)) inline void select(TriLanes& out, const TriMask& m, const TriLanes& a,
                                                  const TriLanes& b) {
    out = TriLanes((m & TriMask(a)) | (~m & TriMask(b)));
}

__attribute__((always_inline)) inline void absLanes(TriLanes& v) {
    const TriMask magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff,
                               0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    v = TriLanes(TriMask(v) & magnitude);
}

// Bit i set where lane i of m is set.
__attribute__((always_inline)) inline uint32_t laneBits(const TriMask& m) {
#if defined(__x86_64__)
    const TriQuadMask lo = __builtin_shufflevector(m, m, 0, 1, 2, 3);
    const TriQuadMask hi = __builtin_shufflevector(m, m, 4, 5, 6, 7);
    return uint32_t(_mm_movemask_ps(__m128(lo))) | uint32_t(_mm_movemask_ps(__m128(hi))) << 4;
#else
    uint32_t bits = 0;
    for (int i = 0; i < kLanes; ++i) {
        bits |= m[i] ? 1u << i : 0u;
    }
    return bits;
#endif
}

// The ray and the nearest time in every lane.
struct SRayLanes {
    TriLanes sx, sy, sz, dx, dy, dz, tn;
};

// rayIntersectTriangle's tests on tris[0..8), each in the kernel's operations and order: the
// plane crossing (the ray closes on the front face, starts on or above the plane and reaches it
// before the nearest time), then SCollisionTri::containsPoint at the crossing point.
__attribute__((always_inline)) inline uint32_t rayEight(const SRayLanes& r, const SCollisionTri* tris) {
    TriLanes v0x, v0y, v0z, nx, v1x, v1y, v1z, ny, v2x, v2y, v2z, nz;
    loadSlot(tris, 0, v0x, v0y, v0z, nx);
    loadSlot(tris, 1, v1x, v1y, v1z, ny);
    loadSlot(tris, 2, v2x, v2y, v2z, nz);
    const TriLanes &sx = r.sx, &sy = r.sy, &sz = r.sz, &dx = r.dx, &dy = r.dy, &dz = r.dz, &tn = r.tn;
    const TriLanes dn = nx * dx + ny * dy + nz * dz;
    const TriLanes s = (nx * v0x + ny * v0y + nz * v0z) - (nx * sx + ny * sy + nz * sz);
    TriMask ok = ~(dn >= 0.0f) & ~(s > 0.0f) & ~(s <= dn * tn);
    if (laneBits(ok) == 0) {
        return 0;
    }
    const TriLanes t = s / dn;
    const TriLanes px = sx + dx * t, py = sy + dy * t, pz = sz + dz * t;
    TriLanes ax = nx, ay = ny, az = nz;
    absLanes(ax);
    absLanes(ay);
    absLanes(az);
    // The projection plane: (y, z) when |nx| is the largest, else (x, z) when |ny| beats |nz|
    // (and is not beaten by |nx|), else (x, y).
    const TriMask xLargest = (ax > ay) & (ax > az);
    const TriMask useZ = xLargest | (~(ax > ay) & (ay > az));
    TriLanes e1a, e1b, e2a, e2b, wa, wb;
    select(e1a, xLargest, v1y - v0y, v1x - v0x);
    select(e1b, useZ, v1z - v0z, v1y - v0y);
    select(e2a, xLargest, v2y - v0y, v2x - v0x);
    select(e2b, useZ, v2z - v0z, v2y - v0y);
    select(wa, xLargest, py - v0y, px - v0x);
    select(wb, useZ, pz - v0z, py - v0y);
    const TriLanes det = e1a * e2b - e1b * e2a;
    const TriLanes u = (wa * e2b - wb * e2a) / det;
    const TriLanes v = (e1a * wb - e1b * wa) / det;
    ok &= ~(det == 0.0f) & ~(u < 0.0f) & ~(v < 0.0f) & (1.0f - u - v >= 0.0f);
    return laneBits(ok);
}

// Built for AVX2 only: without it the 256-bit lanes are split element by element, slower than
// the kernel on every triangle.
#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
uint64_t
raySpan(const SCollisionRay& ray, float nearestT, const SCollisionTri* tris, int count) {
    SRayLanes r;
    splat(r.sx, ray.start.x);
    splat(r.sy, ray.start.y);
    splat(r.sz, ray.start.z);
    splat(r.dx, ray.delta.x);
    splat(r.dy, ray.delta.y);
    splat(r.dz, ray.delta.z);
    splat(r.tn, nearestT);
    uint64_t bits = 0;
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        bits |= uint64_t(rayEight(r, tris + i)) << i;
    }
    if (i < count) {
        // The last eight again, overlapping the ones done: the same inputs give the same bits.
        bits |= uint64_t(rayEight(r, tris + count - kLanes)) << (count - kLanes);
    }
    return bits;
}

} // namespace

uint64_t rayTriangleCandidates(const SCollisionRay& ray, float nearestT, const SCollisionTri* tris, int count) {
    if (count < kLanes || !avx2LanesAvailable()) {
        // Too few to fill the lanes, or no lanes: all of them go to the kernel.
        return count <= 0 ? 0 : count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
    }
    return raySpan(ray, nearestT, tris, count);
}
