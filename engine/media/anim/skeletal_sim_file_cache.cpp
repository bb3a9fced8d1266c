// The skeletal-simulation definition cache (see skeletal_sim_file_cache.h).
#include "engine/media/anim/skeletal_sim_file_cache.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/archive/package.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"

#include <cstdio>
#include <cstring>
#include <new>

// Keeps the raw bytes of named definitions in one fixed table shared by the whole program. Entries
// arrive in two ways: a package handler copies a chunk's text in ahead of use, or cache() reads
// the file on a miss. Both look the name up first and reuse a match. Slots fill in order and are
// given back only by reset(), which frees the bytes that cache() opens its streams over, so no
// such stream may be read after it.
const char* const kBoneSimDirectory = "skeletal";

// Slots 0 to cacheUsedCount - 1 are in use; the rest stay zeroed, with a null mBytes that reset()
// can delete harmlessly.
CSkeletalSimFileCache::SEntry CSkeletalSimFileCache::cacheEntries[kSkeletalSimCacheSize] = {};
int CSkeletalSimFileCache::cacheUsedCount = 0;

void CSkeletalSimFileCache::addPackageLoadHandlers() {
    addPackageLoadHandler("_sbs", packageHandler__sbs);
    addPackageLoadHandler("_jug", packageHandler__jug);
}

CSkeletalSimFileCache::SEntry* CSkeletalSimFileCache::find(const char* name) {
    for (int i = 0; i < cacheUsedCount; ++i) {
        if (__kav_stricmp(cacheEntries[i].mName, name) == 0) {
            return &cacheEntries[i];
        }
    }
    return nullptr;
}

// Hands out the next slot without counting it. The caller raises cacheUsedCount, so a load that
// fails before then leaves the slot free.
CSkeletalSimFileCache::SEntry* CSkeletalSimFileCache::takeEntry() {
    if (cacheUsedCount >= kSkeletalSimCacheSize) {
        GTFO("CSkeletalSimFileCache - FULL");
    }
    return &cacheEntries[cacheUsedCount];
}

static uint8_t* allocBytes(int n) {
    // A size of 0 still allocates one byte, so an empty definition gets a buffer of its own.
    uint8_t* bytes = new (std::nothrow) uint8_t[n > 0 ? n : 1];
    if (!bytes) {
        GTFO("Out of memory");
    }
    return bytes;
}

bool CSkeletalSimFileCache::cache(const char* name, CInStreamMemory& stream, String& error) {
    if (SEntry* e = find(name)) {
        stream.open(e->mBytes, e->mByteCount);
        return true;
    }
    SEntry* e = takeEntry();
    SFileInfo info;
    info.setName(kBoneSimDirectory, name);
    if (!info.name[0] || !getFileInfo(&info)) {
        error.printf("Can't find file %s", name);
        return false;
    }
    CInStreamFile file;
    if (!file.open(info, eFileModeBinary)) {
        error.printf("Can't open file %s", name);
        return false;
    }
    const int size = info.unpackedSize;
    uint8_t* bytes = allocBytes(size);
    // An empty file skips the read: got and size are both 0, so it is cached as an entry of 0
    // bytes and not reported as an error.
    const int got = size > 0 ? file.read(bytes, size) : 0;
    file.close();
    if (got < size) {
        error.printf("Can't load file %s: %s", name, "Error reading file");
        delete[] bytes;
        return false;
    }
    e->mBytes = bytes;
    e->mByteCount = size;
    std::snprintf(e->mName, sizeof(e->mName), "%s", name);
    // Counted only once the bytes and the name are in place, so the error returns above leave the
    // table as it was.
    ++cacheUsedCount;
    stream.open(e->mBytes, e->mByteCount);
    return true;
}

bool CSkeletalSimFileCache::packageHandler__sbs(int, const char* name, CInStream& stream, String&) {
    if (find(name)) {
        debugPrintf("CSkeletalSimFileCache: %s already cached\n", name);
        return true;
    }
    SEntry* e = takeEntry();
    // Counted before it is filled, unlike in cache(): the failures below are fatal, so no
    // half-filled entry is left to be found.
    ++cacheUsedCount;
    CSetReader in(stream);
    const int32_t version = in.i32();
    if (uint32_t(version) != kSkeletalSimChunkVersion) {
        GTFO("Incorrect skeletal sim file package header version %d should be %d", version,
             int(kSkeletalSimChunkVersion));
    }
    // A size the chunk cannot hold is a short read, found before the text is allocated.
    const int size = in.count("skeletal sim text byte", 0x7FFFFFFF, 1);
    if (in.failed()) {
        GTFO("%s", "Error reading file");
    }
    e->mBytes = allocBytes(size);
    if (!in.bytes(e->mBytes, size)) {
        GTFO("%s", "Error reading file");
    }
    e->mByteCount = size;
    std::snprintf(e->mName, sizeof(e->mName), "%s", name);
    return true;
}

bool CSkeletalSimFileCache::packageHandler__jug(int tag, const char* name, CInStream& stream, String& error) {
    // Both chunk kinds share one layout and one table, so a name cached from either kind is not
    // loaded again.
    return packageHandler__sbs(tag, name, stream, error);
}

void CSkeletalSimFileCache::reset() {
    for (SEntry& e : cacheEntries) {
        delete[] e.mBytes;
        e = SEntry{};
    }
    cacheUsedCount = 0;
}
