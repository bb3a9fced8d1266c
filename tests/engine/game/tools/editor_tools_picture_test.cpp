// The editor tools' debug shapes as pictures: drawn in perspective through the renderer and the
// real back end, each covers the screen region its geometry projects to and nothing around it.
#include "engine/console/editor/editor_tools.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/plain_textures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Draws through the real back end and reads the frame buffer back. A test draws with frame, which
// clears first, then probes world points with pixelAt under the same camera.
class EditorToolsPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetBackEndUnderVirtualTime();
        unloadDLL();
        CMini3D::idleCheckOnToggle = 0;
        String error;
        // A fatal failure here skips the test body, but TearDown still runs; the default members
        // keep that harmless.
        ASSERT_TRUE(CMini3D::setAcceleration(error)) << static_cast<const char*>(error);
        mTextures = std::make_unique<CCachedPlainTextures>();
        // Saved before the shapes' unlit state is set below, so TearDown can put it back.
        mLighting = CMini3D::useLighting;
        setPictureCamera();
        CMini3D::setLightEnable(0); // unlit shapes are drawn in full white
    }
    void TearDown() override {
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
        CMini3D::setLightEnable(mLighting);
        // The textures go while the back end is still up; restoreVideoMode follows.
        mTextures.reset();
        CMini3D::restoreVideoMode();
        CMini3D::idleCheckOnToggle = 1;
    }
    // The frame-buffer pixel where a world point projects.
    static void projected(const CVector& point, int* px, int* py) {
        const float p[3] = {point.x, point.y, point.z};
        STVertex out{};
        // Uses the current view and origin, so a test that moved the origin must put it back
        // before probing world points. The scales then turn screen units into frame-buffer pixels,
        // rounded to the nearest.
        CMini3D::rotatePoint(p, &out);
        *px = int(std::lround(out.sx * scaleX));
        *py = int(std::lround(out.sy * scaleY));
    }
    // Reads whatever the last frame left behind, and does not check that the point lies on the
    // screen.
    static SRGBPixel pixelAt(const CVector& point) {
        int x, y;
        projected(point, &x, &y);
        return readEFBPixel(x, y);
    }
    // The limits of 220 and 30 leave a wide gap, so a half-covered grey pixel is neither white nor
    // black and fails whichever is expected.
    static bool isWhite(const SRGBPixel& p) { return p.r > 220 && p.g > 220 && p.b > 220; }
    static bool isBlack(const SRGBPixel& p) { return p.r < 30 && p.g < 30 && p.b < 30; }
    // Clears before drawing, so no pixel of an earlier shape can satisfy a later probe.
    template <class Draw> static void frame(Draw draw) {
        CMini3D::beginScene();
        CMini3D::clear(3);
        draw();
        CMini3D::endScene();
    }

    std::unique_ptr<CCachedPlainTextures> mTextures;
    int mLighting = 0;
};

TEST_F(EditorToolsPictureTest, SolidBoxAndSphereCoverWhatTheyProjectTo) {
    // A 2 x 2 x 4 box from z 18 to 22: its near face is what shows.
    frame([] { gEd->drawBoxSolid(CVector(-1.0f, -1.0f, 18.0f), CVector(1.0f, 1.0f, 22.0f)); });
    // Probes lie in the near face's plane, z 18, which gives the largest outline in perspective.
    // They keep 0.1 inside the edge at 1 and at least 0.2 outside it, clear of edge pixels.
    const struct {
        CVector point;
        bool covered;
    } boxPoints[] = {
        {{0.0f, 0.0f, 18.0f}, true},   {{0.9f, 0.9f, 18.0f}, true},   {{-0.9f, 0.9f, 18.0f}, true},
        {{-0.9f, -0.9f, 18.0f}, true}, {{1.2f, 0.0f, 18.0f}, false},  {{0.0f, -1.2f, 18.0f}, false},
        {{1.2f, 1.2f, 18.0f}, false},  {{-1.3f, 0.0f, 18.0f}, false},
    };
    for (const auto& c : boxPoints) {
        const SRGBPixel p = pixelAt(c.point);
        EXPECT_TRUE(c.covered ? isWhite(p) : isBlack(p)) << c.point.x << "," << c.point.y;
    }

    // A sphere of radius 2 around (0, 0, 20): covered inside its outline, black outside.
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 20.0f));
    // The shape has no position argument; it is drawn around the origin set just before.
    frame([] { gEd->drawSphere(2.0f, 16); });
    // Back to zero before probing, or the projection would shift every probe by another 20 units.
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    // Probes lie in the plane through the centre. The diagonal ones test roundness: (1.2, 1.2) is
    // 1.70 from the centre and covered, while (1.6, 1.6) is 2.26 away and must be black, though a
    // square of half-width 2 would cover it.
    const struct {
        CVector point;
        bool covered;
    } spherePoints[] = {
        {{0.0f, 0.0f, 20.0f}, true},  {{1.7f, 0.0f, 20.0f}, true},   {{0.0f, -1.7f, 20.0f}, true},
        {{1.2f, 1.2f, 20.0f}, true},  {{2.3f, 0.0f, 20.0f}, false},  {{0.0f, 2.3f, 20.0f}, false},
        {{1.6f, 1.6f, 20.0f}, false}, {{-2.3f, 0.0f, 20.0f}, false},
    };
    for (const auto& c : spherePoints) {
        const SRGBPixel p = pixelAt(c.point);
        EXPECT_TRUE(c.covered ? isWhite(p) : isBlack(p)) << c.point.x << "," << c.point.y;
    }
}

TEST_F(EditorToolsPictureTest, LinesAndCrossesDrawInTheirColourAlongTheirProjection) {
    // Taken before drawing, since both calls are given colours of their own.
    const uint32_t colour = CMini3D::constantColorARGB;
    frame([] {
        gEd->drawLine(CVector(-3.0f, 1.0f, 20.0f), CVector(3.0f, 1.0f, 20.0f), 0xFF00FF00u);
        gEd->draw3DCross(CVector(0.0f, -2.0f, 20.0f), 2.0f, 0xFFFF0000u);
    });
    EXPECT_EQ(CMini3D::constantColorARGB, colour) << "the caller's colour comes back";
    // Rasterised lines may land one pixel off their projection: look one pixel either way.
    auto near = [](const CVector& point, bool (*test)(const SRGBPixel&)) {
        int x, y;
        projected(point, &x, &y);
        // Searches a block of 3 by 3 pixels. That suits only checks that a line is present; the
        // checks for black below read the exact pixel.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (test(readEFBPixel(x + dx, y + dy))) {
                    return true;
                }
            }
        }
        return false;
    };
    // Has no captures, so it converts to the function pointer that near takes; the same goes for
    // red.
    auto green = [](const SRGBPixel& p) { return p.g > 200 && p.r < 50 && p.b < 50; };
    auto red = [](const SRGBPixel& p) { return p.r > 200 && p.g < 50 && p.b < 50; };
    // The samples stop half a unit short of the line's ends at -3 and 3.
    for (float x : {-2.5f, -1.0f, 0.0f, 1.5f, 2.5f}) {
        EXPECT_TRUE(near(CVector(x, 1.0f, 20.0f), green)) << x;
    }
    // Half a unit below the line, then half a unit past its end: neither thickness nor length may
    // spill over.
    EXPECT_TRUE(isBlack(pixelAt(CVector(0.0f, 0.5f, 20.0f))));
    EXPECT_TRUE(isBlack(pixelAt(CVector(3.5f, 1.0f, 20.0f))));
    // The cross: both arms through its centre, each as long as its size.
    for (const CVector& p : {CVector(-0.8f, -2.0f, 20.0f), CVector(0.8f, -2.0f, 20.0f), CVector(0.0f, -2.8f, 20.0f),
                             CVector(0.0f, -1.2f, 20.0f)}) {
        // Size 2 is the full length of an arm, so each tip is 1 from the centre and these probes
        // sit at 0.8.
        EXPECT_TRUE(near(p, red)) << p.x << "," << p.y;
    }
    // Beyond the tip, which rules out arms that reach 2 each way.
    EXPECT_TRUE(isBlack(pixelAt(CVector(1.3f, -2.0f, 20.0f))));
    // Between two arms, half a unit from both: a filled square would fail here.
    EXPECT_TRUE(isBlack(pixelAt(CVector(0.5f, -1.5f, 20.0f))));
}

} // namespace
