// The solver's sweeps run as waves: runs of rows (one body pair each) that share no body are
// solved side by side in vector lanes, in an order where every body still meets its runs as the
// sweeps in row order do, so that each impulse and each velocity comes out bit for bit the same
// (a NaN's sign and payload once the solver settles them, solver.cpp).
// One row's update stays the scalar one in the same operations and order; only independent runs
// overlap. Two sweeps pipeline too: a run of the next sweep starts as soon as its own bodies are
// done with this one.
#pragma once

#include <cstdint>

struct SSolverRow;

// Rows [first, end) with one body pair; contact runs (first at or after the first contact row)
// are normal-and-friction triples.
struct SSolverRun {
    int32_t first;
    int32_t end;
    int32_t body1;
    int32_t body2; // -1: the static world
};

struct SSolverSweeps {
    const SSolverRun* runs;
    int runCount;
    int iterations;
    int firstContactRow;
    const SSolverRow* rows;
    float* lambda;
    float* vConstraint; // 8 per body
    int32_t* lastWave;  // scratch, one per body
    int bodyCount;
};

// `iterations` sweeps over the runs in order, each body's runs in sequence; only where the AVX2
// lanes run (vector_lanes.h). The friction index of a joint row must name a row of its own run.
void solveSweepsInWaves(const SSolverSweeps& sweeps);
