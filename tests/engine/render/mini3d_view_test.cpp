// The renderer's camera, zoom, window, instance stack, projection, visibility tests and
// conversions, against a back end that records what reaches it.
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/xform.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "tests/engine/render/recording_back_end.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// CMini3D keeps its state in statics, so a value one test sets would still be there for the next.
// SetUp puts in the recording back end, whose backEndCalls list and lastTransform the tests read,
// and TearDown puts the shared values back by hand.
class Mini3DViewTest : public ::testing::Test {
  protected:
    void SetUp() override { installRecordingBackEnd(); }
    void TearDown() override {
        unloadDLL();
        CMini3D::wideScreenFlag = 0;
        CMini3D::scale2D = 1.0f;
        // iptr is the index of the current frame and vptr its address in viewStack, so the two are
        // always reset as a pair.
        CMini3D::iptr = 0;
        CMini3D::vptr = &CMini3D::viewStack[0];
        CMini3D::setValidStates();
    }
};

// Projects through whatever frame is current at the call, so the same p gives different results
// before and after a push. The result starts zeroed because rotatePoint leaves the screen position
// unwritten for a clipped point.
STVertex project(const CVector& p) {
    STVertex out{};
    CMini3D::rotatePoint(&p.x, &out);
    return out;
}

// Compares camera-space x, y and z only, not the screen position or the outcode. The tolerance
// allows for rounding, since the two points reach the camera through different chains of matrices.
void expectSamePoint(const STVertex& a, const STVertex& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// A macro and not a function, so that __LINE__ is the line of the caller and a failure names the
// comparison that broke. The do/while makes it one statement, and the block ends the trace with
// it.
#define expectSameCameraPoint(a, b)                                                                                    \
    do {                                                                                                               \
        SCOPED_TRACE(__LINE__);                                                                                        \
        expectSamePoint(a, b);                                                                                         \
    } while (0)

// Recomputes the expected zoom for each window shape, wide-screen flag and method. For 640x320
// with flag 0, a is 1.3333 * 0.75 * 2 = 2. Zoom 1.5 then gives (1.5, 3) with fixed width, (0.75,
// 1.5) with fixed height and (1, 2) with auto.
TEST_F(Mini3DViewTest, ZoomFollowsTheMethodAndTheWindowShape) {
    struct SCase {
        float w, h;
        int wide;
    };
    const SCase shapes[] = {{640, 480, 0}, {640, 320, 0}, {640, 360, 0}, {320, 480, 0},
                            {512, 480, 0}, {640, 480, 1}, {640, 480, 2}};
    for (const SCase& s : shapes) {
        for (EZoomMethod method : {eZoomAuto, eZoomFixWidth, eZoomFixHeight}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " wide " + std::to_string(s.wide) +
                         " method " + std::to_string(method));
            CMini3D::wideScreenFlag = s.wide;
            CMini3D::setWindow(0.0f, 0.0f, s.w, s.h);
            CMini3D::setZoom(1.5f, method);
            // The display shape is 4:3 times a factor: flag 1 gives about 1.778 and flag 2 gives
            // 1.2.
            float display = 1.3333334f * (s.wide == 1 ? 1.3333333f : s.wide == 2 ? 0.9f : 1.0f);
            // The window's shape as it appears on the display. A full 640x480 window has the
            // display's own shape; any other is scaled by its width over height.
            float a = display * 480.0f / 640.0f * s.w / s.h;
            float zx, zy;
            if (method == eZoomFixWidth) {
                zx = 1.5f, zy = 1.5f * a;
            } else if (method == eZoomFixHeight) {
                zx = 1.5f / a, zy = 1.5f;
            } else {
                // Auto acts as fixed width up to 4:3 and beyond that reduces the zoom, so that
                // zoomY stays at 1.5 * 4/3 = 2. At exactly 4:3 both branches agree up to rounding,
                // so it does not matter which one the comparison picks.
                float zoom = a > 4.0f / 3.0f ? 1.5f * (4.0f / 3.0f) / a : 1.5f;
                zx = zoom, zy = zoom * a;
            }
            EXPECT_FLOAT_EQ(CMini3D::zoomX, zx);
            EXPECT_FLOAT_EQ(CMini3D::zoomY, zy);
            EXPECT_FLOAT_EQ(CMini3D::invAspect1, 1.0f / zx);
            EXPECT_FLOAT_EQ(CMini3D::invAspect2, 1.0f / zy);
            // Below 4:3 the horizontal zoom is kept instead and zoomY shrinks with the window:
            // 320x480 gives 1.5 * 2/3 = 1. The check is limited to flag 0 because the other flags
            // change the display shape.
            if (method == eZoomAuto && s.wide == 0) {
                // The vertical field of a 4:3 window is kept on wider windows.
                EXPECT_FLOAT_EQ(CMini3D::zoomY, s.w / s.h >= 4.0f / 3.0f ? 2.0f : 1.5f * s.w / s.h);
            }
        }
    }
    // The exact values: a 4:3 window keeps zoom 1 to the last bit.
    CMini3D::wideScreenFlag = 0;
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::setZoom(1.0f, eZoomAuto);
    EXPECT_EQ(CMini3D::zoomX, 1.0f);
    EXPECT_EQ(CMini3D::zoomY, 4.0f / 3.0f);
    // Here a is 2, so auto scales the zoom by (4/3) / 2 = 2/3, and zoomY comes back to 4/3 as in
    // the 4:3 window.
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 320.0f);
    CMini3D::setZoom(1.0f, eZoomAuto);
    EXPECT_FLOAT_EQ(CMini3D::zoomX, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(CMini3D::zoomY, 4.0f / 3.0f);
    // The window is not set again: setZoom works from the one already stored.
    CMini3D::setZoom(1.0f, eZoomFixWidth);
    EXPECT_FLOAT_EQ(CMini3D::zoomX, 1.0f);
    EXPECT_FLOAT_EQ(CMini3D::zoomY, 2.0f);
    // Render targets draw square pixels.
    CMini3D::renderToTextureFlag = 1;
    EXPECT_EQ(CMini3D::getPixelAspectRatio(), 1.0f);
    // TearDown does not name this flag, so the test clears it itself.
    CMini3D::renderToTextureFlag = 0;
}

// With zoom (1, 4/3) the field at depth 10 reaches x = 10 and y = 10 / (4/3) = 7.5. Points just
// inside land on the window's edge with code 0, and points just outside get the bit of the side
// they crossed: 1 for right, 8 for bottom.
TEST_F(Mini3DViewTest, ZoomOneOnA4By3WindowPutsTheFieldEdgesOnTheWindowEdges) {
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::setZoom(1.0f, eZoomAuto);
    CMini3D::setViewOrientation(kMatrixIdentity);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    STVertex right = project(CVector(9.999f, 0.0f, 10.0f));
    EXPECT_EQ(right.code, 0);
    EXPECT_NEAR(right.sx, 640.0f, 0.1f);
    EXPECT_NEAR(right.sy, 240.0f, 1e-3f);
    // View y points up while screen y grows downward, so the top of the field lands at sy 0.
    STVertex top = project(CVector(0.0f, 7.499f, 10.0f));
    EXPECT_EQ(top.code, 0);
    EXPECT_NEAR(top.sy, 0.0f, 0.1f);
    EXPECT_EQ(project(CVector(10.01f, 0.0f, 10.0f)).code, 1);
    EXPECT_EQ(project(CVector(0.0f, -7.51f, 10.0f)).code, 8);
}

TEST_F(Mini3DViewTest, WindowAndOrientationReachTheBackEnd) {
    // The back end gets scaled pixels: x 10 * 2 = 20, y 20 * 2 = 40, width 320.5 * 2 = 641 and
    // height 240 * 2 = 480.
    CMini3D::scale2D = 2.0f;
    CMini3D::setWindow(10.0f, 20.0f, 330.5f, 260.0f);
    EXPECT_EQ(backEndCalls, std::vector<std::string>{"setViewport(20,40,641,480)"});
    EXPECT_EQ(winX1, 20);
    // The right edge is inclusive: 20 + 641 - 1 = 660.
    EXPECT_EQ(winX2, 660);
    // These follow from the scaled viewport: 641 / 2 = 320.5 across, 480 / 2 = 240 down, and a
    // centre at 20 + 320.5 = 340.5. The vertical value is negative because it turns upward view y
    // into downward screen y.
    EXPECT_FLOAT_EQ(CMini3D::screenSizeX, 320.5f);
    EXPECT_FLOAT_EQ(CMini3D::screenSizeY, -240.0f);
    EXPECT_FLOAT_EQ(CMini3D::screenCenterX, 340.5f);
    float x1, y1, x2, y2;
    // getWindow gives back the coordinates as they were passed in, without scale2D.
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    EXPECT_FLOAT_EQ(x2, 330.5f);

    backEndCalls.clear();
    CMini3D::setNearFarClippingPlane(2.0f, 300.0f);
    CMini3D::setProjectionMode(1);
    EXPECT_TRUE(backEndCalls.empty()) << "near, far and mode wait for the orientation";
    CMini3D::setZoomValues(0.5f, 0.25f);
    CMini3D::setViewOrientation(kMatrixIdentity);
    // A single call carries everything set above: mode 1, the two zooms, then near and far. Code
    // that changes any of them must set the orientation again before the back end sees it.
    EXPECT_EQ(backEndCalls, std::vector<std::string>{"setProjection(1,0.5,0.25,2,300)"});
    EXPECT_FLOAT_EQ(CMini3D::getNearClippingPlane(), 2.0f);
    EXPECT_FLOAT_EQ(CMini3D::getFarClippingPlane(), 300.0f);

    // The frame goes to the back end once per change.
    backEndCalls.clear();
    CMini3D::loadMatrix();
    CMini3D::loadMatrix();
    EXPECT_EQ(backEndCalls, std::vector<std::string>{"setTransform"});
    // Compares addresses: the back end is handed the current stack frame itself.
    EXPECT_EQ(lastTransform, CMini3D::vptr);
}

// Pushing a frame must place an object point exactly where its world position would project from
// the base frame. The expected points are therefore projected first, while the base frame is still
// current.
TEST_F(Mini3DViewTest, InstanceFramesPlaceObjectPointsWhereTheWorldPointsAre) {
    setTurnedTestView(0);
    CMatrix m1 = GenMatrix(CEulerAngles(0.3f, -1.1f, 0.4f));
    CMatrix m2 = GenMatrix(CEulerAngles(-0.5f, 0.2f, 1.3f));
    CVector p1(3.0f, 1.0f, 40.0f), p2(-2.0f, 0.5f, 1.0f), v(0.7f, -1.2f, 2.5f);

    // Where the object points are, projected from the base frame.
    STVertex world1 = project(m1.xformB2I(v) + p1);
    // Nested frames apply from the inside out: m2 and p2 take v into the first object's space,
    // then m1 and p1 take it to the world.
    STVertex world2 = project(m1.xformB2I(m2.xformB2I(v) + p2) + p1);
    // The translation is added to v before m2, because translate moves along the axes of the
    // current frame and not those of the world.
    STVertex moved = project(m1.xformB2I(m2.xformB2I(v + CVector(1.0f, 2.0f, 3.0f)) + p2) + p1);

    CMini3D::instance(m1, p1);
    expectSameCameraPoint(project(v), world1);
    CMini3D::instance(m2, p2);
    expectSameCameraPoint(project(v), world2);
    CMini3D::translate(CVector(1.0f, 2.0f, 3.0f));
    expectSameCameraPoint(project(v), moved);
    // translate pushes a frame just as instance does, so it needs a restore of its own.
    EXPECT_EQ(CMini3D::iptr, 3);

    // The first restore drops the translation and the second drops m2, which leaves the frame of
    // m1.
    CMini3D::instanceRestore();
    CMini3D::instanceRestore();
    expectSameCameraPoint(project(v), world1);
    CMini3D::instanceRestore();
    EXPECT_EQ(CMini3D::iptr, 0);

    // A transform of row vectors places v at v·R + T.
    CXForm x;
    CMatrix r = GenMatrix(CEulerAngles(0.9f, 0.1f, -0.3f));
    for (int i = 0; i < 3; ++i) {
        x.X[i * 4 + 0] = (&r.m0)[0 * 3 + i]; // rows of the row-vector form are the columns of r
        x.X[i * 4 + 1] = (&r.m0)[1 * 3 + i];
        x.X[i * 4 + 2] = (&r.m0)[2 * 3 + i];
        x.X[i * 4 + 3] = 0.0f;
    }
    // Elements 12 to 14 hold the translation and element 15 the homogeneous 1, as a row-vector
    // matrix needs.
    x.X[12] = 5.0f, x.X[13] = -1.0f, x.X[14] = 30.0f, x.X[15] = 1.0f;
    // Has to come before the push of x, while the base frame is current.
    STVertex viaXForm = project(r.xformB2I(v) + CVector(5.0f, -1.0f, 30.0f));
    CMini3D::instance(x);
    expectSameCameraPoint(project(v), viaXForm);
    CMini3D::instanceRestore();

    // Angles build the same frame as their matrix.
    CMini3D::instance(CEulerAngles(0.3f, -1.1f, 0.4f), p1);
    // world1 can be used again because the stack is back at the same base frame.
    expectSameCameraPoint(project(v), world1);
    CMini3D::instanceRestore();
}

// The stack holds the base frame and four pushes, so index 4 is the last one. The overflow ends
// the process, so it runs in a child that builds its own state, and the fixture is not needed.
TEST(Mini3DViewDeathTest, TheFifthPushStopsTheProgram) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // instance and translate both push, so each is tried on a full stack.
    for (int useTranslate : {0, 1}) {
        EXPECT_EXIT(
            {
                unloadDLL();
                CMini3D::setValidStates();
                for (int i = 0; i < 4; ++i) {
                    CMini3D::instance(kMatrixIdentity, CVector(1.0f, 0.0f, 0.0f));
                }
                if (CMini3D::iptr != 4) {
                    // A different exit code keeps a failed setup from passing as the expected exit
                    // with code 1.
                    std::exit(3);
                }
                if (useTranslate) {
                    CMini3D::translate(CVector(0.0f, 1.0f, 0.0f));
                } else {
                    CMini3D::instance(kMatrixIdentity, CVector(1.0f, 0.0f, 0.0f));
                }
            },
            ::testing::ExitedWithCode(1), "Matrix overflow");
    }
}

// setOriginAndInstance starts from the base frame and writes frame 1, whatever the depth, so it
// drops any frames above and cannot overflow. Depth 4, a full stack, is included because an
// ordinary push would stop the program there.
TEST_F(Mini3DViewTest, SetOriginAndInstanceAlwaysLeavesOneFrameAboveTheBase) {
    setTurnedTestView(0);
    CMatrix m = GenMatrix(CEulerAngles(0.4f, 0.3f, 0.2f));
    CVector origin(2.0f, 3.0f, 50.0f), v(1.0f, -2.0f, 0.5f);
    STVertex expected = project(m.xformB2I(v) + origin);
    for (int depth = 0; depth <= 4; ++depth) {
        SCOPED_TRACE(depth);
        CMini3D::iptr = 0;
        CMini3D::vptr = &CMini3D::viewStack[0];
        for (int i = 0; i < depth; ++i) {
            CMini3D::instance(GenMatrix(CEulerAngles(0.1f * float(i), 1.0f, 0.0f)), CVector(4.0f, 0.0f, 1.0f));
        }
        CMini3D::setOriginAndInstance(origin, m);
        EXPECT_EQ(CMini3D::iptr, 1);
        EXPECT_EQ(CMini3D::vptr, &CMini3D::viewStack[1]);
        // Placed from the view, whatever frame was current.
        expectSameCameraPoint(project(v), expected);
    }
    // Moves straight to depth 3 without building frames, since the call does not depend on what
    // the current frame holds.
    CMini3D::iptr = 3;
    CMini3D::vptr = &CMini3D::viewStack[3];
    // If each call pushed a frame, the stack would be full after very few of them.
    for (int i = 0; i < 1000; ++i) {
        CMini3D::setOriginAndInstance(origin, m);
    }
    EXPECT_EQ(CMini3D::iptr, 1);
    EXPECT_EQ(CMini3D::vptr, &CMini3D::viewStack[1]);
    CMini3D::instanceRestore();
    EXPECT_EQ(CMini3D::vptr, &CMini3D::viewStack[0]);
}

// The bits are 1 right, 2 left, 4 top, 8 bottom and 0x10 near. Perspective compares x and y with
// the depth, while mode 1 uses fixed bounds: x = -1.5 at depth 10 is outside on the left there,
// though in perspective it would be well inside.
TEST_F(Mini3DViewTest, NearPlaneAndOutcodes) {
    CMini3D::setNearFarClippingPlane(2.0f, 100.0f);
    CMini3D::setViewOrientation(kMatrixIdentity);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    struct SCase {
        int mode;
        CVector p;
        // The two functions differ in perspective at exactly the near depth: rotatePoint counts
        // the point as clipped and returnCode does not. That is why each case holds two codes.
        int rotateCode, returnCode;
    };
    const SCase cases[] = {
        {0, {0.0f, 0.0f, 2.0f}, 0x10, 0},     // exactly at the near plane
        {0, {0.0f, 0.0f, 1.0f}, 0x10, 0x10},  // in front of it
        {0, {0.0f, 0.0f, 3.0f}, 0, 0},        // inside
        {0, {-5.0f, 0.0f, 3.0f}, 2, 2},       // left
        {0, {0.0f, 9.0f, -3.0f}, 0x14, 0x14}, // behind, compared with |z|
        {1, {0.0f, 0.0f, 2.0f}, 0, 0},        // orthographic: at the plane is inside
        {1, {0.5f, 2.0f, 1.0f}, 0x14, 0x14},  // above and in front of the plane
        {1, {-1.5f, -0.5f, 10.0f}, 2, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + fmt(c.p.x) + "," + fmt(c.p.y) + "," + fmt(c.p.z));
        // The new mode counts for both functions at once, without setting the orientation again as
        // the back end needs.
        CMini3D::setProjectionMode(c.mode);
        STVertex out{};
        // A marker value, so that the test can tell whether rotatePoint wrote the field.
        out.sx = -99.0f;
        CMini3D::rotatePoint(&c.p.x, &out);
        EXPECT_EQ(out.code, c.rotateCode);
        EXPECT_EQ(CMini3D::returnCode(&c.p.x), c.returnCode);
        if (c.rotateCode) {
            EXPECT_EQ(out.sx, -99.0f) << "no screen position for a clipped point";
        } else {
            EXPECT_NE(out.sx, -99.0f);
        }
    }
}

// A box wholly outside one plane is reported as not visible and the back end hears nothing.
// Otherwise the back end gets the bits of the planes the box crosses, or 0 when it lies inside.
TEST_F(Mini3DViewTest, ClippingBoxesTellTheBackEndWhichPlanesTheyTouch) {
    CMini3D::setNearFarClippingPlane(1.0f, 100.0f);
    CMini3D::setViewOrientation(kMatrixIdentity);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    struct SCase {
        CVector min, max;
        bool visible;
        const char* call;
    };
    // With zoom (1, 4/3) the left plane is x = -z.
    const SCase cases[] = {
        {{-12.0f, -1.0f, 9.0f}, {-8.0f, 1.0f, 11.0f}, true, "enableClipping(2)"}, // straddles the left plane
        {{-1.0f, -1.0f, 9.0f}, {1.0f, 1.0f, 11.0f}, true, "enableClipping(0)"},
        {{-120.0f, -1.0f, 110.0f}, {-80.0f, 1.0f, 130.0f}, false, nullptr},     // straddles left, beyond far
        {{-30.0f, -1.0f, 9.0f}, {-20.0f, 1.0f, 11.0f}, false, nullptr},         // all left
        {{-0.5f, -0.3f, 0.5f}, {0.5f, 0.3f, 5.0f}, true, "enableClipping(16)"}, // crosses the near plane
    };
    for (const SCase& c : cases) {
        backEndCalls.clear();
        EXPECT_EQ(CMini3D::setClipping(c.min, c.max), c.visible) << c.min.x << " " << c.min.z;
        EXPECT_EQ(backEndCalls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
    // The fog variant gives the first box the same answer, and getClipEnable returns the mask it
    // left.
    EXPECT_TRUE(CMini3D::setClippingWithFog(CVector(-12.0f, -1.0f, 9.0f), CVector(-8.0f, 1.0f, 11.0f)));
    EXPECT_EQ(CMini3D::getClipEnable(), 2);
}

TEST_F(Mini3DViewTest, SphereVisibility) {
    CMini3D::setNearFarClippingPlane(1.0f, 100.0f);
    setTurnedTestView(0);
    // Set again after the helper, so that the distances below hold whatever planes the helper
    // chose.
    CMini3D::setNearFarClippingPlane(1.0f, 100.0f);
    CMatrix view;
    CMini3D::getViewOrientation(&view);
    CVector eye = CMini3D::getViewPosition();
    // Every centre is built from the eye and the view's own axes, so the cases do not depend on
    // how the view is turned.
    CVector forward = view.getBodyZAxisInInertialSpace(), right = view.getBodyXAxisInInertialSpace();
    struct SCase {
        CVector centre;
        float radius;
        bool visible;
    };
    // A sphere counts as soon as it reaches into the field. Centred 2 behind the eye, radius 4
    // reaches depth 2, past the near plane at 1, while 2.5 reaches only 0.5. At the far plane, 105
    // - 4 = 101 is beyond 100, but 103 - 4 = 99 is not.
    const SCase cases[] = {
        {eye + forward * 20.0f, 1.0f, true},
        {eye - forward * 2.0f, 4.0f, true},    // centre behind the eye, reaching past the near plane
        {eye - forward * 2.0f, 2.5f, false},   // does not reach it
        {eye + forward * 105.0f, 4.0f, false}, // beyond far
        {eye + forward * 103.0f, 4.0f, true},
        {eye + forward * 10.0f + right * 30.0f, 5.0f, false},
        {eye + forward * 10.0f + right * 13.0f, 5.0f, true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CMini3D::checkSphereVis(&c.centre.x, c.radius), c.visible) << &c - cases;
    }
}

TEST_F(Mini3DViewTest, ScreenPointsAndRaysInvertTheProjection) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        setTurnedTestView(mode);
        CMatrix view;
        CMini3D::getViewOrientation(&view);
        CVector eye = CMini3D::getViewPosition();
        // Chosen in view space and then turned into the world, so the point lies ahead of the eye
        // for any orientation.
        CVector p = eye + view.xformB2I(CVector(6.0f, -3.0f, 40.0f));
        STVertex s = project(p);
        // A clipped point has no screen position to invert, so the rest would mean nothing.
        ASSERT_EQ(s.code, 0);
        // The third value is the view depth from rotatePoint, not a depth-buffer value.
        float screen[3] = {s.sx, s.sy, s.z};
        float back[3];
        CMini3D::screenToWorld(screen, back);
        EXPECT_NEAR(back[0], p.x, 1e-2f);
        EXPECT_NEAR(back[1], p.y, 1e-2f);
        EXPECT_NEAR(back[2], p.z, 1e-2f);
        CVector origin, direction;
        CMini3D::screenToRay(s.sx, s.sy, &origin, &direction);
        EXPECT_NEAR(direction * direction, 1.0f, 1e-5f);
        CVector toPoint = p - origin;
        // Takes away the part of toPoint that lies along the ray, where * between vectors is the
        // dot product. What is left is the distance from p to the ray. It is measured from the
        // returned origin, since the ray need not start at the eye in mode 1.
        CVector off = toPoint - direction * (toPoint * direction);
        EXPECT_LT(std::sqrt(off * off), 1e-2f);
    }
}

TEST_F(Mini3DViewTest, CachedObjectMatrices) {
    setTurnedTestView(0);
    CMini3D::setOrigin(CVector(5.0f, 6.0f, 7.0f));
    const float* toWorld = CMini3D::getObjectToWorldMatrix();
    // Row-vector layout: the origin sits in elements 12 to 14, and the turned view leaves no trace
    // in the rotation part.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(toWorld[i], expected[i], 1e-5f) << i;
    }
    CMatrix m = GenMatrix(CEulerAngles(0.3f, 0.8f, -0.2f));
    CVector p(1.0f, 2.0f, 30.0f), v(0.5f, -1.0f, 2.0f);
    CMini3D::instance(m, p);
    float world[3], object[3];
    transformVectorBy4x4Matrix(world, &v.x, CMini3D::getObjectToWorldMatrix());
    // The origin set before the push is added last and is not rotated by m.
    CVector expectedWorld = m.xformB2I(v) + p + CVector(5.0f, 6.0f, 7.0f);
    EXPECT_NEAR(world[0], expectedWorld.x, 1e-3f);
    EXPECT_NEAR(world[1], expectedWorld.y, 1e-3f);
    EXPECT_NEAR(world[2], expectedWorld.z, 1e-3f);
    // Sending the world point back through the inverse must return v, which checks the two
    // matrices against each other.
    transformVectorBy4x4Matrix(object, world, CMini3D::getWorldToObjectMatrix());
    EXPECT_NEAR(object[0], v.x, 1e-3f);
    EXPECT_NEAR(object[1], v.y, 1e-3f);
    EXPECT_NEAR(object[2], v.z, 1e-3f);
    // Both low bits are set once the two matrices have been asked for. A change of frame has to
    // clear them, or the getters would return matrices of the old frame.
    EXPECT_EQ(CMini3D::matricesValid & 3, 3);
    CMini3D::instanceRestore();
    EXPECT_EQ(CMini3D::matricesValid, 0);

    // The default light projection: light-space x and y to 0..1 over w = z, depth 0..1.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    // With no projection passed, the default one is used with near 10 and far 110.
    CMini3D::setWorldToLightMatrix(const_cast<float*>(identity), nullptr, 10.0f, 110.0f);
    const float* toLight = CMini3D::getObjectToLightMatrixWithProjection();
    float corner[3] = {60.0f, -60.0f, 60.0f}, out[3];
    transformVectorBy4x4Matrix(out, corner, toLight);
    // The helper does not divide by w, so the test divides by z = 60 itself. x gives (60/60 + 1) /
    // 2 = 1, and y = -60 also gives 1 because y is flipped.
    EXPECT_NEAR(out[0] / 60.0f, 1.0f, 1e-5f);
    EXPECT_NEAR(out[1] / 60.0f, 1.0f, 1e-5f);
    // Depth is linear and already final, with no division: (60 - 10) / (110 - 10) = 0.5.
    EXPECT_NEAR(out[2], 0.5f, 1e-5f);

    CMatrix face;
    CMini3D::getOrientationForCubeMapFace(1, &face);
    EXPECT_NEAR(face.getBodyZAxisInInertialSpace().x, -1.0f, 1e-6f);
}

} // namespace

namespace {

// In perspective the height in pixels is half the window height times the size times zoomY,
// divided by the view depth. Depth is held at the near plane or beyond, so a point behind the eye
// gives h / 2 here and never a negative height or a division by zero.
TEST_F(Mini3DViewTest, PixelHeightShrinksWithDepthInPerspectiveOnly) {
    CMini3D::setNearFarClippingPlane(2.0f, 100.0f);
    CMini3D::setViewOrientation(kMatrixIdentity);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    const float p[3] = {3.0f, 1.0f, 10.0f}, behind[3] = {0.0f, 0.0f, -4.0f};
    float h = 240.0f * 2.0f * CMini3D::zoomY;
    EXPECT_FLOAT_EQ(CMini3D::rotateZ(p), 10.0f);
    EXPECT_FLOAT_EQ(CMini3D::getPixelHeight(2.0f, p), h / 10.0f);
    EXPECT_FLOAT_EQ(CMini3D::getPixelHeight(2.0f, behind), h / 2.0f) << "held at the near plane";
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 20.0f));
    EXPECT_FLOAT_EQ(CMini3D::getPixelHeight(2.0f, nullptr), h / 20.0f) << "no point: the frame's origin";
    CMini3D::setProjectionMode(1);
    // Mode 1 does not divide by depth, so the same point now gives the full h.
    EXPECT_FLOAT_EQ(CMini3D::getPixelHeight(2.0f, p), h);
}

} // namespace

#undef expectSameCameraPoint
