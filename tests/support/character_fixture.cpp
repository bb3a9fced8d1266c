// The characters' test world (see character_fixture.h).
#include "tests/support/character_fixture.h"

#include "engine/characters/character_info.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/material.h"
#include "engine/script/kelvo.h"
#include "tools/content/material_writer.h"
#include "tools/content/skeletal_sim_writer.h"

namespace {

// Writes a small cast of skinned models to a scratch disc in memory form and keeps global engine
// state from leaking between tests. A test calls addFigureFiles, mounts the disc and then binds
// instances to the models on it. The set-up fixes the random seed and clears the script fault, and
// the teardown empties the caches and puts the seed back. Animation lengths appear both in a
// skeleton and in the animation's own file, and the two have to agree.
SAnimationDesc animation(const std::string& name, int frames, std::vector<SAnimEventDesc> events = {}) {
    SAnimationDesc a;
    a.name = name;
    a.fileName = name + ".ani";
    a.frames = frames;
    a.nextAnimation = -2; // loops
    a.events = std::move(events);
    return a;
}

SAnimFileDesc animationFile(int frames) {
    SAnimFileDesc f;
    f.frames = frames;
    return f;
}

} // namespace

void CharacterTest::SetUp() {
    // The scratch disc runs the drive's thread: death tests must start a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Scratch memory is not released in TearDown, so just the first test in a process sets it up.
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    // The old seed is saved before it is overwritten, and the fixed one gives each test the same
    // run of random numbers whatever ran before it.
    mSavedSeed = gRandomNumber;
    gRandomNumber = 4321;
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
}

void CharacterTest::TearDown() {
    // Users are let go before what they use: cinematics and character infos first, then models,
    // then the skeletons, animation files and materials that models refer to.
    resetStreamingCinematCache();
    CCharacterInfoManager::reset();
    CSkeletalSimFileCache::reset();
    CDeformableModelCache::removeUnused(false);
    CSkeletonCache::removeUnused(false);
    CSkeletalAnimationFileCache::removeUnused(false);
    CMaterialCache::removeUnused(false);
    // Locals of the test body are already destroyed here, so a count above zero comes from
    // something that outlives the body.
    EXPECT_EQ(CDeformableModelCache::cacheUsedCount, 0) << "a model reference was kept";
    gRandomNumber = mSavedSeed;
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    KelvoVirtualMachine::nativeFunctionExceptionMessage = "";
}

uint32_t CharacterTest::boneHash(const char* name) {
    return computeStringHashIgnoreCase(name, 0);
}

void CharacterTest::bind(CDeformableModelInstance& instance, const char* name) {
    instance.setModelName(name);
    String error;
    CStrList messages;
    // A failed ASSERT returns from this helper alone; the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_TRUE(instance.cache(error, messages)) << static_cast<const char*>(error);
}

void CharacterTest::addFigureFiles() {
    SSkeletonDesc figure;
    const char* names[kFigureBones] = {"root", "spine", "head", "arm"};
    // Each parent is an index into this same list and -1 marks the root, so spine hangs from root,
    // head from spine and arm from root.
    const int parents[kFigureBones] = {-1, 0, 1, 0};
    for (int i = 0; i < kFigureBones; ++i) {
        SBoneDesc b;
        b.name = names[i];
        b.parent = parents[i];
        figure.bones.push_back(b);
    }
    // The order must follow the kAnim enum, since tests address animations by index. The last
    // number of each event is the signal it fires, so signal 77 comes at frame 6.
    figure.animations = {animation("idle", 1), animation("stand", 31), animation("dance", 11),
                         animation("signals", 11, {{2, 0, 1}, {4, 0, 2}, {6, 0, 77}}), animation("bow", 11)};
    // The flag is read here, so a test that wants a looking figure sets it before calling this
    // method.
    if (mFigureLooks) {
        figure.headBone = kFigureHead;
    }
    mDisc.add("skeletal/figure.skb", writeSkeletonFile(figure));
    // Dance is left out because its file also carries a tag and is written separately below.
    for (const char* plain : {"idle", "stand", "signals", "bow"}) {
        mDisc.add(std::string("animations/") + plain + ".ani",
                  writeAnimationFile(animationFile(plain == std::string("idle")    ? 1
                                                   : plain == std::string("stand") ? 31
                                                                                   : 11)));
    }
    SAnimFileDesc dance = animationFile(11);
    STagDesc sync;
    sync.name = "sync";
    SKeyDesc ahead; // frame 0: 3 ft along z
    ahead.v[2] = 3.0f;
    sync.position = {0, {ahead}, -1};
    dance.tags.push_back(sync);
    mDisc.add("animations/dance.ani", writeAnimationFile(dance));

    SSkinnedModelDesc model;
    model.skeleton = "figure.skl";
    model.boneCount = kFigureBones;
    model.boneHome = {{0, 0, 0}, {0, 2, 0}, {0, 1, 0}, {1, 1, 0}};
    const char* parts[kFigureParts] = {"body", "c_hull", "xc_trim", "hat", "cap", "scarf"};
    const int partBones[kFigureParts] = {kFigureRoot, kFigureRoot, kFigureSpine,
                                         kFigureHead, kFigureHead, kFigureSpine};
    // Parts are added in the order of the kPart enum, which tests use as indices.
    for (int i = 0; i < kFigureParts; ++i) {
        SSkinnedPartDesc p;
        p.name = parts[i];
        p.bone = partBones[i];
        model.parts.push_back(p);
    }
    SMaterialDesc red;
    red.name = "cloth_red";
    model.materials = {red};
    mDisc.add("skeletal/props/figure.bfm", writeSkinnedModelFile(model));

    // The pet: two bones, and of the figure's animations only idle, stand and dance.
    SSkeletonDesc pet;
    SBoneDesc root;
    root.name = "root";
    SBoneDesc tail;
    tail.name = "tail";
    tail.parent = 0;
    pet.bones = {root, tail};
    // These names resolve to the animation files already written for the figure, so the pet needs
    // none of its own.
    pet.animations = {animation("idle", 1), animation("stand", 31), animation("dance", 11)};
    mDisc.add("skeletal/pet.skb", writeSkeletonFile(pet));
    SSkinnedModelDesc petModel;
    petModel.skeleton = "pet.skl";
    petModel.boneCount = 2;
    petModel.boneHome = {{0, 0, 0}, {0, 0, -1}};
    petModel.parts = {{"fur", 0, {-1, -1, -1, 1, 1, 1}}};
    mDisc.add("skeletal/props/pet.bfm", writeSkinnedModelFile(petModel));

    for (const char* material : {"cloth_red", "cloth_blue", "decal_mud"}) {
        mDisc.add(std::string("materials/") + material + ".mtb", makeMtbFile(SMaterialAsset()));
    }
    // Cloth on the arm, hanging towards -y.
    SClothBoneDesc arm;
    arm.name = "arm";
    // The name and the index must mean the same bone: "arm" is entry 3 of the figure's list, the
    // value of kFigureArm.
    arm.boneIndex = kFigureArm;
    arm.tip[1] = -1.0f;
    SClothDesc cloth;
    cloth.bones = {arm};
    mDisc.add("skeletal/props/figure.jug", writeClothFile(cloth));
}
