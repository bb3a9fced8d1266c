// Placeholders of the back end's blend, fog, depth, culling and sprite entries: they keep the
// state the render-state set-up reads and do nothing else yet.
#include "engine/render/backend/backend_state.h"

bool enableLighting = true;
GXColor fogColor = {0, 0, 0, 0};
GXBlendFactor srcBlend = GX_BL_SRCALPHA;
GXBlendFactor destBlend = GX_BL_INVSRCALPHA;
GXBlendMode blendMode = GX_BM_BLEND;
GXCompare zCompare = GX_LEQUAL;
bool enableFog = true;
float fogMin = 0.0f, fogMax = 8192.0f;
bool fogModeChanged = true;
bool clampModeChanged = true;
int multiTextureBlendMode = 0;
float omniRadius = 0.0f;
float omniLightColorR = 0.0f, omniLightColorG = 0.0f, omniLightColorB = 0.0f;
int omniLightScaleFactor = 0;

int APIDLLsetOpacity(float) {
    return 0;
}
int APIDLLenableCulling(int) {
    return 0;
}
int APIDLLenableClipping(int) {
    return 0;
}
int APIDLLsetTextureClamp(int, int) {
    return 0;
}
int APIDLLsetFog(float, float, float, float, float, float) {
    return 0;
}
int APIDLLenableLighting(int) {
    return 0;
}
int APIDLLsetOmniLight(float, float, float, float) {
    return 0;
}
int APIDLLsetMultiTextureBlend(int) {
    return 0;
}
int APIDLLsetAlphaRef(int) {
    return 0;
}
int APIDLLsetSrcBlend(int) {
    return 0;
}
int APIDLLsetDestBlend(int) {
    return 0;
}
int APIDLLsetZCmpFunc(int) {
    return 0;
}
void APIDLLdrawSprite(const int[4], const int[4], int) {}
void APIDLLdrawSpriteFloat(const float[4], const float[4], int) {}
