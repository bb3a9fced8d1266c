// The staging directory and its lookup cache (see staging.h).
#include "engine/files/archive/staging.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/codec/kwz_header.h"
#include "engine/files/text/language.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"

#include <cstring>

namespace {

// Beside each entry: the logical name it answers for, and whether the bytes were found in the
// ".kwz" variant (whose data starts after its header).
struct SStagingEntryName {
    char* name; // engine heap; null for an unused entry
    bool compressedVariant;
};

SStagingFileEntry* ourEntries = nullptr;
SStagingEntryName* ourEntryNames = nullptr;
int ourNextFreeEntry = 0;

ProfileTag profileTag_getStagingAreaFileInfo("getStagingAreaFileInfo");

void lowerCase(char* s) {
    for (; *s; ++s) {
        *s = char(gCharToLowerTable[(unsigned char)*s]);
    }
}

// The staging directory of one kind with a trailing backslash.
void stagingDirectory(int directory, char* out) {
    if (directory == 1) {
        std::strcpy(out, "editdata\\staging\\common\\");
    } else {
        std::strcpy(out, "editdata\\staging\\");
        std::strcat(out, getPlatformCode(ePlatformWii));
        std::strcat(out, "\\");
    }
}

// Looks `logical` up in one staging directory; info->name is left as the staging path.
bool lookUpIn(SFileInfo* info, const char* base, const char* logical) {
    char path[kPathBufferSize];
    if (!appendPath(base, logical, path)) {
        return false; // a cut path would name another file
    }
    lowerCase(path);
    std::memcpy(info->name, path, sizeof(path));
    if (gCompressedStagingArea && getKWZFileInfo(info, getLocalFileInfo)) {
        return true;
    }
    return getLocalFileInfo(info);
}

void storeEntry(const SFileInfo& info, const char* logical, int directory) {
    SStagingFileEntry& e = ourEntries[ourNextFreeEntry];
    SStagingEntryName& n = ourEntryNames[ourNextFreeEntry];
    char* copy = static_cast<char*>(ourMalloc(int(std::strlen(logical)) + 1));
    if (!copy) {
        return; // the cache is only a shortcut: without room the next lookup goes to the disc
    }
    std::strcpy(copy, logical);
    ourFree(n.name);
    n.name = copy;
    n.compressedVariant = info.offset == kKWZHeaderSize; // only the variant starts after a header
    e.nameHash = int32_t(computeStringHashIgnoreCase(logical, 0));
    e.size = info.size;
    e.unpackedSize = info.unpackedSize;
    e.compression = int16_t(info.compression);
    e.directory = int16_t(directory);
    if (++ourNextFreeEntry >= kStagingCacheEntries) {
        debugPrintf("Staging area entry cache wrapped\n");
        ourNextFreeEntry = 0;
    }
}

} // namespace

bool getStagingAreaFileInfoCached(SFileInfo* info) {
    if (!ourEntries) {
        ourEntries = static_cast<SStagingFileEntry*>(ourMalloc(int(sizeof(SStagingFileEntry)) * kStagingCacheEntries));
        ourEntryNames =
            static_cast<SStagingEntryName*>(ourMalloc(int(sizeof(SStagingEntryName)) * kStagingCacheEntries));
        if (!ourEntries || !ourEntryNames) {
            GTFO("Out of memory");
        }
        std::memset(ourEntries, 0, sizeof(SStagingFileEntry) * kStagingCacheEntries);
        std::memset(ourEntryNames, 0, sizeof(SStagingEntryName) * kStagingCacheEntries);
        ourNextFreeEntry = 0;
    }
    int32_t hash = int32_t(computeStringHashIgnoreCase(info->name, 0));
    for (int i = 0; i < kStagingCacheEntries && ourEntries[i].size != 0; ++i) {
        const SStagingFileEntry& e = ourEntries[i];
        if (e.nameHash != hash || __kav_stricmp(ourEntryNames[i].name, info->name) != 0) {
            continue;
        }
        char base[kPathBufferSize];
        char physical[kPathBufferSize];
        stagingDirectory(e.directory, base);
        if (!appendPath(base, info->name, physical)) {
            return false;
        }
        if (ourEntryNames[i].compressedVariant) {
            std::strcat(physical, ".kwz"); // fits: only names short enough for it were stored
        }
        lowerCase(info->name);
        lowerCase(physical);
        swapSlashesDosToUnix(physical);
        std::memcpy(info->physicalName, physical, sizeof(physical));
        info->offset = ourEntryNames[i].compressedVariant ? kKWZHeaderSize : 0;
        info->size = e.size;
        info->unpackedSize = e.unpackedSize;
        info->compression = ECompressionType(e.compression);
        info->sourceKind = eFileSourceDisc;
        info->reserved[0] = 0;
        info->reserved[1] = 0;
        info->physicalFile.entryNum = 0;
        return true;
    }
    return false;
}

bool getStagingAreaFileInfo(SFileInfo* info) {
    char probe[kPathBufferSize];
    if (!makeDiscPath(info->name, probe)) {
        return false; // names that could leave the disc directory are never staged
    }
    if (getStagingAreaFileInfoCached(info)) {
        return true;
    }
    profileBegin(profileTag_getStagingAreaFileInfo);
    char logical[kPathBufferSize];
    std::memcpy(logical, info->name, sizeof(logical));

    char base[kPathBufferSize];
    stagingDirectory(0, base);
    int directory = 0;
    bool found = false;
    if (gCompressedStagingArea) {
        found = lookUpIn(info, base, logical);
    }
    if (!found) {
        bool saved = gShouldNotHitTheDisk;
        gShouldNotHitTheDisk = false;
        bool kwz = gCompressedStagingArea;
        gCompressedStagingArea = false; // the variant was tried above
        found = lookUpIn(info, base, logical);
        gCompressedStagingArea = kwz;
        if (!found) {
            stagingDirectory(1, base);
            directory = 1;
            found = lookUpIn(info, base, logical);
        }
        gShouldNotHitTheDisk = saved;
    }
    std::memcpy(info->name, logical, sizeof(logical));
    if (found && info->size >= 1 && ourEntries) {
        storeEntry(*info, logical, directory);
    }
    profileEnd(profileTag_getStagingAreaFileInfo);
    return found;
}

void killFileInfoCache() {
    if (ourEntryNames) {
        for (int i = 0; i < kStagingCacheEntries; ++i) {
            ourFree(ourEntryNames[i].name);
        }
    }
    ourFree(ourEntryNames);
    ourFree(ourEntries);
    ourEntryNames = nullptr;
    ourEntries = nullptr;
    ourNextFreeEntry = 0;
}

const SStagingFileEntry* stagingFileEntries() {
    return ourEntries;
}
int nextFreeStagingFileEntry() {
    return ourNextFreeEntry;
}
