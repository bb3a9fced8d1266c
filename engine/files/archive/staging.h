// The staging directory: during development loose files under "editData\staging\<platform>"
// (or "...\common") replace the archives. Each lookup there opens the file, so answers are
// cached by the name's hash; the cache also keeps the name, so two names with one hash never
// answer for each other.
#pragma once

#include <cstdint>

struct SFileInfo;

constexpr int kStagingCacheEntries = 3000;

struct SStagingFileEntry {
    int32_t nameHash; // computeStringHashIgnoreCase(logical name, 0)
    int32_t size;     // stored bytes; 0 ends the used part of the table
    int32_t unpackedSize;
    int16_t compression;
    int16_t directory; // 0 the platform directory, 1 the common directory
};

// The staging hook: the cache, then the platform directory, then the common directory (each
// with its ".kwz" variant first when gCompressedStagingArea is set).
bool getStagingAreaFileInfo(SFileInfo* info);
// The cache lookup alone; allocates the cache on first use.
bool getStagingAreaFileInfoCached(SFileInfo* info);
// Frees the cache (low-level shut-down).
void killFileInfoCache();

// Test support: the cache's entries (null before first use) and next free slot.
const SStagingFileEntry* stagingFileEntries();
int nextFreeStagingFileEntry();
