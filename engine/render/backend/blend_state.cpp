// Blend state (see blend_state.h).
#include "engine/render/backend/blend_state.h"

GXBlendFactor srcBlend = GX_BL_SRCALPHA;

int APIDLLsetDestBlend(int) {
    return 1;
}
