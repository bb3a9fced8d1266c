// What the drawing routines of the quad and strip renderers share: the render states of one draw
// (each saved before the draw sets it and put back when the draw ends, in the order a routine
// takes them: the multi-texture blend, then the texture or material, then cull mode, polygon
// flags, destination blend and fog; put back in reverse), and one quad into either builder.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/render/mini3d.h"
#include "engine/render/quad_builder.h"

#include <type_traits>

class CMaterial;
struct SDisplayListCallbackInfo;
struct textureStruct;

class CParticleDrawStates {
  public:
    // Texture drawing: default material states, the texture on stage 0 and the pass's blend;
    // the destination blend always.
    CParticleDrawStates(SDisplayListCallbackInfo* info, textureStruct* texture, int polyFlags, int destBlend);
    // Material drawing: the material selected; the destination blend in first passes only.
    CParticleDrawStates(SDisplayListCallbackInfo* info, CMaterial* material, int polyFlags, int destBlend);
    CParticleDrawStates(const CParticleDrawStates&) = delete;
    CParticleDrawStates& operator=(const CParticleDrawStates&) = delete;

  private:
    // Members are made in this order: the surface is selected between the first guard and
    // the others, as the routines always did.
    CSaveMultiTextureBlend mBlend;
    bool mSurfaceSelected;
    CSaveCullMode mCull;
    CSavePolyType mPoly;
    CSaveDestBlend mDest;
    CSaveFogEnable mFog;

    void setStates(int polyFlags, int destBlend, bool setDestBlend);
};

// A corner's normal and tangents in the quad's own frame.
struct SParticleCornerBasis {
    CVector normal, du, dv;
};

// One quad: corners, colours and texture corners. The basis layout takes per-corner normals and
// tangents from `round` turned by m when given, else the flat ones of m (−forward, right, −up).
template <class TBuilder>
void addParticleQuad(TBuilder& builder, const CVector (&corners)[4], const uint32_t (&colours)[4], const float (&us)[4],
                     const float (&vs)[4], const CMatrix& m, const SParticleCornerBasis* round = nullptr) {
    builder.start();
    for (int c = 0; c < 4; ++c) {
        builder.position(c, corners[c]);
        builder.color(c, colours[c]);
        if constexpr (std::is_same_v<TBuilder, CBumpQuadBuilder>) {
            builder.u1v1(c, us[c], vs[c]);
            if (round) {
                builder.normal(c, m.xformB2I(round[c].normal));
                builder.du(c, m.xformB2I(round[c].du));
                builder.dv(c, m.xformB2I(round[c].dv));
            } else {
                builder.normal(c, -m.getBodyZAxisInInertialSpace());
                builder.du(c, m.getBodyXAxisInInertialSpace());
                builder.dv(c, -m.getBodyYAxisInInertialSpace());
            }
        } else {
            builder.uv(c, us[c], vs[c]);
        }
    }
    builder.end(false);
}
