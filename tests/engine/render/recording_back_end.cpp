// The recording back end (see recording_back_end.h).
#include "tests/engine/render/recording_back_end.h"

#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/texture_asset_writer.h"

#include <cstdio>

// Stands in for a real back end by pointing the API table at small functions that write down each
// call as text. A test installs it, works through CMini3D, and then compares backEndCalls for
// order and arguments. The three variables beside it keep what the text leaves out: the last
// transform and the last vertices. The file also provides a fixed turned camera and a disc with
// the textures for 2D drawing.
std::vector<std::string> backEndCalls;
// The caller's pointer, not a copy, so it can be read only while that frame still exists.
const SInstanceFrame* lastTransform = nullptr;
// Copied, so these vertices can still be checked after the caller has reused its buffer.
std::vector<SD3DTLVertex> lastTLVertices;
// Only the address, shared by several vertex formats. A reader has to cast it to the type of the
// call recorded last.
const void* lastVertices = nullptr;

// Six significant digits without trailing zeros: 1.0f gives "1" and a third gives "0.333333".
// Expected strings must be written the same way.
std::string fmt(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(v));
    return text;
}

// All three angles are non-zero and differ, so a mixed-up axis or sign changes the result.
void setTurnedTestView(int projectionMode) {
    CMini3D::setProjectionMode(projectionMode);
    CMini3D::setNearFarClippingPlane(1.0f, 500.0f);
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    if (projectionMode == 1) {
        // The second zoom is 4/3 of the first, about 0.0267, matching the 640 by 480 window. Other
        // modes take a single zoom and let the second follow automatically.
        CMini3D::setZoomValues(0.02f, 0.02f * 4.0f / 3.0f);
    } else {
        CMini3D::setZoom(1.0f, eZoomAuto);
    }
    CMini3D::setViewPosition(CVector(kTurnedEye[0], kTurnedEye[1], kTurnedEye[2]));
    CMini3D::setViewOrientation(CEulerAngles(0.2f, 0.7f, -0.1f));
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
}

namespace {

void recordBackEndCall(const std::string& call) {
    backEndCalls.push_back(call);
}
// Four vertices, two triangles and flags 16 give "polyListV(4,2,0x10)". Flags of 0 appear as "0",
// because the # form adds no prefix to zero.
std::string list(const char* name, int vertexCount, int triangleCount, int flags) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s(%d,%d,%#x)", name, vertexCount, triangleCount, unsigned(flags));
    return text;
}

} // namespace

void installRecordingBackEnd() {
    unloadDLL();
    CMini3D::setValidStates();
    // Cleared after the unload and the state reset, so calls that these two may make to an earlier
    // recorder do not show up in the new record.
    backEndCalls.clear();
    lastTransform = nullptr;
    lastTLVertices.clear();
    lastVertices = nullptr;
    // The lambdas capture nothing, which is why their results go to variables at file level.
    pAPIDLLsetViewport = [](int x, int y, int w, int h) {
        recordBackEndCall("setViewport(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                          std::to_string(h) + ")");
    };
    pAPIDLLsetProjection = [](int mode, float xs, float ys, float n, float f) {
        recordBackEndCall("setProjection(" + std::to_string(mode) + "," + fmt(xs) + "," + fmt(ys) + "," + fmt(n) + "," +
                          fmt(f) + ")");
    };
    // The text leaves out the matrix itself; tests read it through lastTransform.
    pAPIDLLsetTransform = [](const SInstanceFrame* frame) {
        lastTransform = frame;
        recordBackEndCall("setTransform");
    };
    // Functions with a result return a fixed 1, here and below, whatever they were given.
    pAPIDLLenableClipping = [](int bits) {
        recordBackEndCall("enableClipping(" + std::to_string(bits) + ")");
        return 1;
    };
    // Alpha comes first, unlike the light colours below, which have none.
    pAPIDLLsetConstantColor = [](float a, float r, float g, float b) {
        recordBackEndCall("setConstantColor(" + fmt(a) + "," + fmt(r) + "," + fmt(g) + "," + fmt(b) + ")");
        return 1;
    };
    pAPIDLLsetAmbientLightColor = [](float r, float g, float b) {
        recordBackEndCall("setAmbientLightColor(" + fmt(r) + "," + fmt(g) + "," + fmt(b) + ")");
        return 1;
    };
    pAPIDLLsetLightColor = [](int light, float r, float g, float b) {
        recordBackEndCall("setLightColor(" + std::to_string(light) + "," + fmt(r) + "," + fmt(g) + "," + fmt(b) + ")");
        return 1;
    };
    pAPIDLLenableLighting = [](int on) {
        recordBackEndCall("enableLighting(" + std::to_string(on) + ")");
        return 1;
    };
    pAPIDLLsetOmniLight = [](float radius, float r, float g, float b) {
        recordBackEndCall("setOmniLight(" + fmt(radius) + "," + fmt(r) + "," + fmt(g) + "," + fmt(b) + ")");
        return 1;
    };
    // The index pointer is ignored, so the record shows the two counts and the flags but not which
    // vertices the triangles use.
    pAPIDLLpolyListV = [](const SVertex* v, int n, const uint16_t*, int t, int flags) {
        lastVertices = v;
        recordBackEndCall(list("polyListV", n, t, flags));
        return 1;
    };
    pAPIDLLpolyListD3DL = [](const SD3DLVertex* v, int n, const uint16_t*, int t, int flags) {
        lastVertices = v;
        recordBackEndCall(list("polyListD3DL", n, t, flags));
        return 1;
    };
    pAPIDLLpolyListD3DTL = [](const SD3DTLVertex* v, int n, const uint16_t*, int t, int flags) {
        lastVertices = v;
        lastTLVertices.assign(v, v + n);
        recordBackEndCall(list("polyListD3DTL", n, t, flags));
        return 1;
    };
    pAPIDLLpolyListBasis = [](const SVertexBasis* v, int n, const uint16_t*, int t, int flags) {
        lastVertices = v;
        recordBackEndCall(list("polyListBasis", n, t, flags));
        return 1;
    };
    pAPIDLLpolyListBone = [](const SBoneVertex* v, int n, const uint16_t*, int t, int flags) {
        lastVertices = v;
        recordBackEndCall(list("polyListBone", n, t, flags));
        return 1;
    };
    // Quads come without a triangle count, so the second number is a constant 0.
    pAPIDLLquadList = [](const CVertexDesc*, const void* v, int n, int flags) {
        lastVertices = v;
        recordBackEndCall(list("quadList", n, 0, flags));
        return 1;
    };
    // The second number tells a strip (1) from separate lines (0), not a triangle count.
    pAPIDLLlineListD3DL = [](const SD3DLVertex* v, int n, int flags, bool strip) {
        lastVertices = v;
        recordBackEndCall(list("lineListD3DL", n, strip ? 1 : 0, flags));
        return 1;
    };
    // Set last, once the table is filled. An entry not assigned above keeps whatever unloadDLL
    // left in it.
    APImode = 1;
}

// The disc belongs to the caller. Its files are added before the mount, and the texture cache is
// reset before the 2D textures are cached, so older entries are not carried over.
void cacheTwoDTextures(CTempDisc& disc) {
    initTexture(5);
    // Both images are plain 8 by 8 squares with every bit set in each texel.
    for (const char* name : {"white", "_swatch_gray_000"}) {
        disc.add(std::string("art/") + name + ".tex",
                 makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
    }
    disc.mount();
    CMini3D::resetTextureCache();
    CMini3D::cache2DTextures();
}
