// Shared set-up of the skeletal tests: scratch memory, a scratch disc, the caches switched on
// and emptied again afterwards, and small skeleton and animation descriptions.
#pragma once

#include "tests/support/file_system_reset.h"
#include "tests/support/skeletal_writer.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <string>

class CSkeleton;

class SkeletalTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A chain of `count` bones, each the child of the one before.
    static SSkeletonDesc chainSkeleton(int count);
    // Loads a skeleton from bytes through the stream loader (no cache).
    static void loadSkeleton(CSkeleton& skeleton, const std::string& bytes, const char* name = "test.skl");

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
};
