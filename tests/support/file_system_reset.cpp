// See file_system_reset.h.
#include "tests/support/file_system_reset.h"

#include "engine/files/file_info.h"
#include "engine/files/package.h"
#include "engine/files/pod_archive.h"
#include "engine/files/staging.h"
#include "engine/runtime/debug_print.h"
#include "engine/runtime/fatal.h"
#include "tests/support/temp_disc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string ourDiscToRemove;
void removeDisc(const char*, bool) {
    std::error_code ec;
    std::filesystem::remove_all(ourDiscToRemove, ec);
}
} // namespace

CFileSystemReset::CFileSystemReset() {
    reset();
}
CFileSystemReset::~CFileSystemReset() {
    reset();
}

void CFileSystemReset::reset() {
    for (int guard = 0; guard < kMaxFileInfoHooks && getFileInfoHookCount() > 0; ++guard) {
        removeGetFileInfoHook(getFileInfoPod);
        removeGetFileInfoHook(getStagingAreaFileInfo);
        removeGetFileInfoHook(getLocalFileInfo);
    }
    if (getFileInfoHookCount() != 0) {
        std::fprintf(stderr, "a test left its own file-info hook registered\n");
        std::abort();
    }
    if (gPod) {
        gPod->kill();
    }
    killFileInfoCache();
    gUsePods = true;
    gUseStagingArea = false;
    gCompressedStagingArea = false;
    gForceSkipFirstMIP = false;
    gShouldNotHitTheDisk = false;
    gLoadCallback = nullptr;
    packageLoadHandlerCount = 0;
    resetDebugChannels();
}

void removeDiscOnFatalStop(const CTempDisc& disc) {
    ourDiscToRemove = disc.hostPath("");
    setGTFOReportErrorHook(removeDisc);
}
