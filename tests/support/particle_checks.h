// Helpers the particle tests share: an attribute's bit in a particle system's attribute mask,
// and a vector compared within a tolerance.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/media/effects/particle_system.h"

#include <cstdint>
#include <string>

constexpr uint32_t bit(EParticleAttrib a) {
    return 1u << a;
}

// Each component of got within tolerance of want's; what names the check in a failure.
void expectNear(const CVector& got, const CVector& want, const std::string& what, float tolerance = 1e-4f);
