// Placeholders of the back end's primitive submission: nothing reaches the GPU yet.
#include "engine/render/backend/backend_submit.h"

int APIDLLpolyListV(const SVertex*, int, const uint16_t*, int, int) {
    return 0;
}
int APIDLLpolyListBasis(const SVertexBasis*, int, const uint16_t*, int, int) {
    return 0;
}
int APIDLLpolyListD3DL(const SD3DLVertex*, int, const uint16_t*, int, int) {
    return 0;
}
int APIDLLpolyListD3DTL(const SD3DTLVertex*, int, const uint16_t*, int, int) {
    return 0;
}
int APIDLLpolyList(const CVertexDesc*, const void*, int, const uint16_t*, int, int) {
    return 0;
}
int APIDLLquadList(const CVertexDesc*, const void*, int, int) {
    return 0;
}
int APIDLLtriList(const CVertexDesc*, const void*, int, int) {
    return 0;
}
int APIDLLlineListD3DL(const SD3DLVertex*, int, int, bool) {
    return 0;
}
void renderQuad(float, float, float, float, float, float, float, float, float, CTexture*) {}
