// The effects' random functions: a direction spread evenly over the unit sphere, a point in the
// unit ball and a clamped normal draw, with the two draw forms everything in the effects uses.
// Every draw is one step of the engine-wide generator gRandomNumber, and the order of draws is
// part of the behaviour (the sequence is shared with the whole engine).
#pragma once

#include "engine/ground/math/vector.h"

// seed / 2³¹, in [0, 1): one step.
float qfxUnitDraw();
// seed / 2³⁰ − 1, in [−1, 1): one step.
float qfxSignedDraw();

// z = signed draw, θ = 2π × unit draw: (ρ cos θ, ρ sin θ, z) with ρ = √(1 − z²). Two steps.
CVector qfxRandomDirectionVector();
// Up to 11 tries of three signed draws (x, y, z), the first inside the unit ball; after eleven
// misses a point built from the last try without further draws.
CVector qfxRandomPointInUnitSphere();

// mean + deviation × z, z a standard normal variate clamped to [−limit, limit]. Draws pairs
// (the polar method) and keeps the second variate of a pair as the one process-wide spare,
// which the next call, whoever makes it, returns without drawing.
float fRandGaussian(float mean, float deviation, float limit);

// The spare of fRandGaussian, unclamped; kGaussianSpareEmpty when there is none.
extern float saveLast;
constexpr float kGaussianSpareEmpty = 3.4028235e38f;
