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

void CMini3D::boxFill(int x1, int y1, int x2, int y2) {
    const float z = getNext2DZ();
    const float w = 1.0f / z;
    SD3DTLVertex local[4];
    SD3DTLVertex* v = tempVertexBuffer ? static_cast<SD3DTLVertex*>(tempVertexBuffer) : local;
    const float xs[4] = {float(x1), float(x2 + 1), float(x2 + 1), float(x1)};
    const float ys[4] = {float(y1), float(y1), float(y2 + 1), float(y2 + 1)};
    for (int i = 0; i < 4; ++i) {
        v[i] = SD3DTLVertex{xs[i], ys[i], z, w, constantColorARGB, 0, 0.5f, 0.5f};
    }
    setDefaultMaterialStates();
    selectWhiteTexture(ETextureStage{0});

    const int savedPolyFlag = polyFlag, savedBasePolyFlag = basePolyFlag;
    const uint32_t savedColour = constantColorARGB;
    polyFlag = 0; // no depth test or write
    basePolyFlag = 0x204;
    // Opaque white, so the vertex colour shows unmodulated.
    constantColorA = constantColorR = constantColorG = constantColorB = 1.0f;
    sendConstantColour();
    constantColorARGB = 0xffffffff;
    gOpacity = 255;

    quadList(kSD3DTLVertexDesc, v, 4);

    polyFlag = savedPolyFlag;
    basePolyFlag = savedBasePolyFlag;
    setARGB(savedColour);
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
