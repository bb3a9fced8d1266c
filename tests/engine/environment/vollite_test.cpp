// Light shafts and the beam renderer: presets, fades, dust, what reaches the back end.
#include "engine/environment/beam_effect.h"
#include "engine/environment/vollite.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/skybox.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/named_textures.h"
#include "tests/support/quad_catcher.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The beam's three textures on a scratch disc, cached.
class CBeamTextures {
  public:
    // The disc member is built before this body runs, so the texture files exist when the cache
    // looks for them. A constructor can't use ASSERT, so the outcome is kept in cached and the
    // fixture's SetUp checks it.
    CBeamTextures() {
        String error;
        CStrList list;
        cached = CBeamEffect::cache(error, list);
    }
    CNamedTextureDisc disc{"hotspot1", "spikeyglow", "glowSoft2"};
    bool cached = false;
};

// Holds what a beam needs to draw: a camera, the cached textures and a catcher for the submitted
// lists. A test renders, then reads quadLists; since lists pile up from call to call, it clears
// them before the next render it wants to look at alone.
class BeamDrawTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(mTextures.cached); }
    // Sizes are in vertices, four to a quad, so a row of 4 quads shows as 16.
    std::vector<size_t> listSizes() const { return mQuads.sizes(); }
    CMini3DCameraGuard mCamera;
    CBeamTextures mTextures;
    CQuadListCatcher mQuads;
    std::vector<std::vector<SD3DLVertex>>& quadLists = mQuads.lists;
};

// An absolute tolerance, fit for the widths and positions of a few units compared here.
bool near(float a, float b) {
    return std::fabs(a - b) < 1e-4f;
}

} // namespace

// ---- Colours ----------------------------------------------------------------------------------

TEST(BeamColours, LerpAndModifyWorkPerChannelAndClamp) {
    // Each channel is blended by itself and the fraction dropped: 0xFF to 0x00 at one half is
    // 127.5, stored as 0x7F, while 0x80 gives 0x40 and 0x40 gives 0x20.
    EXPECT_EQ(lerpARGB(0xFF000000u, 0x00FF8040u, 0.5f), 0x7F7F4020u);
    EXPECT_EQ(lerpARGB(0x10203040u, 0x50607080u, 0.0f), 0x10203040u);
    EXPECT_EQ(lerpARGB(0x00000000u, 0xFFFFFFFFu, 2.0f), 0xFFFFFFFFu) << "clamped at 255";
    // The last argument chooses adding or subtracting. Adding gives 0x32 + 0x50 = 0x82 and 0x50 +
    // 0x50 = 0xA0; alpha is unchanged because the operand's top byte is 0.
    EXPECT_EQ(modifyARGB(0xFF320050u, 0x505050u, true), 0xFF8250A0u);
    EXPECT_EQ(modifyARGB(0xFFF0F0F0u, 0x20202020u, true), 0xFFFFFFFFu);
    // Subtracting takes alpha too: 0xFF - 0x77 = 0x88 and 0x32 - 0x20 = 0x12. The green channel, 0
    // - 0x20, stops at 0 and does not borrow from its neighbour.
    EXPECT_EQ(modifyARGB(0xFF320050u, 0x77202020u, false), 0x88120030u);
    EXPECT_EQ(modifyARGB(0x10101010u, 0x20202020u, false), 0u) << "clamped at 0";
}

// Alpha 0 clears the top byte of both start colours and keeps their lower three bytes. The end
// colour of segment 1 is 0 from the start.
TEST(BeamEffect, AlphaTouchesOnlyTheStartColoursAndANullBeamChangesNothing) {
    CBeamEffect beam;
    EXPECT_EQ(beam.getLength(), 20.0f);
    beam.setAlpha(0);
    EXPECT_EQ(beam.beam.segment[0].color0, 0x00333333u);
    EXPECT_EQ(beam.beam.segment[1].color0, 0x00320050u);
    EXPECT_EQ(beam.beam.segment[1].color1, 0u);
    beam.setBeamInfo(nullptr);
    EXPECT_EQ(beam.beam.segment[0].color0, 0x00333333u);
}

TEST(BeamEffect, TheConstructorGivesTheTwoSegmentsTheirDefaults) {
    CBeamEffect beam;
    const struct {
        float length, width0, width1, spacing;
        unsigned color0, color1;
    } expected[2] = {{10.0f, 0.35f, 2.0f, 0.4f, 0xFF333333u, 0u}, {20.0f, 0.55f, 5.0f, 0.75f, 0xFF320050u, 0u}};
    for (int i = 0; i < 2; ++i) {
        const SBeamSegment& s = beam.beam.segment[i];
        EXPECT_EQ(s.length, expected[i].length) << i;
        EXPECT_EQ(s.width0, expected[i].width0) << i;
        EXPECT_EQ(s.width1, expected[i].width1) << i;
        EXPECT_EQ(s.spacing, expected[i].spacing) << i;
        EXPECT_EQ(s.color0, expected[i].color0) << i;
        EXPECT_EQ(s.color1, expected[i].color1) << i;
    }
    // The tests fill segments by position, as length, width0, width1, spacing, color0, color1, so
    // a field added or moved changes the meaning of those initializers.
    static_assert(sizeof(SBeamSegment) == 24, "six 32-bit words a segment");
    EXPECT_STREQ(CBeamEffect::flareTex.name, "hotspot1.tga");
    EXPECT_STREQ(CBeamEffect::innerFlareTex.name, "spikeyglow.tga");
    EXPECT_STREQ(CBeamEffect::beamTex.name, "glowSoft2.tga");
}

// ---- Beam drawing -------------------------------------------------------------------------------

TEST_F(BeamDrawTest, SegmentsAreRowsOfQuadsInOrder) {
    CBeamEffect beam;
    // Starts from the beam's current settings, so a test states just the segments it changes.
    SBeam info = beam.beam;
    info.segment[0] = SBeamSegment{2.0f, 1.0f, 3.0f, 0.5f, 0xFF000000u, 0x00FF0000u}; // 4 quads
    info.segment[1] = SBeamSegment{3.0f, 1.0f, 1.0f, 1.0f, 0xFF0000FFu, 0xFF0000FFu}; // 3 quads
    beam.setBeamInfo(&info);
    // The second argument picks the segment: -1 draws both, 0 the inner, 1 the outer, and 2, which
    // names no segment, draws nothing.
    beam.render(nullptr, -1, false, 0.0f, 0.0f);
    EXPECT_EQ(listSizes(), (std::vector<size_t>{16, 12})) << "inner then outer";
    quadLists.clear();
    beam.render(nullptr, 2, false, 0.0f, 0.0f);
    EXPECT_TRUE(quadLists.empty());
    beam.render(nullptr, 1, false, 0.0f, 0.0f);
    EXPECT_EQ(listSizes(), (std::vector<size_t>{12}));

    // A segment shorter than its spacing, or without spacing, draws nothing.
    quadLists.clear();
    // 0.4 / 0.5 is less than one whole quad. The zero spacing below must be caught before the quad
    // count is worked out, since that count is a length divided by the spacing.
    info.segment[0].length = 0.4f;
    info.segment[1].spacing = 0.0f;
    beam.setBeamInfo(&info);
    beam.render(nullptr, -1, false, 0.0f, 0.0f);
    EXPECT_TRUE(quadLists.empty());
}

TEST_F(BeamDrawTest, QuadsFaceTheCameraAndGrowAndFadeAlongTheSegment) {
    CBeamEffect beam;
    SBeam info = beam.beam;
    info.segment[0] = SBeamSegment{2.0f, 1.0f, 3.0f, 0.5f, 0xFF000000u, 0x00FF0000u};
    beam.setBeamInfo(&info);
    // The last argument slides the row along the beam in units of one spacing. With 0.5 the first
    // quad sits at z = 0.25; with 0.0, as in the spin check below, it sits at the very start,
    // where the width is 1.0.
    beam.render(nullptr, 0, false, 0.0f, 0.5f);
    ASSERT_EQ(listSizes(), (std::vector<size_t>{16}));
    const auto& v = quadLists[0];
    // The camera looks down +z: right is +x, up is +y. First quad: t = 0.5/4, half a spacing out.
    const float w = 1.0f + 2.0f * 0.125f;
    EXPECT_TRUE(near(v[0].x, w) && near(v[0].y, -w) && near(v[0].z, 0.25f));
    EXPECT_TRUE(near(v[1].x, -w) && near(v[1].y, -w));
    EXPECT_TRUE(near(v[2].x, -w) && near(v[2].y, w));
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].u, 0.0f);
    EXPECT_EQ(v[0].color, lerpARGB(0xFF000000u, 0x00FF0000u, 0.125f));
    // The last quad's t is clamped to 1 at most.
    EXPECT_TRUE(near(v[12].z, 1.75f));
    EXPECT_TRUE(near(v[12].x, 1.0f + 2.0f * (3.5f / 4.0f)));

    // Spinning turns the cross-section: at angle π/2 the first corner's right becomes up.
    quadLists.clear();
    beam.render(nullptr, 0, true, kPi / 2.0f, 0.0f);
    const auto& s = quadLists[0];
    // Without spin this corner would be at (1, -1), right and down. A quarter turn carries it to
    // (1, 1).
    EXPECT_TRUE(near(s[0].x, 1.0f) && near(s[0].y, 1.0f)) << s[0].x << " " << s[0].y;
}

// The states are set to chosen values first, then both drawing paths run, then each state is
// compared with what was set. A path that changes a state and doesn't put it back shows up as a
// difference.
TEST_F(BeamDrawTest, DrawingPutsTheRenderStatesBack) {
    CBeamEffect beam;
    CMini3D::setFogEnable(1);
    CMini3D::blendFlag = 0;
    CMini3D::setPolyType(0xC0);
    CMini3D::setDestBlend(0);
    CMini3D::disableClipping();
    beam.render(nullptr, -1, true, 0.3f, 0.25f);
    beam.renderFlare(0, 1.0f);
    EXPECT_EQ(CMini3D::fogFlag, 1);
    EXPECT_EQ(CMini3D::blendFlag, 0);
    EXPECT_EQ(CMini3D::polyFlag, 0xC0);
    EXPECT_EQ(CMini3D::destBlendFlag, 0);
    EXPECT_EQ(CMini3D::getClipEnable(), 0) << "clipping back off";
    EXPECT_EQ(CMini3D::iptr, 0) << "the flare's turn is undone";
    // The render states are static and outlive the test, so fog, blend and polygon type are set
    // back to 0 for whatever runs next.
    CMini3D::setFogEnable(0);
    CMini3D::blendFlag = 0;
    CMini3D::setPolyType(0);
}

TEST_F(BeamDrawTest, TheFlareVanishesAtSixtyDegreesAndATransparentBeamGivesTransparentFlares) {
    CBeamEffect beam;
    // The beam points back at the camera from 10 ahead, turned off the axis by the angle.
    auto flareHalfSize = [&](float degrees, unsigned colour) {
        CMatrix m;
        m.genMatrix(CEulerAngles(0.0f, kPi + degrees * kPi / 180.0f, 0.0f));
        CMini3D::instance(m, CVector(0.0f, 0.0f, 10.0f));
        quadLists.clear();
        beam.renderFlare(colour, 1.0f);
        CMini3D::instanceRestore();
        // at(0) throws when no list was submitted, which fails the test instead of reading past
        // the end of an empty vector.
        const SD3DLVertex& c = quadLists.at(0)[0];
        return std::sqrt(c.x * c.x + c.y * c.y) / std::sqrt(2.0f);
    };
    const float full = 0.6f * 10.0f;
    EXPECT_NEAR(flareHalfSize(0.0f, 0), full, 1e-4f) << "largest straight down the axis";
    EXPECT_NEAR(flareHalfSize(60.0f, 0), 0.0f, 1e-3f) << "f = 0.5: nothing";
    // The size follows (f - 0.5) * 2 with f the cosine of the angle. At 50 degrees f is about
    // 0.643, so the flare has about 0.286 of its full half-size of 6, roughly 1.71; at 60 degrees
    // f is 0.5 and the size is 0.
    const float f50 = std::cos(50.0f * kPi / 180.0f);
    EXPECT_NEAR(flareHalfSize(50.0f, 0), (f50 - 0.5f) * 2.0f * full, 1e-3f);

    beam.setAlpha(0);
    // Called for the lists it refills; the size is not needed. With the beam's alpha at 0 the
    // outer colour is 0x00320050 plus 0x505050, that is 0x008250A0.
    flareHalfSize(0.0f, 0);
    EXPECT_EQ(quadLists[0][0].color >> 24, 0u) << "the outer flare takes the beam's alpha";
    EXPECT_EQ(quadLists[1][0].color >> 24, 0u) << "the inner glow loses 0x77 more, clamped";
    EXPECT_EQ(quadLists[0][0].color, modifyARGB(0x00320050u, 0x505050u, true));
}

// A flare turned out of view still submits its two quads, shrunk to a point, so these checks look
// at the corners and not at the number of lists.
TEST_F(BeamDrawTest, TheFlareShowsOnlyWhenTheViewLooksIntoTheBeam) {
    CBeamEffect beam;
    SBeam info = beam.beam;
    info.segment[0].length = 10.0f;
    beam.setBeamInfo(&info);
    auto flareAt = [&](float offAxis) {
        // The beam points back at the camera from 10 ahead, turned by offAxis.
        CMatrix m;
        m.genMatrix(CEulerAngles(0.0f, kPi + offAxis, 0.0f));
        CMini3D::instance(m, CVector(0.0f, 0.0f, 10.0f));
        quadLists.clear();
        // Colour 0 asks for a colour derived from the outer segment's start colour; the last part
        // of the test passes a non-zero one.
        beam.renderFlare(0, 1.0f);
        CMini3D::instanceRestore();
    };
    flareAt(0.0f);
    ASSERT_EQ(listSizes(), (std::vector<size_t>{4, 4}));
    const float s = 0.6f * 10.0f;
    // The outer flare's first corner is up and to the left at (-6, 6). The inner glow is half as
    // large, so its third corner, the opposite one, is at (3, -3).
    EXPECT_TRUE(near(quadLists[0][0].x, -s) && near(quadLists[0][0].y, s)) << quadLists[0][0].x;
    EXPECT_TRUE(near(quadLists[1][2].x, s / 2.0f) && near(quadLists[1][2].y, -s / 2.0f));
    EXPECT_EQ(quadLists[0][0].color, modifyARGB(info.segment[1].color0, 0x505050u, true));
    // 0xFF320050 less 0x77202020 is 0x88120030: the inner glow is darker and more transparent than
    // the outer flare.
    EXPECT_EQ(quadLists[1][0].color, modifyARGB(info.segment[1].color0, 0x77202020u, false));

    // The cosine of 70 degrees is about 0.34, under the 0.5 at which the flare reaches zero size,
    // and it must not come out negative and flip the quad.
    flareAt(70.0f * kPi / 180.0f);
    ASSERT_EQ(quadLists.size(), 2u);
    for (const SD3DLVertex& c : quadLists[0]) {
        EXPECT_TRUE(near(c.x, 0.0f) && near(c.y, 0.0f)) << "collapsed off the axis";
    }
    quadLists.clear();
    // With no turn the beam points along +z, away from the camera, so the cosine is negative and
    // the flare collapses as it does far off the axis.
    CMini3D::instance(kMatrixIdentity, CVector(0.0f, 0.0f, 10.0f)); // seen from behind
    beam.renderFlare(0xFF00FF00u, 1.0f);
    CMini3D::instanceRestore();
    ASSERT_EQ(quadLists.size(), 2u);
    EXPECT_TRUE(near(quadLists[0][0].x, 0.0f));
    EXPECT_EQ(quadLists[0][0].color, 0xFF00FF00u) << "a given colour is used as it is";
}

// ---- The shaft actor ---------------------------------------------------------------------------

TEST(VolLitePresets, DiameterLengthIntensityAndThicknessShapeTheShaft) {
    // The in columns are checked against segment 0 and the out columns against segment 1. The rows
    // change one setting or several together; the widths of the diameter 6 row come out at a
    // quarter of those in the { 0, 0, 2, 0 } row. Products are left written out where several
    // factors meet: 0.35 * 2 * 1.75 = 1.225.
    const struct {
        int diameter, length, intensity, thickness;
        float in0, in1, out0, out1, inSpacing, outSpacing;
    } cases[] = {
        {2, 3, 0, 0, 0.85f, 7.0f, 3.0f, 11.0f, 0.85f, 1.8f},
        {2, 2, 0, 0, 0.85f, 4.0f, 1.85f, 8.0f, 0.7f, 1.7f},
        {0, 0, 2, 0, 0.45f, 2.0f, 0.5f, 5.0f, 0.75f, 1.5f},
        {0, 2, 0, 0, 0.5f, 2.0f, 0.5f, 5.0f, 0.25f, 0.8f},
        {1, 1, 1, 1, 1.5f, 3.0f, 4.2f, 6.0f, 0.35f * 2.0f * 1.75f, 0.6f * 2.0f * 1.25f},
        {6, 4, 0, 0, 0.1125f, 0.5f, 0.125f, 1.25f, 0.125f, 0.25f},
    };
    for (const auto& c : cases) {
        auto owner = std::make_unique<CVolLite>();
        CVolLite& lite = *owner;
        lite.diameter = c.diameter;
        lite.length = c.length;
        lite.intensity = c.intensity;
        lite.shaftThickness = c.thickness;
        lite.init();
        const SBeamSegment& in = lite.shaftBeam.beam.segment[0];
        const SBeamSegment& out = lite.shaftBeam.beam.segment[1];
        const std::string name = "diameter " + std::to_string(c.diameter) + " length " + std::to_string(c.length);
        EXPECT_TRUE(near(in.width0, c.in0) && near(in.width1, c.in1)) << name << ": " << in.width0 << " " << in.width1;
        EXPECT_TRUE(near(out.width0, c.out0) && near(out.width1, c.out1)) << name << ": " << out.width0;
        EXPECT_TRUE(near(in.spacing, c.inSpacing) && near(out.spacing, c.outSpacing)) << name << ": " << in.spacing;
        // A non-zero thickness also dims the inner start colour, from 0x33 to 0x11 a channel.
        EXPECT_EQ(in.color0, c.thickness ? 0xFF111111u : 0xFF333333u) << name;
    }
}

TEST(VolLitePresets, UnknownColoursTakeTheDefaultAndDustFollowsTheShaft) {
    // Two numbers without a colour of their own, 8 and the far larger 99, must end at the same
    // default. The shaft then gets a very dark grey while the light it reports is full white.
    for (int colour : {8, 99}) {
        auto owner = std::make_unique<CVolLite>();
        CVolLite& lite = *owner;
        lite.color = colour;
        lite.init();
        EXPECT_EQ(lite.shaftBeam.beam.segment[1].color0, 0xFF060605u);
        EXPECT_EQ(lite.shaftBeam.beam.segment[1].color1, 0xFF050504u);
        EXPECT_EQ(lite.lightColor(), 0xFFFFFFFFu);
    }
    auto redOwner = std::make_unique<CVolLite>();
    CVolLite& red = *redOwner;
    red.color = 2;
    red.dustType = 1;
    red.init();
    EXPECT_EQ(red.shaftBeam.beam.segment[1].color0, 0xFF280000u);
    EXPECT_EQ(red.lightColor(), 0xFFFF0000u);
    const SBeamSegment& out = red.shaftBeam.beam.segment[1];
    // Dust has no preset table in this check: its sizes are fractions of the finished outer
    // segment, so they depend on the shaft having been shaped first. Its colours are plain greys
    // even though the shaft is red.
    const SBeamSegment& d0 = red.dustBeam.beam.segment[0];
    const SBeamSegment& d1 = red.dustBeam.beam.segment[1];
    EXPECT_EQ(d0.length, out.length);
    EXPECT_TRUE(near(d0.width0, 0.85f * out.width0) && near(d0.width1, 0.8f * out.width1));
    EXPECT_TRUE(near(d0.spacing, 1.75f * out.spacing));
    EXPECT_TRUE(near(d1.width0, 0.9f * out.width0) && near(d1.spacing, 1.5f * out.spacing));
    EXPECT_EQ(d0.color0, 0xFF404040u);
    EXPECT_EQ(d1.color0, 0xFF303030u);
}

TEST(VolLiteText, OldBlocksMapAddDustToTheDustType) {
    // The file version is static and shared by all shafts, so it is saved here and put back at the
    // end; left at 5 or 3 it would change how later tests read.
    const int saved = CVolLite::fileVersion;
    // Sets the version before reading, since the reader decides by it whether the old key is
    // known. The length passed leaves out the terminating zero.
    auto read = [](int version, const char* key, const char* text) {
        CVolLite::fileVersion = version;
        auto lite = std::make_unique<CVolLite>();
        CInStreamMemory in(text, int(std::strlen(text)));
        String error;
        EXPECT_TRUE(lite->readPropertyText(key, in, error)) << static_cast<const char*>(error);
        return lite->dustType;
    };
    EXPECT_EQ(read(4, "addDust", "1"), 1);
    EXPECT_EQ(read(4, "ADDDUST", "0"), 0);
    EXPECT_EQ(read(3, "addDust", "1"), 1);
    // The read still succeeds, so a key the version doesn't know is passed over and is no error.
    EXPECT_EQ(read(5, "addDust", "1"), 0) << "a current block has no such key";
    CVolLite::fileVersion = saved;
}

namespace {

// Runs one shaft through process and reads the result from the alpha bytes of its beams. Lightning
// is set to 0 first, because a shaft may be dimmed by it, and the old value is restored
// afterwards.
class VolLiteProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSavedLightning = gSkyBox.mLightningIntensity;
        gSkyBox.mLightningIntensity = 0.0f;
        mLite.init();
        // These tests call init and not setup, and setup is what takes the base alpha, so it is
        // filled in here. Without it the fades would have no level to aim for.
        mLite.baseAlpha = mLite.shaftBeam.beam.segment[1].color0 >> 24;
    }
    void TearDown() override { gSkyBox.mLightningIntensity = mSavedLightning; }
    unsigned shaftAlpha() const { return mLite.shaftBeam.beam.segment[1].color0 >> 24; }
    unsigned dustAlpha() const { return mLite.dustBeam.beam.segment[0].color0 >> 24; }
    bool processing() const { return (mLite.actorFlags & kActorFlag_ProcessCandidate) != 0; }
    float mSavedLightning = 0.0f;
    std::unique_ptr<CVolLite> mOwner = std::make_unique<CVolLite>(); // actors live at 32-bit addresses
    // Refers to the object mOwner holds, so it must stay declared after it.
    CVolLite& mLite = *mOwner;
};

} // namespace

TEST_F(VolLiteProcessTest, FadingOutRunsDownToNothingThenDisables) {
    // Marked enabled by hand, so that the disabling at the end of the fade is a visible change.
    mLite.createStatus = kCreateStatusEnabled;
    mLite.fadeOut(0.0f);
    EXPECT_EQ(mLite.fadeMode, 0) << "no fade without a duration";
    mLite.fadeOut(2.0f);
    EXPECT_TRUE(processing());
    mLite.process(0.5f);
    // Alpha follows the time left: 1.5 of 2 seconds gives 191, the next step 0.5 of 2 gives 63.
    // The last step lands exactly on the end, which must already count as finished.
    EXPECT_EQ(shaftAlpha(), unsigned(255.0f * 1.5f / 2.0f));
    mLite.process(1.0f);
    EXPECT_EQ(shaftAlpha(), unsigned(255.0f * 0.5f / 2.0f));
    EXPECT_TRUE(mLite.isEnabled());
    mLite.process(0.5f);
    EXPECT_EQ(mLite.fadeMode, 0);
    EXPECT_FALSE(mLite.isEnabled()) << "faded out: disabled";
    EXPECT_FALSE(processing());
}

TEST_F(VolLiteProcessTest, FadingInEndsAtTheBaseAlphaAndLightningDimsTheShaft) {
    mLite.fadeIn(1.0f);
    mLite.process(0.25f);
    EXPECT_EQ(shaftAlpha(), unsigned(255.0f * 0.25f));
    // 1.25 seconds in all overshoots the one-second fade; alpha stops at the base value instead of
    // passing it.
    mLite.process(1.0f);
    EXPECT_EQ(shaftAlpha(), 255u);
    EXPECT_FALSE(processing());

    auto dimmer = std::make_unique<CVolLite>();
    dimmer->fadeDuringLightning = true;
    dimmer->init();
    dimmer->baseAlpha = 255;
    dimmer->fadeIn(1.0f);
    dimmer->process(2.0f);
    EXPECT_TRUE(dimmer->actorFlags & kActorFlag_ProcessCandidate) << "lightning dimming keeps it processing";
    gSkyBox.mLightningIntensity = 0.5f;
    dimmer->process(0.1f);
    // Lightning at one half leaves half of the base alpha: 255 * 0.5 = 127.5, stored as 127.
    EXPECT_EQ(dimmer->shaftBeam.beam.segment[1].color0 >> 24, 127u);
}

TEST_F(VolLiteProcessTest, StirredDustRisesHoldsAndFallsThenProcessingStopsUnlessAFadeNeedsIt) {
    mLite.dustType = 2;
    // The dust type changed after the fixture's init, so init runs again to build the dust beam.
    mLite.init();
    // One second up, two held, one down. The steps below reach 0.5 (rising), 1.5 (held), 3.5
    // (falling) and 4.0 seconds (settled).
    mLite.stirDust(1.0f, 2.0f, 1.0f);
    EXPECT_TRUE(processing());
    mLite.process(0.5f);
    EXPECT_EQ(dustAlpha(), 127u) << "half-way up";
    const float angle = mLite.dustAngle[0];
    mLite.process(1.0f);
    EXPECT_EQ(dustAlpha(), 255u);
    mLite.process(2.0f);
    EXPECT_EQ(dustAlpha(), 127u) << "half-way down";
    EXPECT_NE(mLite.dustAngle[0], angle);
    // The dust settles while a fade still runs: the fade keeps the shaft processing.
    mLite.fadeIn(10.0f);
    mLite.process(0.5f);
    EXPECT_EQ(dustAlpha(), 0u);
    EXPECT_FALSE(mLite.dustActive());
    EXPECT_TRUE(processing()) << "the fade still needs processing";
    // Brings the fade to 10.5 of its 10 seconds. With the dust settled too, nothing is left that
    // needs processing.
    mLite.process(10.0f);
    EXPECT_FALSE(processing());
}

TEST_F(VolLiteProcessTest, AStrobingShaftSwitchesOnItsFirstFrameAndDrawsNothingWhileOff) {
    mLite.strobeFlash = 1;
    mLite.type = 1;
    EXPECT_TRUE(mLite.needsProcessing());
    mLite.process(0.01f);
    EXPECT_EQ(mLite.strobeState, 0);
    // The off time is random, so the test checks its range. The later step of 0.2 is longer than
    // the largest value, 0.15, and so is sure to switch the shaft on.
    EXPECT_GE(mLite.strobeTimer, 0.05f);
    EXPECT_LE(mLite.strobeTimer, 0.15f);
    // This fixture has no camera of its own, unlike the drawing one, so the guard sets one up
    // before the display list is used.
    CMini3DCameraGuard camera;
    CDisplayList list;
    mLite.boundingBox = CBoundingBox3D(CVector(-1, -1, 0), CVector(1, 1, 10));
    mLite.pos = CVector(0, 0, 20);
    mLite.bodyMatrix = kMatrixIdentity;
    mLite.addToDisplayList(list);
    EXPECT_EQ(list.numNodes, 0) << "off: nothing drawn";
    mLite.process(0.2f);
    EXPECT_EQ(mLite.strobeState, 1);
    mLite.addToDisplayList(list);
    ASSERT_EQ(list.numNodes, 1);
    // Masking and comparing with both flags requires both to be set; testing the masked value for
    // non-zero would accept either one.
    EXPECT_EQ(list.nodes[0].flags & (kNodeTransparent | kNodeUnlit), kNodeTransparent | kNodeUnlit);
    EXPECT_FLOAT_EQ(list.nodes[0].sortBias, 2.0f * mLite.boundingBox.computeBoundingSphereRadiusFromCenter());
    EXPECT_EQ(list.instanceDepth, 0);
}

TEST_F(BeamDrawTest, TheTypeChoosesFlareShaftOrBoth) {
    // The expected lists are in submission order: outer flare, inner glow, inner shaft, outer
    // shaft. A shaft list has four vertices for each spacing that fits: 7 / 0.25 is 28 quads, or
    // 112, and 12 / 0.5 is 24 quads, or 96. Type 7 has no meaning of its own and draws both parts
    // as type 0 does.
    const struct {
        int type;
        std::vector<size_t> lists;
    } cases[] = {
        {0, {4, 4, 112, 96}}, // flare, inner 7 / 0.25, outer 12 / 0.5
        {1, {4, 4}},
        {2, {112, 96}},
        {7, {4, 4, 112, 96}},
    };
    for (const auto& c : cases) {
        auto owner = std::make_unique<CVolLite>();
        CVolLite& lite = *owner;
        lite.type = c.type;
        lite.init();
        lite.boundingBox = CBoundingBox3D(CVector(-5, -5, 0), CVector(5, 5, 20));
        lite.pos = CVector(0, 0, 30);
        lite.bodyMatrix = kMatrixIdentity;
        CDisplayList list;
        lite.addToDisplayList(list);
        ASSERT_EQ(list.numNodes, 1) << c.type;
        quadLists.clear();
        SDisplayListCallbackInfo info{};
        info.node = &list.nodes[0];
        info.displayList = &list;
        list.nodes[0].callback(&info);
        EXPECT_EQ(listSizes(), c.lists) << "type " << c.type;
    }
}

TEST(VolLiteText, TheTableReachesTheMembers) {
    CEntityClassTypeRegistry registry(8);
    CActor::initClass(&registry);
    CVolLite::initClass(&registry);
    ASSERT_EQ(registry.findByClassName("CVolLite"), &CVolLite::registryEntry);
    auto lite = std::make_unique<CVolLite>();
    // The rows cover different kinds of member: whole numbers, a texture name, a flag and a time
    // with a fraction. Each goes through the text reader, so a wrong offset or type in the table
    // shows up in the member checked below.
    const struct {
        const char* key;
        const char* text;
    } rows[] = {{"diameter", "3"},    {"squareTex", "sq.tga"}, {"fadeDuringLightning", "1"},
                {"minOnTime", "0.5"}, {"flareB", "200"},       {"dustType", "2"}};
    for (const auto& r : rows) {
        CInStreamMemory in(r.text, int(std::strlen(r.text)));
        String error;
        EXPECT_TRUE(lite->readPropertyText(r.key, in, error)) << r.key << ": " << static_cast<const char*>(error);
    }
    EXPECT_EQ(lite->diameter, 3);
    EXPECT_STREQ(lite->squareTex.name, "sq.tga");
    EXPECT_TRUE(lite->fadeDuringLightning);
    EXPECT_EQ(lite->minOnTime, 0.5f);
    EXPECT_EQ(lite->flareB, 200);
    EXPECT_EQ(lite->dustType, 2);
    EXPECT_EQ(lite->processPriority, 40);
    EXPECT_EQ(CVolLite::registryEntry.findProperty("squareTex")->type, CEntityProperty::eDataTexture);
}

TEST_F(BeamDrawTest, SetupBoundsTheShaftAndTakesItsBaseAlpha) {
    auto lite = std::make_unique<CVolLite>();
    lite->diameter = 2;
    lite->length = 2;
    // Set beforehand, so the check that setup clears it can fail; a flag that was never on would
    // prove nothing.
    lite->actorFlags |= kActorFlag_Collidable;
    String error;
    CStrList warnings;
    ASSERT_TRUE(lite->setup(error, warnings)) << static_cast<const char*>(error);
    // The 8 to each side is the outer segment's end width for diameter 2 and length 2, as in the
    // preset table. The box begins at z = 0 because the beam runs from the actor's position along
    // +z.
    EXPECT_EQ(lite->boundingBox.min, CVector(-8, -8, 0));
    EXPECT_EQ(lite->boundingBox.max, CVector(8, 8, 40 + 2 + 8));
    EXPECT_EQ(lite->baseAlpha, 0xFFu);
    EXPECT_TRUE(lite->actorFlags & kActorFlag_Draws);
    EXPECT_FALSE(lite->actorFlags & kActorFlag_Collidable);
    EXPECT_FALSE(lite->actorFlags & kActorFlag_ProcessCandidate) << "nothing to process";

    // Dust needs its texture, which this disc lacks: set-up fails with the cache's message.
    auto dusty = std::make_unique<CVolLite>();
    dusty->dustType = 1;
    EXPECT_FALSE(dusty->setup(error, warnings));
}
