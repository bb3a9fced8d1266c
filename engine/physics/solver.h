// The constraint solver of one world step: unconstrained velocities from gravity, forces and the
// gyroscopic torque; the rows of every joint and contact joint; a fixed number of projected
// Gauss-Seidel sweeps at velocity level, warm started from the last step's impulses; then the
// velocity clamps and the integration of positions and orientations.
#pragma once

#include "engine/physics/joint.h"
#include "engine/physics/solver_waves.h"

#include <cmath>

// One constraint row, one 128-byte line. The J blocks are stored already divided by the row's
// effective mass (plus mixing), the M⁻¹J blocks as they are.
struct SSolverRow {
    float J1l[3];
    int body1; // index in the instance; always the lower of the two
    float J1a[3];
    int body2; // -1: the static world
    float J2l[3];
    int runLength; // first row of a same-pair run: rows in the run; others 0
    float J2a[3];
    int findex; // absolute row bounding this one, -1 none
    float MJ1l[3];
    float lo;
    float MJ1a[3];
    float hi;
    float MJ2l[3];
    float rhs;
    float MJ2a[3];
    float scaledCfm;
};

// A row bounded by another row's impulse: ±|lo × impulse|, the row's lo the coefficient; a zero
// impulse gives no bound at all (and no infinity × 0).
inline float frictionBound(float lo, float impulse) {
    return impulse == 0.0f ? 0.0f : std::fabs(lo * impulse);
}

// The projected Gauss-Seidel step of a row's impulse: from the old one and jc, the row's J
// against the pair's constraint velocities, clamped to at least lo, then to at most hi.
inline float steppedImpulse(const SSolverRow& row, float lambda, float jc, float lo, float hi) {
    float n = lambda + row.rhs - lambda * row.scaledCfm - jc;
    if (n < lo) {
        n = lo;
    }
    if (n > hi) {
        n = hi;
    }
    return n;
}

struct SSolverInstance {
    struct SJointInfo {
        int m;
        int nub;
        int type;
        int firstRow;
    };

    int bodyCount;
    int jointCount; // after set-up: joints with rows, then the contact joints
    int contactCount;
    dxBody** bodies;
    dxJoint** joints;
    int m; // rows
    SJointInfo* info;
    void* block;
    int blockSize;
    float* vUnconstrained; // 8 per body: linear, 0, angular, 0
    float* vConstraint;
    float* invMass;
    float* invI; // world frame, 3 rows of 4 per body
    SSolverRow* rows;
    float* lambda;
    float* cfm;
    float* scratch;    // c, lo, hi and findex of the joint being asked for its rows
    SSolverRun* runs;  // the sweep's runs of same-pair rows, in order
    int32_t* lastWave; // per body, while the sweeps are scheduled
    int maxJointRows;
    float erp;
    float worldCfm;
    float h;
    float invH;
    float gravity[3];
    dxWorld* world;
    int iterations;
    int firstContactRow;

    void setup(dxWorld* w, dxBody** bodies, int nb, dxJoint** joints, int nj, dxJoint** contacts, int nc, float h);
    void runSolver();
    void freeMemory();

    void computeUnconstrainedVelocities();
    void computeJacobianArray(int first, int end);
    // The sweeps, solved in waves of runs with no body in common (solver_waves.h); what the
    // sweeps in row order give, bit for bit.
    void computeConstrainedVelocities(int first, int end);
    // The same sweeps row after row; also taken when a joint row's friction index names a row
    // outside its own run, and where the processor lacks the lanes.
    void computeConstrainedVelocitiesInOrder(int first, int end);
    void velocityUpdate();
    void stepBodies();

  private:
    void estimateStackHeight();
    // The runs of rows [first, end) into `runs` as one sweep goes through them (joint runs, then
    // contact runs of whole triples); the count. boundElsewhere: some joint row's friction index
    // names a row outside its own run.
    int cutRuns(int first, int end, bool* boundElsewhere);
    // `iterations` sweeps over the first `count` runs, run after run.
    void sweepRunsInOrder(int count);
    // After either sweep: every NaN among the impulses of rows [first, end) and the constraint
    // velocities made the one quiet NaN, the velocities' padding zero.
    void settleSweptValues(int first, int end);
};

void dxStepBody(dxBody* b, float h);
