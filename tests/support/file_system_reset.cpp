// See file_system_reset.h.
#include "tests/support/file_system_reset.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/archive/package.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/archive/staging.h"
#include "engine/ground/diagnostics/debug_print.h"

#include <cstdio>
#include <cstdlib>

// Construction and destruction both run the same static reset, which empties the hook chain, then
// unmounts the archive and restores the globals.
CFileSystemReset::CFileSystemReset() {
    reset();
}
CFileSystemReset::~CFileSystemReset() {
    reset();
}

void CFileSystemReset::reset() {
    // The guard bounds the passes, since a hook other than these three would keep the count above
    // zero forever.
    for (int guard = 0; guard < kMaxFileInfoHooks && getFileInfoHookCount() > 0; ++guard) {
        removeGetFileInfoHook(getFileInfoPod);
        removeGetFileInfoHook(getStagingAreaFileInfo);
        removeGetFileInfoHook(getLocalFileInfo);
    }
    if (getFileInfoHookCount() != 0) {
        // Ending the whole program keeps later tests from running their lookups through a
        // stranger's hook.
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
