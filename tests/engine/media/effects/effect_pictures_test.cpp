// Written effects drawn offscreen through the renderer and the real back end: quads cover where
// their particles project and nothing far from them, an additive quad brightens what lies under
// it, a two-particle strip covers the segment between its particles, and a model renderer draws
// its model where its particle is (moved by its pivot), in the passes its lighting allows.
#include "engine/ground/math/bbox.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/model_renderers.h"
#include "engine/media/effects/particle_system.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/temp_vertex_buffer.h"
#include "tools/content/effect_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/skeletal_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Variable 0 of every file: the half size of quads and strips.
SEffectVariableDesc halfSize(float size) {
    SEffectVariableDesc v;
    v.numbers = {size};
    return v;
}

// A file of a system in the world holding the given sub-modules (modules 1 on) and sized
// particles, and the renderer last.
SEffectFileDesc worldSystem(std::vector<SEffectModuleDesc> subModules) {
    SEffectFileDesc file;
    // Tests push their own variables after this one, so the first they add has index 1, the number
    // their modules then refer to.
    file.variables = {halfSize(0.5f)};
    SModuleBaseDesc system;
    // Every renderer test but the last builds on this frame, which keeps particle positions in
    // world coordinates, so a point given to place() can be handed unchanged to at() and lit().
    system.frame = -2;
    for (size_t i = 0; i < subModules.size(); ++i) {
        // Children are named by index in the file's module list. The system itself is module 0, so
        // two sub-modules give the children 1 and 2.
        system.children.push_back(int32_t(i + 1));
    }
    // The order here has to match the child indices above: the system first, then the sub-modules
    // in the order given.
    file.modules = {particleSystemModule(system)};
    file.modules.insert(file.modules.end(), subModules.begin(), subModules.end());
    // The effect's one direct child is the system. start() relies on it being module 0 when it
    // casts mModules[0].
    file.effect.children = {0};
    return file;
}

SModuleBaseDesc inWorld() {
    SModuleBaseDesc m;
    m.frame = -2;
    return m;
}

// Brings up the renderer, a temporary disc of small textures and one model, and the effect manager
// for each test. A test calls start(), then place() for each particle, then drawFrame(), and last
// reads pixels through at() or lit().
class EffectPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bringUpRendererForPictures(16, &error)) << error;
        // The scratch memory may already exist, so it is made only when missing; TearDown kills it
        // either way.
        if (!gScratchMemory) {
            initScratchMemory();
        }
        // Ambient light, light enable and blend flag are static state of CMini3D that drawFrame()
        // overwrites. They are kept here and put back in TearDown so that later tests see them
        // unchanged.
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        mLightEnable = CMini3D::useLighting;
        mBlend = CMini3D::blendFlag;
        // Texture pixels are written as RGBA: 0xFF0000FF below is opaque red. The effect
        // variables' colours put alpha first instead, so the two kinds of constant can't be
        // swapped.
        mDisc.add("art/white.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        mDisc.add("art/_swatch_gray_000.tex",
                  makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0x000000FFu; })}));
        mDisc.add("art/red.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF0000FFu; })}));
        SModelDesc block;
        // Materials and effects name source files such as red.tga or block.smf, while the disc
        // holds the converted red.tex and block.smb. Both names must keep the same stem.
        block.materials = {SMaterialDesc{"", "red.tga", 0, 0}};
        // A flat square from -1 to 1 in x and y. The model tests take their expected edges and box
        // from these numbers.
        block.parts = {quadPart("face", 0, -1, -1, 1, 1, 0)};
        mDisc.add("models/block.smb", writeModelFile(block));
        mDisc.mount();
        CModelCache::init();
        CMini3D::cache2DTextures();
        CMini3D::removeTextureFromCache(nullptr);
        setPictureCamera();
        // Made last, once the disc, caches and camera are ready, and released first in TearDown.
        mRun = std::make_unique<CFlarionRun>();
    }
    void TearDown() override {
        mRun.reset(); // the effects release their models and textures first
        CModelCache::kill();
        killScratchMemory();
        killTexture();
        CMini3D::setAmbientLight(mAmbient[0], mAmbient[1], mAmbient[2]);
        CMini3D::setLightEnable(mLightEnable);
        CMini3D::blendFlag = mBlend;
        CMini3D::restoreVideoMode();
        CMini3D::idleCheckOnToggle = 1;
    }

    // Writes, caches and starts the effect; its particle system.
    CParticleSystem* start(const char* name, const SEffectFileDesc& file, bool useEffectHeap = true) {
        // The file is added after SetUp mounted the disc, so the disc is mounted again before the
        // effect is looked up.
        mDisc.add(effectFilePath(name), writeEffectFile(file));
        mDisc.mount();
        String error;
        CStrList messages;
        EXPECT_TRUE(gFlarion->cacheEffect(name, error, messages)) << static_cast<const char*>(error);
        // Only the latest handle is kept. Starting a second effect redirects place() to it, so the
        // particles of the first have to be placed before that.
        mHandle = gFlarion->startEffect(name, 0, useEffectHeap);
        EXPECT_NE(mHandle, 0);
        gFlarion->process(0.0f, 0); // the frames of the instance
        return static_cast<CParticleSystem*>(gFlarion->getEffect(name)->mModules[0]);
    }
    // A particle of the system at p.
    void place(CParticleSystem* system, const CVector& p) {
        CEffectInstance* instance = gFlarion->getEffectInstanceFromHandle(mHandle);
        // The new-particle passes run inside addParticle, and the position is written after them,
        // so p replaces whatever position they left.
        char* particle = system->addParticle(instance, system->getBlock(instance), 0.0f);
        ASSERT_NE(particle, nullptr);
        *particleField<CVector>(particle, system->mAttribOffset[eParticleAttribPosition]) = p;
    }
    // One frame: every live effect's node drawn, in a pass of that render mode.
    void drawFrame(int mode = 0) {
        CMini3D::toggle();
        CMini3D::beginScene();
        CMini3D::clear(3);
        CMini3D::setLightEnable(0);
        CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
        CMini3D::blendFlag = 1;
        auto list = std::make_unique<CDisplayList>();
        // Wide enough to hold every point the tests use, the farthest of which is 40 deep.
        list->visibleVolume.setToBox(CBoundingBox3D(CVector(-500, -500, -500), CVector(500, 500, 500)));
        gFlarion->addToDisplayList(*list, 0);
        SDisplayListCallbackInfo info{};
        info.reset();
        info.mode = ERenderMode(mode);
        info.displayList = list.get();
        // Nodes are called in list order with no sorting, so that order decides what is painted
        // over what.
        for (int i = 0; i < list->numNodes; ++i) {
            info.node = &list->nodes[i];
            list->nodes[i].callback(&info);
        }
        CMini3D::endScene();
    }
    // Projects a world point with the current camera, scales it to the frame buffer and reads the
    // nearest single pixel. It has to follow drawFrame() with the camera unmoved, or it samples a
    // different place from the one drawn.
    static SRGBPixel at(const CVector& p) {
        const float v[3] = {p.x, p.y, p.z};
        STVertex out{};
        CMini3D::rotatePoint(v, &out);
        return readEFBPixel(int(std::lround(out.sx * scaleX)), int(std::lround(out.sy * scaleY)));
    }
    // One channel above 60 is enough, so pure red counts as lit, while a pixel of 60, 60, 60 does
    // not.
    static bool lit(const CVector& p) {
        const SRGBPixel c = at(p);
        return c.r > 60 || c.g > 60 || c.b > 60;
    }

    // Members are destroyed in reverse order after TearDown, so the temporary disc goes before the
    // file system reset declared here.
    CFileSystemReset mFileSystem;
    CMini3DCameraGuard mCamera;
    CTempVertexBuffer mScratch;
    CTempDisc mDisc;
    CReportCapture mQuiet;
    std::unique_ptr<CFlarionRun> mRun;
    int mHandle = 0;
    float mAmbient[3] = {};
    int mLightEnable = 0;
    int mBlend = 0;
};

// The same variable fills both size entries; with 0 that is the half size worldSystem puts first.
SEffectModuleDesc sizedBy(int32_t variable) {
    return initialSizeModule(inWorld(), {1, -3, variable, variable});
}

TEST_F(EffectPictureTest, QuadsCoverWhereTheirParticlesProjectAndNothingFarFromThem) {
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    SQuadRendererDesc quads;
    quads.texture = "white.tga";
    CParticleSystem* system = start("sparks", worldSystem({sizedBy(0), quadRendererModule(inWorld(), quads)}));
    const CVector points[] = {CVector(-4, 2, 20), CVector(3, -1, 20), CVector(0, 0, 40)};
    for (const CVector& p : points) {
        place(system, p);
    }
    drawFrame();
    for (const CVector& p : points) {
        EXPECT_TRUE(lit(p)) << p.x << "," << p.y << "," << p.z;
        EXPECT_TRUE(lit(p + CVector(0.3f, 0.3f, 0))) << "within the half size";
    }
    // Each point is clear of every quad: (-4, 3, 20), for example, is 1 above a centre whose quad
    // reaches only 0.5 up.
    for (const CVector& p : {CVector(-4, -3, 20), CVector(6, 4, 20), CVector(-4, 3, 20), CVector(0, 1.5f, 40)}) {
        EXPECT_FALSE(lit(p)) << p.x << "," << p.y << "," << p.z;
    }
}

TEST_F(EffectPictureTest, AnAdditiveQuadBrightensWhatLiesUnderIt) {
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    SEffectVariableDesc red;
    red.type = 28;
    // Alpha first, then red 0xC0, which is 192 and so leaves room above the 150 the checks ask
    // for.
    red.colour = 0xFFC00000u;
    SEffectVariableDesc green;
    green.type = 28;
    green.colour = 0xFF00C000u;
    SQuadRendererDesc under;
    under.texture = "white.tga";
    // Copied from the lower quad so that the two differ only in how they are blended.
    SQuadRendererDesc over = under;
    over.destBlend = 1; // added to what is drawn
    over.polyFlagBit6 = 0;
    SEffectFileDesc a =
        worldSystem({sizedBy(0), variableModule(7, inWorld(), 1), quadRendererModule(inWorld(), under)});
    a.variables.push_back(red);
    SEffectFileDesc b = worldSystem({sizedBy(0), variableModule(7, inWorld(), 1), quadRendererModule(inWorld(), over)});
    b.variables.push_back(green);
    b.variables[0] = halfSize(1.0f);
    // The newest instance is drawn first: the additive one is started first so that it comes last.
    CParticleSystem* additive = start("over", b);
    // Must come before the second start(), which changes the handle place() uses.
    place(additive, CVector(1, 0, 10));
    // The argument is evaluated before place() runs, so mHandle already belongs to the red effect
    // when the particle is added.
    place(start("under", a), CVector(0, 0, 20));
    drawFrame();
    // The green square (x 0 to 2 at depth 10) covers the right half of the red one (x ±0.5 at 20).
    const SRGBPixel both = at(CVector(0.3f, 0, 20));
    const SRGBPixel redOnly = at(CVector(-0.3f, 0, 20));
    const SRGBPixel greenOnly = at(CVector(1.8f, 0, 10));
    EXPECT_GT(redOnly.r, 150);
    EXPECT_LT(redOnly.g, 40);
    // A green quad that replaced the red would fail here; one that was hidden by it would fail the
    // next check.
    EXPECT_GT(both.r, 150) << "the red still shows through";
    EXPECT_GT(both.g, 150) << "and the green is added to it";
    EXPECT_GT(greenOnly.g, 150);
    EXPECT_LT(greenOnly.r, 40);
}

TEST_F(EffectPictureTest, ATwoParticleStripCoversTheSegmentBetweenThem) {
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    SStripRendererDesc strip;
    strip.texture = "white.tga";
    strip.facing = 1;
    CParticleSystem* system = start("trail", worldSystem({sizedBy(0), stripRendererModule(inWorld(), strip)}));
    place(system, CVector(-4, 0, 20));
    place(system, CVector(4, 0, 20));
    drawFrame();
    for (float x : {-3.5f, -1.0f, 0.0f, 2.0f, 3.5f}) {
        EXPECT_TRUE(lit(CVector(x, 0, 20))) << x;
        EXPECT_TRUE(lit(CVector(x, 0.3f, 20))) << x << " within the half width";
    }
    // The strip spans x -4 to 4 and y ±0.5, so these points lie above, below and past each end.
    for (const CVector& p : {CVector(0, 1.5f, 20), CVector(0, -1.5f, 20), CVector(6, 0, 20), CVector(-6, 0, 20)}) {
        EXPECT_FALSE(lit(p)) << p.x << "," << p.y;
    }
}

TEST_F(EffectPictureTest, AModelRendererDrawsItsModelWhereItsParticleIsMovedByItsPivot) {
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    // The third entry selects the pivot: -4 leaves the block centred on its particle, while the
    // next test gives a variable's index there. The last entry is the lighting switch.
    SEffectFileDesc file = worldSystem({modelRendererModule(inWorld(), {"block.smf", "", -4, 0})});
    CParticleSystem* system = start("rocks", file);
    const auto* renderer = static_cast<const CModelRendererModule*>(system->mChildren[0]);
    ASSERT_NE(renderer->mModelInstance.getModelPtr(), nullptr);
    place(system, CVector(5, 3, 25));
    drawFrame();
    const SRGBPixel centre = at(CVector(5, 3, 25));
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 60);
    EXPECT_TRUE(lit(CVector(5.8f, 2.2f, 25))) << "the block's corner";
    // Nothing may be left at the world origin, and the block, spanning y 2 to 4, must not reach 5.
    EXPECT_FALSE(lit(CVector(0, 0, 25)));
    EXPECT_FALSE(lit(CVector(5, 5, 25)));
}

TEST_F(EffectPictureTest, APivotOfOneUpDrawsTheModelAFootBelowAndGrowsItsBoxByAFoot) {
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    SEffectVariableDesc up;
    up.type = 13;
    up.numbers = {0, 1, 0};
    SEffectFileDesc file = worldSystem({modelRendererModule(inWorld(), {"block.smf", "", 1, 0})});
    file.variables.push_back(up);
    CParticleSystem* system = start("rocks", file);
    place(system, CVector(0, 0, 25));
    drawFrame();
    // With the particle at y 0 and the pivot 1 up, the block spans y -2 to 0. Without the pivot it
    // would span -1 to 1, and the point at 0.5 would be lit.
    EXPECT_TRUE(lit(CVector(0, -1.5f, 25))) << "the block's lower half, a foot down";
    EXPECT_FALSE(lit(CVector(0, 0.5f, 25))) << "its upper half is gone from there";
    CBoundingBox3D box;
    system->mChildren[0]->calculateBoundingBox(box, gFlarion->getEffectInstanceFromHandle(mHandle));
    EXPECT_FLOAT_EQ(box.max.y, 2.0f) << "the model's box (±1) grown by the pivot's length";
    // The growth is by length on every axis, so x widens from -1 to -2 although the pivot has no x
    // part.
    EXPECT_FLOAT_EQ(box.min.x, -2.0f);
}

// Reads only flags and draw counts, never pixels, so it needs no check for a context.
TEST_F(EffectPictureTest, ALitModelRendererDrawsInLaterPassesAndAnUnlitOneDoesNot) {
    for (int lit : {0, 1}) {
        SCOPED_TRACE(lit);
        // Both turns cache a different file under the same name, so the cache is emptied first.
        gFlarion->resetEffectCache();
        CParticleSystem* system =
            start("rocks", worldSystem({modelRendererModule(inWorld(), {"block.smf", "", -4, lit})}));
        place(system, CVector(0, 0, 25));
        // 66 is 2 with bit 64 added; only the unlit renderer carries that bit.
        EXPECT_EQ(system->mChildren[0]->getDisplayListFlags(), lit ? 2u : 66u);
        for (int mode : {0, 1}) {
            drawFrame(mode); // the frame's counts start at 0
            EXPECT_EQ(CMini3D::stats.listCount > 0, mode == 0 || lit == 1) << "mode " << mode;
        }
    }
}

TEST_F(EffectPictureTest, AnEffectOfEveryModuleTypeButSoundLoadsRunsAndDraws) {
    // The animated model of the animated-model renderer: two bones, no animation files needed.
    SSkeletonDesc skeleton;
    skeleton.bones = {SBoneDesc{}, SBoneDesc{}};
    skeleton.bones[0].name = "root";
    skeleton.bones[1].name = "tip";
    skeleton.bones[1].parent = 0;
    mDisc.add("skeletal/stick.skb", writeSkeletonFile(skeleton));
    SSkinnedModelDesc stick;
    stick.skeleton = "stick.skl";
    stick.boneCount = 2;
    stick.lodCount = 1; // one level of detail, with nothing in it
    stick.materials = {SMaterialDesc{"", "white.tga", 0, 0}};
    mDisc.add("skeletal/stick.bfm", writeSkinnedModelFile(stick));
    initSkeletalSystem();
    mDisc.add(effectFilePath("child"), writeEffectFile(worldSystem({})));

    SEffectFileDesc file;
    SEffectVariableDesc rate;
    rate.numbers = {60.0f};
    SEffectVariableDesc up;
    up.type = 13;
    up.numbers = {0, 4, 0};
    // The half size is variable 2 here, not 0 as in worldSystem: 0 is the emission rate and 1 the
    // upward vector. The module indices below follow this order.
    file.variables = {rate, up, halfSize(0.25f)};
    SModuleBaseDesc system;
    system.frame = 0;
    // Must equal the number of modules listed after the system, now 21. A module added to that
    // list needs a higher bound to become a child.
    for (int i = 1; i <= 21; ++i) {
        system.children.push_back(i);
    }
    SModuleBaseDesc at;
    at.frame = 0;
    SModuleBaseDesc emitterBase = at;
    emitterBase.shape.type = 3;
    SEmitterDesc emission;
    // An index, not a rate: it picks variable 0, which is 60 per second.
    emission.rate = 0;
    SCollisionPlaneDesc floor;
    floor.groundPlane = 0;
    SQuadRendererDesc quads;
    quads.texture = "white.tga";
    quads.sortMode = 1;
    quads.flipUChance = 50.0f;
    SStripRendererDesc strip;
    strip.texture = "white.tga";
    SColorCurveDesc fade;
    fade.type = 1;
    fade.keys = {{0, 1, 1, 1, 1}, {1, 0, 1, 1, 1}};
    file.modules = {particleSystemModule(system),
                    emitterModule(emitterBase, emission),
                    variableModule(3, at, 1),
                    initialSizeModule(at, {1, -3, 2, 2}),
                    initialOrientationModule(at, {-5, 2}),
                    variableModule(6, at, -5),
                    variableModule(7, at, -6),
                    variableModule(8, at, -3),
                    variableModule(9, at, -4),
                    dragModule(at, {-2, 0}),
                    attractionModule(at, {-2, 1}),
                    sizeMultiplierModule(at, {-3, -3, -3}),
                    colorModule(at, fade),
                    animatedTextureModule(at, {1, 8.0f, 4, 1, -2}),
                    orientWithVelocityModule(at),
                    quadRendererModule(at, quads),
                    stripRendererModule(at, strip),
                    metaEffectModule(at, {"child", -2, 1}),
                    collisionPlaneModule(inWorld(), floor),
                    modelRendererModule(at, {"block.smf", "", -4, 0}),
                    deformableModelRendererModule(at, {"stick.bfm", "NULL", -4, 0}),
                    collisionModule(at, {"sweep", 0, {}, ""})};
    file.effect.children = {0};
    // An animated model in every particle is more than the effect heap holds for long.
    CParticleSystem* everything = start("everything", file, false);
    // Modules in frame 0 follow the effect, so moving it before the run brings the particles to
    // depth 30, where the pixels are sampled.
    gFlarion->setEffectPosition(mHandle, CVector(0, 0, 30));
    for (int frame = 0; frame < 30; ++frame) {
        gFlarion->process(1.0f / 30.0f, 0);
    }
    CEffectInstance* instance = gFlarion->getEffectInstanceFromHandle(mHandle);
    const int particles = everything->getParticleCount(instance);
    // Thirty steps of 1/30 second at 60 a second give about 60 births, so 20 leaves room for
    // particles that have died.
    EXPECT_GT(particles, 20);
    EXPECT_GT(CFlarionRun::liveInstances(), 1) << "the particles' children run";
    EXPECT_TRUE(CFlarionRun::heapValid());
    // Only the drawing depends on a context; loading, running and the heap checks are tested on
    // every host.
    if (GXHostHasContext()) {
        drawFrame();
        int shown = 0;
        for (float x = -2.0f; x <= 2.0f; x += 0.25f) {
            for (float y = -1.0f; y <= 5.0f; y += 0.25f) {
                shown += lit(CVector(x, y, 30)) ? 1 : 0;
            }
        }
        EXPECT_GT(shown, 10) << "the particles drawn about the effect";
    }
    gFlarion->killEffect(mHandle);
    gFlarion->process(1.0f / 30.0f, 0);
    EXPECT_TRUE(CFlarionRun::heapValid());
    // Released from user to used: effects hold the animated model, and the model names its
    // skeleton, so each cache is cleared after whatever refers to its entries.
    gFlarion->resetEffectCache();
    CDeformableModelCache::removeUnused(false);
    CSkeletonCache::removeUnused(false);
}

} // namespace
