// Resolving file names (see file_info.h).
#include "engine/files/file_info.h"

#include "engine/files/stream_file.h"
#include "engine/runtime/debug_print.h"
#include "platform/dvd/dvd.h"

#include <cstdio>
#include <cstring>

// Resolves a logical name to a disc entry number, offset and size. getFileInfo passes the record
// to getLocalFileInfo, which asks the disc's file table and stores what later opens need. The
// logical name stays as given, and the path with forward slashes goes to physicalName.
bool gUseStagingArea = false;

// A result too long for the name array is cut off by snprintf, still with its NUL.
void SFileInfo::setName(const char* dir, const char* fileName) {
    if (dir && *dir) {
        std::snprintf(name, sizeof(name), "%s\\%s", dir, fileName ? fileName : "");
    } else {
        std::snprintf(name, sizeof(name), "%s", fileName ? fileName : "");
    }
}

bool getFileInfo(SFileInfo* info) {
    info->compression = 0;
    if (!getLocalFileInfo(info)) {
        return false;
    }
    if (info->compression == 0) {
        info->unpackedSize = info->size;
    }
    return true;
}

bool getLocalFileInfo(SFileInfo* info) {
    if (!info || !info->name[0]) {
        return false;
    }
    // This only logs: the lookup goes ahead all the same.
    if (gShouldNotHitTheDisk) {
        debugPrintf("**WARNING** You are hitting the disk syncronously\n");
        debugPrintf("**WARNING** Querying for file info for %s\n", info->name);
    }
    // A copy is converted, so "data\\a.txt" is looked up as "data/a.txt" while info->name keeps
    // its backslash.
    char path[256];
    std::snprintf(path, sizeof(path), "%s", info->name);
    for (char* p = path; *p; ++p) {
        if (*p == '\\') {
            *p = '/';
        }
    }
    int entry = DVDConvertPathToEntrynum(path);
    if (entry == -1) {
        return false;
    }
    DVDFileInfo file;
    if (!DVDFastOpen(entry, &file)) {
        return false;
    }
    int length = int(DVDGetLength(&file));
    DVDClose(&file);
    if (length < 0) {
        return false;
    }
    // The record is written after the last check, so a failed lookup leaves it as it was.
    std::memcpy(info->physicalName, path, sizeof(path));
    info->offset = 0;
    info->size = length;
    info->unpackedSize = length;
    info->compression = 0;
    info->sourceKind = 0;
    info->reserved[0] = 0;
    info->reserved[1] = 0;
    info->physicalFile.entryNum = entry;
    return true;
}

bool getEmbeddedFile(const char*, CInStreamMemory*) {
    debugPrintf("ERROR: 'USE_EMBEDDED_FILES' is not defined in this project.\n");
    return false;
}
