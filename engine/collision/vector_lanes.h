// Whether the processor runs the AVX2 builds of the engine's vector lanes (the triangle list
// filters, the solver's sweeps). Without AVX2 their 256-bit lanes would be split element by
// element, slower than the scalar code they stand in for, so the callers keep to that code.
#pragma once

bool avx2LanesAvailable();
