// The back end's viewport, projection, transform and light-colour entries (see backend_view.h).
#include "engine/render/backend/backend_view.h"

#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "platform/mtx/mtx.h"
#include "platform/vi/vi.h"

#include <cstring>

// Turns the engine's virtual-screen units and +z-forward space into GX conventions and leaves the
// results in globals for the render-state set-up. The viewport and projection entries also program
// GX at once. Both rebuild the screen-space matrix, because it needs the window rectangle from one
// and the depth range from the other, so either may be called first. The transform, colour and
// light entries store values, and light changes collect in directionalLightsChanged, where bit n
// stands for light n.
int pixelsX = 0, pixelsY = 0;
float windowX1 = 0.0f, windowY1 = 0.0f;
// The two must differ: a viewport set before any projection already divides by zMax - zMin.
float zMin = 1.0f, zMax = 8192.0f;
int desiredProjectionMode = 0;
Mtx44 perspectiveProjectionMatrix, orthoProjectionMatrix, screenSpaceOrthoProjectionMatrix;
Mtx posMatrix[2], nrmMatrix[2];
GXColor ambientLightColor = {128, 128, 128, 255};
GXColor constantColor = {255, 255, 255, 255};
float lightR[8], lightG[8], lightB[8];
float specularShininess = 128.0f;
// All bits set, so every light counts as changed at the start.
int32_t directionalLightsChanged = -1;

namespace {

float viewClampUnit(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

uint8_t unitByte(float v) {
    // Clamping first keeps the product within a byte; the fraction is cut, so 0.5 gives 127 and
    // 1.0 gives 255.
    return uint8_t(int(255.0f * viewClampUnit(v)));
}

// The normal matrix of a position matrix: the transpose of its inverse (identity when singular).
void normalMatrixOf(const Mtx pos, Mtx nrm) {
    Mtx inverse;
    // PSMTXInverse leaves its output alone when the matrix has no inverse, so this identity is
    // what remains in that case.
    PSMTXIdentity(inverse);
    PSMTXInverse(pos, inverse);
    PSMTXTranspose(inverse, nrm);
}

// The orthographic matrix for drawing in virtual-screen units over the current viewport; screen
// y grows downward.
void rebuildScreenSpaceOrtho() {
    // Dividing by the scale turns frame-buffer pixels back into virtual units. With origin 0, 640
    // pixels and scale 1, l is 0 and r is 640, so x = 0 maps to -1 and x = 640 to 1. The viewport
    // must have a nonzero size.
    float l = windowX1 / scaleX, r = (windowX1 + float(pixelsX)) / scaleX;
    float t = windowY1 / scaleY, b = (windowY1 + float(pixelsY)) / scaleY;
    Mtx44& m = screenSpaceOrthoProjectionMatrix;
    std::memset(m, 0, sizeof(Mtx44));
    m[0][0] = 2.0f / (r - l);
    m[0][3] = -(r + l) / (r - l);
    // t is less than b, so this scale is negative: y = t lands on +1, the top edge, and y = b on
    // -1.
    m[1][1] = 2.0f / (t - b);
    m[1][3] = -(t + b) / (t - b);
    m[2][2] = -zMin / (zMax - zMin);
    m[2][3] = zMax * m[2][2];
    m[3][3] = 1.0f;
}

} // namespace

void APIDLLsetViewport(int x, int y, int width, int height) {
    int x1 = int(float(x) * scaleX), y1 = int(float(y) * scaleY);
    int w1 = int(float(width) * scaleX), h1 = int(float(height) * scaleY);
    windowX1 = float(x1);
    windowY1 = float(y1);
    pixelsX = w1;
    pixelsY = h1;
    // Field rendering shifts the viewport by half a line between fields; a render texture is not
    // shown by fields, so it takes the plain viewport.
    if (getGXRenderModeObj()->field_rendering && curRenderTextureSlot == -1) {
        GXSetViewportJitter(float(x1), float(y1), float(w1), float(h1), 0.0f, 1.0f, VIGetNextField());
    } else {
        GXSetViewport(float(x1), float(y1), float(w1), float(h1), 0.0f, 1.0f);
    }
    GXSetScissor(uint32_t(x1), uint32_t(y1), uint32_t(w1), uint32_t(h1));
    GXSetScissorBoxOffset(0, 0);
    // Slot 1 keeps x and y and flips z, so a screen-space depth of 5 becomes -5, in front of the
    // GX eye.
    PSMTXIdentity(posMatrix[1]);
    posMatrix[1][2][2] = -1.0f;
    normalMatrixOf(posMatrix[1], nrmMatrix[1]);
    rebuildScreenSpaceOrtho();
}

void APIDLLsetProjection(int mode, float xScale, float yScale, float zNear, float zFar) {
    zMin = zNear;
    zMax = zFar;
    // With near 1 and far 8192, a perspective point at z = -1 gets depth -1 and one at z = -8192
    // gets 0, the range GX expects.
    float p = -zNear / (zFar - zNear);
    float q = -(zFar * zNear) / (zFar - zNear);
    const Mtx44 persp = {{xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, p, q}, {0, 0, -1, 0}};
    // The orthographic matrix keeps the perspective depth mapping.
    const Mtx44 ortho = {{xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, p, q}, {0, 0, 0, 1}};
    std::memcpy(perspectiveProjectionMatrix, persp, sizeof(Mtx44));
    std::memcpy(orthoProjectionMatrix, ortho, sizeof(Mtx44));
    rebuildScreenSpaceOrtho();
    desiredProjectionMode = mode == 1 ? 1 : 0;
    if (mode == 1) {
        GXSetProjection(orthoProjectionMatrix, GX_ORTHOGRAPHIC);
    } else {
        GXSetProjection(perspectiveProjectionMatrix, GX_PERSPECTIVE);
    }
}

void APIDLLsetTransform(const SInstanceFrame* frame) {
    const float(&m)[4][4] = frame->transformMatrix;
    for (int c = 0; c < 4; ++c) {
        // The engine keeps translation in row 3 and GX in column 3, so the copy transposes:
        // m[3][0] ends up in posMatrix[0][0][3].
        posMatrix[0][0][c] = m[c][0];
        posMatrix[0][1][c] = m[c][1];
        posMatrix[0][2][c] = -m[c][2]; // +z forward becomes GX's -z forward
    }
    normalMatrixOf(posMatrix[0], nrmMatrix[0]);
    // Selects the matrix slot only; posMatrix is not loaded into GX here.
    GXSetCurrentMtx(GX_PNMTX0);
    directionalLightsChanged = 0xF; // directions are sent in view space
}

int APIDLLsetAmbientLightColor(float r, float g, float b) {
    ambientLightColor.r = unitByte(r);
    ambientLightColor.g = unitByte(g);
    ambientLightColor.b = unitByte(b);
    return 1;
}

int APIDLLsetConstantColor(float a, float r, float g, float b) {
    // Alpha comes first in the arguments but last in GXColor.
    constantColor = GXColor{unitByte(r), unitByte(g), unitByte(b), unitByte(a)};
    return 1;
}

int APIDLLsetLightColor(int light, float r, float g, float b) {
    if (unsigned(light) >= 8) {
        return 0; // no such light (a negative number included)
    }
    lightR[light] = viewClampUnit(r);
    lightG[light] = viewClampUnit(g);
    lightB[light] = viewClampUnit(b);
    directionalLightsChanged |= 1 << light;
    return 1;
}

int APIDLLsetMaxSpecularPower(float power) {
    if (power != specularShininess) {
        specularShininess = power;
        // Marks lights 0 to 3 for rebuilding; an unchanged power marks nothing.
        directionalLightsChanged |= 0xF;
    }
    return 1;
}
