// Sweeps in waves of independent runs (see solver_waves.h).
#include "engine/physics/solver_waves.h"

#include "engine/physics/solver.h"

#include <cstring>

namespace {

// Runs solved side by side: one row of each is in flight at a time, so the latency of one row's
// chain (products, sums, clamp, velocity update) is hidden behind the others'. Four keep every
// lane's two velocity vectors in registers.
constexpr int kWaveLanes = 4;
// Waves scheduled before they are solved.
constexpr int kWaveRing = 64;

typedef float RowLanes __attribute__((vector_size(32)));
typedef int32_t RowLaneBits __attribute__((vector_size(32)));

struct SWaveRing {
    int32_t run[kWaveRing][kWaveLanes];
    int32_t fill[kWaveRing];
    int used;
};

// Two three-float blocks of a row or a body ([x y z pad | x y z pad]), the pads read as 0: they
// hold the row's integers and bounds, which must not reach the velocities' zero lanes.
__attribute__((always_inline)) inline void loadBlocks(RowLanes& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
    const RowLaneBits keep = {-1, -1, -1, 0, -1, -1, -1, 0};
    v = RowLanes(RowLaneBits(v) & keep);
}

// The row update of the sweep in row order with the pair's velocities in lanes: the same
// products, each dot product summed x + y, then + z, and the four summed in row order.
__attribute__((always_inline)) inline void updateRowLanes(const SSolverRow& row, float& lambda, float lo, float hi,
                                                          RowLanes& ca, RowLanes& cb) {
    RowLanes j1, j2;
    loadBlocks(j1, row.J1l);
    loadBlocks(j2, row.J2l);
    const RowLanes p1 = j1 * ca;
    const RowLanes p2 = j2 * cb;
    // Lanes 0, 1, 4, 5: the J1l, J2l, J1a and J2a terms.
    const RowLanes xy = __builtin_shufflevector(p1, p2, 0, 8, 1, 9, 4, 12, 5, 13);
    const RowLanes z = __builtin_shufflevector(p1, p2, 2, 10, 3, 11, 6, 14, 7, 15);
    const RowLanes dots = (xy + __builtin_shufflevector(xy, xy, 2, 3, 0, 1, 6, 7, 4, 5)) + z;
    const float jc = ((dots[0] + dots[4]) + dots[1]) + dots[5];
    const float n = steppedImpulse(row, lambda, jc, lo, hi);
    const float d = n - lambda;
    lambda = n;
    RowLanes m1, m2;
    loadBlocks(m1, row.MJ1l);
    loadBlocks(m2, row.MJ2l);
    ca = ca + d * m1;
    cb = cb + d * m2;
}

// The ring's waves in order; within a wave its runs go row by row side by side.
// Built for AVX2 only: without it the 256-bit lanes are split element by element, slower than
// the sweep in row order.
#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void solveRing(const SSolverSweeps& s, const SWaveRing& ring) {
    for (int w = 0; w < ring.used; ++w) {
        const int lanes = ring.fill[w];
        RowLanes ca[kWaveLanes], cb[kWaveLanes];
        int k[kWaveLanes], end[kWaveLanes], pos[kWaveLanes];
        int rounds = 0;
#pragma GCC unroll 4
        for (int l = 0; l < kWaveLanes; ++l) {
            ca[l] = RowLanes{};
            cb[l] = RowLanes{};
            k[l] = end[l] = 0;
            pos[l] = -1;
            if (l < lanes) {
                const SSolverRun& run = s.runs[ring.run[w][l]];
                k[l] = run.first;
                end[l] = run.end;
                // Contacts: the place in the triple; joint rows: -1.
                pos[l] = run.first >= s.firstContactRow ? 0 : -1;
                std::memcpy(&ca[l], s.vConstraint + 8 * run.body1, sizeof(RowLanes));
                if (run.body2 >= 0) {
                    std::memcpy(&cb[l], s.vConstraint + 8 * run.body2, sizeof(RowLanes));
                }
                if (run.end - run.first > rounds) {
                    rounds = run.end - run.first;
                }
            }
        }
        for (int r = 0; r < rounds; ++r) {
#pragma GCC unroll 4
            for (int l = 0; l < kWaveLanes; ++l) {
                if (k[l] >= end[l]) {
                    continue;
                }
                const SSolverRow& row = s.rows[k[l]];
                float lo = row.lo;
                float hi = row.hi;
                // A friction row is bounded by its contact's normal impulse just solved; a
                // joint row by the row its friction index names.
                const int by = pos[l] > 0 ? k[l] - pos[l] : (pos[l] < 0 ? row.findex : -1);
                if (by >= 0) {
                    hi = frictionBound(row.lo, s.lambda[by]);
                    lo = -hi;
                }
                updateRowLanes(row, s.lambda[k[l]], lo, hi, ca[l], cb[l]);
                if (pos[l] >= 0) {
                    pos[l] = pos[l] == 2 ? 0 : pos[l] + 1;
                }
                ++k[l];
            }
        }
#pragma GCC unroll 4
        for (int l = 0; l < kWaveLanes; ++l) {
            if (l < lanes) {
                const SSolverRun& run = s.runs[ring.run[w][l]];
                std::memcpy(s.vConstraint + 8 * run.body1, &ca[l], sizeof(RowLanes));
                if (run.body2 >= 0) {
                    std::memcpy(s.vConstraint + 8 * run.body2, &cb[l], sizeof(RowLanes));
                }
            }
        }
    }
}

} // namespace

void solveSweepsInWaves(const SSolverSweeps& s) {
    if (s.runCount < 1 || s.iterations < 1) {
        return;
    }
    for (int b = 0; b < s.bodyCount; ++b) {
        s.lastWave[b] = -1;
    }
    SWaveRing ring;
    std::memset(ring.fill, 0, sizeof ring.fill);
    ring.used = 0;
    int base = 0; // wave number of the ring's first wave
    int open = 0; // the ring's first wave with a free lane
    for (int it = 0; it < s.iterations; ++it) {
        for (int i = 0; i < s.runCount; ++i) {
            const SSolverRun& run = s.runs[i];
            // The wave after the last one either body was in, and the first of those with room.
            int after = s.lastWave[run.body1];
            if (run.body2 >= 0 && s.lastWave[run.body2] > after) {
                after = s.lastWave[run.body2];
            }
            int w = after + 1 - base;
            if (w < open) {
                w = open;
            }
            while (w < kWaveRing && ring.fill[w] == kWaveLanes) {
                ++w;
            }
            if (w == kWaveRing) {
                // Every wave already scheduled is solved: this run's bodies are done with them.
                solveRing(s, ring);
                std::memset(ring.fill, 0, sizeof(int32_t) * size_t(ring.used));
                base += ring.used;
                ring.used = 0;
                open = 0;
                w = 0;
            }
            ring.run[w][ring.fill[w]++] = i;
            if (w >= ring.used) {
                ring.used = w + 1;
            }
            while (open < kWaveRing && ring.fill[open] == kWaveLanes) {
                ++open;
            }
            s.lastWave[run.body1] = base + w;
            if (run.body2 >= 0) {
                s.lastWave[run.body2] = base + w;
            }
        }
    }
    solveRing(s, ring);
}
