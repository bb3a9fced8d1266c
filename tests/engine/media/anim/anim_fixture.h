// Shared set-up of the skeletal tests: scratch memory, a scratch disc, the caches switched on
// and emptied again afterwards, and small skeleton and animation descriptions.
#pragma once

#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/skeletal_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class CDeformableModelInstance;
class CSkeleton;

// A key at a frame with up to four values.
SKeyDesc key(int frame, float a = 0, float b = 0, float c = 0, float d = 0);

class SkeletalTest : public ::testing::Test {
  protected:
    SkeletalTest();
    ~SkeletalTest() override;
    void SetUp() override;
    void TearDown() override;

    // A fresh mInstance bound to the model of that name on the mounted disc. The fixture lets
    // go of it before it checks that the caches are empty.
    void bindInstance(const char* name);
    // Binds the instance to the model of that name on the mounted disc; fails the test when the
    // model does not cache.
    static void cacheInstance(CDeformableModelInstance& instance, const char* name);

    // A chain of `count` bones, each the child of the one before.
    static SSkeletonDesc chainSkeleton(int count);
    // Loads a skeleton from bytes through the stream loader (no cache).
    static void loadSkeleton(CSkeleton& skeleton, const std::string& bytes, const char* name = "test.skl");

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    std::unique_ptr<CDeformableModelInstance> mInstance;
};
