// Shared set-up of the bone-simulation tests (see rope_fixture.h).
#include "tests/engine/media/anim/rope_fixture.h"

#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "tools/content/skeletal_sim_writer.h"

#include <vector>

// Builds the rope model that the bone-simulation tests share and cleans up after them. addRope
// writes skeleton, model and optional animations to the scratch disc and mounts it, after which
// bind can cache an instance by name. The definition cache is static, so it is emptied here before
// the base class tears down.
void RopeTest::TearDown() {
    CSkeletalSimFileCache::reset();
    SkeletalTest::TearDown();
}

void RopeTest::addRope(int count, const std::string& dir, bool animations) {
    SSkeletonDesc s = chainSkeleton(count);
    if (animations) {
        for (const char* name : {"idle", "sway"}) {
            SAnimationDesc a;
            a.name = name;
            a.fileName = std::string(name) + ".ani";
            a.frames = 1;
            s.animations.push_back(a);
            SAnimFileDesc f;
            f.frames = 1;
            // The file is named and sized like the skeleton's entry for it: one frame in both.
            mDisc.add("animations/" + a.fileName, writeAnimationFile(f));
        }
    }
    mDisc.add("skeletal/rope.skb", writeSkeletonFile(s));
    SSkinnedModelDesc m;
    m.skeleton = "rope.skl";
    m.boneCount = count;
    for (int i = 0; i < count; ++i) {
        // Homes are relative to the parent, so bone 3 ends up at 5 - 3 = 2 ft.
        m.boneHome.push_back(i == 0 ? std::vector<float>{0, 5, 0} : std::vector<float>{0, -1, 0});
        m.firstChild.push_back(i + 1 < count ? i + 1 : -1);
    }
    mDisc.add("skeletal/" + dir + "rope.bfm", writeSkinnedModelFile(m));
    mDisc.mount();
}

void RopeTest::bind(CDeformableModelInstance& instance, const char* name) {
    cacheInstance(instance, name);
}

SRagdollBoneDesc RopeTest::ragdollBone(int index, int shape) {
    SRagdollBoneDesc b;
    b.name = "bone" + std::to_string(index);
    b.tip[0] = 0;
    b.tip[1] = -1;
    b.tip[2] = 0;
    b.shape = shape;
    b.bodyOffset[1] = -0.5f;
    b.bodyOffset[2] = 0.0f;
    return b;
}
