// Subtitles (see subtitles.h).
#include "engine/files/text/subtitles.h"

#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

// Only the file that load opens lies below this directory. The set's name stays the path as the
// caller gave it, without directory or new extension, and find compares against that.
const char* const kSubtitleDirectory = "data\\subtitle";

// Slots 0 to cacheUsedCount - 1 hold sets, each with its own slot number in cacheIndex, and the
// slots behind them are null. find and release rely on there being no gaps.
CSubtitleSet* CSubtitleCache::cacheList[kSubtitleCacheSize] = {};
int CSubtitleCache::cacheUsedCount = 0;
bool CSubtitleCache::initted = false;

namespace {

constexpr uint32_t kSubtitleVersion = 1;

// The path with its extension replaced by ".subb"; false when it does not fit.
bool subtitleFileName(const char* path, char (&out)[kPathBufferSize]) {
    // snprintf returns the length the whole path needs, so a result of sizeof(out) or more means
    // the copy was cut.
    int n = std::snprintf(out, sizeof(out), "%s", path);
    return n >= 0 && n < int(sizeof(out)) && changeExtension(out, ".subb");
}

} // namespace

// ---- CSubtitleSet ------------------------------------------------------------------------

CSubtitleSet::CSubtitleSet() : cacheIndex(-1), referenceCount(0) {}

CSubtitleSet::~CSubtitleSet() {}

// Leaves cacheIndex and referenceCount alone: loadBinary calls this on a set that already has its
// slot and perhaps a user.
void CSubtitleSet::clear() {
    subtitles.freeMemory();
    name.empty();
}

bool CSubtitleSet::loadBinary(CInStream& in, const char* setName, String& err) {
    clear();
    uint32_t version = 0;
    readLittleEndianWord(in, &version);
    if (version != kSubtitleVersion) {
        GTFO("CSubtitleSet::loadBinary - Bad version %d must be %d", int(version), int(kSubtitleVersion));
    }
    skipAssetBuildDependencyList(in);
    uint32_t count = 0;
    bool ok = readLittleEndianWord(in, &count);
    // Records are added as they are read, so a damaged count cannot ask for more memory than
    // the data holds.
    for (uint32_t i = 0; ok && i < count; i++) {
        SSubtitle& subtitle = subtitles.add();
        uint32_t start = 0;
        uint32_t end = 0;
        ok = subtitle.dbTag.readBinary(in, -4) && readLittleEndianWord(in, &start) && readLittleEndianWord(in, &end);
        subtitle.start = int32_t(start);
        subtitle.end = int32_t(end);
        // A line lies on the cinematic's frames, counted from 0, and ends no earlier than it
        // starts: its duration is then a frame count an int holds.
        if (ok && (subtitle.start < 0 || subtitle.end < subtitle.start)) {
            // The message below prints the local start and end, because this call frees the record
            // that subtitle refers to.
            clear();
            err.printf("CSubtitleSet::loadBinary - %s subtitle %u runs from frame %d to frame %d", setName, unsigned(i),
                       int(int32_t(start)), int(int32_t(end)));
            return false;
        }
    }
    if (!ok) {
        clear();
        err.printf("CSubtitleSet::loadBinary - %s ends before its %u subtitles", setName, unsigned(count));
        return false;
    }
    // Named only after a complete read, so find cannot match a set whose load failed by the name
    // it was asked for.
    name = setName;
    return true;
}

bool CSubtitleSet::load(const char* path, String& err) {
    char fileName[kPathBufferSize];
    CInStreamFile file;
    if (!subtitleFileName(path, fileName) || !file.open(kSubtitleDirectory, fileName, eFileModeBinary)) {
        err.printf("CSubtitleSet - unable to open file %s", path);
        return false;
    }
    bool ok = loadBinary(file, path, err);
    file.close();
    return ok;
}

// ---- CSubtitleCache ----------------------------------------------------------------------

void CSubtitleCache::init() {
    // The slots are overwritten without deleting anything, so this belongs before the first set is
    // cached or after kill.
    for (CSubtitleSet*& slot : cacheList) {
        slot = nullptr;
    }
    cacheUsedCount = 0;
    initted = true;
}

void CSubtitleCache::kill() {
    // Sets are deleted whatever their reference count. Instances must let go of theirs first,
    // since their destructor still releases the set.
    for (CSubtitleSet*& slot : cacheList) {
        delete slot;
        slot = nullptr;
    }
    cacheUsedCount = 0;
    initted = false;
}

void CSubtitleCache::removeUnused(bool list) {
    if (!initted) {
        debugPrintf("CSubtitleCache::removeUnused called, but we're not initialized.\n");
        return;
    }
    debugText(DEBUG_CHANNEL_GENERAL, "SUBTITLE: Removing unused models from the cache...\n");
    cacheUsedCount = 0;
    // Packs in place: the write position never passes i, and each slot is emptied before it can be
    // refilled. Survivors keep their address but may get a new cacheIndex.
    for (int i = 0; i < kSubtitleCacheSize; i++) {
        CSubtitleSet* set = cacheList[i];
        cacheList[i] = nullptr;
        if (!set) {
            continue;
        }
        if (set->referenceCount > 0) {
            set->cacheIndex = cacheUsedCount;
            cacheList[cacheUsedCount++] = set;
        } else {
            delete set;
        }
    }
    if (cacheUsedCount == 0) {
        debugPrintf("SUBTITLE: no subtitles in use, cache is empty\n");
        return;
    }
    debugPrintf("SUBTITLE: %d subtitles still in use, left in cache\n", cacheUsedCount);
    if (list) {
        debugPrintIndent(1);
        for (int i = 0; i < cacheUsedCount; i++) {
            debugPrintf("%s   (x %d)\n", static_cast<const char*>(cacheList[i]->name), cacheList[i]->referenceCount);
        }
        debugPrintIndent(-1);
    }
}

// Unused sets are thrown out only when all 32 slots are taken. The returned set has no reference
// yet, so a later call on a full cache may delete it unless the caller counts itself in.
CSubtitleSet* CSubtitleCache::allocFromCache(String& err) {
    if (cacheUsedCount == kSubtitleCacheSize) {
        removeUnused(false);
    }
    if (cacheUsedCount == kSubtitleCacheSize) {
        err.printf("Subtitle cache full. The cache can store a maximum of %d files.", kSubtitleCacheSize);
        return nullptr;
    }
    CSubtitleSet*& slot = cacheList[cacheUsedCount];
    if (!slot) {
        slot = new (std::nothrow) CSubtitleSet;
        if (!slot) {
            err.printf("Subtitle cache full. The cache can store a maximum of %d files.", kSubtitleCacheSize);
            return nullptr;
        }
    }
    slot->clear();
    slot->cacheIndex = cacheUsedCount;
    slot->referenceCount = 0;
    cacheUsedCount++;
    return slot;
}

CSubtitleSet* CSubtitleCache::find(const char* name) {
    for (int i = 0; i < cacheUsedCount; i++) {
        if (__kav_stricmp(cacheList[i]->name, name) == 0) {
            return cacheList[i];
        }
    }
    return nullptr;
}

// Accepts null, which lets an instance without a set release freely. With 5 sets in use, releasing
// the one in slot 1 lowers the count to 4, moves slot 4 into slot 1 and nulls slot 4. A set from a
// package goes the same way after its last user, and a later request reads the file.
void CSubtitleCache::release(CSubtitleSet* set) {
    if (!set || --set->referenceCount > 0) {
        return;
    }
    int index = set->cacheIndex;
    cacheUsedCount--;
    if (cacheUsedCount > 0 && index >= 0 && index < cacheUsedCount) {
        // The last used slot fills the hole.
        cacheList[index] = cacheList[cacheUsedCount];
        cacheList[index]->cacheIndex = index;
    }
    cacheList[cacheUsedCount] = nullptr;
    delete set;
}

// Sets loaded here start with no reference and wait in the cache for an instance. For a name
// already cached, the stream is left unread.
bool CSubtitleCache::packageHandler__sub(int, const char* name, CInStream& in, String&) {
    if (find(name)) {
        return true;
    }
    String err;
    CSubtitleSet* set = allocFromCache(err);
    if (!set || !set->loadBinary(in, name, err)) {
        GTFO("Can't load %s - %s", name, static_cast<const char*>(err));
    }
    return true;
}

// ---- CSubtitleSetInstance ----------------------------------------------------------------

CSubtitleSetInstance::CSubtitleSetInstance() : current(-1), set(nullptr) {}

CSubtitleSetInstance::~CSubtitleSetInstance() {
    freeMemory();
}

void CSubtitleSetInstance::freeMemory() {
    CSubtitleCache::release(set);
    set = nullptr;
    current = -1;
}

bool CSubtitleSetInstance::cache(const char* name, String& err, CStrList&) {
    freeMemory();
    if (CSubtitleSet* cached = CSubtitleCache::find(name)) {
        cached->referenceCount++;
        set = cached;
        return true;
    }
    CSubtitleSet* loaded = CSubtitleCache::allocFromCache(err);
    if (!loaded) {
        return false;
    }
    // Counted before loading, so that on failure the release below takes the count from 1 to 0,
    // frees the slot and deletes the set.
    loaded->referenceCount++;
    if (!loaded->load(name, err)) {
        CSubtitleCache::release(loaded);
        return false;
    }
    set = loaded;
    return true;
}

bool CSubtitleSetInstance::update(int frame) {
    int found = -1;
    if (set) {
        for (int i = 0; i < set->subtitles.mCount; i++) {
            const CSubtitleSet::SSubtitle& s = set->subtitles[i];
            if (s.start <= frame && frame < s.end) {
                found = i;
                break;
            }
        }
    }
    bool changed = found != current;
    current = found;
    return changed;
}

const char* CSubtitleSetInstance::getCurrentDbTag(float* duration) const {
    if (!set) {
        return nullptr;
    }
    if (current < 0) {
        if (duration) {
            *duration = 0.0f;
        }
        return nullptr;
    }
    // current is a valid index here: update takes it from this set, and freeMemory resets it when
    // the set goes. Frames 90 to 150 give 60 / 30 = 2 seconds.
    const CSubtitleSet::SSubtitle& s = set->subtitles[current];
    if (duration) {
        *duration = float(int64_t(s.end) - s.start) / kSubtitleFramesPerSecond; // no wrap, whatever the set holds
    }
    return s.dbTag;
}
