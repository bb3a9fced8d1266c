// CMini3D's 2D drawing: the current drawing colour, the 2D depths that put later rectangles in
// front of earlier ones, filled and outlined rectangles in screen pixels and the sprite
// pass-through to the back end.
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"

namespace {

void sendConstantColour() {
    if (pAPIDLLsetConstantColor && APImode) {
        pAPIDLLsetConstantColor(CMini3D::constantColorA, CMini3D::constantColorR, CMini3D::constantColorG,
                                CMini3D::constantColorB);
    }
}

} // namespace

void CMini3D::setARGB(float a, float r, float g, float b) {
    constantColorA = a;
    constantColorR = r;
    constantColorG = g;
    constantColorB = b;
    sendConstantColour();
    // Packed without clamping, as the callers pass colours in range.
    const uint32_t A = uint32_t(int(255.0f * a)), R = uint32_t(int(255.0f * r));
    const uint32_t G = uint32_t(int(255.0f * g)), B = uint32_t(int(255.0f * b));
    constantColorARGB = A << 24 | R << 16 | G << 8 | B;
    gOpacity = int(A);
}

void CMini3D::setARGB(uint32_t argb) {
    constantColorA = float(argb >> 24) / 255.0f;
    constantColorR = float((argb >> 16) & 0xff) / 255.0f;
    constantColorG = float((argb >> 8) & 0xff) / 255.0f;
    constantColorB = float(argb & 0xff) / 255.0f;
    sendConstantColour();
    constantColorARGB = argb;
    gOpacity = int(argb >> 24);
}

float CMini3D::getNext2DZ() {
    z2d -= 0.01f;
    if (z2d < nearClip) {
        z2d = nearClip; // later primitives share the near plane
    }
    return z2d;
}

namespace {

// A screen rectangle [x1, x2) × [y1, y2) at depth z in one colour; polyFlag says whether it meets
// the depth buffer. The state it borrows is put back.
void screenQuad(float x1, float y1, float x2, float y2, float z, uint32_t argb, int polyFlag) {
    const float w = 1.0f / z;
    SD3DTLVertex local[4];
    SD3DTLVertex* v = CMini3D::tempVertexBuffer ? static_cast<SD3DTLVertex*>(CMini3D::tempVertexBuffer) : local;
    const float xs[4] = {x1, x2, x2, x1};
    const float ys[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i) {
        v[i] = SD3DTLVertex{xs[i], ys[i], z, w, argb, 0, 0.5f, 0.5f};
    }
    CMini3D::setDefaultMaterialStates();
    CMini3D::selectWhiteTexture(ETextureStage{0});

    const int savedPolyFlag = CMini3D::polyFlag, savedBasePolyFlag = CMini3D::basePolyFlag;
    const uint32_t savedColour = CMini3D::constantColorARGB;
    CMini3D::polyFlag = polyFlag;
    CMini3D::basePolyFlag = 0x204;
    // Opaque white, so the vertex colour shows unmodulated.
    CMini3D::constantColorA = CMini3D::constantColorR = CMini3D::constantColorG = CMini3D::constantColorB = 1.0f;
    sendConstantColour();
    CMini3D::constantColorARGB = 0xffffffff;
    gOpacity = 255;

    CMini3D::quadList(kSD3DTLVertexDesc, v, 4);

    CMini3D::polyFlag = savedPolyFlag;
    CMini3D::basePolyFlag = savedBasePolyFlag;
    CMini3D::setARGB(savedColour);
}

} // namespace

void CMini3D::boxFill(int x1, int y1, int x2, int y2) {
    // No depth test or write: later rectangles simply lie in front.
    screenQuad(float(x1), float(y1), float(x2 + 1), float(y2 + 1), getNext2DZ(), constantColorARGB, 0);
}

void CMini3D::zdot(float x, float y, float z, uint32_t argb) {
    // Depth-tested, so geometry in front of the point hides it.
    screenQuad(x, y, x + 1.0f, y + 1.0f, z, argb, 0x40);
}

void CMini3D::boxOutline(int x1, int y1, int x2, int y2) {
    boxFill(x1, y1, x2, y1 + 1);
    boxFill(x1, y2 - 1, x2, y2);
    boxFill(x1, y1, x1 + 1, y2);
    boxFill(x2 - 1, y1, x2, y2);
}

void CMini3D::drawSprite(const int* source, const int* dest, int flags) {
    setupFlags();
    if (pAPIDLLdrawSprite) {
        pAPIDLLdrawSprite(source, dest, flags);
    }
}
