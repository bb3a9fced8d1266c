// Rotation primitives on plain float arrays for the rigid-body layer, after the conventions of
// the Open Dynamics Engine:
//   rotation matrix: 3 rows of 4 floats, element (i, j) at index 4i + j; columns 0-2 hold the
//     rotation and multiply column vectors (like CMatrix), column 3 is not part of it;
//   quaternion: (w, x, y, z) like CQuat, but the products here are plain Hamilton products ⊗.
// Single precision throughout.
#pragma once

// Normalises robustly (dividing by the largest component first); (0, 0, 0) becomes (1, 0, 0).
void Normalize3(float* a);
// (0, 0, 0, 0) becomes (1, 0, 0, 0).
void Normalize4(float* a);

void dRSetIdentity(float* R); // column 3 set to 0 too
// Column 0 = a's direction, column 1 = b made orthogonal to a, column 2 = a × b, column 3 = 0.
// A zero a, or a b whose remainder after removing a is exactly zero, leaves R unchanged.
void dRFrom2Axes(float* R, float ax, float ay, float az, float bx, float by, float bz);

// qa = qb ⊗ qc, conj(qb) ⊗ qc, qb ⊗ conj(qc), conj(qb) ⊗ conj(qc). qa may alias an input.
void dQMultiply0(float* qa, const float* qb, const float* qc);
void dQMultiply1(float* qa, const float* qb, const float* qc);
void dQMultiply2(float* qa, const float* qb, const float* qc);
void dQMultiply3(float* qa, const float* qb, const float* qc);

// The rotation of a unit quaternion (not normalised first); column 3 is not written.
void dQtoR(const float* q, float* R);
void dRtoQ(const float* R, float* q);
// dq = 0.5·(0, w) ⊗ q: the time derivative of q under the world angular velocity w.
void dWtoDQ(const float* w, const float* q, float* dq);
