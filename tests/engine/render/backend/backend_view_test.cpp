// The back end's viewport, projection, transform and colour entries, and a picture check that a
// world point drawn through them lands where the front end's projection says.
#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "platform/gx/gx.h"
#include "platform/settings/settings.h"
#include "tests/engine/render/recording_back_end.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Every test starts with a freshly reset back end and with setupScreen run after it, because the
// viewport and centroid code depend on scaleX and scaleY.
class BackEndViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetBackEndUnderVirtualTime();
        setupScreen();
    }
    void TearDown() override {
        unloadDLL();
        CMini3D::setValidStates();
        // Has to come before the reset below, or that reset would still bring the back end up in
        // PAL.
        PlatformOverrideSetting("tv-format", nullptr);
        // Down again: a test that brought it up in PAL must not hand the next one a 528-line
        // frame buffer.
        resetBackEndUnderVirtualTime();
    }
};

TEST_F(BackEndViewTest, PalViewportCoversTheTallerFrameBuffer) {
    PlatformOverrideSetting("tv-format", "pal");
    // SetUp has already brought the back end up in the default format, so the reset and
    // setupScreen are repeated for the new setting to take effect.
    resetBackEndUnderVirtualTime();
    setupScreen();
    EXPECT_EQ(scaleX, 1.0f);
    // 528 frame-buffer lines over 480 virtual ones give 1.1.
    EXPECT_FLOAT_EQ(scaleY, 1.1f);
    APIDLLsetViewport(0, 0, 640, 480);
    EXPECT_EQ(pixelsX, 640);
    EXPECT_EQ(pixelsY, 528);
    EXPECT_EQ(windowX1, 0.0f);
    // The screen-space matrix maps the virtual screen, y downward, onto -1..1.
    const Mtx44& s = screenSpaceOrthoProjectionMatrix;
    // x = 0 maps to -1 and x = 640 to 1; y = 0 maps to 1 and y = 480 to -1. The matrix uses 480
    // even in PAL, since the stretch to 528 lines is made by the viewport.
    EXPECT_FLOAT_EQ(s[0][0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(s[0][3], -1.0f);
    EXPECT_FLOAT_EQ(s[1][1], -2.0f / 480.0f);
    EXPECT_FLOAT_EQ(s[1][3], 1.0f);
    EXPECT_EQ(s[3][3], 1.0f);

    // Only the vertical values are stretched: 20 * 1.1 = 22 and 50 * 1.1 = 55, while x and the
    // width stay as given.
    APIDLLsetViewport(10, 20, 100, 50);
    EXPECT_EQ(windowX1, 10.0f);
    EXPECT_EQ(windowY1, 22.0f);
    EXPECT_EQ(pixelsX, 100);
    EXPECT_EQ(pixelsY, 55);
    // Screen-space drawing uses the identity with z negated.
    EXPECT_EQ(posMatrix[1][2][2], -1.0f);
    EXPECT_EQ(nrmMatrix[1][2][2], -1.0f);
    EXPECT_EQ(posMatrix[1][0][0], 1.0f);
}

TEST_F(BackEndViewTest, ColoursAreClampedAndLightsMarkedChanged) {
    EXPECT_EQ(APIDLLsetAmbientLightColor(1.5f, -0.2f, 0.5f), 1);
    EXPECT_EQ(ambientLightColor.r, 255);
    EXPECT_EQ(ambientLightColor.g, 0);
    EXPECT_EQ(ambientLightColor.b, 127);
    EXPECT_EQ(ambientLightColor.a, 255) << "alpha is left alone";
    // Alpha is the first argument: -0.2 is clamped to alpha 0, and 1.5 to red 255.
    EXPECT_EQ(APIDLLsetConstantColor(-0.2f, 1.5f, 0.0f, 1.0f), 1);
    EXPECT_EQ(constantColor.a, 0);
    EXPECT_EQ(constantColor.r, 255);
    EXPECT_EQ(constantColor.b, 255);

    directionalLightsChanged = 0;
    EXPECT_EQ(APIDLLsetLightColor(5, 1.5f, -0.2f, 0.25f), 1);
    // Light colours are clamped to 0..1 but stay floats, unlike the ambient and constant colours,
    // which are stored as bytes.
    EXPECT_EQ(lightR[5], 1.0f);
    EXPECT_EQ(lightG[5], 0.0f);
    EXPECT_EQ(lightB[5], 0.25f);
    // One bit per light, so light 5 sets 32.
    EXPECT_EQ(directionalLightsChanged, 1 << 5);
    // Valid lights are 0 to 7. The others answer 0 and must leave the change bits as they were.
    for (int light : {8, 9, -1}) {
        EXPECT_EQ(APIDLLsetLightColor(light, 0.5f, 0.5f, 0.5f), 0) << light;
    }
    EXPECT_EQ(directionalLightsChanged, 1 << 5);

    // Gives the power a known value first, so that 64 is certain to be a change.
    APIDLLsetMaxSpecularPower(32.0f);
    directionalLightsChanged = 0;
    EXPECT_EQ(APIDLLsetMaxSpecularPower(64.0f), 1);
    // A new power marks lights 0 to 3, the low four bits.
    EXPECT_EQ(directionalLightsChanged, 0xF);
    directionalLightsChanged = 0;
    EXPECT_EQ(APIDLLsetMaxSpecularPower(64.0f), 1);
    EXPECT_EQ(directionalLightsChanged, 0) << "the same power marks nothing";
    EXPECT_EQ(specularShininess, 64.0f);
}

TEST_F(BackEndViewTest, ProjectionMatricesShareTheirDepthMapping) {
    // Only mode 1 selects the orthographic projection. Both matrices are rebuilt on each call
    // whatever the mode, so both can be checked every time round.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        APIDLLsetProjection(mode, 1.5f, 2.0f, 2.0f, 1002.0f);
        EXPECT_EQ(desiredProjectionMode, mode == 1 ? 1 : 0);
        EXPECT_EQ(zMin, 2.0f);
        EXPECT_EQ(zMax, 1002.0f);
        // The depth terms for near 2 and far 1002: p = -near / (far - near) = -0.002 and q = -near
        // * far / (far - near) = -2.004. In the perspective matrix w is -z, so z = -2 gives -2 / 2
        // = -1 and z = -1002 gives 0, the depth range GX expects.
        float p = -2.0f / 1000.0f, q = -2004.0f / 1000.0f;
        for (const Mtx44* m : {&perspectiveProjectionMatrix, &orthoProjectionMatrix}) {
            EXPECT_EQ((*m)[0][0], 1.5f);
            EXPECT_EQ((*m)[1][1], 2.0f);
            EXPECT_FLOAT_EQ((*m)[2][2], p);
            EXPECT_FLOAT_EQ((*m)[2][3], q);
        }
        EXPECT_EQ(perspectiveProjectionMatrix[3][2], -1.0f);
        EXPECT_EQ(perspectiveProjectionMatrix[3][3], 0.0f);
        EXPECT_EQ(orthoProjectionMatrix[3][2], 0.0f);
        EXPECT_EQ(orthoProjectionMatrix[3][3], 1.0f);
        // The screen-space matrix takes its depth scale from the same near and far values, so
        // setting a projection changes it too.
        EXPECT_FLOAT_EQ(screenSpaceOrthoProjectionMatrix[2][2], -2.0f / 1000.0f);
    }
}

// The engine keeps the translation in the last row and GX in the last column. After the transpose
// the third row is negated, so the translation 5, 6, 7 becomes 5, 6, -7. The result goes into
// posMatrix[0]; the screen-space identity sits at index 1.
TEST_F(BackEndViewTest, TransformIsTransposedWithZNegated) {
    SInstanceFrame frame{};
    const float m[4][4] = {{0, 0, 1, 0}, {0, 2, 0, 0}, {-1, 0, 0, 0}, {5, 6, 7, 1}};
    std::memcpy(frame.transformMatrix, m, sizeof(m));
    // Bits outside the low four, so that replacing can be told from adding: adding would leave
    // 0x3F instead of 0xF.
    directionalLightsChanged = 0x30;
    APIDLLsetTransform(&frame);
    const float expected[3][4] = {{0, 0, -1, 5}, {0, 2, 0, 6}, {-1, 0, 0, -7}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Negating a zero gives -0, which compares equal to 0, so the zero entries need no
            // special care.
            EXPECT_EQ(posMatrix[0][r][c], expected[r][c]) << r << "," << c;
        }
    }
    // The normal matrix undoes the scale of the y axis.
    EXPECT_FLOAT_EQ(nrmMatrix[0][1][1], 0.5f);
    EXPECT_FLOAT_EQ(nrmMatrix[0][0][2], -1.0f);
    EXPECT_EQ(directionalLightsChanged, 0xF) << "the marks are replaced";
}

// The EFB centroid of the pixels a quad lit, in virtual-screen units.
struct SCentroid {
    bool found;
    float x, y;
};
// Reads the whole frame buffer back and averages the positions of the lit pixels.
SCentroid litCentroid() {
    int w = GXHostEFBWidth(), h = GXHostEFBHeight();
    std::vector<uint8_t> rgb(size_t(w * h * 3));
    GXHostReadEFB(rgb.data(), 0, 0, w, h);
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Red alone is enough, because the marker is white on a cleared background.
            if (rgb[size_t((y * w + x) * 3)] > 128) {
                // The half moves from the pixel's corner to its centre; without it the centroid
                // would sit half a pixel too far up and left.
                sx += x + 0.5;
                sy += y + 0.5;
                ++count;
            }
        }
    }
    // Nothing lit would mean a division by zero below, so the caller gets found = false and must
    // check it before using x and y.
    if (!count) {
        return SCentroid{false, 0, 0};
    }
    // Dividing by the scales turns frame-buffer pixels back into the virtual units that the front
    // end's projection uses.
    return SCentroid{true, float(sx / count) / scaleX, float(sy / count) / scaleY};
}

// A white square about three pixels across, facing the camera, around world point p; drawn
// straight through GX with the position matrix the back end built.
void drawMarker(const CVector& p, float halfSize) {
    CMatrix view;
    CMini3D::getViewOrientation(&view);
    // The square is spanned by the view's own axes, so it faces the camera however the view is
    // turned.
    CVector right = view.getBodyXAxisInInertialSpace() * halfSize, up = view.getBodyYAxisInInertialSpace() * halfSize;
    // Loads only the position matrix. Projection and viewport must already be in place, which the
    // view set-up in the calling test sees to.
    GXLoadPosMtxImm(posMatrix[0], GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    // With culling, the depth test and the alpha test all out of play, neither winding nor old
    // depth values can hide the marker.
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(false, GX_ALWAYS, false);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetNumChans(1);
    // Lighting is off and the colour comes from the vertex, so the marker stays plain white
    // whatever lights are set.
    GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    const CVector corners[4] = {p - right - up, p + right - up, p + right + up, p - right + up};
    // The count must match the four corners, each sent as a position and then a colour, in the
    // order of the descriptors.
    GXBegin(GX_QUADS, GX_VTXFMT2, 4);
    for (const CVector& c : corners) {
        GXPosition3f32(c.x, c.y, c.z);
        GXColor1u32(0xFFFFFFFF);
    }
    GXEnd();
    // Waits for the drawing to finish, as the caller reads the frame buffer straight afterwards.
    GXDrawDone();
}

// Checks the path both ways: a world point drawn through the back end's matrix must land where
// rotatePoint puts it, and the ray back through that pixel must pass the point again.
TEST_F(BackEndViewTest, WorldPointsLandWhereTheProjectionSays) {
    // The comparison needs real pixels, so without a graphics context the test is skipped rather
    // than failed.
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    String error;
    ASSERT_TRUE(loadDLL(error));
    APImode = 1;
    CMini3D::setValidStates();
    const CVector points[] = {{12.0f, -6.0f, 40.0f}, {-20.0f, 9.0f, 60.0f}, {0.5f, 0.25f, 15.0f}};
    for (int mode : {0, 1}) {
        setTurnedTestView(mode);
        CMini3D::loadMatrix();
        CMatrix view;
        CMini3D::getViewOrientation(&view);
        for (const CVector& local : points) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(local.x));
            // The points are given relative to the eye, then turned and moved into the world, so
            // the same three serve both projection modes.
            CVector p = CVector(kTurnedEye[0], kTurnedEye[1], kTurnedEye[2]) + view.xformB2I(local);
            STVertex s{};
            CMini3D::rotatePoint(&p.x, &s);
            ASSERT_EQ(s.code, 0);
            // One and a half pixels either side of the point.
            float pixel = mode == 1 ? 1.0f / (320.0f * CMini3D::zoomX) : s.z / (320.0f * CMini3D::zoomX);
            // Removes the previous marker, which would otherwise pull the centroid away from this
            // one.
            clearWholeEFB();
            // The half size is in world units. A pixel covers depth / (320 * zoomX) in
            // perspective, 320 being half the screen width: with zoomX 1 and depth 40 that is
            // 0.125, so the half size is 0.1875. In mode 1 depth plays no part.
            drawMarker(p, 1.5f * pixel);
            SCentroid c = litCentroid();
            ASSERT_TRUE(c.found);
            EXPECT_NEAR(c.x, s.sx, 1.0f);
            EXPECT_NEAR(c.y, s.sy, 1.0f);
            CVector origin, direction;
            CMini3D::screenToRay(c.x, c.y, &origin, &direction);
            CVector toPoint = p - origin;
            // Takes away the part of toPoint that runs along the ray, leaving the offset at right
            // angles to it. This relies on direction having unit length.
            CVector off = toPoint - direction * (toPoint * direction);
            EXPECT_LT(std::sqrt(off * off), 2.0f * pixel) << "the ray through the pixel passes the point";
        }
    }
}

} // namespace
