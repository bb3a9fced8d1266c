// The quad and strip renderers, caught where their batches reach the back end: corners from
// size, orientation, pivot and billboarding, mirroring decided at birth, sorting, animation
// frames and their cross-fade, the render states of a draw and the passes that draw, material
// drawing with its normals and tangents, materials refused or missing, the strip's
// interpolated ends and its segments, and the boxes with their refusal.
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/os/revision.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/particle_behaviours.h"
#include "engine/media/effects/particle_renderers.h"
#include "engine/media/effects/ref_frames.h"
#include "engine/media/effects/vector_variables.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/display_list.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/particle_checks.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_vertex_buffer.h"
#include "tests/support/texture_cache_setup.h"
#include "tools/content/material_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

CVector at(const SD3DLVertex& v) {
    return CVector(v.x, v.y, v.z);
}

// Corner n of quad q in a caught list (the corners lie in the order 3, 2, 1, 0).
const SD3DLVertex& corner(const std::vector<SD3DLVertex>& list, int q, int n) {
    // Vertex 4q + 3 − n: corner 0 of quad 0 is vertex 3, and corner 0 of quad 1 is vertex 7. The
    // tests that index a caught list directly have to apply the same reversal.
    return list[size_t(4 * q + 3 - n)];
}

class ParticleDrawingTest : public ::testing::Test {
  protected:
    // With the view and the origin at zero and no rotation, caught vertices can be compared
    // directly with world coordinates, and depth is simply z. The effects keep a view of their
    // own, apart from the one in CMini3D, so both are set.
    ParticleDrawingTest() {
        CMini3D::setViewPosition(CVector(0, 0, 0));
        CMini3D::setViewOrientation(kMatrixIdentity);
        CMini3D::setOrigin(CVector(0, 0, 0));
        gFlarion->setViewForProcess(CVector(0, 0, 0), CEulerAngles(0, 0, 0));
        rig.system->mFrame = gQfxWorldFrame;
    }
    // A quad renderer in the world's frame with the white texture.
    CQuadRendererModule* quads() {
        auto* q = rig.module<CQuadRendererModule>();
        q->mFrame = gQfxWorldFrame;
        return q;
    }
    // A particle of the given place and half size.
    void place(const CVector& position, float sx = 1.0f, float sy = 1.0f) {
        // A failed assertion leaves this helper only; the test that called it goes on.
        ASSERT_NE(rig.add(), nullptr);
        rig.vec(rig.count() - 1, eParticleAttribPosition) = position;
        rig.vec(rig.count() - 1, eParticleAttribInitialSize) = CVector(sx, sy, 0);
    }
    // The renderer's draw as the effect's node makes it in a pass of that render mode.
    void draw(CFlarionModule* renderer, int mode = 0) {
        SDisplayListCallbackInfo info{};
        // The reset comes before the mode is set, since it would otherwise wipe it.
        info.reset();
        info.mode = ERenderMode(mode);
        renderer->render(&info, rig.instance());
    }

    // The order matters: the run has to exist before the rig is built and before the constructor
    // body uses gFlarion. On the way out the rig goes first, then the run, and the texture cache
    // last.
    CTextureCacheSetup mTextures;
    CTempVertexBuffer mScratch;
    CMini3DCameraGuard mCamera;
    CQuadListCatcher mQuads;
    CFlarionRun mRun;
    CReportCapture mLog;
    SRig rig;
};

// ---- Quads ----------------------------------------------------------------------------------

TEST_F(ParticleDrawingTest, AQuadSpansItsSizeAboutTheParticleInItsColour) {
    // The size is a half size: a particle at (1, 2) with 0.5 by 0.25 has its corner 0 at (1.5,
    // 2.25) and its corner 2 at (0.5, 1.75).
    CQuadRendererModule* renderer = quads();
    // The colour is asked for before the start, so that the particle records have room for the one
    // written below.
    rig.sub(1u << eParticleAttribColor, 0);
    ASSERT_NE(rig.start(), 0);
    EXPECT_EQ(renderer->mAttribMask, 53u) << "no flip chance between 0 and 100: no flags";
    EXPECT_EQ(renderer->mProcessFlags, 0u);
    place(CVector(1, 2, 10), 0.5f, 0.25f);
    rig.word(0, eParticleAttribColor) = 0x80FF8040u;
    draw(renderer);
    ASSERT_EQ(mQuads.sizes(), std::vector<size_t>{4});
    const auto& list = mQuads.lists[0];
    // Local (+x, +y), (+x, −y), (−x, −y), (−x, +y) with texture corners (0, 0), (0, 1), (1, 1), (1, 0).
    const CVector corners[4] = {CVector(1.5f, 2.25f, 10), CVector(1.5f, 1.75f, 10), CVector(0.5f, 1.75f, 10),
                                CVector(0.5f, 2.25f, 10)};
    const float us[4] = {0, 0, 1, 1};
    const float vs[4] = {0, 1, 1, 0};
    for (int n = 0; n < 4; ++n) {
        expectNear(at(corner(list, 0, n)), corners[n], "corner " + std::to_string(n));
        EXPECT_EQ(corner(list, 0, n).u, us[n]) << n;
        EXPECT_EQ(corner(list, 0, n).v, vs[n]) << n;
        EXPECT_EQ(corner(list, 0, n).color, 0x80FF8040u) << n;
    }
}

// A null frame on both the system and the renderer has to give the same corners as the world's
// frame does, and the box must agree with the drawing.
TEST_F(ParticleDrawingTest, ARendererAndSystemWithoutFramesDrawInTheWorld) {
    CQuadRendererModule* renderer = quads();
    renderer->mFrame = nullptr;
    rig.system->mFrame = nullptr;
    ASSERT_NE(rig.start(), 0);
    place(CVector(1, 2, 10), 0.5f, 0.5f);
    draw(renderer);
    ASSERT_EQ(mQuads.lists.size(), 1u);
    expectNear(at(corner(mQuads.lists[0], 0, 0)), CVector(1.5f, 2.5f, 10), "corner (+x, +y)");
    CBoundingBox3D box;
    renderer->calculateBoundingBox(box, rig.instance());
    expectNear(box.center(), CVector(1, 2, 10), "the box about the particle");
}

// The states are first set to values that differ from what the draw needs, so that both the change
// and its undoing can be seen: cull mode goes 1, 2, 1, the destination blend 0, 1, 0 and the fog
// 1, 0, 1.
TEST_F(ParticleDrawingTest, TheDrawSetsItsStatesAndPutsThemBack) {
    CQuadRendererModule* renderer = quads();
    renderer->mDestBlend = 1;
    renderer->mPolyFlagBit7 = true;
    renderer->mPolyFlagBit6 = false;
    ASSERT_NE(rig.start(), 0);
    place(CVector(0, 0, 10));
    CMini3D::setCullMode(1);
    CMini3D::setPolyType(0xC0);
    CMini3D::setDestBlend(0);
    CMini3D::setFogEnable(1);
    CMini3D::basePolyFlag = 0;
    draw(renderer);
    ASSERT_EQ(mQuads.states.size(), 1u);
    const CQuadListCatcher::SState& s = mQuads.states[0];
    EXPECT_EQ(s.cullMode, 2);
    // The mask keeps bits 7, 6 and 3. Bit 7 comes from mPolyFlagBit7 and is set; bit 6 comes from
    // mPolyFlagBit6 and must be cleared although the 0xC0 set above had it.
    EXPECT_EQ(s.renderFlags & 0xC8, 0x80) << "depth write without depth test, and no fog bit";
    EXPECT_EQ(s.destBlend, 1);
    EXPECT_EQ(s.fog, 0) << "an additive draw is not fogged";
    EXPECT_EQ(s.multiTextureBlend, 0) << "the lit path's particles blend with mode 0";
    EXPECT_EQ(CMini3D::cullMode, 1);
    EXPECT_EQ(CMini3D::polyFlag, 0xC0);
    EXPECT_EQ(CMini3D::destBlendFlag, 0);
    EXPECT_EQ(CMini3D::fogFlag, 1);

    // The first draw has put the fog back to 1, so the second one starts from the same state and
    // differs in its blend alone.
    renderer->mDestBlend = 0;
    draw(renderer);
    EXPECT_EQ(mQuads.states[1].fog, 1) << "blended normally: the fog stays";
}

// Modes 0 and 3 are first passes and draw anything; modes 1, 4 and 8 are later passes and draw
// nothing without a material. The material test further down covers the case where a later pass
// does draw.
TEST_F(ParticleDrawingTest, OnlyALitMaterialThatReflectsLightDrawsInALaterPass) {
    CQuadRendererModule* renderer = quads();
    ASSERT_NE(rig.start(), 0);
    place(CVector(0, 0, 10));
    for (int mode : {0, 3}) {
        mQuads.lists.clear();
        draw(renderer, mode);
        EXPECT_EQ(mQuads.lists.size(), 1u) << "first pass, mode " << mode;
    }
    // Switched on so that being unlit cannot be the reason for the empty lists below: the missing
    // material is.
    renderer->mLit = 1;
    for (int mode : {1, 4, 8}) {
        mQuads.lists.clear();
        draw(renderer, mode);
        EXPECT_TRUE(mQuads.lists.empty()) << "a texture never draws in a later pass, mode " << mode;
    }
}

// The mirroring is drawn from the random numbers when a particle is born and kept in its flags,
// bit 0 for u and bit 1 for v. Drawing twice must therefore give the same picture. A chance of 100
// needs no random number, so 200 particles use 200 draws and not 400.
TEST_F(ParticleDrawingTest, AChanceOf100MirrorsEveryQuadAndOf50AboutHalfDecidedAtBirth) {
    CQuadRendererModule* renderer = quads();
    renderer->mFlipUChance = 100.0f;
    renderer->mFlipVChance = 50.0f;
    ASSERT_NE(rig.start(), 0);
    // 16437 is the 53 of a renderer without flags plus bit 14, 16384.
    EXPECT_EQ(renderer->mAttribMask, 16437u) << "a chance between 0 and 100 keeps flags";
    EXPECT_EQ(renderer->mProcessFlags, uint32_t(eParticleProcessNew));
    CEffectsRandomGuard seed;
    const unsigned before = gRandomNumber;
    for (int i = 0; i < 200; ++i) {
        place(CVector(0, 0, 10));
    }
    EXPECT_EQ(drawsSince(before), 200) << "one draw per particle, for the v chance only";
    draw(renderer);
    draw(renderer);
    ASSERT_EQ(mQuads.lists.size(), 2u);
    int mirroredV = 0;
    for (int q = 0; q < 200; ++q) {
        // Corner 0 has u = 0 when it is not mirrored, so 1 means mirrored; the same goes for v on
        // the next line.
        EXPECT_EQ(corner(mQuads.lists[0], q, 0).u, 1.0f) << "every quad mirrored in u";
        const bool flipped = corner(mQuads.lists[0], q, 0).v == 1.0f;
        mirroredV += flipped ? 1 : 0;
        EXPECT_EQ(corner(mQuads.lists[1], q, 0).v == 1.0f, flipped) << "decided once, drawn alike";
        EXPECT_EQ(flipped, (rig.word(q, eParticleAttribFlags) & 2) != 0);
        EXPECT_EQ(rig.word(q, eParticleAttribFlags) & 1, 1u);
    }
    // The expected count is 100 with a standard deviation of about 7, so the limits lie more than
    // four deviations away on either side.
    EXPECT_GT(mirroredV, 70);
    EXPECT_LT(mirroredV, 130);
}

// The particles are born at depths 10, 30 and 20, an order that is sorted neither way, so the
// three modes give three different results: 0 keeps the order of birth, 1 draws the farthest first
// and 2 the nearest first.
TEST_F(ParticleDrawingTest, SortModesOrderTheQuadsByDepth) {
    struct SCase {
        int mode;
        std::vector<float> order;
    } cases[] = {
        {0, {10, 30, 20}},
        {1, {30, 20, 10}},
        {2, {10, 20, 30}},
    };
    CQuadRendererModule* renderer = quads();
    ASSERT_NE(rig.start(), 0);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        renderer->mSortMode = c.mode;
        // Emptied for each case, so that the order of birth is the same whatever the previous mode
        // did.
        rig.system->removeAllParticles(rig.instance());
        for (float z : {10.0f, 30.0f, 20.0f}) {
            place(CVector(0, 0, z));
        }
        mQuads.lists.clear();
        draw(renderer);
        ASSERT_EQ(mQuads.lists.size(), 1u);
        for (int q = 0; q < 3; ++q) {
            EXPECT_EQ(corner(mQuads.lists[0], q, 0).z, c.order[size_t(q)]) << q;
        }
    }
}

TEST_F(ParticleDrawingTest, AnimationFramesPickTheirSliceOfTheRowAndCrossFade) {
    struct SCase {
        const char* name;
        bool blend;
        int frames;
        float frame;
        std::vector<std::pair<float, float>> us; // (ua, ub) per draw
        std::vector<uint32_t> alphas;
    } cases[] = {
        {"frame 2 of 4", false, 4, 2.25f, {{0.5f, 0.75f}}, {0xC8}},
        {"cross-faded: 75 % of frame 2, 25 % of frame 3", true, 4, 2.25f, {{0.5f, 0.75f}, {0.75f, 1.0f}}, {150, 50}},
        {"cross-faded past the last frame: frame 0", true, 4, 3.5f, {{0.75f, 1.0f}, {0.0f, 0.25f}}, {100, 100}},
        {"a row of no frames shows the whole texture", false, 0, 2.25f, {{0.0f, 1.0f}}, {0xC8}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the effect cached under this name before the next one is built, so each case runs
        // on its own. From here on the test works with the local rig and not with the fixture's.
        gFlarion->uncacheEffect("rig");
        SRig local;
        local.system->mFrame = gQfxWorldFrame;
        auto* animation = local.module<CAnimatedTextureModule>();
        animation->mBlendFrames = c.blend;
        animation->mFrameCount = c.frames;
        auto* renderer = local.module<CQuadRendererModule>();
        renderer->mFrame = gQfxWorldFrame;
        local.sub(1u << eParticleAttribColor, 0);
        ASSERT_NE(local.start(), 0);
        // The test never connects the two modules itself: after the start the renderer has found
        // the animation module of its system.
        EXPECT_EQ(renderer->mAnimatedTexture, animation);
        ASSERT_NE(local.add(), nullptr);
        local.vec(0, eParticleAttribPosition) = CVector(0, 0, 10);
        // Written by hand and drawn without processing a frame, so the animation module has no
        // chance to advance it.
        local.num(0, eParticleAttribCurrentAnimationFrame) = c.frame;
        local.word(0, eParticleAttribColor) = 0xC8FFFFFFu;
        mQuads.lists.clear();
        SDisplayListCallbackInfo info{};
        info.reset();
        renderer->render(&info, local.instance());
        ASSERT_EQ(mQuads.lists.size(), c.us.size());
        for (size_t d = 0; d < c.us.size(); ++d) {
            // Corners 0 and 2 are opposite, so together they show both ends of the slice. A
            // cross-fade arrives as two lists, one for each frame.
            EXPECT_FLOAT_EQ(corner(mQuads.lists[d], 0, 0).u, c.us[d].first) << d;
            EXPECT_FLOAT_EQ(corner(mQuads.lists[d], 0, 2).u, c.us[d].second) << d;
            EXPECT_EQ(corner(mQuads.lists[d], 0, 0).color >> 24, c.alphas[d]) << d;
        }
    }
}

// Only the effects' own view is turned in this test while the one in CMini3D stays as it was, so
// the expected corners also show which of the two the billboarding reads.
TEST_F(ParticleDrawingTest, BillboardingAboutTheUpAxisTurnsUprightQuadsTowardTheCamerasForward) {
    CQuadRendererModule* renderer = quads();
    renderer->mBillboardAxis = eBillboardAxis_Up;
    renderer->mBillboardStyle = eBillboardStyle_CameraForward;
    ASSERT_NE(rig.start(), 0);
    // Different half sizes tell the axes apart: 0.5 must appear along the right vector and 1 along
    // up.
    place(CVector(10, 0, 0), 0.5f, 1.0f);
    // The camera looks along +x.
    gFlarion->setViewForProcess(CVector(0, 0, 0), CEulerAngles(0, kPi / 2, 0));
    draw(renderer);
    ASSERT_EQ(mQuads.lists.size(), 1u);
    // Up stays up; right is forward × up = +z: the quad lies across the camera's view.
    expectNear(at(corner(mQuads.lists[0], 0, 0)), CVector(10, 1, 0.5f), "corner (+x, +y)");
    expectNear(at(corner(mQuads.lists[0], 0, 2)), CVector(10, -1, -0.5f), "corner (−x, −y)");
}

// The pivot is multiplied by the half size: 1 × 2 moves the drawn centre from y = 0 down to −2, so
// the quad reaches from 0 to −4.
TEST_F(ParticleDrawingTest, APivotMovesTheDrawnCentreInUnitsOfTheSize) {
    CQuadRendererModule* renderer = quads();
    renderer->mPivot = ownedVariable<CVectorConstant>(*rig.effect, CVector(0, 1, 0));
    ASSERT_NE(rig.start(), 0);
    place(CVector(0, 0, 10), 0.5f, 2.0f);
    draw(renderer);
    ASSERT_EQ(mQuads.lists.size(), 1u);
    expectNear(at(corner(mQuads.lists[0], 0, 0)), CVector(0.5f, 0, 10), "the top at the particle");
    expectNear(at(corner(mQuads.lists[0], 0, 2)), CVector(-0.5f, -4, 10), "the bottom a whole height below");
    CBoundingBox3D box;
    renderer->calculateBoundingBox(box, rig.instance());
    // The box does not follow the direction of the shift. It grows by the full radius on all
    // sides, so its top is at 4.5 although the quad ends at 0.
    EXPECT_FLOAT_EQ(box.max.y, 4.5f) << "radius |0.5| + |2| + the pivot's |1 × 2|";
}

TEST_F(ParticleDrawingTest, ManyQuadsGoInBatchesOf4095) {
    CQuadRendererModule* renderer = quads();
    ASSERT_NE(rig.start(0, false), 0); // more particles than the effect heap holds
    for (int i = 0; i < 5000; ++i) {
        place(CVector(float(i % 50), float(i / 50), 20));
    }
    draw(renderer);
    // A full batch is 4095 × 4 = 16380 vertices; the remaining 905 quads make a second one of
    // 3620.
    EXPECT_EQ(mQuads.sizes(), (std::vector<size_t>{16380, 4 * (5000 - 4095)}));
}

// ---- Boxes ----------------------------------------------------------------------------------

TEST_F(ParticleDrawingTest, BoxesHoldTheParticlesAndABoxTooWideIsRefused) {
    // A particle's radius is the sum of its absolute half sizes, so a negative size does not
    // shrink the box. The first has 0.5 + 0.25 = 0.75 and sets the maximum, 1.75 in x; the second
    // has 0.5 and sets the minimum, −1.5 in x.
    CQuadRendererModule* renderer = quads();
    ASSERT_NE(rig.start(), 0);
    CBoundingBox3D box;
    renderer->calculateBoundingBox(box, rig.instance());
    // With no particles the box stays inverted, its minimum above its maximum, so callers have to
    // expect this before they use its size.
    EXPECT_GT(box.min.x, box.max.x) << "no particles: empty";
    place(CVector(1, 2, 3), 0.5f, -0.25f);
    place(CVector(-1, 0, 0), 0.25f, 0.25f);
    renderer->calculateBoundingBox(box, rig.instance());
    expectNear(box.min, CVector(-1.5f, -0.5f, -0.5f), "min");
    expectNear(box.max, CVector(1.75f, 2.75f, 3.75f), "max");
    mLog.clear();
    // A refused box is reported and comes back as zero at both ends, which is not the same as the
    // inverted empty box above.
    rig.vec(1, eParticleAttribPosition) = CVector(-2000000.0f, 0, 0);
    renderer->calculateBoundingBox(box, rig.instance());
    EXPECT_NE(mLog.text().find("CQuadRendererModule::calculateBoundingBox - Invalid bounding box\n"),
              std::string::npos);
    EXPECT_EQ(box.min, CVector(0, 0, 0));
    EXPECT_EQ(box.max, CVector(0, 0, 0));
}

// ---- Materials ------------------------------------------------------------------------------

class ParticleMaterialTest : public ParticleDrawingTest {
  protected:
    ParticleMaterialTest() {
        for (const auto& file : stockMaterialFiles()) {
            mTextures.add(file.first, file.second);
        }
        SMaterialAsset glow;
        glow.diffuse[0] = "white";
        mTextures.add("materials/glow.mtb", makeMtbFile(glow));
        // A copy of the other material, so the two differ in this flag alone.
        SMaterialAsset dark = glow;
        dark.flags = CMaterialGen2::kFlagLightingOff;
        mTextures.add("materials/dark.mtb", makeMtbFile(dark));
        // The files have been added by now, so materials can be found as soon as the cache is up.
        CMaterialCache::init();
    }
    ~ParticleMaterialTest() override {
        // This body runs before the base fixture's members are destroyed, so the effect run is
        // still there to be emptied.
        gFlarion->resetEffectCache(); // the effects release their materials first
        CMaterialCache::kill();
    }
};

// An empty name and a name with an extension are turned down before any file is looked for; a
// well-formed name without a file fails in the loader, with a different message. In all three
// cases the material stays null.
TEST_F(ParticleMaterialTest, MaterialNamesAreCheckedAndAMissingOneIsReported) {
    struct SCase {
        const char* name;
        const char* message;
    } cases[] = {
        {"", "FLARION: Invalid material name ''.\n"},
        {"glow.mtb", "FLARION: Invalid material name 'glow.mtb'.\n"},
        {"nothing", "FLARION: Failed to load material 'nothing'.  Can't open"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SParticleSurface surface;
        surface.mUseMaterial = true;
        surface.mMaterialName = c.name;
        mLog.clear();
        surface.cache();
        EXPECT_EQ(surface.mMaterial, nullptr);
        EXPECT_NE(mLog.text().find(c.message), std::string::npos) << mLog.text();
    }
    SParticleSurface surface;
    surface.mUseMaterial = true;
    surface.mMaterialName = "glow";
    surface.cache();
    ASSERT_NE(surface.mMaterial, nullptr);
    // Taken after the first caching and compared after the second. A caching that did not release
    // its earlier reference would leave the count one higher.
    const int references = static_cast<CMaterialCacheEntry*>(surface.mMaterial)->referenceCount;
    surface.cache();
    EXPECT_EQ(static_cast<CMaterialCacheEntry*>(surface.mMaterial)->referenceCount, references)
        << "caching again releases what the last caching took";
}

// A surface gives its texture reference back when it caches again and when it goes; the 0.8
// build's renderers never did, so the surface's reference outlives it.
TEST_F(ParticleDrawingTest, ASurfaceGivesItsTextureReferenceBackInTheReleaseOnly) {
    mTextures.add("art/spark.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
    struct SRow {
        ERevision revision;
        int afterTwoCachings, afterDestruction;
    } const rows[] = {{ERevision::Release, 1, 0}, {ERevision::Interim, 1, 0}, {ERevision::Early, 1, 1}};
    for (const SRow& row : rows) {
        // The rows for other builds are skipped, so at most one of them is run.
        if (row.revision != gBuildRevision) {
            continue;
        }
        {
            // The inner block destroys the surface before the last count is read.
            SParticleSurface surface;
            surface.mTexture.setName("spark.tga");
            surface.cache();
            ASSERT_EQ(textureCacheReferenceCount("spark.tga"), 1);
            surface.cache();
            EXPECT_EQ(textureCacheReferenceCount("spark.tga"), row.afterTwoCachings);
        }
        EXPECT_EQ(textureCacheReferenceCount("spark.tga"), row.afterDestruction);
        // Where the destruction leaves a reference behind, the count is put to 0 by hand so that
        // nothing is left over from the test.
        setTextureCacheReferenceCount("spark.tga", 0);
    }
}

TEST_F(ParticleMaterialTest, MaterialQuadsCarryNormalsAndTangentsAndDrawLaterOnlyWhenLitAndReflecting) {
    CQuadRendererModule* renderer = quads();
    renderer->mSurface.mUseMaterial = true;
    renderer->mSurface.mMaterialName = "glow";
    renderer->mLit = 1;
    ASSERT_NE(rig.start(), 0);
    ASSERT_NE(renderer->mSurface.mMaterial, nullptr);
    place(CVector(0, 0, 10));
    // Mode 1 is a later pass, in which the textured renderer of the earlier test drew nothing.
    draw(renderer, 1);
    ASSERT_EQ(mQuads.basisLists.size(), 1u) << "lit and reflecting: a later pass draws";
    const SBumpQuadVertex& v = mQuads.basisLists[0][3]; // corner 0
    EXPECT_EQ(CVector(v.nx, v.ny, v.nz), CVector(0, 0, -1)) << "facing back along the forward axis";
    EXPECT_EQ(CVector(v.dux, v.duy, v.duz), CVector(1, 0, 0));
    EXPECT_EQ(CVector(v.dvx, v.dvy, v.dvz), CVector(0, -1, 0));
    EXPECT_EQ(v.color, 0xFFFFFFFFu);

    renderer->mRoundNormals = true;
    draw(renderer);
    ASSERT_EQ(mQuads.basisLists.size(), 2u);
    // The vertices lie in reverse, so index 1 is corner 2, the (−x, −y) one. Its normal leans to
    // its own side: (0, 0, −1) becomes (−1, −1, −1) scaled to unit length, −0.577 on each axis.
    const SBumpQuadVertex& round = mQuads.basisLists[1][1]; // corner 2
    expectNear(CVector(round.nx, round.ny, round.nz), CVector(-0.577f, -0.577f, -0.577f), "tilted normal");
    expectNear(CVector(round.dux, round.duy, round.duz), CVector(-0.606528f, 0.420721f, 0.828818f), "tilted du");

    renderer->mSurface.mMaterialName = "dark";
    // A new name has no effect until the renderer caches again.
    renderer->cache();
    draw(renderer, 1);
    EXPECT_EQ(mQuads.basisLists.size(), 2u) << "a material that does not reflect light: first passes only";
    renderer->mSurface.mMaterialName = "glow.mtb";
    renderer->cache();
    // This is a first pass, where a loaded material would draw, so the unchanged count comes from
    // the refused name and not from the mode.
    draw(renderer);
    EXPECT_EQ(mQuads.basisLists.size(), 2u) << "no material loaded: nothing drawn";
    EXPECT_TRUE(mQuads.lists.empty()) << "and no falling back on the texture";
}

// ---- Strips ---------------------------------------------------------------------------------

class StripDrawingTest : public ParticleDrawingTest {
  protected:
    // Call this before the start: it asks for the age and lifetime that place writes and from
    // which the strip's ends are worked out.
    CStripRendererModule* strip() {
        auto* s = rig.module<CStripRendererModule>();
        s->mFrame = gQfxWorldFrame;
        rig.sub((1u << eParticleAttribAge) | (1u << eParticleAttribLifetime), 0);
        return s;
    }
    // A particle at height y, with that much life left and that age.
    void place(float y, float lifeLeft, float age) {
        ParticleDrawingTest::place(CVector(0, y, 10), 0.5f, 0.5f);
        rig.num(rig.count() - 1, eParticleAttribAge) = age;
        rig.num(rig.count() - 1, eParticleAttribLifetime) = age + lifeLeft;
    }
};

// The tail's particle has 0.1 s left and the next one 0.6 s, so 0.4 / 0.5 = 0.8 of the way between
// them is gone and the tail is at y = 0.8. The newest is 0.1 s old and the one before it 0.5 s, so
// the head has covered 0.1 / 0.4 of the last segment and is at 2.25.
TEST_F(StripDrawingTest, TheEndsFollowTheOldestParticlesLifeAndTheNewestsAge) {
    CStripRendererModule* renderer = strip();
    ASSERT_NE(rig.start(), 0);
    place(0, 0.1f, 0.9f); // the tail runs out: 0.4 of the 0.5 s interval gone
    place(1, 0.6f, 0.7f);
    place(2, 2.0f, 0.5f);
    place(3, 2.0f, 0.1f); // the head has grown a quarter of the 0.4 s spacing
    const SParticleRenderData data(rig.instance(), renderer);
    CVector head, tail;
    float tailV = 0.0f, step = 0.0f;
    renderer->getStripEndPositions(data, &head, &tail, &tailV, &step);
    expectNear(tail, CVector(0, 0.8f, 10), "tail");
    expectNear(head, CVector(0, 2.25f, 10), "head");
    const float length = 1.0f + 0.2f + 0.25f;
    EXPECT_NEAR(step, 1.0f / length, 1e-5f);
    // Negative because it belongs to the first particle, which lies behind the shortened tail.
    // Adding 0.8 of a step gives 0 at the tail itself, and 2.25 steps give 1 at the head.
    EXPECT_NEAR(tailV, (0.2f - 1.0f) / length, 1e-5f);
}

// Here the particles share one age and one lifetime, so there is no interval to interpolate over
// and the strip's ends stay exactly on the first and last particle.
TEST_F(StripDrawingTest, OneParticleDrawsNothingTwoOneSegmentAndARepeatedPointNone) {
    CStripRendererModule* renderer = strip();
    ASSERT_NE(rig.start(), 0);
    place(0, 1, 1);
    draw(renderer);
    EXPECT_TRUE(mQuads.lists.empty());
    place(2, 1, 1);
    draw(renderer);
    ASSERT_EQ(mQuads.sizes(), std::vector<size_t>{4});
    const auto& segment = mQuads.lists[0];
    // Facing 0: the ribbon's half width along each particle's x axis, here the world's.
    expectNear(at(corner(segment, 0, 0)), CVector(0.5f, 0, 10), "tail + side");
    expectNear(at(corner(segment, 0, 1)), CVector(-0.5f, 0, 10), "tail − side");
    // A segment goes round its outline: corners 0 and 1 are at the tail, 2 and 3 at the head.
    // Corner 3 is thus on the same side as corner 0.
    expectNear(at(corner(segment, 0, 2)), CVector(-0.5f, 2, 10), "head − side");
    expectNear(at(corner(segment, 0, 3)), CVector(0.5f, 2, 10), "head + side");
    EXPECT_EQ(corner(segment, 0, 0).v, 0.0f);
    EXPECT_EQ(corner(segment, 0, 3).v, 1.0f) << "the whole texture once along the strip";

    // A middle particle on top of the tail adds no segment of no length.
    rig.system->removeAllParticles(rig.instance());
    place(0, 1, 1);
    place(0, 1, 1);
    place(4, 1, 1);
    mQuads.lists.clear();
    draw(renderer);
    // Three particles would make two segments, but the first runs from y = 0 to y = 0 and is left
    // out, so one quad remains.
    EXPECT_EQ(mQuads.sizes(), std::vector<size_t>{4});
}

TEST_F(StripDrawingTest, FacingTheCameraTheRibbonLiesAcrossTheView) {
    CStripRendererModule* renderer = strip();
    renderer->mStripFacing = 1;
    ASSERT_NE(rig.start(), 0);
    place(0, 1, 1);
    place(2, 1, 1);
    draw(renderer);
    ASSERT_EQ(mQuads.lists.size(), 1u);
    // Along y, seen along +z: the side is along x, half a foot each way, at both ends.
    const auto& segment = mQuads.lists[0];
    // Which side comes first is left open, so the absolute value is checked here. The next checks
    // then require the two tail corners to be opposite and the head to use the same side as the
    // tail, without a twist.
    EXPECT_NEAR(std::fabs(corner(segment, 0, 0).x), 0.5f, 1e-5f);
    EXPECT_NEAR(corner(segment, 0, 0).y, 0.0f, 1e-5f);
    EXPECT_NEAR(corner(segment, 0, 0).x, -corner(segment, 0, 1).x, 1e-5f);
    EXPECT_NEAR(corner(segment, 0, 3).x, corner(segment, 0, 0).x, 1e-5f) << "the first side is the second's";
}

// A strip grows its box by the half width of 0.5 alone, where a quad of the same size would add
// both half sizes and get 1. In y the box therefore reaches from 0 − 0.5 to 2 + 0.5.
TEST_F(StripDrawingTest, TheStripsBoxUsesTheHalfWidthAndIsRefusedWhenTooWide) {
    CStripRendererModule* renderer = strip();
    ASSERT_NE(rig.start(), 0);
    place(0, 1, 1);
    place(2, 1, 1);
    CBoundingBox3D box;
    renderer->calculateBoundingBox(box, rig.instance());
    expectNear(box.min, CVector(-0.5f, -0.5f, 9.5f), "min");
    expectNear(box.max, CVector(0.5f, 2.5f, 10.5f), "max");
    // Moving one end this far makes the box too wide. As with quads, it is reported and replaced
    // by a zero box instead of being returned as computed.
    rig.vec(1, eParticleAttribPosition).x = 3000000.0f;
    mLog.clear();
    renderer->calculateBoundingBox(box, rig.instance());
    EXPECT_NE(mLog.text().find("CStripRendererModule::calculateBoundingBox - Invalid bounding box\n"),
              std::string::npos);
    EXPECT_EQ(box.max, CVector(0, 0, 0));
}

} // namespace
