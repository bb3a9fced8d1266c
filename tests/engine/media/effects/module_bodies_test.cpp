// The bodies of the behaviour, collision, meta-effect and renderer modules: each written body
// reads back field by field (and so does its duplicate), a body cut short refuses the file, and
// dropped variables fall back to the constants the constructors use.
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/meta_effect.h"
#include "engine/media/effects/model_renderers.h"
#include "engine/media/effects/particle_behaviours.h"
#include "engine/media/effects/particle_collisions.h"
#include "engine/media/effects/particle_renderers.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/report_capture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Variables of the files: 0 a float, 1 a vector, 2 an orientation, 3 a colour.
std::vector<SEffectVariableDesc> fourVariables() {
    // The modules below refer to these variables by their place in the returned list, and the
    // checks compare against mVariables at the same places. Reordering the list breaks both, so
    // add new ones at the end.
    SEffectVariableDesc f;
    f.numbers = {2.0f};
    SEffectVariableDesc v;
    v.type = 13;
    v.numbers = {1, 2, 3};
    SEffectVariableDesc o;
    o.type = 23;
    o.numbers = {0, 0.5f, 0};
    SEffectVariableDesc c;
    c.type = 28;
    c.colour = 0xFF00FF00u;
    return {f, v, o, c};
}

// A particle system (module 0) holding the module under test (module 1).
SEffectFileDesc fileWith(const SEffectModuleDesc& module) {
    // Ties the file together by index: the effect's child is module 0, the system, whose child is
    // module 1. The tests therefore find the module under test at mModules[1], and read errors
    // about it name "module 1".
    SEffectFileDesc file;
    file.variables = fourVariables();
    SModuleBaseDesc system;
    system.children = {1};
    file.modules = {particleSystemModule(system), module};
    file.effect.children = {0};
    return file;
}

using Check = std::function<void(const CFlarionModule&, const CEffect&)>;

// The check gets the effect along with the module because fields that refer to variables are
// compared by address. It runs on the loaded module and again on its duplicate, so it must hold
// for both.
struct SBodyCase {
    const char* name;
    SEffectModuleDesc module;
    Check check;
};

// An unchecked cast: T must be the module's real class, which each case ensures by pairing its
// written body with the matching type.
template <class T> const T& as(const CFlarionModule& m) {
    return static_cast<const T&>(m);
}

// Where a body refers to a variable, a number from 0 up is a place in fourVariables(), and a
// negative one picks a built-in constant. The checks show three: -2 is the float zero, -3 the
// float one and -4 the zero vector. A new module type needs a case here to be covered by both the
// read-back test and the cut-short test.
std::vector<SBodyCase> everyBody() {
    SModuleBaseDesc base;
    base.frame = 0;
    SQuadRendererDesc quads;
    quads.billboardAxis = 2;
    quads.billboardStyle = 1;
    quads.destBlend = 1;
    quads.sortMode = 1;
    // The two neighbouring flags get opposite values, as the two flip chances below get different
    // ones, so a reader that swaps a pair fails the check.
    quads.polyFlagBit7 = 1;
    quads.polyFlagBit6 = 0;
    quads.texture = "spark.tga";
    quads.useMaterial = 1;
    quads.material = "glow";
    quads.roundNormals = 1;
    quads.flipUChance = 50.0f;
    quads.flipVChance = 100.0f;
    quads.pivot = 1;
    quads.lit = 1;
    SStripRendererDesc strip;
    strip.facing = 2;
    strip.destBlend = 1;
    strip.texture = "trail.tga";
    strip.textureRepeat = 3.0f;
    // This 0 is a variable's place in the list, not an amount, unlike the repeat above it, which
    // is stored as a plain number.
    strip.textureScroll = 0;
    strip.lit = 1;
    SCollisionPlaneDesc plane;
    plane.groundPlane = 1;
    plane.groundOffset = 0.25f;
    plane.kill = 1;
    // The four numbers are the separate-bounce flag, then the variables for the bounce, the normal
    // bounce and the tangent bounce. Here they give true, variable 0, the constant zero and
    // variable 0.
    plane.bounce = {1, 0, -2, 0};
    plane.contactEffect = "splash";
    SCollisionDesc collision;
    collision.name = "walls";
    collision.kill = 1;
    collision.bounce = {0, 0, -3, -3};
    collision.contactEffect = "puff";
    SColorCurveDesc curve;
    curve.type = 1;
    // A key's time comes first and its mB last, so the final 1 of the second key is the value that
    // the colour check looks for.
    curve.keys = {{0.0f, 1, 1, 0, 0}, {1.0f, 0, 0, 0, 1}};
    return {
        {"initial velocity", variableModule(3, base, 1),
         [](const CFlarionModule& m, const CEffect& e) {
             // Compares addresses, not values: the module must point at the effect's own variable,
             // and a copy holding the same vector would fail.
             EXPECT_EQ(as<CInitialVelocityModule>(m).mVelocity, e.mVariables[1]);
             EXPECT_EQ(m.mModuleFlags, 0x20u);
         }},
        {"initial size", initialSizeModule(base, {0, 0, -3, 0}),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& s = as<CInitialSizeModule>(m);
             EXPECT_FALSE(s.mUseAspect);
             // The aspect's variable is read and kept although the flag before it switches the
             // aspect off. Skipping it would shift the two sizes that follow in the body.
             EXPECT_EQ(s.mAspect, e.mVariables[0]);
             EXPECT_EQ(s.mSizeX, &kFlarionConstantOneFloat);
             EXPECT_EQ(s.mSizeY, e.mVariables[0]);
         }},
        {"initial orientation", initialOrientationModule(base, {2, 1}),
         [](const CFlarionModule& m, const CEffect& e) {
             EXPECT_EQ(as<CInitialOrientationModule>(m).mOrientation, e.mVariables[2]);
             // The body {2, 1} holds two kinds of number: 2 is the place of the orientation
             // variable, 1 is the mode itself.
             EXPECT_EQ(as<CInitialOrientationModule>(m).mOrientMode, 1);
         }},
        {"rotation rate", variableModule(6, base, 2),
         [](const CFlarionModule& m, const CEffect& e) {
             EXPECT_EQ(as<CInitialRotationRateModule>(m).mRotationRate, e.mVariables[2]);
         }},
        {"initial colour", variableModule(7, base, 3),
         [](const CFlarionModule& m, const CEffect& e) {
             EXPECT_EQ(as<CInitialColorModule>(m).mColor, e.mVariables[3]);
         }},
        {"lifetime", variableModule(8, base, 0),
         [](const CFlarionModule& m, const CEffect& e) {
             EXPECT_EQ(as<CLifetimeModule>(m).mLifetime, e.mVariables[0]);
         }},
        {"acceleration", variableModule(9, base, 1),
         [](const CFlarionModule& m, const CEffect& e) {
             EXPECT_EQ(as<CAccelerationModule>(m).mAcceleration, e.mVariables[1]);
             EXPECT_EQ(m.mModuleFlags, 0x60u);
         }},
        {"drag", dragModule(base, {0, 1}),
         [](const CFlarionModule& m, const CEffect& e) {
             EXPECT_EQ(as<CDragModule>(m).mDrag, e.mVariables[0]);
             EXPECT_EQ(as<CDragModule>(m).mDragMode, 1);
         }},
        {"attraction", attractionModule(base, {0, 2}),
         [](const CFlarionModule& m, const CEffect& e) {
             EXPECT_EQ(as<CAttractionModule>(m).mStrength, e.mVariables[0]);
             EXPECT_EQ(as<CAttractionModule>(m).mFalloff, 2);
         }},
        {"size multiplier", sizeMultiplierModule(base, {0, -3, 0}),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& s = as<CSizeMultiplierModule>(m);
             EXPECT_EQ(s.mScaleX, e.mVariables[0]);
             // Only the middle scale was written as -3, so this also shows that X, Y and Z are not
             // mixed up.
             EXPECT_EQ(s.mScaleY, &kFlarionConstantOneFloat);
             EXPECT_EQ(s.mScaleZ, e.mVariables[0]);
         }},
        {"colour", colorModule(base, curve),
         [](const CFlarionModule& m, const CEffect&) {
             const auto& c = as<CColorModule>(m);
             EXPECT_EQ(c.mColorCurve.mType, 1);
             // Asserted first because the next line indexes the second key. A failure here leaves
             // only this lambda, and the test goes on to the next step.
             ASSERT_EQ(c.mColorCurve.mKeys.mCount, 2);
             EXPECT_EQ(c.mColorCurve.mKeys[1].mB, 1.0f);
         }},
        {"animated texture", animatedTextureModule(base, {2, 12.5f, 8, 1, 0}),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& a = as<CAnimatedTextureModule>(m);
             EXPECT_EQ(a.mPlayMode, 2);
             EXPECT_EQ(a.mFrameRate, 12.5f);
             EXPECT_EQ(a.mFrameCount, 8);
             EXPECT_TRUE(a.mBlendFrames);
             // The last 0 of the body is a variable's place, while the 2, 12.5, 8 and 1 before it
             // are stored as they are.
             EXPECT_EQ(a.mStartFrame, e.mVariables[0]);
         }},
        {"orient with velocity", orientWithVelocityModule(base),
         [](const CFlarionModule& m, const CEffect&) {
             EXPECT_EQ(as<COrientWithVelocityModule>(m).mAttribMask, 0u);
             EXPECT_EQ(as<COrientWithVelocityModule>(m).mProcessFlags, 0u);
         }},
        {"quad renderer", quadRendererModule(base, quads),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& q = as<CQuadRendererModule>(m);
             // The axis and style are written as the bare numbers 2 and 1. Naming the enumerators
             // here pins their values to the file format, so renumbering either enum would fail
             // this check.
             EXPECT_EQ(q.mBillboardAxis, eBillboardAxis_Up);
             EXPECT_EQ(q.mBillboardStyle, eBillboardStyle_EyeToParticle);
             EXPECT_EQ(q.mDestBlend, 1);
             EXPECT_EQ(q.mSortMode, 1);
             EXPECT_TRUE(q.mPolyFlagBit7);
             EXPECT_FALSE(q.mPolyFlagBit6);
             EXPECT_STREQ(q.mSurface.mTexture.name, "spark.tga");
             EXPECT_TRUE(q.mSurface.mUseMaterial);
             EXPECT_STREQ(q.mSurface.mMaterialName, "glow");
             EXPECT_TRUE(q.mRoundNormals);
             EXPECT_EQ(q.mFlipUChance, 50.0f);
             EXPECT_EQ(q.mFlipVChance, 100.0f);
             EXPECT_EQ(q.mPivot, e.mVariables[1]);
             EXPECT_EQ(q.mLit, 1);
             EXPECT_EQ(q.mModuleFlags, 0x30u);
         }},
        {"strip renderer", stripRendererModule(base, strip),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& s = as<CStripRendererModule>(m);
             EXPECT_EQ(s.mStripFacing, 2);
             EXPECT_EQ(s.mDestBlend, 1);
             EXPECT_STREQ(s.mSurface.mTexture.name, "trail.tga");
             EXPECT_FALSE(s.mSurface.mUseMaterial);
             // The strip's description names no material, so the flag reads false and the name is
             // this default.
             EXPECT_STREQ(s.mSurface.mMaterialName, "fx_default");
             EXPECT_EQ(s.mTextureRepeat, 3.0f);
             EXPECT_EQ(s.mTextureScroll, e.mVariables[0]);
             EXPECT_EQ(s.mLit, 1);
             EXPECT_EQ(s.mProcessFlags, uint32_t(eParticleProcessKeepOrder));
         }},
        {"meta effect", metaEffectModule(base, {"sparks", 0, 0}),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& meta = as<CMetaEffectModule>(m);
             EXPECT_STREQ(meta.mEffectName, "sparks");
             EXPECT_EQ(meta.mStartAt, e.mVariables[0]);
             EXPECT_FALSE(meta.mFollowParticle);
             EXPECT_EQ(meta.mAttribMask, 2113u);
         }},
        {"collision plane", collisionPlaneModule(base, plane),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& p = as<CCollisionPlaneModule>(m);
             EXPECT_TRUE(p.mUseGroundPlane);
             EXPECT_EQ(p.mGroundOffset, 0.25f);
             EXPECT_TRUE(p.mKillOnContact);
             EXPECT_TRUE(p.mBounce.mSeparateBounce);
             EXPECT_EQ(p.mBounce.mBounce, e.mVariables[0]);
             EXPECT_EQ(p.mBounce.mNormalBounce, &kFlarionConstantZeroFloat);
             // Variable 0 again, while the normal bounce between is the constant zero: the three
             // bounces are read in the order bounce, normal, tangent.
             EXPECT_EQ(p.mBounce.mTangentBounce, e.mVariables[0]);
             EXPECT_STREQ(p.mContactEffectName, "splash");
         }},
        {"model renderer", modelRendererModule(base, {"rock.smf", "", 1, 1}),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& r = as<CModelRendererModule>(m);
             EXPECT_STREQ(r.mModelInstance.getModelName(), "rock.smf");
             EXPECT_EQ(r.mPivot, e.mVariables[1]);
             EXPECT_EQ(r.mLit, 1);
             EXPECT_EQ(r.mAttribMask, 113u);
         }},
        {"animated-model renderer", deformableModelRendererModule(base, {"bird", "flap", -4, 0}),
         [](const CFlarionModule& m, const CEffect&) {
             const auto& r = as<CDeformableModelRendererModule>(m);
             EXPECT_STREQ(r.mTemplateInstance.getModelName(), "bird");
             EXPECT_STREQ(r.mAnimationName, "flap");
             // Written as -4. A pivot is a vector, so its constant is the zero vector and not the
             // float zero that -2 gives the plane's bounce.
             EXPECT_EQ(r.mPivot, &kFlarionConstantZeroVector);
             EXPECT_EQ(r.mLit, 0);
             EXPECT_EQ(r.mAttribMask, 4209u);
         }},
        {"world collision", collisionModule(base, collision),
         [](const CFlarionModule& m, const CEffect& e) {
             const auto& c = as<CCollisionModule>(m);
             EXPECT_STREQ(c.mName, "walls");
             EXPECT_TRUE(c.mKillOnContact);
             // With the flag at 0 only the common bounce is checked; the other two were written as
             // -3.
             EXPECT_FALSE(c.mBounce.mSeparateBounce);
             EXPECT_EQ(c.mBounce.mBounce, e.mVariables[0]);
             EXPECT_STREQ(c.mContactEffectName, "puff");
             EXPECT_EQ(c.mAttribMask, 8199u);
         }},
    };
}

TEST(ModuleBodyTest, EveryWrittenBodyReadsBackAndSoDoesItsDuplicate) {
    for (const SBodyCase& c : everyBody()) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::unique_ptr<CEffect> effect = loadEffect(fileWith(c.module), &error);
        ASSERT_NE(effect, nullptr) << error;
        const CFlarionModule* module = effect->mModules[1];
        EXPECT_EQ(module->getType(), c.module.type);
        // Every module is written with frame 0 and must come out with a frame, except the initial
        // orientation, which must have none in spite of what its base says.
        EXPECT_EQ(module->mFrame == nullptr, c.module.type == eFlarionModule_InitialOrientation);
        c.check(*module, *effect);
        if (c.module.type == eFlarionModule_OrientWithVelocity) {
            // This type alone refuses to be duplicated and answers null, so the copy's check is
            // skipped for it.
            EXPECT_EQ(effect->createNewDuplicateModule(module), nullptr);
            continue;
        }
        // The caller owns the duplicate. It is declared after the effect and so destroyed before
        // it, while the variables it points at still exist.
        std::unique_ptr<CFlarionModule> copy(effect->createNewDuplicateModule(module));
        ASSERT_NE(copy, nullptr);
        // Checked against the original effect: the duplicate must share that effect's variables
        // rather than bring its own.
        c.check(*copy, *effect);
    }
}

TEST(ModuleBodyTest, ABodyCutShortRefusesTheFile) {
    std::string effectBlock;
    // Written only for its length. Every file from fileWith() has the same effect block, with the
    // one child 0, so an empty module serves to measure it.
    writeModuleBase(effectBlock, fileWith(SEffectModuleDesc{}).effect);
    std::string baseBlock;
    SModuleBaseDesc base;
    base.frame = 0;
    writeModuleBase(baseBlock, base);
    for (const SBodyCase& c : everyBody()) {
        SCOPED_TRACE(c.name);
        // A body as long as the bare base has no fields of its own, as with a module that only
        // switches a behaviour on. Cutting it would damage the base instead.
        if (c.module.body.size() == baseBlock.size()) {
            continue; // nothing of its own to cut
        }
        const std::string bytes = writeEffectFile(fileWith(c.module));
        // The module's last field is missing, and the effect's block after it.
        const size_t cut = bytes.size() - effectBlock.size() - 4;
        std::string error;
        EXPECT_EQ(loadEffect(bytes.substr(0, cut), &error), nullptr);
        // The message has to name module 1. Any other place would mean that the cut fell outside
        // the body under test, or that the reader ran past its end unnoticed.
        EXPECT_EQ(error, "The effect file ends inside module 1");
    }
}

TEST(ModuleBodyTest, ARendererTextureNameTheSlotCannotHoldRefusesTheFile) {
    // 63 characters fit the texture slot with its terminator; one more is a damaged file, refused
    // like one cut short, not a stop of the program.
    CReportCapture quiet;
    for (const size_t length : {size_t(63), size_t(64), size_t(300)}) {
        SCOPED_TRACE(length);
        SQuadRendererDesc quads;
        // The prefix is three characters, as the doubled backslash stands for one, so the whole
        // name has exactly `length` characters: for 63 that is 3 + 60.
        quads.texture = "fx\\" + std::string(length - 3, 'g');
        SStripRendererDesc strip;
        strip.texture = quads.texture;
        // Both renderers carry a surface with a texture name, so each has to accept and refuse the
        // same lengths.
        for (const SEffectModuleDesc& module :
             {quadRendererModule(SModuleBaseDesc{}, quads), stripRendererModule(SModuleBaseDesc{}, strip)}) {
            std::string error;
            std::unique_ptr<CEffect> effect = loadEffect(fileWith(module), &error);
            // 63 is the only length here that loads. 64 misses by just the terminator, and 300 is
            // far past the slot.
            if (length == 63) {
                ASSERT_NE(effect, nullptr) << error;
            } else {
                EXPECT_EQ(effect, nullptr);
                EXPECT_EQ(error, "The effect file ends inside module 1");
            }
        }
    }
}

TEST(ModuleBodyTest, DroppedVariablesFallBackToTheConstructorsConstants) {
    // The lambda is called on the spot to set the pivot to variable 1, the vector; the other
    // modules below use variable 0, the float.
    SEffectFileDesc file = fileWith(quadRendererModule(SModuleBaseDesc{}, [] {
        SQuadRendererDesc q;
        q.pivot = 1;
        return q;
    }()));
    SModuleBaseDesc system;
    system.children = {1, 2, 3, 4};
    // fileWith() lists a single child, so the system is replaced by one that names all four
    // modules. Their places in file.modules, 1 to 4, are the indices used in the checks.
    file.modules[0] = particleSystemModule(system);
    // The flag is on, and the aspect and both sizes refer to variable 0, so one removal must reset
    // several fields of the same module.
    file.modules.push_back(initialSizeModule(SModuleBaseDesc{}, {1, 0, 0, 0}));
    file.modules.push_back(collisionPlaneModule(SModuleBaseDesc{}, {0, 0.0f, 0, {1, 0, 0, 0}, ""}));
    file.modules.push_back(metaEffectModule(SModuleBaseDesc{}, {"child", 0, 1}));
    std::unique_ptr<CEffect> effect = loadEffect(file);
    ASSERT_NE(effect, nullptr);
    effect->removeVariablePointer(effect->mVariables[0]);
    // Relies on the first removal leaving the list's places alone: index 1 must still be the
    // vector, or the pivot below would not fall back.
    effect->removeVariablePointer(effect->mVariables[1]);
    // Each field has a fallback of its own type and meaning: the pivot gets the zero vector, so
    // quads stay centred on no offset, while sizes and bounces get one.
    EXPECT_EQ(static_cast<CQuadRendererModule*>(effect->mModules[1])->mPivot, &kFlarionConstantZeroVector);
    const auto* size = static_cast<CInitialSizeModule*>(effect->mModules[2]);
    EXPECT_EQ(size->mAspect, &kFlarionConstantOneFloat);
    EXPECT_EQ(size->mSizeY, &kFlarionConstantOneFloat);
    const auto* plane = static_cast<CCollisionPlaneModule*>(effect->mModules[3]);
    EXPECT_EQ(plane->mBounce.mTangentBounce, &kFlarionConstantOneFloat);
    // The start falls back to zero, not one: a start at 0 % lets the child begin in the particle's
    // first pass.
    EXPECT_EQ(static_cast<CMetaEffectModule*>(effect->mModules[4])->mStartAt, &kFlarionConstantZeroFloat);
}

} // namespace
