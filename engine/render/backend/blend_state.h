// The back end's blend state as the blend entries leave it for the render-state set-up.
#pragma once

#include "platform/gx/gx.h"

extern GXBlendFactor srcBlend; // source factor

// Destination factor by the engine's number (0: inverse source alpha with blending on). The
// blend entries are not built yet: this changes nothing.
int APIDLLsetDestBlend(int factor);
