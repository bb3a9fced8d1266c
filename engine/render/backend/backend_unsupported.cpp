// Back-end operations this console does not have (see backend_unsupported.h). The texts are
// the ones the logs have always shown, spelling included.
#include "engine/render/backend/backend_unsupported.h"

#include "engine/ground/diagnostics/debug_print.h"

#include <cstring>

namespace {

// Answers each operation with a fixed log line and a constant, keeping no state, so the entries
// can be called in any order. Most go through refuse, which prints the text and hands its second
// argument straight back; the entry alone chooses between 0 and -1. The card set-up entry writes
// its note to the caller's buffer instead of the log, and the two buffer getters do neither.
int refuse(const char* text, int result) {
    debugPrint(text);
    return result;
}

} // namespace

// The card number and description are ignored. The note takes 60 bytes with its terminator and no
// length is passed in, so a non-null errorText must point to at least that much room. The result
// is the same with or without a buffer.
int APIDLLinitCard(int, const int32_t[5], char* errorText) {
    if (errorText) {
        std::strcpy(errorText, "You should not call initCard on the GC if you can avoid it.");
    }
    return -1;
}
int APIDLLlockFrame() {
    return refuse("APIDLLlockFrame -- not implemented\n", 0);
}
int APIDLLunlockFrame() {
    return refuse("APIDLLunlockFrame -- not implemented\n", 0);
}
int APIDLLcreateDynamicMeshBasis() {
    return refuse("APIDLLcreateDynamicMeshBasis -- not implemented\n", -1);
}
int APIDLLrenderDynamicMeshBasis() {
    return refuse("APIDLrenderDynamicMeshBasis -- not implemented\n", -1);
}
int APIDLLpolyListStencil() {
    return refuse("APIDLLpolyListStencil -- not implemented\n", -1);
}
// With no result to give, the entry drops what refuse returns; the 0 only fills the parameter.
void APIDLLsetMatrixPalette() {
    refuse("APIDLLsetMatrixPalette -- not implemented\n", 0);
}
int APIDLLdotListD3DL() {
    return refuse("APIDLLdotListD3DL -- not implemented\n", 0);
}
int APIDLLdotListD3DTL() {
    return refuse("APIDLLdotListD3DTL -- not implemented\n", 0);
}
int APIDLLlineListD3DTL() {
    return refuse("APIDLLlineListD3DTL -- not implemented\n", 0);
}
// The mode is left unnamed because every value gets the same answer.
int APIDLLsetFillMode(int) {
    return refuse("APIDLLsetFillMode -- not implemented\n", 0);
}
int APIDLLdrawPixels() {
    return refuse("APIDLLdrawPixels -- not implemented\n", 0);
}
int APIDLLbeginCubeMapRender() {
    return refuse("APIDLLbeginCubeMapRender -- not implemented\n", 0);
}
int APIDLLendCubeMapRender() {
    return refuse("APIDLLendCubeMapRender -- not implemented\n", 0);
}
int APIDLLselectCubeTexture() {
    return refuse("APIDLLselectCubeTexture -- not implemented\n", 0);
}
int APIDLLbeginShadowMapRender() {
    return refuse("APIDLbeginShadowMapRender -- yeah, right.\n", -1);
}
int APIDLLendShadowMapRender() {
    return refuse("APIDLLendShadowMapRender -- yeah, right.\n", -1);
}
int APIDLLselectShadowMapTexture() {
    return refuse("APIDLLselectShadowMapTexture -- yeah, right.\n", -1);
}
int APIDLLallocVertexBuffer() {
    return refuse("APIDLLallocVertexBuffer -- not implemented\n", -1);
}
int APIDLLfreeVertexBuffer() {
    return refuse("APIDLLfreeVertexBuffer -- not implemented\n", -1);
}
// A pointer result cannot carry the -1 of the neighbouring entries, so null marks the absence of a
// buffer and a caller must test it before writing vertices.
void* APIDLLgetVertexBuffer() {
    return nullptr;
}
int APIDLLunregisterVertexBuffer() {
    return refuse("APIDLunregisterVertexBuffer -- not implemented\n", -1);
}
int APIDLLallocIndexBuffer() {
    return refuse("APIDLLallocIndexBuffer -- not implemented\n", -1);
}
int APIDLLfreeIndexBuffer() {
    return refuse("APIDLLfreeIndexBuffer -- not implemented\n", -1);
}
// Null for the same reason as the vertex getter: there is no index memory to write into.
void* APIDLLgetIndexBuffer() {
    return nullptr;
}
int APIDLLunregisterIndexBuffer() {
    return refuse("APIDLLunregisterIndexBuffer -- not implemented\n", -1);
}
int APIDLLsetStencilEnable() {
    return refuse("APIDLLsetStencilEnable -- not implemented\n", 0);
}
int APIDLLsetStencilPass() {
    return refuse("APIDLLsetStencilPass -- not implemented\n", 0);
}
int APIDLLsetStencilFunc() {
    return refuse("APIDLLsetStencilFunc -- not implemented\n", 0);
}
int APIDLLsetWaterConstants() {
    return refuse("APIDLLsetWaterConstants -- not implemented\n", -1);
}
