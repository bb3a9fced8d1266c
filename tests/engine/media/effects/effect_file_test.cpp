// The effect file as a whole: a written file reads back, the faults that stop the program
// (version, variable references, module count and types), files that end early or hold a
// module tree that cannot run, the module factory and duplicates, render groups, variable
// lookups, memory sizes and dropped variables.
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/ref_frames.h"
#include "engine/media/effects/shape_modules.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tests/support/report_capture.h"
#include "tools/content/asset_dependency_writer.h"

#include <gtest/gtest.h>

namespace {

// Variables: 0 a float constant 12, 1 a colour code input "Tint". Frames: the effect's, and an
// orient frame. Modules: 0 a system with 1 an emitter (a sphere of radius 3, rate variable 0)
// and 2 a skeletal emitter of two bones.
SEffectFileDesc sampleFile() {
    SEffectFileDesc file;
    // The early-ending test measures this list to find its first cut, so it takes the list from
    // here rather than repeating it.
    file.dependencies = {"source.fx", "texture.tex"};
    file.defaultDuration = 2.5f;
    file.sortBias = -4.0f;
    SEffectVariableDesc rate;
    rate.numbers = {12.0f};
    SEffectVariableDesc tint;
    tint.type = 31;
    tint.name = "Tint";
    tint.colour = 0xFF102030u;
    file.variables = {rate, tint};
    SRefFrameDesc orient;
    orient.type = 5;
    orient.parentFrame = 0;
    file.frames = {SRefFrameDesc{}, orient};
    SModuleBaseDesc system;
    system.frame = 0;
    // Children are named by their place in file.modules below, so reordering that list means
    // changing these numbers too.
    system.children = {1, 2};
    SModuleBaseDesc emitter;
    emitter.frame = 1;
    emitter.shape.type = 3;
    emitter.shape.radii[0] = 3.0f;
    SEmitterDesc e;
    e.rate = 0;
    e.burstMode = 1;
    // A negative reference can name a built-in constant instead of an entry in file.variables; -2
    // loads as the constant zero.
    e.burstCount = -2;
    SSkeletalEmitterDesc skeletal;
    // Eighty characters reach index 79, the one the read-back test looks at.
    skeletal.unnamed = std::string(80, 'x');
    // Each entry is the enabled flag, the size and the density. Bone 0 is switched off and bone 1
    // on, so a flag that was ignored or read from the wrong entry shows up.
    skeletal.bones = {{0, 2.0f, 4.0f}, {1, 0.5f, 8.0f}};
    file.modules = {particleSystemModule(system), emitterModule(emitter, e),
                    skeletalEmitterModule(SModuleBaseDesc{}, skeletal)};
    file.effect.frame = -2; // whatever the block names, the effect's frame is frame 0
    file.effect.children = {0};
    return file;
}

TEST(EffectFileTest, AWrittenFileReadsBack) {
    std::string error;
    std::unique_ptr<CEffect> effect = loadEffect(sampleFile(), &error);
    ASSERT_NE(effect, nullptr) << error;
    EXPECT_EQ(effect->mDefaultDuration, 2.5f);
    EXPECT_EQ(effect->mSortBias, -4.0f);
    ASSERT_EQ(effect->mVariables.mCount, 2);
    EXPECT_EQ(effect->mVariables[0]->mType, eFlarionVariable_FloatConstant);
    EXPECT_EQ(effect->mVariables[1]->mEffect, effect.get());
    EXPECT_EQ(effect->mFrames.getFrameCount(), 2);
    // sampleFile() writes -2 for the effect's frame, so finding frame 0 here shows that the
    // written value has no say.
    EXPECT_EQ(effect->mFrame, effect->mFrames.getFrame(0));
    ASSERT_EQ(effect->mModuleCount, 3);
    ASSERT_EQ(effect->mChildCount, 1);
    EXPECT_EQ(effect->mChildren[0], effect->mModules[0]);

    auto* system = static_cast<CParticleSystem*>(effect->mModules[0]);
    EXPECT_EQ(system->getType(), eFlarionModule_ParticleSystem);
    // Loading alone does not lay out the particle record: the size stays 0 and the attribute
    // offsets -1 until cache() runs further down.
    EXPECT_EQ(system->mParticleSize, 0);
    EXPECT_EQ(system->mAttribOffset[14], -1);
    auto* emitter = static_cast<CEmitterModule*>(effect->mModules[1]);
    EXPECT_EQ(emitter->mIndex, 1);
    EXPECT_EQ(emitter->mParent, system);
    EXPECT_EQ(emitter->mFrame, effect->mFrames.getFrame(1));
    ASSERT_NE(emitter->mShape, nullptr);
    EXPECT_EQ(emitter->mShape->getType(), eFlarionShape_Sphere);
    EXPECT_TRUE(emitter->mUseNormal);
    EXPECT_EQ(emitter->mRate, effect->mVariables[0]);
    // The emitter description leaves the normal speed alone, so this checks the default reference,
    // which is the shared constant one.
    EXPECT_EQ(emitter->mNormalSpeed, &kFlarionConstantOneFloat);
    EXPECT_TRUE(emitter->mBurstMode);
    EXPECT_EQ(emitter->mBurstCount, &kFlarionConstantZeroFloat) << "reference -2 is the zero constant";
    auto* skeletal = static_cast<CSkeletalEmitterModule*>(effect->mModules[2]);
    EXPECT_EQ(skeletal->mUnnamed[79], 'x');
    EXPECT_EQ(skeletal->mBoneCount, 2);
    EXPECT_FALSE(skeletal->mBoneEnabled[0]);
    EXPECT_TRUE(skeletal->mBoneEnabled[1]);
    EXPECT_EQ(skeletal->mBoneSize[1], 0.5f);
    EXPECT_EQ(skeletal->mBoneDensity[1], 8.0f);
    // The file lists two bones, so index 2 is the first entry that loading must leave untouched.
    EXPECT_EQ(skeletal->mBoneDensity[2], 10.0f) << "entries past the file keep their defaults";

    // -1 means the code inputs have not been counted yet. cache() counts them and finds one,
    // "Tint"; the float constant is not a code input.
    EXPECT_EQ(effect->mCodeInputCount, -1);
    CReportCapture quiet;
    effect->cache();
    EXPECT_TRUE(effect->mIsCached);
    EXPECT_EQ(effect->mCodeInputCount, 1);
    // Position and velocity take 12 bytes each and age takes 4: 12 + 12 + 4 = 28, which puts age
    // at offset 24.
    EXPECT_EQ(system->mParticleSize, 28) << "recomputed from the children: position, velocity, age";
    EXPECT_EQ(system->mAttribOffset[eParticleAttribAge], 24);
}

TEST(EffectFileTest, VariablesAreFoundByNameWhateverTheCase) {
    std::unique_ptr<CEffect> effect = loadEffect(sampleFile());
    ASSERT_NE(effect, nullptr);
    for (const char* name : {"Tint", "tint", "TINT", "tInT"}) {
        EXPECT_EQ(effect->getVariableFromName(name), effect->mVariables[1]) << name;
    }
    // The whole name has to match: a longer name that merely begins with "Tint" finds nothing, and
    // a null name gives null.
    EXPECT_EQ(effect->getVariableFromName("Tints"), nullptr);
    EXPECT_EQ(effect->getVariableFromName(nullptr), nullptr);
}

TEST(EffectFileTest, FilesEndingEarlyAreRefusedWhereverTheyEnd) {
    const std::string whole = writeEffectFile(sampleFile());
    // The uncut file has to load first; otherwise the refusals below could come from a fault in
    // the sample and not from the cut.
    ASSERT_NE(loadEffect(whole), nullptr);
    // A cut inside the dependency list is the skipping's own fatal stop; every later cut.
    std::string dependencies;
    // Rebuilds the list's bytes just to learn their length, so the first cut falls right behind
    // the list however long its names are.
    appendDependencyList(dependencies, sampleFile().dependencies);
    CReportCapture quiet;
    // The 4 is for the bytes ahead of the dependency list. The loop stops short of whole.size(),
    // so each string it loads lacks at least the last byte.
    for (size_t cut = 4 + dependencies.size(); cut < whole.size(); cut += 4) {
        std::string error;
        EXPECT_EQ(loadEffect(whole.substr(0, cut), &error), nullptr) << cut;
        EXPECT_FALSE(error.empty()) << cut;
    }
}

// The effect's own block is the file's last: a file that ends inside it, before the child
// indices, keeps the defaults of the fields it lacks (enabled, render key 1, no children).
TEST(EffectFileTest, AFileEndingInsideTheEffectsBlockKeepsTheMissingDefaults) {
    SEffectFileDesc file;
    // Both values differ from the defaults (enabled, key 1), so each check can tell a field that
    // was read from one that was missing.
    file.effect.enabled = 0;
    file.effect.renderKey = 7;
    const std::string whole = writeEffectFile(file);
    // Without children the block ends in three fields of 4 bytes: 12 in all. Adding a field behind
    // the region or listing a child here would shift every cut in the table.
    const size_t afterRegion = whole.size() - 12; // the flag, the key and the count follow
    const struct {
        size_t end;
        bool enabled;
        int renderKey;
    } cuts[] = {{afterRegion - 12, true, 1},
                {afterRegion, true, 1},
                {afterRegion + 4, false, 1},
                {afterRegion + 8, false, 7},
                {whole.size(), false, 7}};
    // At afterRegion + 4, for example, the flag is present but the key is not: enabled reads false
    // while the render key stays 1. At afterRegion + 8 the key 7 is there too, and only the child
    // count is missing.
    for (const auto& c : cuts) {
        std::string error;
        std::unique_ptr<CEffect> effect = loadEffect(whole.substr(0, c.end), &error);
        ASSERT_NE(effect, nullptr) << c.end << ": " << error;
        EXPECT_EQ(effect->mEnabled, c.enabled) << c.end;
        EXPECT_EQ(effect->mRenderKey, c.renderKey) << c.end;
        EXPECT_EQ(effect->mChildCount, 0) << c.end;
        EXPECT_EQ(effect->mFrame, effect->mFrames.getFrame(0)) << c.end;
    }
    // A child list cut short is refused.
    SEffectFileDesc listed = sampleFile();
    const std::string withChild = writeEffectFile(listed);
    std::string error;
    // Dropping two bytes leaves the child count of one whole but only part of the index it
    // promises, so falling back to defaults is no longer possible.
    EXPECT_EQ(loadEffect(withChild.substr(0, withChild.size() - 2), &error), nullptr);
    EXPECT_EQ(error, "The effect file ends inside the effect's own block");
}

TEST(EffectFileTest, ModuleTreesThatCannotRunAreRefused) {
    struct SCase {
        const char* name;
        std::vector<SEffectModuleDesc> modules;
        // The effect's own children. An empty list leaves module 0 without a parent, which is what
        // the third case needs.
        std::vector<int32_t> top;
        const char* message;
    } cases[] = {
        {"an emitter under the effect",
         {emitterModule(SModuleBaseDesc{}, SEmitterDesc{})},
         {0},
         "Module 0 is a particle sub-module outside a particle system"},
        {"a shape module under a system",
         {particleSystemModule([] {
              SModuleBaseDesc d;
              d.children = {1};
              return d;
          }()),
          SEffectModuleDesc{26,
                            [] {
                                std::string body;
                                writeShapeModuleBody(body, SModuleBaseDesc{}, SShapeDesc{3});
                                return body;
                            }()}},
         {0},
         "Module 0 is a particle system with child module 1, which is not a particle sub-module"},
        {"a module under nothing", {particleSystemModule(SModuleBaseDesc{})}, {}, "Module 0 is not under the effect"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SEffectFileDesc file;
        file.modules = c.modules;
        file.effect.children = c.top;
        std::string error;
        EXPECT_EQ(loadEffect(file, &error), nullptr);
        // rfind() from position 0 matches only at the start, so the error may go on after the
        // expected text but must begin with it.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(EffectFileDeathTest, AVersionOtherThanFiveStopsNamingBoth) {
    // One version on each side of 5, so both an older and a newer file are shown to stop.
    for (int version : {4, 6}) {
        SEffectFileDesc file;
        file.version = version;
        const std::string message = "Invalid effect version " + std::to_string(version) + ".  Current version is 5.";
        EXPECT_DEATH(loadEffect(file), message);
    }
}

TEST(EffectFileDeathTest, AReferenceToNoVariableStops) {
    // With one variable in the file, 0 is the only valid index and 1 is the first past the end.
    // Negative numbers are not wrong as such, since -2 is a built-in constant; -1 and -8 name
    // nothing.
    for (int reference : {-1, -8, 1}) {
        SEffectFileDesc file;
        file.variables = {SEffectVariableDesc{}};
        SModuleBaseDesc system;
        system.children = {1};
        SEmitterDesc e;
        e.rate = reference;
        file.modules = {particleSystemModule(system), emitterModule(SModuleBaseDesc{}, e)};
        file.effect.children = {0};
        EXPECT_DEATH(loadEffect(file), "Variable with " + std::to_string(reference) + " index not found in effect");
    }
}

TEST(EffectFileDeathTest, TooManyModulesOrAnUnknownTypeStopsNamingTheValueAndTheLimit) {
    SEffectFileDesc many;
    // Overrides the count in the file while no modules are written, so the stop has to come from
    // the count itself and not from reading modules.
    many.moduleCount = 97;
    EXPECT_DEATH(loadEffect(many), "Invalid effect module count 97.  The most is 96.");
    // -1 gives the count back to the writer, which then writes the real number of entries; the
    // message below names 97 again.
    many.moduleCount = -1;
    many.modules.assign(97, particleSystemModule(SModuleBaseDesc{}));
    EXPECT_DEATH(loadEffect(many), "Invalid effect module count 97.  The most is 96.");
    // 0 and 30 lie directly outside the valid range of 1 to 29, and -1 covers a negative type.
    for (int type : {0, 30, -1}) {
        SEffectFileDesc file;
        // The bad type stands second, behind a valid module, so that the message has to name
        // module 1 and not simply the first.
        file.modules = {particleSystemModule(SModuleBaseDesc{}), SEffectModuleDesc{type, ""}};
        // The expected text is a regular expression, so the parentheses are escaped to match
        // literally.
        EXPECT_DEATH(loadEffect(file), "Invalid effect module type " + std::to_string(type) +
                                           " \\(module 1\\).  Types run from 1 to 29.");
    }
}

TEST(EffectFileTest, TheFactoryCreatesEveryTypeTheFormatNames) {
    CEffect effect;
    // Runs past both ends of the range 1 to 29, so that types outside it are seen to give null and
    // not a module of some other type.
    for (int type = -2; type <= 31; ++type) {
        SCOPED_TRACE(type);
        // The caller owns what the factory returns: the module points at the effect but is not in
        // its module list, so it is freed here on each turn.
        std::unique_ptr<CFlarionModule> module(effect.createNewModule(EFlarionModuleType(type)));
        const bool built = type >= 1 && type <= 29;
        ASSERT_EQ(module != nullptr, built);
        if (built) {
            EXPECT_EQ(module->getType(), type);
            EXPECT_EQ(module->mEffect, &effect);
        }
    }
    std::unique_ptr<CFlarionModule> cone(effect.createNewModule(eFlarionModule_ConeShape));
    // A shape module's type also decides the volume it is built with, so the cone module must hold
    // a cone.
    EXPECT_EQ(static_cast<CShapeModule*>(cone.get())->mVolume->getType(), eFlarionShape_Cone);
}

TEST(EffectFileTest, DuplicatesTakeTheMembersButOwnNothingOfTheOriginal) {
    std::unique_ptr<CEffect> effect = loadEffect(sampleFile());
    ASSERT_NE(effect, nullptr);
    const auto* emitter = static_cast<const CEmitterModule*>(effect->mModules[1]);
    std::unique_ptr<CFlarionModule> copy(effect->createNewDuplicateModule(emitter));
    ASSERT_NE(copy, nullptr);
    const auto* e = static_cast<const CEmitterModule*>(copy.get());
    // Variables and frames belong to the effect, so the copy shares these pointers with the
    // original.
    EXPECT_EQ(e->mRate, emitter->mRate);
    EXPECT_EQ(e->mBurstCount, emitter->mBurstCount);
    EXPECT_TRUE(e->mBurstMode);
    EXPECT_EQ(e->mFrame, emitter->mFrame);
    EXPECT_EQ(e->mIndex, 1);
    ASSERT_NE(e->mShape, nullptr);
    // The shape is the exception to the sharing: each emitter has its own, so the copy needs a new
    // object with the same radius. A shared pointer would be freed with the copy and leave the
    // original dangling.
    EXPECT_NE(e->mShape, emitter->mShape);
    EXPECT_EQ(static_cast<const CFlarionSphere*>(e->mShape)->mRadii.x, 3.0f);
    // The copy is not linked into the tree, so it has no parent although the original sits under
    // the system.
    EXPECT_EQ(e->mParent, nullptr);

    std::unique_ptr<CFlarionModule> system(effect->createNewDuplicateModule(effect->mModules[0]));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->mChildCount, 0) << "the children stay with the original";
    const auto* skeletal = static_cast<const CSkeletalEmitterModule*>(effect->mModules[2]);
    std::unique_ptr<CFlarionModule> bones(effect->createNewDuplicateModule(skeletal));
    EXPECT_EQ(static_cast<CSkeletalEmitterModule*>(bones.get())->mBoneDensity[1], 8.0f);

    CSphereShapeModule shapeModule;
    // Shape modules and the effect itself cannot be duplicated. The answer is null, so callers
    // have to check it.
    EXPECT_EQ(effect->createNewDuplicateModule(&shapeModule), nullptr);
    EXPECT_EQ(effect->createNewDuplicateModule(effect.get()), nullptr);
}

TEST(EffectFileTest, RenderersGroupByKeyInModuleOrder) {
    struct SCase {
        const char* name;
        std::vector<int> keys; // one renderer per key, in module order; -100: not a renderer
        // Module indices per group, in ascending order of key. Keys 5, 1, 5, 3 give key 1 with
        // module 1, key 3 with module 3 and key 5 with modules 0 and 2.
        std::vector<std::vector<int>> groups;
        const char* message;
    } cases[] = {
        {"keys 5, 1, 5, 3", {5, 1, 5, 3}, {{1}, {3}, {0, 2}}, nullptr},
        {"no renderer", {-100, -100}, {}, nullptr},
        {"seventeen of one key",
         std::vector<int>(17, 1),
         {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
         "Too many modules in render group\n"},
        {"a key below the default", {1, 0}, {{1}, {0}}, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEffect effect;
        std::vector<int> drawn;
        for (int key : c.keys) {
            CFlarionModule* m = addModule(effect, new CTestRenderer(0, CBoundingBox3D(), &drawn, key));
            // Clearing the flags is what turns the test renderer into a module that the grouping
            // passes over.
            if (key == -100) {
                m->mModuleFlags = 0;
            }
        }
        CReportCapture log;
        effect.calculateRenderOrder();
        for (size_t g = 0; g < c.groups.size(); ++g) {
            const SRenderGroup& group = effect.mRenderGroups[g];
            // A group holds sixteen modules. With seventeen of one key, the first sixteen stay in
            // module order and module 16 is left out with a message.
            ASSERT_EQ(group.mCount, int(c.groups[g].size())) << g;
            for (int k = 0; k < group.mCount; ++k) {
                EXPECT_EQ(group.mModules[k], c.groups[g][size_t(k)]) << g << " " << k;
            }
        }
        // A count of -1 marks the first unused group, the end mark for whoever walks the list.
        EXPECT_EQ(effect.mRenderGroups[c.groups.size()].mCount, -1);
        if (c.message) {
            // Compares the whole log, so the message must appear exactly once with nothing else
            // beside it.
            EXPECT_EQ(log.text(), c.message);
        }
    }
}

TEST(EffectFileTest, SeventeenKeysKeepSixteenGroups) {
    CEffect effect;
    std::vector<int> drawn;
    for (int key = 0; key < 17; ++key) {
        // Keys fall as module indices rise: module 0 gets key 16 and module 16 gets key 0.
        // Grouping by order of arrival would therefore fail the checks below.
        addModule(effect, new CTestRenderer(0, CBoundingBox3D(), &drawn, 16 - key));
    }
    CReportCapture log;
    effect.calculateRenderOrder();
    EXPECT_EQ(log.text(), "Too many render groups\n");
    for (int g = 0; g < 16; ++g) {
        ASSERT_EQ(effect.mRenderGroups[g].mCount, 1);
        // Group g holds key g, which belongs to module 16 - g. The last group kept, 15, holds
        // module 1; module 0, with the highest key, is the one left out.
        EXPECT_EQ(effect.mRenderGroups[g].mModules[0], 16 - g) << "key " << g;
    }
}

TEST(EffectFileTest, MemorySizesAddUpAndDroppedVariablesBecomeConstants) {
    std::unique_ptr<CEffect> effect = loadEffect(sampleFile());
    ASSERT_NE(effect, nullptr);
    // The total is the effect object, its frames, its modules and its variables, each counted
    // once. A shape is counted inside its emitter's size, as the check further down shows, so it
    // must not be added again here.
    int expected = int(sizeof(CEffect)) + effect->mFrames.getMemorySizeInBytes();
    for (int i = 0; i < effect->mModuleCount; ++i) {
        expected += effect->mModules[i]->getMemorySizeInBytes();
    }
    for (int i = 0; i < effect->mVariables.mCount; ++i) {
        expected += effect->mVariables[i]->getMemorySizeInBytes();
    }
    EXPECT_EQ(effect->getMemorySizeInBytes(), expected);
    const CFlarionModule* emitter = effect->mModules[1];
    EXPECT_EQ(emitter->getMemorySizeInBytes(), int(sizeof(CEmitterModule)) + emitter->mShape->getMemorySizeInBytes());

    // References to the dropped variable fall back to the constant one, so the emitter's rate
    // never points at a variable that is gone. The burst count refers to something else and must
    // keep its zero.
    effect->removeVariablePointer(effect->mVariables[0]);
    EXPECT_EQ(static_cast<const CEmitterModule*>(emitter)->mRate, &kFlarionConstantOneFloat);
    EXPECT_EQ(static_cast<const CEmitterModule*>(emitter)->mBurstCount, &kFlarionConstantZeroFloat)
        << "other references stay";
}

} // namespace
