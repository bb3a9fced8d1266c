// The render states of one draw of the particle renderers: each state is saved before the draw
// sets it and put back when the draw ends, in the order a drawing routine takes them (the
// multi-texture blend, then the texture or material, then cull mode, polygon flags,
// destination blend and fog) and in reverse when they are put back.
#pragma once

#include "engine/render/mini3d.h"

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
