// A rigid body's mass distribution (mass, centre, inertia about the reference point in body
// axes) with the shape builders, and the small dense solvers used to check and invert inertia.
#pragma once

struct Mass {
    float mass;
    float pad[3]; // keeps the vectors on 4-float boundaries
    float c[4];   // centre of mass; c[3] kept 0
    float I[12];  // 3 rows of 4; symmetric
};

// Directions: 1 x, 2 y, 3 z. Every setter clears the record first.
void MassSetZero(Mass* m);
// Stops the program when the result is not a valid mass (checkMass).
void MassSetParameters(Mass* m, float mass, float cx, float cy, float cz, float I11, float I22, float I33, float I12,
                       float I13, float I23);
void MassSetSphere(Mass* m, float density, float radius);
void MassSetSphereTotal(Mass* m, float total, float radius);
void MassSetCapsule(Mass* m, float density, int direction, float radius, float length);
void MassSetCylinder(Mass* m, float density, int direction, float radius, float length);
void MassSetBox(Mass* m, float density, float lx, float ly, float lz);
void MassSetBoxTotal(Mass* m, float total, float lx, float ly, float lz);
void MassAdjust(Mass* m, float newMass);
void MassTranslate(Mass* m, float x, float y, float z);
void MassRotate(Mass* m, const float* R);
void MassAdd(Mass* m, const Mass* b);
// 1 valid, 0 not; a non-positive mass or an inertia that is not positive definite stops.
int checkMass(Mass* m);

// n×n matrices by rows, the row stride n rounded up to a multiple of 4.
int dFactorCholesky(float* A, int n);
void dSolveCholesky(const float* L, float* b, int n);
// 0 (Ainv untouched) when A is not positive definite.
int InvertPDMatrix(const float* A, float* Ainv, int n);
