// The skeletal asset caches (see skeletal_system.h).
#include "engine/anim/skeletal_system.h"

#include "engine/anim/deformable_model.h"
#include "engine/anim/skeletal_animation.h"
#include "engine/anim/skeletal_animation_file.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/strings/kstring.h"
#include "engine/files/strings/path_utils.h"
#include "engine/files/strings/string_utils.h"
#include "engine/files/strings/strlist.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/diagnostics/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Keeps three name-keyed, reference-counted caches of loaded assets: skeletons, skinned models and
// animation files. Each is a fixed array filled densely from slot 0, and an entry's mCacheIndex
// must equal its slot. Entries arrive either through load(), which returns one with a reference
// added, or through a package handler, which leaves a new one at zero references for a later
// load() to find. Dropping the last reference normally frees the entry at once, while
// removeUnused() sweeps out those still at zero. The caches meet in bindWaitingAnimations(), which
// connects a newly read animation file to the cached skeletons that name it.
const char* const kSkeletonDirectory = "skeletal";

// Slots from cacheUsedCount upwards are null. Static storage starts them that way, and the removal
// helpers restore it; packReferenced() relies on it when it scans the whole capacity.
CSkeletonCacheEntry* CSkeletonCache::cacheList[kSkeletonCacheSize];
int CSkeletonCache::cacheUsedCount = 0;
bool CSkeletonCache::initted = false;
CSkeletalAnimationFile* CSkeletalAnimationFileCache::cacheList[kAnimationFileCacheSize];
int CSkeletalAnimationFileCache::cacheUsedCount = 0;
bool CSkeletalAnimationFileCache::initted = false;
CDeformableModelCacheEntry* CDeformableModelCache::cacheList[kDeformableModelCacheSize];
int CDeformableModelCache::cacheUsedCount = 0;
bool CDeformableModelCache::initted = false;

namespace {

// One tag for each package handler below, which opens a ProfileScope on it for the length of the
// call.
ProfileTag thePackageAniTag("PACKAGE_ani");
ProfileTag thePackageSklTag("PACKAGE_skl");
ProfileTag thePackageDfmTag("PACKAGE_dfm");
ProfileTag thePackageSdfmTag("PACKAGE_sdfm");

// Names longer than the entries' fields would be cut, and a cut name can find the wrong entry.
bool nameFits(const char* name, int size, String& error) {
    // size is that of the whole field, including the terminating zero, so a 32-byte field takes at
    // most 31 characters: length 31 passes, 32 is refused.
    const int length = int(std::strlen(name));
    if (length >= size) {
        error.printf("Name %s is %d characters long. Max is %d", name, length, size - 1);
        return false;
    }
    return true;
}
// The package handlers have no error string to hand back, so here a name that is too long is
// fatal, where load() returns null with the reason.
void requireNameFits(const char* name, int size) {
    String error;
    if (!nameFits(name, size, error)) {
        GTFO("%s", (const char*)error);
    }
}

// Moves the last used entry into the freed slot (constant-time removal).
template <class T> void removeFromList(T** list, int& count, T* entry) {
    // With count 5 and slot 1, count drops to 4, the entry of slot 4 moves to slot 1 and takes
    // index 1, and slot 4 becomes null. The order of entries is therefore not stable. The entry
    // itself is only unlinked; the caller still has to delete it, and must do so afterwards,
    // because its mCacheIndex is read here.
    const int slot = entry->mCacheIndex;
    --count;
    if (slot != count) {
        list[slot] = list[count];
        list[slot]->mCacheIndex = slot;
    }
    list[count] = nullptr;
}

// Deletes the entries without references and closes the gaps in one pass, keeping the order of the
// rest. count is the cache's own used count and serves as the write position. It cannot pass i, so
// no unread slot is overwritten: reference counts 2, 0, 1 leave the first entry in slot 0, the
// third in slot 1, and a count of 2.
template <class T> int packReferenced(T** list, int capacity, int& count) {
    count = 0;
    for (int i = 0; i < capacity; ++i) {
        T* entry = list[i];
        if (!entry) {
            continue;
        }
        // The slot is cleared before the entry is placed again, so slots behind the final count
        // end up null even when their entry moved down.
        list[i] = nullptr;
        if (entry->mRefCount > 0) {
            entry->mCacheIndex = count;
            list[count++] = entry;
        } else {
            delete entry;
        }
    }
    return count;
}

// Prints everything in the list without looking at the counts, so it is meant to run after
// packReferenced(), when only referenced entries remain.
template <class T, class NameOf> void listInUse(T** list, int count, NameOf nameOf) {
    debugPrintIndent(1);
    for (int i = 0; i < count; ++i) {
        debugPrintf("%s   (x %d)\n", nameOf(list[i]), list[i]->mRefCount);
    }
    debugPrintIndent(-1);
}

// Sorts a separate vector of pointers, because reordering the cache array itself would break the
// match between mCacheIndex and slot. Entries at zero references, such as those a package brought
// in that nothing has loaded yet, are left out of the reports.
template <class T, class NameOf> std::vector<T*> referencedByName(T** list, int count, NameOf nameOf) {
    std::vector<T*> out;
    for (int i = 0; i < count; ++i) {
        if (list[i]->mRefCount > 0) {
            out.push_back(list[i]);
        }
    }
    std::sort(out.begin(), out.end(), [&](T* a, T* b) { return __kav_stricmp(nameOf(a), nameOf(b)) < 0; });
    return out;
}

// The entry types share no common way to give a name, so these small functions are passed to the
// templates above as nameOf.
const char* fileName(const CSkeletalAnimationFile* f) {
    return f->mName;
}
const char* skeletonName(const CSkeletonCacheEntry* s) {
    return s->mName;
}
const char* modelName(const CDeformableModelCacheEntry* m) {
    return m->mName;
}

} // namespace

// ---- System -----------------------------------------------------------------------------------

void initSkeletalSystem() {
    // Only the flags are raised, as the arrays and counts are already zero from static storage.
    // The flags gate removeUnused() and the shut-down; loading and the package handlers don't test
    // them.
    CSkeletalAnimationFileCache::initted = true;
    CSkeletonCache::initted = true;
    CDeformableModelCache::initted = true;
}

// Skeletons go before animation files because their animations hold pointers to those files. An
// entry that still has references after its sweep is a leak and stops the program. Clearing each
// flag makes a second call do nothing.
void killSkeletalSystem() {
    if (CDeformableModelCache::initted) {
        // The verbose sweep prints the name and count of each remaining entry, which is the debug
        // output that the fatal message below refers to.
        CDeformableModelCache::removeUnused(true);
        if (CDeformableModelCache::cacheUsedCount != 0) {
            GTFO("%d model(s) left in the dfm cache.  See debug output for more info.",
                 CDeformableModelCache::cacheUsedCount);
        }
        CDeformableModelCache::initted = false;
    }
    if (CSkeletonCache::initted) {
        CSkeletonCache::removeUnused(true);
        if (CSkeletonCache::cacheUsedCount != 0) {
            GTFO("%d skeleton(s) left in the cache.  See debug output for more info.", CSkeletonCache::cacheUsedCount);
        }
        CSkeletonCache::initted = false;
    }
    if (CSkeletalAnimationFileCache::initted) {
        CSkeletalAnimationFileCache::removeUnused(true);
        if (CSkeletalAnimationFileCache::cacheUsedCount != 0) {
            GTFO("%d animation(s) left in the animation file cache.  See debug output for more info.",
                 CSkeletalAnimationFileCache::cacheUsedCount);
        }
        CSkeletalAnimationFileCache::initted = false;
    }
}

void skeletalModelMemoryUsageReport(COutStream& out, bool verbose) {
    CSkeletalAnimationFileCache::memoryUsageReport(out, verbose);
    CSkeletonCache::memoryUsageReport(out, verbose);
    CDeformableModelCache::memoryUsageReport(out, verbose);
}

// ---- Animation files --------------------------------------------------------------------------

CSkeletalAnimationFile* CSkeletalAnimationFileCache::allocFromCache(String& error) {
    // The new file enters the list before anything is read into it, with no references and no
    // loaded contents. A caller whose load fails must take it out again.
    if (cacheUsedCount >= kAnimationFileCacheSize) {
        error.printf("Animation file cache full. The cache can store a maximum of %d files.\n",
                     kAnimationFileCacheSize);
        return nullptr;
    }
    CSkeletalAnimationFile* file = new (std::nothrow) CSkeletalAnimationFile;
    if (!file) {
        error.printf("Animation file cache full. The cache can store a maximum of %d files.\n",
                     kAnimationFileCacheSize);
        return nullptr;
    }
    file->mCacheIndex = cacheUsedCount;
    file->mRefCount = 0;
    cacheList[cacheUsedCount++] = file;
    return file;
}

// Linear search ignoring case. It also returns files with zero references, which is how load()
// picks up what a package delivered.
CSkeletalAnimationFile* CSkeletalAnimationFileCache::find(const char* name) {
    for (int i = 0; i < cacheUsedCount; ++i) {
        if (__kav_stricmp(cacheList[i]->mName, name) == 0) {
            return cacheList[i];
        }
    }
    return nullptr;
}

// A cached file only gains a reference. Otherwise a slot is taken, the file is read by name, and
// skeletons already waiting for it are connected. On failure the cache is left without the new
// entry and error holds the reason.
CSkeletalAnimationFile* CSkeletalAnimationFileCache::load(const char* name, String& error, CStrList&) {
    if (!nameFits(name, int(sizeof(CSkeletalAnimationFile::mName)), error)) {
        return nullptr;
    }
    if (CSkeletalAnimationFile* file = find(name)) {
        addReference(file);
        return file;
    }
    CSkeletalAnimationFile* file = allocFromCache(error);
    if (!file) {
        return nullptr;
    }
    // The reference is taken before reading so that the failure path can use removeReference():
    // the count goes from 1 to 0, which unlinks and deletes the half-loaded file.
    addReference(file);
    if (!file->loadBinary(name, error)) {
        removeReference(file);
        return nullptr;
    }
    bindWaitingAnimations(file);
    return file;
}

void CSkeletalAnimationFileCache::addReference(CSkeletalAnimationFile* file) {
    if (!file) {
        GTFO("CSkeletalAnimationFileCache::addReference - can't add reference to NULL animation!");
    }
    ++file->mRefCount;
}

// The last release deletes the file immediately, so the caller must not use the pointer
// afterwards. A package file that was never referenced doesn't come through here and stays until
// removeUnused().
void CSkeletalAnimationFileCache::removeReference(CSkeletalAnimationFile* file) {
    if (!file) {
        return;
    }
    if (--file->mRefCount <= 0) {
        file->mRefCount = 0;
        removeFromList(cacheList, cacheUsedCount, file);
        delete file;
    }
}

// Skeletons can be cached before the files their animations name. Each file that arrives is
// therefore offered to the animations of every cached skeleton.
void CSkeletalAnimationFileCache::bindWaitingAnimations(CSkeletalAnimationFile* file) {
    for (int s = 0; s < CSkeletonCache::cacheUsedCount; ++s) {
        CSkeleton* skeleton = CSkeletonCache::cacheList[s];
        for (int a = 0; a < skeleton->mNumAnimations; ++a) {
            CSkeletalAnimation& anim = skeleton->mAnimations[a];
            // Animations that already have a file or use a blend node are left alone. The
            // comparison needs file->mName to be set before this function is called.
            if (!anim.mFile && !anim.mBlendNode && __kav_stricmp(anim.mFileName, file->mName) == 0) {
                anim.setAnimationDataPtr(skeleton, file);
            }
        }
    }
}

void CSkeletalAnimationFileCache::removeUnused(bool verbose) {
    if (!initted) {
        debugPrintf("CSkeletalAnimationFileCache::removeUnused called, but we're not initialized.\n");
        return;
    }
    debugPrintf("Animation File Cache: Removing unused animations from the cache...\n");
    // cacheUsedCount is passed by reference and holds the number of survivors afterwards, which
    // the messages below report.
    packReferenced(cacheList, kAnimationFileCacheSize, cacheUsedCount);
    if (cacheUsedCount == 0) {
        debugPrintf("Animation File Cache: no animations in use, cache is empty\n");
        return;
    }
    debugPrintf("Animation File Cache: %d animation(s) still in use, left in cache\n", cacheUsedCount);
    if (verbose) {
        listInUse(cacheList, cacheUsedCount, fileName);
    }
}

void CSkeletalAnimationFileCache::memoryUsageReport(COutStream& out, bool verbose) {
    const auto files = referencedByName(cacheList, cacheUsedCount, fileName);
    // The sums are kept in bytes and divided by 1024 only when printed, so rounding in the rows
    // doesn't add up in the total. A file of 1536 bytes shows as 1.50K.
    double overhead = 0.0, data = 0.0;
    if (verbose) {
        out.printf("%-45s%11s%11s%11s\n", "Animation", "overhead", "data", "total");
        out.printf("%-45s%11s%11s%11s\n", "---------", "--------", "----", "-----");
    }
    for (const CSkeletalAnimationFile* f : files) {
        SSkeletalAnimationFileStats stats;
        f->getStats(&stats);
        overhead += stats.mOverheadBytes;
        data += stats.mDataBytes;
        if (verbose) {
            out.printf("%-45s%10.2fK%10.2fK%10.2fK\n", f->mName, stats.mOverheadBytes / 1024.0,
                       stats.mDataBytes / 1024.0, (stats.mOverheadBytes + stats.mDataBytes) / 1024.0);
        }
    }
    if (verbose) {
        char label[64];
        std::snprintf(label, sizeof(label), "TOTAL for %d animations", int(files.size()));
        out.printf("--------------\n");
        out.printf("%-45s%10.1fK%10.1fK%10.1fK\n\n", label, overhead / 1024.0, data / 1024.0,
                   (overhead + data) / 1024.0);
    } else {
        out.printf("%d animations: %.1fK\n", int(files.size()), (overhead + data) / 1024.0);
    }
}

// Adds the file without a reference, so it waits in the cache for load(). If the name is already
// cached, the handler returns without reading the stream. There is no caller to report to, so a
// full cache or a failed read is fatal.
void CSkeletalAnimationFileCache::packageHandler__ani(int, const char* name, CInStream& stream) {
    ProfileScope scope(thePackageAniTag);
    requireNameFits(name, int(sizeof(CSkeletalAnimationFile::mName)));
    if (find(name)) {
        return;
    }
    String error;
    CSkeletalAnimationFile* file = allocFromCache(error);
    if (!file) {
        GTFO("Can't load %s because animation file cache is full.  (Size is %d)", name, kAnimationFileCacheSize);
    }
    if (!file->loadStreamBinary(stream, error)) {
        GTFO("**ERROR** Failed to load animation %s from package.  %s", name, (const char*)error);
    }
    // The name must be stored before binding, because bindWaitingAnimations() compares it with the
    // file names in the skeletons' animations.
    std::snprintf(file->mName, sizeof(file->mName), "%s", name);
    bindWaitingAnimations(file);
}

// ---- Skeletons --------------------------------------------------------------------------------

void CSkeletonCacheEntry::addRef() {
    ++mRefCount;
}

// The last release deletes this very object through removeEntry(), so nothing may touch the entry
// after the call.
void CSkeletonCacheEntry::removeRef() {
    if (--mRefCount <= 0) {
        mRefCount = 0;
        CSkeletonCache::removeEntry(this);
    }
}

void CSkeletonCache::removeEntry(CSkeletonCacheEntry* entry) {
    removeFromList(cacheList, cacheUsedCount, entry);
    delete entry;
}

// As with animation files, the entry is listed at zero references before it has contents. Its
// index is the count before the increment, so the first entry gets slot 0.
CSkeletonCacheEntry* CSkeletonCache::allocFromCache(String& error) {
    if (cacheUsedCount >= kSkeletonCacheSize) {
        error.printf("Skeleton cache full. The cache can store a maximum of %d skeletons.", kSkeletonCacheSize);
        return nullptr;
    }
    CSkeletonCacheEntry* entry = new (std::nothrow) CSkeletonCacheEntry;
    if (!entry) {
        error.printf("Skeleton cache full. The cache can store a maximum of %d skeletons.", kSkeletonCacheSize);
        return nullptr;
    }
    entry->mCacheIndex = cacheUsedCount;
    entry->mRefCount = 0;
    cacheList[cacheUsedCount++] = entry;
    return entry;
}

// Returns a cached skeleton of that name, ignoring case, with one more reference, or reads it from
// the skeleton directory. The caller owes one removeRef() for each successful call.
CSkeleton* CSkeletonCache::load(const char* name, String& error, CStrList&) {
    if (!nameFits(name, int(sizeof(CSkeleton::mName)), error)) {
        return nullptr;
    }
    for (int i = 0; i < cacheUsedCount; ++i) {
        if (__kav_stricmp(cacheList[i]->mName, name) == 0) {
            cacheList[i]->addRef();
            return cacheList[i];
        }
    }
    CSkeletonCacheEntry* entry = allocFromCache(error);
    if (!entry) {
        return nullptr;
    }
    entry->addRef();
    char file[256];
    // The extension is changed in a copy: for the name hero.skl the file opened is hero.skb, while
    // the entry is loaded under the name as given, which later lookups compare.
    std::snprintf(file, sizeof(file), "%s", name);
    changeExtension(file, ".skb");
    debugText(DEBUG_CHANNEL_SKELETON, "SKELETON: loading %s\n", file);
    CInStreamFile stream;
    if (!stream.open(kSkeletonDirectory, file, eFileModeBinary)) {
        error.printf("Can't open '%s\\%s'", kSkeletonDirectory, file);
        // This drops the only reference, so the empty entry is unlinked and deleted and can't be
        // found by a later load().
        entry->removeRef();
        return nullptr;
    }
    entry->loadStreamBinary(stream, name);
    stream.close();
    return entry;
}

// Searches in slot order, so when two skeletons have an animation of the same name the lower slot
// wins. The result points into the skeleton's own array and takes no reference; it is valid only
// as long as that skeleton stays cached.
CSkeletalAnimation* CSkeletonCache::getSkeletalAnimation(const char* name) {
    for (int s = 0; s < cacheUsedCount; ++s) {
        CSkeleton* skeleton = cacheList[s];
        for (int a = 0; a < skeleton->mNumAnimations; ++a) {
            if (__kav_stricmp(skeleton->mAnimations[a].mName, name) == 0) {
                return &skeleton->mAnimations[a];
            }
        }
    }
    return nullptr;
}

void CSkeletonCache::removeUnused(bool verbose) {
    if (!initted) {
        debugPrintf("CSkeletonCache::removeUnused called, but we're not initialized.\n");
        return;
    }
    debugPrintf("SkeletonCache: Removing unused skeletons from the cache...\n");
    // Skeletons that came from a package and were never loaded by name have zero references too,
    // so this sweep frees them as well.
    packReferenced(cacheList, kSkeletonCacheSize, cacheUsedCount);
    if (cacheUsedCount == 0) {
        debugPrintf("SkeletonCache: no skeletons in use, cache is empty\n");
        return;
    }
    debugPrintf("SkeletonCache: %d skeleton(s) still in use, left in cache\n", cacheUsedCount);
    if (verbose) {
        listInUse(cacheList, cacheUsedCount, skeletonName);
    }
}

// An estimate from fixed sizes and counts, not a measurement. A skeleton without animations gives
// 26580 bytes. One animation with a three-letter name, a three-letter file name and two events
// adds 100 + 3 + 3 + 8 + 32 = 146, giving 26726.
int CSkeletonCache::getMemoryUsage(const CSkeleton* skeleton) {
    int bytes = 26580;
    for (int a = 0; a < skeleton->mNumAnimations; ++a) {
        const CSkeletalAnimation& anim = skeleton->mAnimations[a];
        bytes += 100 + int(std::strlen(anim.mName)) + int(std::strlen(anim.mFileName)) + 8 + 16 * anim.mNumEvents +
                 104 * anim.mNumSoundEvents + 4 * anim.mNumInts + 20 * anim.mNumAnimRanges;
    }
    return bytes;
}

void CSkeletonCache::memoryUsageReport(COutStream& out, bool verbose) {
    const auto skeletons = referencedByName(cacheList, cacheUsedCount, skeletonName);
    double total = 0.0;
    if (verbose) {
        out.printf("%-45s%10s\n", "skeleton", "bytes");
        out.printf("%-45s%10s\n", "-----------", "-----");
    }
    for (const CSkeletonCacheEntry* s : skeletons) {
        const int bytes = getMemoryUsage(s);
        total += bytes;
        if (verbose) {
            out.printf("%-45s%10.1fK\n", s->mName, bytes / 1024.0);
        }
    }
    if (verbose) {
        char label[64];
        std::snprintf(label, sizeof(label), "TOTAL for %d skeletons", int(skeletons.size()));
        out.printf("--------------\n");
        out.printf("%-45s%10.1fK\n\n", label, total / 1024.0);
    } else {
        out.printf("%d skeletons: %.1fK\n", int(skeletons.size()), total / 1024.0);
    }
}

// Leaves a new skeleton at zero references for load() to find. A name already cached keeps its
// existing entry, and the stream is not read.
void CSkeletonCache::packageHandler__skl(int, const char* name, CInStream& stream) {
    ProfileScope scope(thePackageSklTag);
    requireNameFits(name, int(sizeof(CSkeleton::mName)));
    for (int i = 0; i < cacheUsedCount; ++i) {
        if (__kav_stricmp(cacheList[i]->mName, name) == 0) {
            return;
        }
    }
    String error;
    CSkeletonCacheEntry* entry = allocFromCache(error);
    if (!entry) {
        GTFO("packageHandler__skl - Out of memory");
    }
    entry->loadStreamBinary(stream, name);
}

// ---- Skinned models ---------------------------------------------------------------------------

void CDeformableModelCacheEntry::addRef() {
    ++mRefCount;
}

// Always asks for destruction, so the last release deletes this object. Callers who want the model
// to stay cached at zero references use removeReference() with destroy false.
void CDeformableModelCacheEntry::removeRef() {
    CDeformableModelCache::removeReference(this, true);
}

// Returns the base type, but the object is a CDeformableModelCacheEntry. The downcasts in load()
// and removeReference() depend on every listed model being created here.
CDeformableModel* CDeformableModelCache::allocFromCache(String& error) {
    if (cacheUsedCount >= kDeformableModelCacheSize) {
        error.printf("Deformable Model cache full. The cache can store a maximum of %d files.",
                     kDeformableModelCacheSize);
        return nullptr;
    }
    CDeformableModelCacheEntry* entry = new (std::nothrow) CDeformableModelCacheEntry;
    if (!entry) {
        error.printf("Deformable Model cache full. The cache can store a maximum of %d files.",
                     kDeformableModelCacheSize);
        return nullptr;
    }
    entry->mCacheIndex = cacheUsedCount;
    entry->mRefCount = 0;
    cacheList[cacheUsedCount++] = entry;
    return entry;
}

CDeformableModel* CDeformableModelCache::find(const char* name) {
    for (int i = 0; i < cacheUsedCount; ++i) {
        if (__kav_stricmp(cacheList[i]->mName, name) == 0) {
            return cacheList[i];
        }
    }
    return nullptr;
}

// A model passes through load() and then cache() before it is handed out. One found in the cache
// skips the load step, and also the cache step if it is already referenced. A failure at either
// step removes the entry and returns null.
CDeformableModel* CDeformableModelCache::load(const char* name, bool flag, String& error, CStrList& messages) {
    if (!nameFits(name, int(sizeof(CDeformableModel::mName)), error)) {
        return nullptr;
    }
    // Frees an entry whatever its count: a found model arrives here with 0 references, a newly
    // allocated one with 1. Its memory is released before it is unlinked and deleted.
    auto discard = [&](CDeformableModelCacheEntry* entry) {
        entry->freeMemory();
        removeFromList(cacheList, cacheUsedCount, entry);
        delete entry;
        return nullptr;
    };
    if (CDeformableModel* found = find(name)) {
        CDeformableModelCacheEntry* entry = static_cast<CDeformableModelCacheEntry*>(found);
        // Zero references means the model was delivered by a package or was released without being
        // destroyed, so cache() must run before it is used again. The reference is added only
        // after that succeeds.
        if (entry->mRefCount == 0 && !entry->cache(flag, error, messages)) {
            return discard(entry);
        }
        entry->addRef();
        return entry;
    }
    CDeformableModelCacheEntry* entry = static_cast<CDeformableModelCacheEntry*>(allocFromCache(error));
    if (!entry) {
        return nullptr;
    }
    entry->addRef();
    // The order matters: cache() works on what load() read and is skipped when load() fails.
    if (!entry->load(name, error) || !entry->cache(flag, error, messages)) {
        return discard(entry);
    }
    return entry;
}

// With destroy false, a model whose count reaches zero keeps its slot, and load() can revive it
// until removeUnused() sweeps it out. Null is ignored.
void CDeformableModelCache::removeReference(CDeformableModel* model, bool destroy) {
    if (!model) {
        return;
    }
    CDeformableModelCacheEntry* entry = static_cast<CDeformableModelCacheEntry*>(model);
    if (--entry->mRefCount <= 0) {
        entry->mRefCount = 0;
        if (destroy) {
            removeFromList(cacheList, cacheUsedCount, entry);
            delete entry;
        }
    }
}

void CDeformableModelCache::removeUnused(bool verbose) {
    if (!initted) {
        debugPrintf("CDeformableModelCache::removeUnused called, but we're not initialized.\n");
        return;
    }
    debugPrintf("Deformable Model: Removing unused models from the cache...\n");
    // This also frees models kept at zero by removeReference() with destroy false, and package
    // models that nobody has loaded.
    packReferenced(cacheList, kDeformableModelCacheSize, cacheUsedCount);
    if (cacheUsedCount == 0) {
        debugPrintf("Deformable Model: no models in use, cache is empty\n");
        return;
    }
    debugPrintf("Deformable Model: %d model(s) still in use, left in cache\n", cacheUsedCount);
    if (verbose) {
        listInUse(cacheList, cacheUsedCount, modelName);
    }
}

void CDeformableModelCache::memoryUsageReport(COutStream& out, bool verbose) {
    const auto models = referencedByName(cacheList, cacheUsedCount, modelName);
    double total = 0.0;
    if (verbose) {
        out.printf("%-45s%10s\n", "model", "bytes");
        out.printf("%-45s%10s\n", "-----------", "-----");
    }
    for (const CDeformableModelCacheEntry* m : models) {
        const int bytes = m->getMemoryUsage(-1, false);
        total += bytes;
        if (verbose) {
            out.printf("%-45s%10.1fK\n", m->mName, bytes / 1024.0);
        }
    }
    if (verbose) {
        char label[64];
        std::snprintf(label, sizeof(label), "TOTAL for %d models", int(models.size()));
        out.printf("--------------\n");
        out.printf("%-45s%10.1fK\n\n", label, total / 1024.0);
    } else {
        out.printf("%d skeletal models: %.1fK\n", int(models.size()), total / 1024.0);
    }
}

// Handles a model chunk that carries header and data together. A complete model of that name is
// kept as it is, one with only its header is completed in place, and an unknown name gets a new
// entry.
void CDeformableModelCache::packageHandler__dfm(int, const char* name, CInStream& stream) {
    ProfileScope scope(thePackageDfmTag);
    requireNameFits(name, int(sizeof(CDeformableModel::mName)));
    if (CDeformableModel* model = find(name)) {
        if (!model->mDataPending) {
            return;
        }
        debugPrintf("%s was streaming, but now cached as non-streaming!\n", name);
        // The existing object is refilled instead of replaced, so pointers to it that were already
        // handed out stay valid.
        model->loadHeader(stream, name);
        model->loadData(stream);
        String error;
        CStrList messages;
        // load() calls cache() only for models without references, and this one may already be in
        // use, so it has to be done here.
        if (!model->cache(error, messages)) {
            GTFO("Error caching model %s.  %s", name, (const char*)error);
        }
        model->mDataPending = false;
        return;
    }
    String error;
    CDeformableModel* model = allocFromCache(error);
    if (!model) {
        GTFO("Can't load %s because deformable model manager is full.  (Size is %d)", name, kDeformableModelCacheSize);
    }
    // No cache() call here: the new entry has zero references, so the first load() by name runs
    // it.
    model->loadHeader(stream, name);
    model->loadData(stream);
}

// Reads the header only and marks the data as pending. A later full chunk of the same name finds
// that mark in packageHandler__dfm() and supplies the data. If the name is already cached in
// either form, nothing is read.
void CDeformableModelCache::packageHandler__sdfm(int, const char* name, CInStream& stream) {
    ProfileScope scope(thePackageSdfmTag);
    requireNameFits(name, int(sizeof(CDeformableModel::mName)));
    if (find(name)) {
        return;
    }
    String error;
    CDeformableModel* model = allocFromCache(error);
    if (!model) {
        GTFO("Can't load %s because deformable model manager is full.  (Size is %d)", name, kDeformableModelCacheSize);
    }
    model->loadHeader(stream, name);
    model->mDataPending = true;
}
