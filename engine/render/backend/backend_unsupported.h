// Back-end operations this console does not have. Each prints its own name with a short note
// and returns what the front end takes as "nothing done"; the front end ignores the value.
#pragma once

#include <cstdint>

// Copies a note into errorText (when given) and returns -1, which counts as success.
int APIDLLinitCard(int card, const int32_t description[5], char* errorText);
int APIDLLlockFrame();
int APIDLLunlockFrame();
int APIDLLcreateDynamicMeshBasis();
int APIDLLrenderDynamicMeshBasis();
int APIDLLpolyListStencil();
void APIDLLsetMatrixPalette();
int APIDLLdotListD3DL();
int APIDLLdotListD3DTL();
int APIDLLlineListD3DTL();
int APIDLLsetFillMode(int mode);
int APIDLLdrawPixels();
int APIDLLbeginCubeMapRender();
int APIDLLendCubeMapRender();
int APIDLLselectCubeTexture();
int APIDLLbeginShadowMapRender();
int APIDLLendShadowMapRender();
int APIDLLselectShadowMapTexture();
int APIDLLallocVertexBuffer();
int APIDLLfreeVertexBuffer();
void* APIDLLgetVertexBuffer(); // null, silently
int APIDLLunregisterVertexBuffer();
int APIDLLallocIndexBuffer();
int APIDLLfreeIndexBuffer();
void* APIDLLgetIndexBuffer(); // null, silently
int APIDLLunregisterIndexBuffer();
int APIDLLsetStencilEnable();
int APIDLLsetStencilPass();
int APIDLLsetStencilFunc();
int APIDLLsetWaterConstants();
