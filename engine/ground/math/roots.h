// Real roots of polynomials up to the fourth degree, c0 + c1·x + c2·x² (+ c3·x³ (+ c4·x⁴)),
// lowest power first. Roots come in no particular order; tol decides when the leading
// coefficient counts as zero, and the polynomial then drops a degree.
#pragma once

// roots[2]; true when at least one real root.
bool CalcRootA(float* roots, int& n, float c0, float c1, float c2, float tol);
// roots[3] (Cardano).
bool CalcRootA(float* roots, int& n, float c0, float c1, float c2, float c3, float tol);
// roots[4] (Ferrari).
bool CalcRootA(float* roots, int& n, float c0, float c1, float c2, float c3, float c4, float tol);
