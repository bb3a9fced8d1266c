// Disc-presence check over the disc directory.
#include "platform/dvd/dvd_check.h"
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

namespace {

long ourResult = -1;
void recordDvdCheck(long result, DVDCommandBlock*) {
    ourResult = result;
}

TEST(DiscCheckTest, DiscIsPresentWhenTheDirectoryExists) {
    // The last path names a file, not a directory, and must give 0.
    const struct {
        const char* dir;
        long result;
    } cases[] = {{VELBIN_SOURCE_DIR, 1}, {"/nonexistent/velbin-disc", 0}, {VELBIN_SOURCE_DIR "/CMakeLists.txt", 0}};
    for (const auto& c : cases) {
        PlatformOverrideSetting("disc", c.dir);
        // No case expects -1. The last two both expect 0, so without this reset a callback that
        // never ran would pass on the old result.
        ourResult = -1;
        EXPECT_TRUE(DVDCheckDiskAsync(nullptr, recordDvdCheck));
        // Nothing waits here, so the callback must run before DVDCheckDiskAsync returns.
        EXPECT_EQ(ourResult, c.result) << c.dir;
    }
    PlatformOverrideSetting("disc", nullptr);
}

} // namespace
