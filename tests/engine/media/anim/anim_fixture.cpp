// Shared set-up of the skeletal tests (see anim_fixture.h).
#include "tests/engine/media/anim/anim_fixture.h"

#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/anim/skeleton.h"

// Gives every skeletal test initialised caches and checks afterwards that nothing still holds an
// entry in them. SetUp prepares scratch memory and the skeletal system, tests bind instances
// through cacheInstance, and TearDown drops the fixture's instance before purging and counting.
// The constructor and destructor are defined here because the header only forward-declares the
// instance type, which unique_ptr must see complete to delete.
SkeletalTest::SkeletalTest() = default;
SkeletalTest::~SkeletalTest() = default;

void SkeletalTest::bindInstance(const char* name) {
    mInstance = std::make_unique<CDeformableModelInstance>();
    cacheInstance(*mInstance, name);
}

void SkeletalTest::cacheInstance(CDeformableModelInstance& instance, const char* name) {
    instance.setModelName(name);
    String error;
    CStrList messages;
    // A failed ASSERT returns from this function alone; the calling test carries on unless it
    // checks for the failure itself.
    ASSERT_TRUE(instance.cache(error, messages)) << (const char*)error;
}

void SkeletalTest::SetUp() {
    // The scratch disc runs the drive's thread: death tests must start a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
}

void SkeletalTest::TearDown() {
    // Must come first: the instance's references would otherwise keep its entries from being
    // removed and fail the counts below.
    mInstance.reset();
    // Whatever a test left unreferenced goes; a referenced entry is a leak of the test.
    CDeformableModelCache::removeUnused(false);
    CSkeletonCache::removeUnused(false);
    CSkeletalAnimationFileCache::removeUnused(false);
    EXPECT_EQ(CDeformableModelCache::cacheUsedCount, 0);
    EXPECT_EQ(CSkeletonCache::cacheUsedCount, 0);
    EXPECT_EQ(CSkeletalAnimationFileCache::cacheUsedCount, 0);
}

SSkeletonDesc SkeletalTest::chainSkeleton(int count) {
    return chainSkeletonDesc(count);
}

void SkeletalTest::loadSkeleton(CSkeleton& skeleton, const std::string& bytes, const char* name) {
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    skeleton.loadStreamBinary(stream, name);
}

SKeyDesc key(int frame, float a, float b, float c, float d) {
    SKeyDesc k;
    k.frame = frame;
    k.v[0] = a;
    k.v[1] = b;
    k.v[2] = c;
    k.v[3] = d;
    return k;
}
