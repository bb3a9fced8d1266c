// File lookup: the hook chain, the disc lookup and the file system's start-up (see file_info.h).
#include "engine/files/archive/file_info.h"

#include "engine/files/archive/pod_archive.h"
#include "engine/files/archive/staging.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/path_utils.h"
#include "platform/dvd/dvd.h"

#include <cstdio>
#include <cstring>

// Finds where a named file lives and how large it is, by asking a chain of lookup hooks in order
// until one answers. initFileSystem builds the chain at start-up: the staging area or the pod
// archives first, chosen by a marker file, then the disc. getFileInfo runs the chain through
// findFileInfo and reports names that nobody found, while getLocalFileInfo is the disc lookup
// itself and can be called directly. The hook list and the staging and pod flags are shared
// globals that enableStagingArea changes together.
bool gUsePods = true;
bool gUseStagingArea = false;
bool gCompressedStagingArea = false;
bool gForceSkipFirstMIP = false;

namespace {

// Array order is query order; only the first ourHookCount slots are in use.
FileInfoHook ourHooks[kMaxFileInfoHooks];
int ourHookCount = 0;

ProfileTag profileTag_getFileInfo("getFileInfo");
ProfileTag profileTag_getLocalFileInfo("getLocalFileInfo");

// The default joining of a directory and a name. A join that does not fit leaves the name
// empty: a cut name could name another file.
void defaultNameConcatenationFcn(char* out, int size, const char* dir, const char* name) {
    int length = (dir && *dir) ? std::snprintf(out, size_t(size), "%s\\%s", dir, name ? name : "")
                               : std::snprintf(out, size_t(size), "%s", name ? name : "");
    // snprintf returns the length the whole text needs, without its terminator, so a result equal
    // to size has already been cut. "data" and "a.pod" need 10 characters and would be refused by
    // a buffer of 10.
    if (length < 0 || length >= size) {
        out[0] = 0;
    }
}

bool isInfoSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

void SFileInfo::setName(const char* dir, const char* fileName) {
    defaultNameConcatenationFcn(name, int(sizeof(name)), dir, fileName);
}

// Turns a game name into a disc path with forward slashes. On false, out is untouched; on true it
// holds as many characters as name plus the terminator, so it needs room for kMaxPathLength + 1.
bool makeDiscPath(const char* name, char* out) {
    if (!name || !*name) {
        return false;
    }
    int length = int(std::strlen(name));
    if (length > kMaxPathLength) {
        return false;
    }
    if (length >= 2 && name[1] == ':') {
        return false; // a host drive, never a disc path
    }
    // Reject ".." as a whole component anywhere; names like "a..b" are fine.
    for (int start = 0; start <= length;) {
        int end = start;
        while (end < length && !isInfoSeparator(name[end])) {
            ++end;
        }
        // For "a/../b" the second component runs from 2 to 4 and is exactly "..", so the name is
        // refused. In "a..b" the single component is 4 long and passes.
        if (end - start == 2 && name[start] == '.' && name[start + 1] == '.') {
            return false;
        }
        start = end + 1;
    }
    // Runs to i == length so that the terminator is copied too.
    for (int i = 0; i <= length; ++i) {
        out[i] = name[i] == '\\' ? '/' : name[i];
    }
    return true;
}

bool getFileInfo(SFileInfo* info) {
    const bool found = findFileInfo(info);
    if (!found && info->name[0]) {
        // Found nowhere (staging, archives, disc): content the disc lacks. The marker probes of
        // initFileSystem ask the disc alone and are not logged.
        DVDHostNoteMissingFile(info->name);
    }
    return found;
}

bool findFileInfo(SFileInfo* info) {
    profileBegin(profileTag_getFileInfo);
    // Reset so that a reused info cannot carry over an earlier file's compression.
    info->compression = eCompressionNone;
    bool found = false;
    if (ourHookCount == 0) {
        // With no hooks registered, lookups still work by going straight to the disc.
        found = getLocalFileInfo(info);
    } else {
        for (int i = 0; i < ourHookCount && !found; ++i) {
            found = ourHooks[i](info);
        }
    }
    // A hook that finds an uncompressed file need not fill in unpackedSize; callers such as
    // dosFileLength can rely on it either way.
    if (found && info->compression == eCompressionNone) {
        info->unpackedSize = info->size;
    }
    profileEnd(profileTag_getFileInfo);
    return found;
}

void addGetFileInfoHook(FileInfoHook hook) {
    // Exceeding the table is a fatal stop. Duplicates are not checked: a hook added twice is asked
    // twice.
    if (ourHookCount >= kMaxFileInfoHooks) {
        GTFO("addGetFileInfoHook - too many!");
    }
    ourHooks[ourHookCount++] = hook;
}

void removeGetFileInfoHook(FileInfoHook hook) {
    for (int i = 0; i < ourHookCount; ++i) {
        if (ourHooks[i] == hook) {
            // Closes the gap while keeping the others in order: removing the first of 3 hooks
            // moves 2 down. Only the first match goes, and an unknown hook changes nothing.
            std::memmove(&ourHooks[i], &ourHooks[i + 1], sizeof(ourHooks[0]) * size_t(ourHookCount - i - 1));
            --ourHookCount;
            return;
        }
    }
}

int getFileInfoHookCount() {
    return ourHookCount;
}

bool getLocalFileInfo(SFileInfo* info) {
    if (!info || !info->name[0]) {
        return false;
    }
    profileBegin(profileTag_getLocalFileInfo);
    // Only a warning; the lookup goes ahead.
    if (gShouldNotHitTheDisk) {
        debugPrintf("**WARNING** You are hitting the disk syncronously\n");
        debugPrintf("**WARNING** Querying for file info for %s\n", info->name);
    }
    bool found = false;
    char path[kPathBufferSize];
    // A name that makeDiscPath refuses is treated like one absent from the disc: both give -1.
    int entry = makeDiscPath(info->name, path) ? DVDConvertPathToEntrynum(path) : -1;
    if (entry != -1) {
        DVDFileInfo file;
        if (DVDFastOpen(entry, &file)) {
            int length = int(DVDGetLength(&file));
            DVDClose(&file);
            // The length is converted to int, so one too large for it turns negative and counts as
            // not found. The file is already closed by then on either path.
            if (length >= 0) {
                std::memcpy(info->physicalName, path, sizeof(path));
                info->offset = 0;
                info->size = length;
                info->unpackedSize = length;
                info->compression = eCompressionNone;
                info->sourceKind = eFileSourceDisc;
                info->reserved[0] = 0;
                info->reserved[1] = 0;
                // Keeps the disc entry number, so the file can be opened again without another
                // path search.
                info->physicalFile.entryNum = entry;
                found = true;
            }
        }
    }
    profileEnd(profileTag_getLocalFileInfo);
    return found;
}

int dosFileLength(const char* dir, const char* name) {
    SFileInfo info;
    info.setName(dir, name);
    // Gives the size after unpacking; -1 means not found, which keeps a missing file distinct from
    // an empty one of length 0.
    return getFileInfo(&info) ? info.unpackedSize : -1;
}

bool getEmbeddedFile(const char*, CInStreamMemory*) {
    debugPrintf("ERROR: 'USE_EMBEDDED_FILES' is not defined in this project.\n");
    return false;
}

void initFileSystem() {
    debugPrintf("CGameBase::initFileSystem {\n");
    debugPrintIndent(1);
    SFileInfo info;
    info.setName(nullptr, "skipmip.yes");
    // Asks the disc directly because the chain has not been set up yet at this point.
    if (getLocalFileInfo(&info)) {
        gForceSkipFirstMIP = true;
    }
    info.setName(nullptr, "staging.yes");
    if (getLocalFileInfo(&info)) {
        debugPrintf("File '%s' is present\n", info.name);
        enableStagingArea(true);
    } else {
        debugPrintf("File '%s' is not present\n", info.name);
        enableStagingArea(false);
    }
    // Added after enableStagingArea has put its own hook in, so staged or archived files win over
    // loose disc files of the same name.
    addGetFileInfoHook(getLocalFileInfo);
    // enableStagingArea has just set this flag, so the archives are initialised only when the
    // staging marker was absent.
    if (gUsePods) {
        gPod->init();
    }
    debugPrintIndent(-1);
}

bool enableStagingArea(bool on) {
    debugPrintf("CGameBase::enableStagingArea(%d)\n", on ? 1 : 0);
    // Both hooks are taken out first, so repeated calls never leave two copies or both sources
    // active. The new hook goes to the end of the chain, behind those already registered.
    removeGetFileInfoHook(getFileInfoPod);
    removeGetFileInfoHook(getStagingAreaFileInfo);
    if (on) {
        gUsePods = false;
        gUseStagingArea = true;
        addGetFileInfoHook(getStagingAreaFileInfo);
    } else {
        gUsePods = true;
        gUseStagingArea = false;
        addGetFileInfoHook(getFileInfoPod);
    }
    return gUseStagingArea;
}
