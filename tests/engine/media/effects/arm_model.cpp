// The effects tests' animated model (see arm_model.h).
#include "tests/engine/media/effects/arm_model.h"

#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "tests/support/temp_disc.h"
#include "tools/content/skeletal_writer.h"

#include <gtest/gtest.h>

// Writes a small skeletal model to a disc, then caches it, poses it and owns one instance of it
// for as long as a test needs. The static add() has to run, and its disc be mounted, before a
// CArmModel is constructed, because the constructor looks the model up by name.
void CArmModel::add(CTempDisc& disc) {
    SSkeletonDesc s;
    for (int i = 0; i < 3; ++i) {
        SBoneDesc b;
        b.name = "bone" + std::to_string(i);
        b.parent = i - 1;
        s.bones.push_back(b);
    }
    disc.add("skeletal/arm.skb", writeSkeletonFile(s));
    SSkinnedModelDesc m;
    m.skeleton = "arm.skl";
    m.boneCount = 3;
    // Each home offset is relative to the parent bone, so bone 2 stands at 1 + 0.5 = 1.5 up, and
    // the tag's own 0.25 puts "hand" at 1.75.
    m.boneHome = {{0, 0, 0}, {0, 1, 0}, {0, 0.5f, 0}};
    SSkinnedTagDesc hand;
    hand.name = "hand";
    hand.bone = 2;
    hand.offset[13] = 0.25f;
    m.tags = {hand};
    disc.add("skeletal/arm.bfm", writeSkinnedModelFile(m));
}

CArmModel::CArmModel() : mInstance(nullptr) {
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    mInstance = new CDeformableModelInstance;
    mInstance->setModelName("arm.bfm");
    String error;
    CStrList messages;
    EXPECT_TRUE(mInstance->cache(error, messages)) << static_cast<const char*>(error);
    mInstance->poseToHome(nullptr);
}

CArmModel::~CArmModel() {
    delete mInstance;
    CDeformableModelCache::removeUnused(false);
    CSkeletonCache::removeUnused(false);
    CSkeletalAnimationFileCache::removeUnused(false);
}
