// The editor tools' immediate shapes, counted as the back end receives them: segment rules of
// spheres, ellipsoids and cones, the box faces and corner ticks, the spline's flatness split and
// the circle; the modal message screen with scripted input.
#include "engine/console/controller_reading.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/spline.h"
#include "engine/ground/math/vector.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/services/fonts/engine_fonts.h"
#include "platform/vi/vi.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/plain_textures.h"
#include "tools/content/input_script_writer.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// One list as the back end received it.
struct SList {
    // Selects which of the two vectors below holds the copy; the other stays empty.
    char kind; // 'V' triangles of SVertex, 'L' lines
    int vertices;
    // Always 0 for a line list.
    int triangles;
    // When set, neighbouring vertices are joined, so n vertices make n - 1 lines; otherwise each
    // pair is one line. The triangle hook stores false.
    bool strip;
    std::vector<SVertex> v;
    std::vector<SD3DLVertex> l;
};
// At file scope because the hooks that fill it are lambdas without captures, stored as plain
// function pointers, and so cannot reach the fixture.
std::vector<SList> ourLists;

// A perspective view down +z from (0, 0, -10) with the white and black textures cached.
class ShapeTest : public ::testing::Test {
  protected:
    // The hooks go in after unloadDLL and setValidStates, so neither call can undo them. The
    // camera is set last, once the hooks, textures and scratch buffer are in place.
    void SetUp() override {
        unloadDLL();
        CMini3D::setValidStates();
        ourLists.clear();
        // Copies the vertices, so a test can read them after the draw has returned. The indices
        // are ignored: the triangle count is checked, but not which corners each triangle joins.
        pAPIDLLpolyListV = [](const SVertex* v, int n, const uint16_t*, int t, int) {
            ourLists.push_back(SList{'V', n, t, false, std::vector<SVertex>(v, v + n), {}});
            return 1;
        };
        pAPIDLLlineListD3DL = [](const SD3DLVertex* v, int n, int, bool strip) {
            ourLists.push_back(SList{'L', n, 0, strip, {}, std::vector<SD3DLVertex>(v, v + n)});
            return 1;
        };
        // Reports success and records nothing, so choosing a texture adds no entry to the lists.
        pAPIDLLselectTexture = [](int, int) { return 1; };
        APImode = 1;
        mTextures = std::make_unique<CCachedPlainTextures>();
        CMini3D::tempVertexBuffer = mScratch.data();
        CMini3D::setProjectionMode(0);
        CMini3D::setNearFarClippingPlane(1.0f, 500.0f);
        CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
        CMini3D::setZoom(1.0f, eZoomAuto);
        CMini3D::setViewPosition(CVector(0.0f, 0.0f, -10.0f));
        CMini3D::setViewOrientation(CEulerAngles(0.0f, 0.0f, 0.0f));
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
        // Cleared a second time, so that nothing submitted during the set-up counts towards a
        // test.
        ourLists.clear();
    }
    void TearDown() override {
        // The renderer must not keep a pointer into mScratch, which dies with the fixture after
        // this method.
        CMini3D::tempVertexBuffer = nullptr;
        mTextures.reset();
        unloadDLL();
        CMini3D::setValidStates();
    }
    // Adds up lines whichever way they were sent: a strip of 5 vertices counts 4, a plain list of
    // 48 counts 24, and a triangle list counts nothing.
    static int lineCount() {
        int n = 0;
        for (const SList& l : ourLists) {
            n += l.kind == 'L' ? (l.strip ? l.vertices - 1 : l.vertices / 2) : 0;
        }
        return n;
    }
    // The size check is an EXPECT because a function that returns a value cannot use ASSERT; the
    // static empty list keeps the reference valid when nothing was drawn. The result points into
    // ourLists, so it must not be used after the next clear.
    static const SList& onlyTriangles() {
        EXPECT_EQ(ourLists.size(), 1u);
        static SList none{};
        return ourLists.empty() ? none : ourLists.back();
    }
    std::unique_ptr<CCachedPlainTextures> mTextures;
    // Sized in bytes: 0x80000 bytes' worth of SVertex.
    std::vector<SVertex> mScratch = std::vector<SVertex>(0x80000 / sizeof(SVertex));
};

// The radius whose sphere is `pixels` high at the origin.
float radiusForPixels(float pixels) {
    // Scales from the on-screen height of a unit radius. The extra 0.01 % keeps rounding from
    // dropping a case just under its threshold: 48 becomes about 48.005, while 47 becomes 47.005
    // and still stays below 48.
    return pixels / CMini3D::getPixelHeight(1.0f, nullptr) * 1.0001f;
}

// Details 0 and 1 choose by height, and the rows fit two segments plus one for each full 48
// pixels, capped at 32: 47 gives 2, 48 gives 3, 96 gives 4, and 2000 would give 43. From 2 up the
// detail is the segment count itself, with the same cap.
TEST_F(ShapeTest, SphereSegmentsFollowTheDetailOrTheHeightOnScreen) {
    const struct {
        float pixels;
        int detail;
        int segments;
    } cases[] = {
        {96.0f, 0, 4}, {96.0f, 1, 4}, {47.0f, 0, 2},   {48.0f, 0, 3},   {2000.0f, 0, 32},
        {96.0f, 2, 2}, {96.0f, 5, 5}, {96.0f, 32, 32}, {96.0f, 33, 32}, {96.0f, 1000, 32},
    };
    for (const auto& c : cases) {
        ourLists.clear();
        const float r = radiusForPixels(c.pixels);
        gEd->drawSphere(r, c.detail);
        const SList& list = onlyTriangles();
        // The sphere is a grid of 2n by 2n quads, with one more vertex than quads each way. For n
        // = 4 that is 9 * 9 = 81 vertices and 8 * 8 * 2 = 128 triangles.
        const int side = 2 * c.segments + 1;
        EXPECT_EQ(list.vertices, side * side) << c.pixels << " " << c.detail;
        EXPECT_EQ(list.triangles, 8 * c.segments * c.segments) << c.pixels << " " << c.detail;
        for (const SVertex& v : list.v) {
            // The tolerance grows with the radius, since the cases run from 47 to 2000 pixels.
            // ASSERT stops at the first bad vertex; 32 segments have 4225 of them.
            ASSERT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), r, r * 1e-4f);
            // On a sphere about the origin the unit normal times the radius is the position
            // itself, so this also fixes that normals point outward.
            ASSERT_NEAR(v.nx * r, v.x, r * 1e-4f);
        }
    }
}

TEST_F(ShapeTest, ASphereOutOfViewDrawsNothing) {
    CMini3D::setOrigin(CVector(0.0f, 0.0f, -30.0f)); // behind the eye
    // The centre is 20 units behind the eye and the radius is 1, so no part reaches the view. The
    // tools must then submit no list at all, not an empty one.
    gEd->drawSphere(1.0f, 4);
    EXPECT_TRUE(ourLists.empty());
}

// The ellipsoid's rows run a full turn and its automatic segments never go below 8.
TEST_F(ShapeTest, EllipsoidUsesAtLeastEightSegmentsAndItsRadiiPerAxis) {
    // Small enough that a plain sphere gets just two segments, which makes the ellipsoid's higher
    // minimum visible at the same radius.
    const float r = radiusForPixels(5.0f);
    gEd->drawSphere(r, 0);
    ASSERT_EQ(ourLists.size(), 1u);
    EXPECT_EQ(ourLists[0].vertices, 5 * 5); // two segments
    ourLists.clear();
    gEd->drawEllipsoid(2.0f * r, r, 3.0f * r, 0);
    const SList& list = onlyTriangles();
    // Eight segments give 2 * 8 + 1 = 17 vertices a side and 16 * 16 * 2 = 512 triangles.
    EXPECT_EQ(list.vertices, 17 * 17);
    EXPECT_EQ(list.triangles, 8 * 8 * 8);
    for (const SVertex& v : list.v) {
        // The ellipsoid equation with radii 2r, r and 3r; swapping two axes would move the sum
        // away from 1.
        const float e = (v.x / (2 * r)) * (v.x / (2 * r)) + (v.y / r) * (v.y / r) + (v.z / (3 * r)) * (v.z / (3 * r));
        ASSERT_NEAR(e, 1.0f, 1e-3f);
    }
    EXPECT_NEAR(list.v[0].y, -r, r * 1e-4f) << "the rows start half a turn back, at the bottom";
    ourLists.clear();
    CMini3D::setOrigin(CVector(0.0f, 0.0f, -30.0f));
    gEd->drawEllipsoid(1.0f, 1.0f, 1.0f, 8);
    EXPECT_TRUE(ourLists.empty()) << "clipped away";
}

// The counts are held between 3 and 64: 2 and -5 become 3, 100 becomes 64, and 12 stays.
TEST_F(ShapeTest, ConeSegmentsAreClampedAndCapsCloseTheRings) {
    const struct {
        int segments;
        bool capA, capB;
        int ring;
    } cases[] = {
        {2, false, false, 3}, {2, true, true, 3}, {100, true, false, 64}, {12, false, true, 12}, {-5, true, true, 3}};
    for (const auto& c : cases) {
        ourLists.clear();
        gEd->drawCone(CVector(0, 0, 0), CVector(0, 4, 0), 2.0f, 1.0f, c.capA, c.capB, c.segments, false);
        const SList& list = onlyTriangles();
        // The caps add no vertices; they reuse those of the two rings.
        EXPECT_EQ(list.vertices, 2 * c.ring) << c.segments;
        // Each segment's side is two triangles, and a cap over a ring of k vertices takes k - 2.
        // The flags add as 0 or 1: 12 segments with one cap give 24 + 10 = 34.
        EXPECT_EQ(list.triangles, 2 * c.ring + (c.capA + c.capB) * (c.ring - 2)) << c.segments;
        for (int i = 0; i < list.vertices; ++i) {
            const SVertex& v = list.v[size_t(i)];
            // The rings are interleaved: even vertices belong to the first end, radius 2 at y 0,
            // and odd ones to the second, radius 1 at y 4.
            const float expectedRadius = i % 2 == 0 ? 2.0f : 1.0f;
            ASSERT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), expectedRadius, 1e-4f) << i;
            ASSERT_NEAR(v.y, i % 2 == 0 ? 0.0f : 4.0f, 1e-5f) << i;
        }
    }
    // A cylinder is a cone of one radius; an unlit one leaves the lighting as it found it.
    CMini3D::setLightEnable(1);
    ourLists.clear();
    gEd->drawCylinder(CVector(1, 0, 0), CVector(1, 0, 5), 0.5f, false, false, 8, false);
    EXPECT_EQ(CMini3D::useLighting, 1);
    const SList& list = onlyTriangles();
    for (const SVertex& v : list.v) {
        // The axis runs along z through x = 1, y = 0, so the distance is taken in x and y alone.
        ASSERT_NEAR(std::hypot(v.x - 1.0f, v.y), 0.5f, 1e-4f);
    }
    // Lighting is shared renderer state, so the test switches it off again itself.
    CMini3D::setLightEnable(0);
}

TEST_F(ShapeTest, SolidBoxHasFourVerticesPerFaceAndCornerTicksAFifthOfEachEdge) {
    // The extents 5, 7 and 9 all differ, so a mixed-up axis cannot pass by chance.
    const CVector lo(-1, -2, -3), hi(4, 5, 6);
    gEd->drawBoxSolid(CBoundingBox3D(lo, hi));
    const SList& box = onlyTriangles();
    // Faces share no vertices, because each corner needs the normal of its own face: 6 * 4 = 24,
    // with two triangles a face.
    ASSERT_EQ(box.vertices, 24);
    EXPECT_EQ(box.triangles, 12);
    for (int face = 0; face < 6; ++face) {
        for (int i = 0; i < 4; ++i) {
            const SVertex& v = box.v[size_t(4 * face + i)];
            // Position and normal are indexed by axis, which relies on their x, y and z floats
            // lying next to each other in SVertex.
            const float* p = &v.x;
            const float* n = &v.nx;
            EXPECT_EQ(v.nx, box.v[size_t(4 * face)].nx);
            EXPECT_EQ(v.nz, box.v[size_t(4 * face)].nz);
            for (int axis = 0; axis < 3; ++axis) {
                // The normal tells which plane the face lies in: a positive x normal requires x =
                // 4, a negative one x = -1.
                if (n[axis] != 0.0f) {
                    EXPECT_EQ(p[axis], n[axis] > 0 ? (&hi.x)[axis] : (&lo.x)[axis]) << face;
                }
            }
        }
    }
    ourLists.clear();
    CMini3D::setARGB(0xFF112233u);
    gEd->drawBoxCorners(lo, hi);
    ASSERT_EQ(ourLists.size(), 1u);
    const SList& ticks = ourLists[0];
    // Eight corners with three ticks each, and two vertices a tick.
    ASSERT_EQ(ticks.vertices, 48);
    EXPECT_FALSE(ticks.strip);
    for (int i = 0; i < 48; i += 2) {
        const SD3DLVertex& a = ticks.l[size_t(i)];
        const SD3DLVertex& b = ticks.l[size_t(i + 1)];
        EXPECT_EQ(a.color, 0xFF112233u);
        const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        int moved = 0;
        for (int axis = 0; axis < 3; ++axis) {
            if (d[axis] != 0.0f) {
                ++moved;
                // A fifth of the edge along that axis: 1.0 in x, 1.4 in y and 1.8 in z.
                EXPECT_NEAR(std::fabs(d[axis]), 0.2f * ((&hi.x)[axis] - (&lo.x)[axis]), 1e-5f);
            }
        }
        // A tick follows exactly one edge. This catches slanted ticks, and ticks of no length too.
        EXPECT_EQ(moved, 1) << i;
    }
}

// A straight piece is flat at once; a curve splits into quarters until each piece is within
// the tolerance in pixels, and a looser tolerance needs fewer lines.
TEST_F(ShapeTest, SplinesSplitUntilFlatOnScreen) {
    C3DCubicSpline straight;
    // End points are the outer arguments and tangents the inner ones. Tangents equal to the chord
    // of 4 make the piece straight.
    straight.setupHermite(CVector(-2, 0, 0), CVector(4, 0, 0), CVector(4, 0, 0), CVector(2, 0, 0));
    gEd->drawSpline(straight, 1.0f);
    EXPECT_EQ(lineCount(), 1);

    C3DCubicSpline curve;
    // An arch 6 wide whose middle rises to (20 + 20) / 8 = 5.
    curve.setupHermite(CVector(-3, 0, 0), CVector(0, 20, 0), CVector(0, -20, 0), CVector(3, 0, 0));
    ourLists.clear();
    gEd->drawSpline(curve, 0.5f);
    const int fine = lineCount();
    ourLists.clear();
    gEd->drawSpline(curve, 0.1f); // raised to 0.5
    EXPECT_EQ(lineCount(), fine);
    ourLists.clear();
    gEd->drawSpline(curve, 8.0f);
    const int coarse = lineCount();
    EXPECT_GT(coarse, 1);
    EXPECT_GT(fine, coarse);
    // Each split adds three lines, so the count runs 1, 4, 7, 10; a piece lost on the way would
    // break the pattern.
    EXPECT_EQ(fine % 3, 1) << "every split turns one piece into four";

    ourLists.clear();
    CMini3D::setOrigin(CVector(0, 0, -40));
    gEd->drawSpline(curve, 1.0f);
    EXPECT_EQ(lineCount(), 0) << "behind the eye: nothing";
}

TEST_F(ShapeTest, CircleLinesLieOnTheCircle) {
    const CVector centre(1, 2, 3);
    gEd->drawCircle(centre, CVector(0, 0, 1), 2.0f, 1.0f);
    // The circle lies in the plane across the z axis given as its normal, which is why z must stay
    // at the centre's value below.
    ASSERT_GE(lineCount(), 8);
    float lowest = 1e9f, highest = -1e9f;
    for (const SList& l : ourLists) {
        for (const SD3DLVertex& v : l.l) {
            const float r = std::hypot(v.x - centre.x, v.y - centre.y);
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
            ASSERT_NEAR(v.z, centre.z, 1e-4f);
        }
    }
    // Quarter arcs with tangents of π/2 times the axes sag inward by at most 1.6 % mid-arc.
    EXPECT_GE(lowest, 2.0f * 0.984f);
    // The ends of the arcs lie on the circle, so the largest distance is the radius itself. At
    // mid-arc each coordinate is 0.5 + π/16 = 0.696 of the radius, a distance of 0.985, just above
    // the bound for the lowest.
    EXPECT_NEAR(highest, 2.0f, 1e-3f);
}

// The message screen runs frames until A or B is pressed, and puts the control mode back.
class MessageTest : public CControlsTest {
  protected:
    void SetUp() override {
        CControlsTest::SetUp();
        unloadDLL();
        // Stands in for the swap at the end of a frame: it counts the frame and waits for a
        // retrace, so video time passes while the message loops.
        pAPIDLLtoggle = [] {
            ++ourFrames;
            VIWaitForRetrace();
            return 1;
        };
        APImode = 1;
        ourFrames = 0;
        // No back end draws here: a font an earlier start-up loaded has no resident pages.
        mSavedFont = gEdFont;
        gEdFont = nullptr;
    }
    // Undoes SetUp in reverse, with the base fixture last. The font and the control mode are
    // global and would otherwise carry over into later tests.
    void TearDown() override {
        gEdFont = mSavedFont;
        unloadDLL();
        setMenuControlMode(0);
        CControlsTest::TearDown();
    }
    CBitFont* mSavedFont = nullptr;
    // Static because the toggle hook has no captures.
    static int ourFrames;
};
int MessageTest::ourFrames = 0;

TEST_F(MessageTest, ReturnsOnAOrBAndKeepsTheControlMode) {
    const struct {
        const char* button;
        int mode;
    } cases[] = {{"a", 0}, {"b", 2}};
    // The two cases start from different control modes, so a message that always left the same
    // mode behind would fail one of them.
    for (const auto& c : cases) {
        CInputScriptWriter script;
        script.at(0).remote(0, "connect");
        script.at(6).remote(0, std::string("press ") + c.button);
        script.at(8).remote(0, std::string("release ") + c.button);
        start(script);
        frame();
        setMenuControlMode(c.mode);
        // Reset here so that just the frames of the message itself are counted.
        ourFrames = 0;
        gEd->messageUI("Title", "Some text", 0xFFFF0000u);
        // The press is scripted for step 6 and one frame has already run. The lower bound shows
        // the message did not return at once, the upper one that it ended soon after the press.
        EXPECT_GE(ourFrames, 4) << c.button << ": it waited for the press";
        EXPECT_LE(ourFrames, 12) << c.button;
        EXPECT_EQ(getMenuControlMode(), c.mode) << c.button;
        // Controls are shut down inside the loop, so the second button starts from its own script.
        killControls();
        mStarted = false;
    }
}

// Input that will never change again cannot confirm: the message returns without waiting.
TEST_F(MessageTest, WithNoInputToComeItDoesNotWait) {
    CInputScriptWriter script;
    start(script);
    frame();
    gEd->messageUI("Error", "nobody is there", 0xFFFFFFFFu);
    // The counter has not been reset since SetUp, so the frame above must not reach the toggle
    // hook either.
    EXPECT_EQ(ourFrames, 0);
    killControls();
    CInputScriptWriter idle;
    // The last scripted line is the pointer at step 3. Until then input may still change and the
    // message waits; afterwards nothing can confirm it, so it returns with no button pressed.
    idle.at(0).remote(0, "connect").at(3).remote(0, "pointer 0.1 0.1");
    start(idle);
    frame();
    ourFrames = 0;
    gEd->messageUI("Error", "a remote that presses nothing", 0xFFFFFFFFu);
    EXPECT_GE(ourFrames, 2) << "it waited while lines were pending";
    EXPECT_LE(ourFrames, 4);
}

} // namespace
