// The console's matrix library as the engine calls it: 3x4 matrices, rows of (rotation |
// translation), that transform column vectors.
#pragma once

#include "platform/gx/gx.h"

void PSMTXIdentity(Mtx m);
// An orthographic projection over top t, bottom b, left l, right r: eye z from -n to -f maps to
// clip z from -w (near) to 0 (far), the console's depth convention.
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f);
// Inverts the affine matrix; returns 0 (and leaves `inv` alone) when it is singular, else 1.
uint32_t PSMTXInverse(const Mtx src, Mtx inv);
// Transposes the 3x3 part; the translation of the result is zero.
void PSMTXTranspose(const Mtx src, Mtx xpose);
