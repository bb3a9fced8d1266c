// The constraint solver (see solver.h).
#include "engine/physics/solver.h"

#include "engine/collision/vector_lanes.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/rigid_rotation.h"
#include "engine/ground/memory/heap.h"
#include "engine/physics/contact_joint.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/float3.h"
#include "platform/os/os.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kSolverInf = std::numeric_limits<float>::infinity();
// Also the length of each of the four slices of `scratch`. A joint asking for more rows stops in
// setup before getInfo2 could write past a slice.
constexpr int kMaxJointRows = 6;
constexpr int kRowBytes = int(sizeof(SSolverRow));
static_assert(sizeof(SSolverRow) == 128, "one row per 128-byte line");

// For n >= 0, the integer division drops the remainder: roundUp(20, 16) is 35 / 16 * 16 = 32, and
// roundUp(32, 16) stays 32.
int roundUp(int n, int to) {
    return (n + to - 1) / to * to;
}

// out = A·v for a 3 × 4 row matrix.
void mul33(const float* A, const float* v, float* out) {
    // `out` must not be `v`: out[0] is written while v[0] is still needed for the later rows. The
    // fourth element of `out` is not touched.
    for (int i = 0; i < 3; ++i) {
        out[i] = A[4 * i] * v[0] + A[4 * i + 1] * v[1] + A[4 * i + 2] * v[2];
    }
}

// out = R·A·Rᵀ.
void rotateTensor(const float* R, const float* A, float* out) {
    // The product R·A is finished here before `out` is written, so `out` may be the same array as
    // A, but not as R.
    float t[12];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t[4 * i + j] = R[4 * i] * A[j] + R[4 * i + 1] * A[4 + j] + R[4 * i + 2] * A[8 + j];
        }
        t[4 * i + 3] = 0.0f;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[4 * i + j] = t[4 * i] * R[4 * j] + t[4 * i + 1] * R[4 * j + 1] + t[4 * i + 2] * R[4 * j + 2];
        }
        out[4 * i + 3] = 0.0f;
    }
}

// Exactly three floats move. In an SSolverRow the fourth slot of each J block holds an integer
// such as body1 or findex, which has to stay where it is.
void swap3(float* a, float* b) {
    for (int i = 0; i < 3; ++i) {
        const float t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// The projected Gauss-Seidel update of one row against the pair's constraint velocities.
void updateRow(const SSolverRow& row, float& lambda, float lo, float hi, float* ca, float* cb) {
    // Each velocity pointer covers eight floats, linear at 0 and angular at 4. The J blocks
    // already carry the division by the effective mass, so jc is in impulse units.
    const float jc = dot3(row.J1l, ca) + dot3(row.J1a, ca + 4) + dot3(row.J2l, cb) + dot3(row.J2a, cb + 4);
    const float n = steppedImpulse(row, lambda, jc, lo, hi);
    // The change is taken after clamping, so the constraint velocities stay equal to the sum of
    // lambda × M⁻¹J over the rows. With lambda 2, a raw result of -1 and lo 0, n becomes 0 and the
    // bodies receive d = -2.
    const float d = n - lambda;
    lambda = n;
    for (int i = 0; i < 3; ++i) {
        ca[i] += d * row.MJ1l[i];
        ca[4 + i] += d * row.MJ1a[i];
        cb[i] += d * row.MJ2l[i];
        cb[4 + i] += d * row.MJ2a[i];
    }
}

} // namespace

// Builds the instance for one step: one block for all arrays, then the list of joints that have
// rows. The memset overwrites `block` without releasing it, so an instance that still owns one
// must go through freeMemory first. `step` must not be zero, since its inverse is taken.
void SSolverInstance::setup(dxWorld* w, dxBody** bs, int nb, dxJoint** js, int nj, dxJoint** cs, int nc, float step) {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    bodyCount = nb;
    jointCount = nj;
    contactCount = nc;
    // An upper limit used for sizing: 2 joints and 4 contacts reserve 6 × 2 + 3 × 4 = 24 rows. The
    // real count replaces it in `m` once the joints have been asked.
    const int bound = kMaxJointRows * nj + 3 * nc;
    m = bound;

    const int allJoints = nj + nc;
    // The sizes added here must match the carve calls below, piece for piece and with the same
    // rounding to 16. An array added in one place alone would make the last ones run past the
    // block.
    int size = roundUp(bound * kRowBytes, 128);
    const int rowsEnd = size;
    size += roundUp(nb * int(sizeof(dxBody*)), 16);
    size += roundUp(allJoints * int(sizeof(dxJoint*)), 16);
    size += roundUp(allJoints * int(sizeof(SJointInfo)), 16);
    // Doubled for two arrays, vUnconstrained and vConstraint; the doubled term further down covers
    // lambda and cfm.
    size += 2 * roundUp(8 * nb * int(sizeof(float)), 16);
    size += roundUp(nb * int(sizeof(float)), 16);
    size += roundUp(12 * nb * int(sizeof(float)), 16);
    size += 2 * roundUp(bound * int(sizeof(float)), 16);
    size += roundUp(4 * kMaxJointRows * int(sizeof(float)), 16);
    // A run holds at least one row, so there can be no more runs than rows.
    size += roundUp(bound * int(sizeof(SSolverRun)), 16);
    size += roundUp(nb * int(sizeof(int32_t)), 16);
    blockSize = size;
    block = ourMemAlign(128, size);
    if (!block) {
        GTFO("SSolverInstance::setup - Out of memory allocating %d bytes.  nb=%d,nj=%d,nc=%d", size, nb, nj, nc);
    }
    char* p = static_cast<char*>(block);
    rows = reinterpret_cast<SSolverRow*>(p);
    p += rowsEnd;
    // Hands out the next piece and moves `p` on by a multiple of 16, so each array starts 16-byte
    // aligned, given that the rows end on a multiple of 128.
    auto carve = [&p](int bytes) {
        char* at = p;
        p += roundUp(bytes, 16);
        return at;
    };
    bodies = reinterpret_cast<dxBody**>(carve(nb * int(sizeof(dxBody*))));
    joints = reinterpret_cast<dxJoint**>(carve(allJoints * int(sizeof(dxJoint*))));
    info = reinterpret_cast<SJointInfo*>(carve(allJoints * int(sizeof(SJointInfo))));
    vUnconstrained = reinterpret_cast<float*>(carve(8 * nb * int(sizeof(float))));
    vConstraint = reinterpret_cast<float*>(carve(8 * nb * int(sizeof(float))));
    invMass = reinterpret_cast<float*>(carve(nb * int(sizeof(float))));
    invI = reinterpret_cast<float*>(carve(12 * nb * int(sizeof(float))));
    lambda = reinterpret_cast<float*>(carve(bound * int(sizeof(float))));
    cfm = reinterpret_cast<float*>(carve(bound * int(sizeof(float))));
    scratch = reinterpret_cast<float*>(carve(4 * kMaxJointRows * int(sizeof(float))));
    runs = reinterpret_cast<SSolverRun*>(carve(bound * int(sizeof(SSolverRun))));
    lastWave = reinterpret_cast<int32_t*>(carve(nb * int(sizeof(int32_t))));
    maxJointRows = kMaxJointRows;

    std::memcpy(bodies, bs, nb * sizeof(dxBody*));
    world = w;
    erp = w->erp;
    worldCfm = w->cfm;
    gravity[0] = w->gravity[0];
    gravity[1] = w->gravity[1];
    gravity[2] = w->gravity[2];
    h = step;
    invH = 1.0f / step;
    // A starting value; the stack estimate and the per-body checks in
    // computeUnconstrainedVelocities raise it but do not lower it.
    iterations = 10;

    // Callbacks run before the joints are asked for rows and before the forces are read. What they
    // return is added to the accumulators, so it counts in this step and is cleared with them in
    // stepBodies.
    for (int i = 0; i < nb; ++i) {
        dxBody* b = bodies[i];
        if (b->derivativeCallback) {
            float f[4] = {0, 0, 0, 0};
            float t[4] = {0, 0, 0, 0};
            b->derivativeCallback(b->notifyContext, f, t, h);
            for (int k = 0; k < 3; ++k) {
                b->facc[k] += f[k];
                b->tacc[k] += t[k];
            }
        }
    }

    int kept = 0;
    int row = 0;
    for (int i = 0; i < nj; ++i) {
        dxJoint* j = js[i];
        // Starting from zero means that a joint which leaves the answer untouched counts as having
        // no rows and is dropped.
        dxJoint::Info1 i1{0, 0};
        j->vtable->getInfo1(j, &i1);
        // A joint without a first body has nothing to act on.
        if (i1.m <= 0 || !j->node[0].body) {
            continue;
        }
        if (i1.m > kMaxJointRows) {
            GTFO("SSolverInstance::setup - Joint type %d asks for %d rows", j->vtable->typeId, i1.m);
        }
        // Kept joints are packed together and firstRow is the running sum of their rows. Joints
        // with 3, 0 and 5 rows give two entries, at rows 0 and 3, and the contacts start at row 8.
        joints[kept] = j;
        info[kept] = {i1.m, i1.nub, j->vtable->typeId, row};
        row += i1.m;
        ++kept;
    }
    // Splits the rows in two: joint rows below, contact triples from here on. (r -
    // firstContactRow) % 3 is therefore a contact row's place in its triple, 0 being the normal.
    firstContactRow = row;
    for (int i = 0; i < nc; ++i) {
        joints[kept] = cs[i];
        // Contacts are not asked for a row count; they get three rows each, whatever they hold.
        info[kept] = {3, 0, kContactJointType, row};
        row += 3;
        ++kept;
    }
    // From here jointCount includes the contacts, so loops up to it cover both kinds, while
    // contactCount keeps the number passed in.
    jointCount = kept;
    m = row;
}

// The order matters. The first call writes the body tags, inverse masses and world inertias and
// clears vConstraint; the second reads them and adds the warm start; the sweeps refine that;
// velocityUpdate puts the sum into the bodies; stepBodies moves them. setup must come before and
// freeMemory after.
void SSolverInstance::runSolver() {
    computeUnconstrainedVelocities();
    computeJacobianArray(0, jointCount);
    computeConstrainedVelocities(0, m);
    velocityUpdate();
    stepBodies();
}

void SSolverInstance::freeMemory() {
    // A second call does nothing. The array pointers still point into the released block, so
    // nothing may use them afterwards.
    if (block) {
        ourFree(block);
        block = nullptr;
    }
}

// Tall stacks converge slowly: walk from the highest body down through its contacts and raise
// the iteration count when the stack is more than 10 bodies above its lowest one.
void SSolverInstance::estimateStackHeight() {
    if (bodyCount < 1) {
        return;
    }
    float lowest = bodies[0]->pos[1];
    int top = 0;
    for (int i = 1; i < bodyCount; ++i) {
        const float y = bodies[i]->pos[1];
        if (y < lowest) {
            lowest = y;
        }
        if (y > bodies[top]->pos[1]) {
            top = i;
        }
    }
    int hops = 0;
    for (dxBody* cur = bodies[top];;) {
        // Of the touching bodies that lie lower than `cur`, the lowest is taken. Height falls
        // strictly with each hop, so the walk ends even if the contacts form a ring.
        dxBody* next = nullptr;
        for (dxContactGroupLink* l = cur->currentContacts; l; l = l->next) {
            if (l->group->count < 1) {
                continue;
            }
            // The first contact of a group is enough to find the other body.
            const dxJointContact& c = l->group->contacts()[0];
            dxBody* o = c.node[0].body == cur ? c.node[1].body : c.node[0].body;
            if (o && o->pos[1] < cur->pos[1] && (!next || o->pos[1] < next->pos[1])) {
                next = o;
            }
        }
        // The hop onto the lowest height is not counted: a plain column of 13 bodies gives 11
        // hops, hence 22 iterations.
        if (!next || !(next->pos[1] > lowest)) {
            break;
        }
        cur = next;
        ++hops;
    }
    if (hops > 10) {
        const int wanted = 2 * hops < 100 ? 2 * hops : 100;
        if (iterations < wanted) {
            iterations = wanted;
        }
    }
}

void SSolverInstance::computeUnconstrainedVelocities() {
    estimateStackHeight();
    for (int i = 0; i < bodyCount; ++i) {
        dxBody* b = bodies[i];
        // State 2 keeps lastPos from the earlier step for one more step and drops to 1; any other
        // state goes to 0 and records the current position.
        if (b->tunnelState == 2) {
            b->tunnelState = 1;
        } else {
            b->tunnelState = 0;
            std::memcpy(b->lastPos, b->pos, sizeof(b->lastPos));
        }
        std::memcpy(b->lastLvel, b->lvel, sizeof(b->lastLvel));
        std::memcpy(b->lastAvel, b->avel, sizeof(b->lastAvel));
        // The body's index in this instance. computeJacobianArray uses it to reach velocities and
        // masses, and velocityUpdate to see whether a row was swapped, so each body a joint names
        // has to be in `bodies`.
        b->tag = i;
        if (b->fidelity == eSimFidelityHigh && iterations < 100) {
            iterations = 100;
        }
        if (b->firstJoint && iterations < 20) {
            iterations = 20;
        }
        // A one-time request: the flag is cleared as it is honoured, so it must be set again for
        // another step.
        if (b->flags & kBodyExtraIterations) {
            b->flags &= ~kBodyExtraIterations;
            if (iterations < 100) {
                iterations = 100;
            }
        }
    }
    for (int i = 0; i < bodyCount; ++i) {
        dxBody* b = bodies[i];
        const float im = b->invMass;
        invMass[i] = im;
        float* wInvI = invI + 12 * i;
        // Inertia is stored in the body's frame while velocities and Jacobians are in the world's,
        // so both tensors are rotated anew with the current R.
        rotateTensor(b->R, b->invI, wInvI);
        float wI[12];
        rotateTensor(b->R, b->mass.I, wI);

        float Iw[3], gyro[3], torque[3], force[3];
        mul33(wI, b->avel, Iw);
        // The gyroscopic term ω × Iω, subtracted below from the applied torque.
        cross3(b->avel, Iw, gyro);
        const float gm = b->mass.mass * b->gravityScale;
        for (int k = 0; k < 3; ++k) {
            torque[k] = b->tacc[k] + b->extTorque[k] - gyro[k];
            force[k] = b->facc[k] + gravity[k] * gm + b->extForce[k];
        }
        float dw[3];
        mul33(wInvI, torque, dw);
        float* vu = vUnconstrained + 8 * i;
        for (int k = 0; k < 3; ++k) {
            // With h = 0.02, mass 2 and gravity -10 the force is -20 and the velocity changes by
            // 0.02 × 0.5 × -20 = -0.2. An inverse mass of 0 cancels gravity and forces alike.
            vu[k] = b->lvel[k] + h * im * force[k];
            vu[4 + k] = b->avel[k] + h * dw[k];
        }
        vu[3] = 0.0f;
        vu[7] = 0.0f;
    }
    // Has to be zero before computeJacobianArray, which adds the warm-start impulses to it.
    std::memset(vConstraint, 0, 8 * bodyCount * sizeof(float));
}

// Fills the rows of joints [first, end) in two passes. The first asks each joint for its Jacobian
// and limits and orders the body pair; the second marks the runs, scales the rows and applies the
// warm start.
void SSolverInstance::computeJacobianArray(int first, int end) {
    if (m < 1 || first >= end) {
        return;
    }
    const int rowFirst = info[first].firstRow;
    const int rowEnd = info[end - 1].firstRow + info[end - 1].m;
    // The world's value is a default; each joint gets a pointer into this array and may replace it
    // for its own rows.
    for (int r = rowFirst; r < rowEnd; ++r) {
        cfm[r] = worldCfm;
    }
    float* c = scratch;
    float* lo = scratch + kMaxJointRows;
    float* hi = scratch + 2 * kMaxJointRows;
    int* findex = reinterpret_cast<int*>(scratch + 3 * kMaxJointRows);
    for (int k = first; k < end; ++k) {
        dxJoint* j = joints[k];
        const int r0 = info[k].firstRow;
        const int mk = info[k].m;
        // Blocks that are not filled later have to read as zero. For a row against the static
        // world MJ2l and MJ2a stay so, and updateRow multiplies by them without a test.
        DCZeroRange(&rows[r0], uint32_t(mk * kRowBytes));
        // Defaults for a joint that sets nothing: no limits on the impulse and no row bounding it.
        for (int i = 0; i < mk; ++i) {
            c[i] = 0.0f;
            lo[i] = -kSolverInf;
            hi[i] = kSolverInf;
            findex[i] = -1;
        }
        // The Jacobian pointers go straight into the first row, with a stride of 128 / 4 = 32
        // floats to the next one. The other arrays are packed, one element per row.
        dxJoint::Info2 i2{invH,          erp, rows[r0].J1l, rows[r0].J1a, rows[r0].J2l, rows[r0].J2a,
                          kRowBytes / 4, c,   cfm + r0,     lo,           hi,           findex};
        j->vtable->getInfo2(j, &i2);

        // The first body is read without a test: setup dropped joints lacking one, and contact
        // joints must arrive with theirs.
        const int b1 = j->node[0].body->tag;
        const int b2 = j->node[1].body ? j->node[1].body->tag : -1;
        const float* va = vUnconstrained + 8 * b1;
        const float* vb = b2 >= 0 ? vUnconstrained + 8 * b2 : nullptr;
        const bool contact = info[k].type == kContactJointType;
        for (int i = 0; i < mk; ++i) {
            SSolverRow& row = rows[r0 + i];
            row.hi = hi[i];
            row.lo = lo[i];
            // Joints count their rows from 0, the solver from the start of the instance: index 0
            // in a joint at row 12 becomes 12.
            row.findex = findex[i] >= 0 ? findex[i] + r0 : -1;
            row.body1 = b1;
            row.body2 = b2;
            row.runLength = 0;
            // Computed before the swap below, while J1 still belongs to `va`. The right side
            // becomes what the constraint velocities have to supply beyond the unconstrained ones.
            float jv = dot3(row.J1l, va) + dot3(row.J1a, va + 4);
            if (vb) {
                jv += dot3(row.J2l, vb) + dot3(row.J2a, vb + 4);
            }
            row.rhs = c[i] - jv;
            // Ordering the pair lets adjacent rows for A-B and B-A share a run. Tags 7 and 3
            // become body1 3 and body2 7, and the Jacobian blocks move along, so the row means the
            // same. The test on b2 keeps -1 out of body1, which is used as an index without a
            // check.
            if (b2 >= 0 && b2 < b1) {
                row.body1 = b2;
                row.body2 = b1;
                swap3(row.J1l, row.J2l);
                swap3(row.J1a, row.J2a);
            }
            // Warm start from the impulses velocityUpdate stored: contacts take them whole, joints
            // half, so a stored 4 starts a joint row at 2.
            lambda[r0 + i] = contact ? j->rowForces[i] : 0.5f * j->rowForces[i];
        }
    }
    for (int r = rowFirst; r < rowEnd; ++r) {
        cfm[r] = cfm[r] / h;
    }
    int runStart = -1;
    for (int r = rowFirst; r < rowEnd; ++r) {
        SSolverRow& row = rows[r];
        // A run must not cross from joints into contacts, even for the same pair, because the
        // sweeps choose their treatment from the run's first row.
        if (r == firstContactRow) {
            runStart = -1;
        }
        // The length grows on the first row of the run while the others keep 0. Contact rows for
        // pairs (0,1), (0,1), (1,2) give lengths 6, 0, 0, 0, 0, 0, 3, 0, 0.
        if (runStart >= 0 && rows[runStart].body1 == row.body1 && rows[runStart].body2 == row.body2) {
            rows[runStart].runLength++;
        } else {
            runStart = r;
            row.runLength = 1;
        }
        const int b1 = row.body1;
        const int b2 = row.body2;
        const float im1 = invMass[b1];
        for (int i = 0; i < 3; ++i) {
            // Done after the swap, so masses and Jacobian blocks belong to the same body. These
            // products turn an impulse into a velocity change.
            row.MJ1l[i] = im1 * row.J1l[i];
        }
        mul33(invI + 12 * b1, row.J1a, row.MJ1a);
        float sum = dot3(row.J1l, row.MJ1l) + dot3(row.J1a, row.MJ1a);
        if (b2 >= 0) {
            const float im2 = invMass[b2];
            for (int i = 0; i < 3; ++i) {
                row.MJ2l[i] = im2 * row.J2l[i];
            }
            mul33(invI + 12 * b2, row.J2a, row.MJ2a);
            sum += dot3(row.J2l, row.MJ2l) + dot3(row.J2a, row.MJ2a);
        }
        // With J·M⁻¹·Jᵀ = 3 and mixing 1 the factor is 0.25. The sum must not be zero; for bodies
        // with no inverse mass or inertia the mixing term alone prevents that.
        const float ad = 1.0f / (sum + cfm[r]);
        for (int i = 0; i < 3; ++i) {
            // J, rhs and cfm are scaled so that a sweep needs no division. The MJ blocks were
            // computed from the unscaled J and must stay unscaled, or impulses would give wrong
            // velocities.
            row.J1l[i] *= ad;
            row.J1a[i] *= ad;
            row.J2l[i] *= ad;
            row.J2a[i] *= ad;
        }
        row.rhs *= ad;
        row.scaledCfm = ad * cfm[r];

        // The starting impulse has to show in the velocities too, since the sweeps add nothing but
        // differences from it.
        const float l = lambda[r];
        float* ca = vConstraint + 8 * b1;
        for (int i = 0; i < 3; ++i) {
            ca[i] += l * row.MJ1l[i];
            ca[4 + i] += l * row.MJ1a[i];
        }
        if (b2 >= 0) {
            float* cb = vConstraint + 8 * b2;
            for (int i = 0; i < 3; ++i) {
                cb[i] += l * row.MJ2l[i];
                cb[4 + i] += l * row.MJ2a[i];
            }
        }
    }
}

int SSolverInstance::cutRuns(int first, int end, bool* boundElsewhere) {
    const int jointEnd = end < firstContactRow ? end : firstContactRow;
    // The later of the two starts, then moved up to a whole triple: an offset of 4 contact rows
    // becomes 4 + (3 - 1) % 3 = 6.
    int contactFirst = first > firstContactRow ? first : firstContactRow;
    // Contacts go as normal-plus-friction triples; a range must not start inside one.
    contactFirst += (3 - (contactFirst - firstContactRow) % 3) % 3;
    int count = 0;
    *boundElsewhere = false;
    for (int r = first; r < jointEnd;) {
        // A length of 0 means the range began inside a run; such rows go singly until the next
        // run's first row. Contacts do the same by triples.
        int len = rows[r].runLength > 0 ? rows[r].runLength : 1;
        if (r + len > jointEnd) {
            len = jointEnd - r;
        }
        for (int k = r; k < r + len; ++k) {
            // The waves are scheduled by shared bodies alone. A bound read from another run could
            // then be taken before or after that run's update, unlike in row order, so the caller
            // is told.
            const int f = rows[k].findex;
            if (f >= 0 && (f < r || f >= r + len)) {
                *boundElsewhere = true;
            }
        }
        runs[count++] = {r, r + len, rows[r].body1, rows[r].body2};
        r += len;
    }
    for (int r = contactFirst; r + 3 <= end;) {
        int len = rows[r].runLength > 0 ? rows[r].runLength : 3;
        if (r + len > end) {
            len = end - r;
        }
        // Whole triples again: a run cut to 7 rows yields 6, and the rest is left out of the
        // sweep.
        len -= len % 3;
        if (len < 3) {
            break;
        }
        runs[count++] = {r, r + len, rows[r].body1, rows[r].body2};
        r += len;
    }
    return count;
}

void SSolverInstance::computeConstrainedVelocities(int first, int end) {
    bool boundElsewhere;
    const int count = cutRuns(first, end, &boundElsewhere);
    if (boundElsewhere || !avx2LanesAvailable()) {
        sweepRunsInOrder(count);
    } else {
        solveSweepsInWaves({runs, count, iterations, firstContactRow, rows, lambda, vConstraint, lastWave, bodyCount});
    }
    // Needed after either way of sweeping, or the two could differ in the bits of a NaN.
    settleSweptValues(first, end);
}

void SSolverInstance::computeConstrainedVelocitiesInOrder(int first, int end) {
    bool boundElsewhere;
    // The flag is ignored here: in row order a bound may name any row.
    sweepRunsInOrder(cutRuns(first, end, &boundElsewhere));
    settleSweptValues(first, end);
}

void SSolverInstance::settleSweptValues(int first, int end) {
    // Where two NaNs meet in one sum or product, the processor keeps the one the compiled code
    // put first, and the waves' lanes and the row-order loop put their operands differently: the
    // same row gives a NaN of either sign. Inside a sweep a NaN only meets comparisons, clamps,
    // absolute values and more arithmetic, which see that it is one but never its bits, so which
    // values are NaNs and every number agree; one NaN for all of them makes the results agree
    // bit for bit. The waves also carry their lanes' padding through the products: it is zero.
    constexpr float kSettledNaN = std::numeric_limits<float>::quiet_NaN();
    for (int r = first; r < end; ++r) {
        if (std::isnan(lambda[r])) {
            lambda[r] = kSettledNaN;
        }
    }
    for (int i = 0; i < 8 * bodyCount; ++i) {
        float& v = vConstraint[i];
        // Elements 3 and 7 of each body's eight are the padding.
        if (i % 4 == 3) {
            v = 0.0f;
        } else if (std::isnan(v)) {
            v = kSettledNaN;
        }
    }
}

void SSolverInstance::sweepRunsInOrder(int count) {
    for (int it = 0; it < iterations; ++it) {
        // Each run shares one body pair: its velocities stay in locals for the whole run.
        for (int i = 0; i < count; ++i) {
            const SSolverRun& run = runs[i];
            float ca[8], cb[8];
            std::memcpy(ca, vConstraint + 8 * run.body1, sizeof(ca));
            if (run.body2 >= 0) {
                std::memcpy(cb, vConstraint + 8 * run.body2, sizeof(cb));
            } else {
                // The static world has zero velocity; with zero MJ2 blocks it stays zero, and it
                // is not written back.
                std::memset(cb, 0, sizeof(cb));
            }
            if (run.first < firstContactRow) {
                for (int k = run.first; k < run.end; ++k) {
                    const SSolverRow& row = rows[k];
                    float lo = row.lo;
                    float hi = row.hi;
                    // The row's own hi is replaced here. With lo = 0.5 and the named impulse at 8
                    // the limits are -4 and 4, using whatever value that row has at this moment.
                    if (row.findex >= 0) {
                        hi = frictionBound(row.lo, lambda[row.findex]);
                        lo = -hi;
                    }
                    updateRow(row, lambda[k], lo, hi, ca, cb);
                }
            } else {
                // The normal row goes first, and both friction rows use its new impulse. With
                // coefficient 0.5 and normal 10 the limits are ±5; a normal clamped to 0 forces
                // friction to 0 as well.
                for (int k = run.first; k < run.end; k += 3) {
                    updateRow(rows[k], lambda[k], rows[k].lo, rows[k].hi, ca, cb);
                    const float normal = lambda[k];
                    for (int f = 1; f <= 2; ++f) {
                        const float bound = frictionBound(rows[k + f].lo, normal);
                        updateRow(rows[k + f], lambda[k + f], -bound, bound, ca, cb);
                    }
                }
            }
            // Stored before the next run starts, since that run may share a body with this one.
            std::memcpy(vConstraint + 8 * run.body1, ca, sizeof(ca));
            if (run.body2 >= 0) {
                std::memcpy(vConstraint + 8 * run.body2, cb, sizeof(cb));
            }
        }
    }
}

void SSolverInstance::velocityUpdate() {
    for (int i = 0; i < bodyCount; ++i) {
        dxBody* b = bodies[i];
        const float* vu = vUnconstrained + 8 * i;
        const float* vc = vConstraint + 8 * i;
        for (int k = 0; k < 3; ++k) {
            // Without rows vConstraint is still all zero, so the sum is skipped.
            b->lvel[k] = m > 0 ? vu[k] + vc[k] : vu[k];
            b->avel[k] = m > 0 ? vu[4 + k] + vc[4 + k] : vu[4 + k];
        }
    }
    for (int k = 0; k < jointCount; ++k) {
        dxJoint* j = joints[k];
        const int r0 = info[k].firstRow;
        JointFeedback* fb = j->feedback;
        for (int i = 0; i < info[k].m; ++i) {
            const float l = lambda[r0 + i];
            // Kept for the next step's warm start; entries past the joint's row count are left as
            // they were.
            j->rowForces[i] = l;
            if (!fb) {
                continue;
            }
            // The row may hold the joint's bodies swapped; feedback follows the joint's order.
            const SSolverRow& row = rows[r0 + i];
            // Rows were reordered by tag, so a body1 other than the joint's first body means the
            // blocks changed places.
            const bool swapped = row.body1 != j->node[0].body->tag;
            const float* l1 = swapped ? row.MJ2l : row.MJ1l;
            const float* a1 = swapped ? row.MJ2a : row.MJ1a;
            const float* l2 = swapped ? row.MJ1l : row.MJ2l;
            const float* a2 = swapped ? row.MJ1a : row.MJ2a;
            for (int n = 0; n < 3; ++n) {
                // Added to what the feedback already holds; nothing here clears it.
                fb->f1[n] += l * l1[n];
                fb->t1[n] += l * a1[n];
                if (j->node[1].body) {
                    fb->f2[n] += l * l2[n];
                    fb->t2[n] += l * a2[n];
                }
            }
        }
    }
}

void SSolverInstance::stepBodies() {
    for (int i = 0; i < bodyCount; ++i) {
        dxBody* b = bodies[i];
        const float vl = b->maxLinearSpeed;
        for (int k = 0; k < 3; ++k) {
            float v = b->lvel[k];
            // Small components are dropped to zero, each axis by itself, so slow drift stops.
            if (std::fabs(v) < 0.01f) {
                v = 0.0f;
            }
            // The limit applies per axis: with a limit of 10, (12, 3, 0) becomes (10, 3, 0), which
            // changes the direction and allows a total speed above 10.
            if (v > vl) {
                v = vl;
            } else if (v < -vl) {
                v = -vl;
            }
            b->lvel[k] = v;
        }
        const float al = b->maxAngularSpeed;
        const float w2 = dot3(b->avel, b->avel);
        // Here the whole vector is scaled and keeps its direction: a limit of 5 turns (6, 8, 0)
        // into (3, 4, 0). Passing the test means w2 is above zero, so the division is sound.
        if (w2 > al * al) {
            const float s = al / std::sqrt(w2);
            for (int k = 0; k < 3; ++k) {
                b->avel[k] *= s;
            }
        }
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(b->avel[k]) < 0.001f) {
                b->avel[k] = 0.0f;
            }
        }
        // timeFactor scales the movement alone; the velocities were solved with the full h.
        dxStepBody(b, h * b->timeFactor);
        // The accumulators start empty for the next step, while extForce and extTorque are left
        // standing.
        std::memset(b->facc, 0, sizeof(b->facc));
        std::memset(b->tacc, 0, sizeof(b->tacc));
    }
}

void dxStepBody(dxBody* b, float h) {
    for (int k = 0; k < 3; ++k) {
        b->pos[k] += h * b->lvel[k];
    }
    // The plain way adds the quaternion's rate times h, a first-order step. With the flag set, the
    // turn is built as an exact rotation instead, which suits fast spin better.
    if (!(b->flags & kBodyFiniteRotation)) {
        float dq[4];
        dWtoDQ(b->avel, b->q, dq);
        for (int k = 0; k < 4; ++k) {
            b->q[k] += h * dq[k];
        }
    } else {
        const float hh = 0.5f * h;
        float part[3], rest[3] = {0.0f, 0.0f, 0.0f};
        float theta;
        const bool axis = (b->flags & kBodyFiniteRotationAxis) != 0;
        // Splits the spin into the part along the axis, turned exactly, and the rest. For axis (0,
        // 1, 0) and spin (1, 5, 0) these are (0, 5, 0) and (1, 0, 0). The axis must have unit
        // length for this to hold.
        if (axis) {
            const float* a = b->finiteRotAxis;
            const float k = dot3(a, b->avel);
            for (int i = 0; i < 3; ++i) {
                part[i] = k * a[i];
                rest[i] = b->avel[i] - part[i];
            }
            theta = k * hh;
        } else {
            part[0] = b->avel[0];
            part[1] = b->avel[1];
            part[2] = b->avel[2];
            theta = std::sqrt(dot3(part, part)) * hh;
        }
        // sin(θ)/θ, with its series near zero to avoid 0 / 0. It is even in θ, so a negative angle
        // about the axis keeps its sign through `part`.
        const float s = std::fabs(theta) < 0.0001f ? 1.0f - theta * theta / 6.0f : std::sin(theta) / theta;
        // Scalar first, built from half the angle: spin (0, 2, 0) over h = 0.1 gives θ = 0.1 and r
        // = (cos 0.1, 0, sin 0.1, 0), a turn of 0.2.
        const float r[4] = {std::cos(theta), part[0] * hh * s, part[1] * hh * s, part[2] * hh * s};
        float q[4];
        // The turn is multiplied on the left because the spin is in world axes. A separate `q` is
        // used since b->q is still being read.
        dQMultiply0(q, r, b->q);
        std::memcpy(b->q, q, sizeof(q));
        if (axis) {
            float dq[4];
            dWtoDQ(rest, b->q, dq);
            for (int k = 0; k < 4; ++k) {
                b->q[k] += hh * dq[k];
            }
        }
    }
    // The additions above change the quaternion's length, so it is normalised before R is made
    // from it. R must match q, as the next step rotates the inertia with it.
    Normalize4(b->q);
    dQtoR(b->q, b->R);
}
