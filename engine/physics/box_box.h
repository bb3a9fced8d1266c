// The box-box contact generator: a separating-axis test over the fifteen candidate axes,
// then contacts by clipping one box's face against the other's (culled to the caller's
// budget) or a single point between two edges. CollideBoxBox (collision_std.h) is the
// collider table's entry; BoxBox works on raw poses.
#pragma once

struct ContactGeom;

// p: centre; R: rotation, 3 rows of 4 whose columns are the local axes; side: full lengths.
// Writes the normal (from box 1 toward box 2), the depth of the chosen axis and its code (1-3
// box 1's faces, 4-6 box 2's, 7-15 the edge pairs u_i × v_j), and positions and depths of up
// to min(maxc, 8) contacts at the given byte stride. Returns their number, 0 when apart.
int BoxBox(const float* p1, const float* R1, const float* side1, const float* p2, const float* R2, const float* side2,
           float* normal, float* depth, int* code, int maxc, ContactGeom* contacts, int stride);
// Clips the quadrilateral quad (4 points, x y pairs) to the rectangle |x| <= h[0],
// |y| <= h[1]; writes at most 8 points to ret and returns their number.
int intersectRectQuad(const float* h, const float* quad, float* ret);
// Picks m of the n (<= 8) points p (x y pairs), starting with i0, spread evenly by angle
// around their centroid; writes their indices to iret.
void cullPoints(int n, const float* p, int m, int i0, int* iret);
