// Closest-point helpers the collision kernels and the rigid-body contact generators share: a
// segment clipped to an oriented box, and the signed distance from a 2D point to an ellipse.
#pragma once

class CVector;

// A 2D ellipse: the centre (not read by distPtEll, which takes points relative to it), unit
// axes u and v, and the semi-axes a along u and b along v.
struct SEllipse {
    float centre[2];
    float u[2];
    float v[2];
    float a;
    float b;
};

// a, b relative to the box centre, clipped in place; axis read at a stride of 4. 0 when the
// segment lies wholly outside the slab, else 2.
int clipSegToBoxAxis(float* a, float* b, const float* axis, float h);
// a, b in world space; 0 (ends unchanged) when the segment misses the box, else 1 with both
// ends clipped to it. halfSides: half lengths.
int clipSegToBox(float* a, float* b, const float* centre, const float* R, const float* halfSides);
// Clips the segment p0 p1 to the box with centre c, axis i = column i of R (three rows of four
// floats) and half extents h, slab by slab along axes 0, 1, 2. False, with p0 and p1 left
// alone, when the segment lies wholly outside one slab.
bool clipSegToBox(CVector& p0, CVector& p1, const CVector& c, const float* R, const CVector& h);

// Signed distance from p (relative to the ellipse's centre) to the ellipse's boundary, negative
// inside. Writes the nearest boundary point to q and the unit outward normal there to nrm.
// mode 0 starts the iteration from the inside/outside guess, any other mode from the
// stationary point of the quartic's second derivative.
float distPtEll(const float* p, const SEllipse& e, float* q, float* nrm, int mode);
