// The tower's tests are linked once per revision: each program must run at the revision its
// name says, or the early expectations would be checked against the release code.
#include "engine/ground/os/revision.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(TowerRevisionLinkTest, TheProgramRunsAtTheRevisionItsNameSays) {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    ASSERT_GT(n, 0);
    const std::string exe(path, static_cast<size_t>(n));
    const bool early = exe.size() > 6 && exe.compare(exe.size() - 6, 6, "_early") == 0;
    EXPECT_EQ(gBuildRevision, early ? ERevision::Early : ERevision::Release) << exe;
    EXPECT_EQ(isEarlyRevision(), early);
    EXPECT_FALSE(isInterimRevision());
}
