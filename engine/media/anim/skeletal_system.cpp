// The skeletal asset caches (see skeletal_system.h).
#include "engine/media/anim/skeletal_system.h"

#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Runs three caches of the same shape on one set of list templates. A load by name returns the
// cached entry with one more reference, or allocates a slot, fills it from a file and gives the
// caller the first reference. Package handlers fill entries without taking a reference, so these
// wait at count 0 until a load claims them or an unused pass deletes them. A newly loaded
// animation file is also offered to the animations of the cached skeletons that wait for it.
// Shut-down empties the caches in a fixed order and treats entries still referenced as fatal.
const char* const kSkeletonDirectory = "skeletal";

// In each of the three lists the entries fill slots 0 to cacheUsedCount - 1 without gaps, and an
// entry's mCacheIndex is its slot. Searches rely on the first rule, since they read entries
// without a null test; removal relies on the second.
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

ProfileTag thePackageAniTag("PACKAGE_ani");
ProfileTag thePackageSklTag("PACKAGE_skl");
ProfileTag thePackageDfmTag("PACKAGE_dfm");
ProfileTag thePackageSdfmTag("PACKAGE_sdfm");

// Names longer than the entries' fields would be cut, and a cut name can find the wrong entry.
bool nameFits(const char* name, int size, String& error) {
    const int length = int(std::strlen(name));
    // The terminator needs a byte too, so a length equal to the size is already too long: a
    // 32-byte field takes 31 characters, and the message reports 31 as the maximum.
    if (length >= size) {
        error.printf("Name %s is %d characters long. Max is %d", name, length, size - 1);
        return false;
    }
    return true;
}
// Package handlers use this form, which makes a long name fatal; the load methods use nameFits and
// return the message to their caller.
void requireNameFits(const char* name, int size) {
    String error;
    if (!nameFits(name, size, error)) {
        GTFO("%s", (const char*)error);
    }
}

// Moves the last used entry into the freed slot (constant-time removal).
template <class T> void removeFromList(T** list, int& count, T* entry) {
    // With 5 entries and slot 1 freed, count drops to 4, the entry from slot 4 moves to slot 1 and
    // takes index 1, and slot 4 becomes null. List order is therefore not stable across removals.
    // The entry itself is not deleted here; the caller does that.
    const int slot = entry->mCacheIndex;
    --count;
    if (slot != count) {
        list[slot] = list[count];
        list[slot]->mCacheIndex = slot;
    }
    list[count] = nullptr;
}

// Deletes the entries without references and closes the gaps in one pass. Kept entries only move
// down, because count never passes i. With reference counts 1, 0 and 2, the first stays in slot 0,
// the second is deleted, and the third moves to slot 1 with its mCacheIndex updated. It scans the
// full capacity, clearing each slot before the entry is kept or deleted.
template <class T> int packReferenced(T** list, int capacity, int& count) {
    count = 0;
    for (int i = 0; i < capacity; ++i) {
        T* entry = list[i];
        if (!entry) {
            continue;
        }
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

// Sorts a copy of the pointers: sorting the cache list itself would break the match between slots
// and mCacheIndex. Entries that no one references are left out, so the memory reports do not count
// them.
template <class T> std::vector<T*> referencedByName(T** list, int count) {
    std::vector<T*> out;
    for (int i = 0; i < count; ++i) {
        if (list[i]->mRefCount > 0) {
            out.push_back(list[i]);
        }
    }
    std::sort(out.begin(), out.end(), [](T* a, T* b) { return __kav_stricmp(a->mName, b->mName) < 0; });
    return out;
}

// A new entry in the next slot, or null with the cache-full message.
template <class T> T* allocEntry(T** list, int capacity, int& count, String& error, const char* fullFormat) {
    // The capacity is tested first, so a full list allocates nothing.
    T* entry = count < capacity ? new (std::nothrow) T : nullptr;
    if (!entry) {
        error.printf(fullFormat, capacity);
        return nullptr;
    }
    entry->mCacheIndex = count;
    // The entry is in the list from here on but holds no reference yet. A caller that wants to
    // keep it past the next unused pass must add one, and a caller whose load fails must take it
    // out again.
    entry->mRefCount = 0;
    list[count++] = entry;
    return entry;
}

// A linear search over the used slots that returns the first match and adds no reference.
template <class T> T* findEntry(T** list, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
        if (__kav_stricmp(list[i]->mName, name) == 0) {
            return list[i];
        }
    }
    return nullptr;
}

// The debug lines of one cache's unused-entry pass.
struct SUnusedTexts {
    // The first three texts are printed as plain strings, while inUse is itself the format and
    // must take exactly one integer.
    const char* notInitialised;
    const char* removing;
    const char* empty;
    const char* inUse; // with the count
};

template <class T>
void removeUnusedPass(T** list, int capacity, int& count, bool initted, bool verbose, const SUnusedTexts& texts) {
    if (!initted) {
        debugPrintf("%s", texts.notInitialised);
        return;
    }
    debugPrintf("%s", texts.removing);
    // Updates count through the reference, so the tests below see only what survived.
    packReferenced(list, capacity, count);
    if (count == 0) {
        debugPrintf("%s", texts.empty);
        return;
    }
    debugPrintf(texts.inUse, count);
    if (verbose) {
        debugPrintIndent(1);
        for (int i = 0; i < count; ++i) {
            debugPrintf("%s   (x %d)\n", list[i]->mName, list[i]->mRefCount);
        }
        debugPrintIndent(-1);
    }
}

// The one-column memory report of skeletons and models: referenced entries by name.
template <class T, class SizeOf>
void sizeReport(COutStream& out, bool verbose, T** list, int count, const char* column, const char* totalFormat,
                const char* shortFormat, SizeOf sizeOf) {
    // The total is summed in bytes and divided by 1024 only for printing, so rounding in the
    // single rows does not add up. An entry of 1536 bytes prints as 1.5K.
    const auto entries = referencedByName(list, count);
    double total = 0.0;
    if (verbose) {
        out.printf("%-45s%10s\n", column, "bytes");
        out.printf("%-45s%10s\n", "-----------", "-----");
    }
    for (const T* e : entries) {
        const int bytes = sizeOf(e);
        total += bytes;
        if (verbose) {
            out.printf("%-45s%10.1fK\n", e->mName, bytes / 1024.0);
        }
    }
    if (verbose) {
        char label[64];
        // totalFormat receives the number of referenced entries, which can be lower than the
        // number of cached ones.
        std::snprintf(label, sizeof(label), totalFormat, int(entries.size()));
        out.printf("--------------\n");
        out.printf("%-45s%10.1fK\n\n", label, total / 1024.0);
    } else {
        out.printf(shortFormat, int(entries.size()), total / 1024.0);
    }
}

} // namespace

// ---- System -----------------------------------------------------------------------------------

void initSkeletalSystem() {
    // The flags are read by the unused passes and by killSkeletalSystem. Loads and package
    // handlers do not test them.
    CSkeletalAnimationFileCache::initted = true;
    CSkeletonCache::initted = true;
    CDeformableModelCache::initted = true;
}

// Each cache first drops its unreferenced entries, such as package assets that were never claimed,
// so whatever remains is still held by someone and is fatal. The verbose pass has by then printed
// the names and counts that the error message points to. Skeletons go before animation files
// because their animations can be bound to those files. Clearing the flag makes a second call do
// nothing.
void killSkeletalSystem() {
    if (CDeformableModelCache::initted) {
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
    return allocEntry(cacheList, kAnimationFileCacheSize, cacheUsedCount, error,
                      "Animation file cache full. The cache can store a maximum of %d files.\n");
}

CSkeletalAnimationFile* CSkeletalAnimationFileCache::find(const char* name) {
    return findEntry(cacheList, cacheUsedCount, name);
}

CSkeletalAnimationFile* CSkeletalAnimationFileCache::load(const char* name, String& error, CStrList&) {
    if (!nameFits(name, int(sizeof(CSkeletalAnimationFile::mName)), error)) {
        return nullptr;
    }
    // A hit costs only a reference; each successful load must be matched by one removeReference.
    if (CSkeletalAnimationFile* file = find(name)) {
        addReference(file);
        return file;
    }
    CSkeletalAnimationFile* file = allocFromCache(error);
    if (!file) {
        return nullptr;
    }
    // The reference is taken before reading so that the failure path can use removeReference,
    // which brings the count from 1 to 0, frees the slot and deletes the file.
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

// Accepts null, unlike addReference, where null is fatal. The last release deletes the file at
// once instead of leaving it for the unused pass, so the pointer must not be used afterwards.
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

void CSkeletalAnimationFileCache::bindWaitingAnimations(CSkeletalAnimationFile* file) {
    for (int s = 0; s < CSkeletonCache::cacheUsedCount; ++s) {
        CSkeleton* skeleton = CSkeletonCache::cacheList[s];
        for (int a = 0; a < skeleton->mNumAnimations; ++a) {
            CSkeletalAnimation& anim = skeleton->mAnimations[a];
            // An animation with a file is already bound, and one with a blend node is not matched
            // to a file at all. Skeletons may thus be cached before the files they name.
            if (!anim.mFile && !anim.mBlendNode && __kav_stricmp(anim.mFileName, file->mName) == 0) {
                anim.setAnimationDataPtr(skeleton, file);
            }
        }
    }
}

void CSkeletalAnimationFileCache::removeUnused(bool verbose) {
    removeUnusedPass(cacheList, kAnimationFileCacheSize, cacheUsedCount, initted, verbose,
                     {"CSkeletalAnimationFileCache::removeUnused called, but we're not initialized.\n",
                      "Animation File Cache: Removing unused animations from the cache...\n",
                      "Animation File Cache: no animations in use, cache is empty\n",
                      "Animation File Cache: %d animation(s) still in use, left in cache\n"});
}

void CSkeletalAnimationFileCache::memoryUsageReport(COutStream& out, bool verbose) {
    // Does not use sizeReport because each row splits a file's size into overhead and data.
    const auto files = referencedByName(cacheList, cacheUsedCount);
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

bool CSkeletalAnimationFileCache::packageHandler__ani(int, const char* name, CInStream& stream, String&) {
    ProfileScope scope(thePackageAniTag);
    requireNameFits(name, int(sizeof(CSkeletalAnimationFile::mName)));
    // A name that is already cached wins: the handler reports success and leaves the chunk unread.
    if (find(name)) {
        return true;
    }
    String error;
    CSkeletalAnimationFile* file = allocFromCache(error);
    if (!file) {
        GTFO("Can't load %s because animation file cache is full.  (Size is %d)", name, kAnimationFileCacheSize);
    }
    if (!file->loadStreamBinary(stream, error)) {
        GTFO("**ERROR** Failed to load animation %s from package.  %s", name, (const char*)error);
    }
    // The name has to be set before binding, which compares it with the file names the animations
    // wait for.
    std::snprintf(file->mName, sizeof(file->mName), "%s", name);
    bindWaitingAnimations(file);
    return true;
}

// ---- Skeletons --------------------------------------------------------------------------------

void CSkeletonCacheEntry::addRef() {
    ++mRefCount;
}

void CSkeletonCacheEntry::removeRef() {
    if (--mRefCount <= 0) {
        mRefCount = 0;
        // This deletes the object whose method is running, so nothing may touch its members after
        // the call.
        CSkeletonCache::removeEntry(this);
    }
}

void CSkeletonCache::removeEntry(CSkeletonCacheEntry* entry) {
    removeFromList(cacheList, cacheUsedCount, entry);
    delete entry;
}

CSkeletonCacheEntry* CSkeletonCache::allocFromCache(String& error) {
    return allocEntry(cacheList, kSkeletonCacheSize, cacheUsedCount, error,
                      "Skeleton cache full. The cache can store a maximum of %d skeletons.");
}

CSkeleton* CSkeletonCache::load(const char* name, String& error, CStrList&) {
    if (!nameFits(name, int(sizeof(CSkeleton::mName)), error)) {
        return nullptr;
    }
    // Loading stores the name with the extension .skl, so a request has to use that form to hit
    // the cache, while the file on disk is opened with .skb.
    if (CSkeletonCacheEntry* found = findEntry(cacheList, cacheUsedCount, name)) {
        found->addRef();
        return found;
    }
    CSkeletonCacheEntry* entry = allocFromCache(error);
    if (!entry) {
        return nullptr;
    }
    // Gives the entry the caller's reference early, so that removeRef on a failed open takes it
    // out of the list and deletes it.
    entry->addRef();
    char file[256];
    std::snprintf(file, sizeof(file), "%s", name);
    changeExtension(file, ".skb");
    debugText(DEBUG_CHANNEL_SKELETON, "SKELETON: loading %s\n", file);
    CInStreamFile stream;
    if (!stream.open(kSkeletonDirectory, file, eFileModeBinary)) {
        error.printf("Can't open '%s\\%s'", kSkeletonDirectory, file);
        entry->removeRef();
        return nullptr;
    }
    // Reports nothing back: a stream with bad content is fatal inside, so only a missing slot, a
    // long name or a failed open makes this method return null.
    entry->loadStreamBinary(stream, name);
    stream.close();
    return entry;
}

// Searches skeleton by skeleton, so when two skeletons have an animation of the same name the one
// in the lower slot wins. The pointer leads into that skeleton's own array and adds no reference;
// it is valid only while the skeleton stays loaded.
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
    removeUnusedPass(cacheList, kSkeletonCacheSize, cacheUsedCount, initted, verbose,
                     {"CSkeletonCache::removeUnused called, but we're not initialized.\n",
                      "SkeletonCache: Removing unused skeletons from the cache...\n",
                      "SkeletonCache: no skeletons in use, cache is empty\n",
                      "SkeletonCache: %d skeleton(s) still in use, left in cache\n"});
}

// Estimates by formula instead of measuring. An animation with names of 4 and 8 characters, 2
// events, 1 sound event, no ints and 1 range adds 100 + 4 + 8 + 8 + 32 + 104 + 0 + 20 = 276 bytes,
// which makes 26856 for a skeleton with just that one.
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
    sizeReport(out, verbose, cacheList, cacheUsedCount, "skeleton", "TOTAL for %d skeletons", "%d skeletons: %.1fK\n",
               [](const CSkeletonCacheEntry* s) { return getMemoryUsage(s); });
}

bool CSkeletonCache::packageHandler__skl(int, const char* name, CInStream& stream, String&) {
    ProfileScope scope(thePackageSklTag);
    requireNameFits(name, int(sizeof(CSkeleton::mName)));
    if (findEntry(cacheList, cacheUsedCount, name)) {
        return true;
    }
    String error;
    CSkeletonCacheEntry* entry = allocFromCache(error);
    if (!entry) {
        GTFO("packageHandler__skl - Out of memory");
    }
    entry->loadStreamBinary(stream, name);
    return true;
}

// ---- Skinned models ---------------------------------------------------------------------------

void CDeformableModelCacheEntry::addRef() {
    ++mRefCount;
}

void CDeformableModelCacheEntry::removeRef() {
    // Passing true deletes the model on its last release; a direct call to removeReference can
    // keep it cached instead.
    CDeformableModelCache::removeReference(this, true);
}

CDeformableModel* CDeformableModelCache::allocFromCache(String& error) {
    return allocEntry(cacheList, kDeformableModelCacheSize, cacheUsedCount, error,
                      "Deformable Model cache full. The cache can store a maximum of %d files.");
}

CDeformableModel* CDeformableModelCache::find(const char* name) {
    return findEntry(cacheList, cacheUsedCount, name);
}

CDeformableModel* CDeformableModelCache::load(const char* name, bool flag, String& error, CStrList& messages) {
    if (!nameFits(name, int(sizeof(CDeformableModel::mName)), error)) {
        return nullptr;
    }
    // Drops an entry whatever its reference count is. That is allowed because it runs either on an
    // entry with no references or on a new one whose pointer has not been handed out.
    auto discard = [&](CDeformableModelCacheEntry* entry) {
        entry->freeMemory();
        removeFromList(cacheList, cacheUsedCount, entry);
        delete entry;
        return nullptr;
    };
    if (CDeformableModel* found = find(name)) {
        CDeformableModelCacheEntry* entry = static_cast<CDeformableModelCacheEntry*>(found);
        // A count of 0 means the model came from a package or was released without being
        // destroyed, so its cache step runs again before use. With references present, that step
        // is skipped and flag has no effect.
        if (entry->mRefCount == 0 && !entry->cache(flag, error, messages)) {
            return discard(entry);
        }
        entry->addRef();
        return entry;
    }
    // The downcast is valid because the list's element type makes allocEntry create
    // CDeformableModelCacheEntry objects.
    CDeformableModelCacheEntry* entry = static_cast<CDeformableModelCacheEntry*>(allocFromCache(error));
    if (!entry) {
        return nullptr;
    }
    entry->addRef();
    if (!entry->load(name, error) || !entry->cache(flag, error, messages)) {
        return discard(entry);
    }
    return entry;
}

// With destroy false, a model whose count reaches 0 stays in the list, where load can find it
// again or removeUnused can delete it. With destroy true, the pointer is dead after the last
// release.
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
    removeUnusedPass(cacheList, kDeformableModelCacheSize, cacheUsedCount, initted, verbose,
                     {"CDeformableModelCache::removeUnused called, but we're not initialized.\n",
                      "Deformable Model: Removing unused models from the cache...\n",
                      "Deformable Model: no models in use, cache is empty\n",
                      "Deformable Model: %d model(s) still in use, left in cache\n"});
}

void CDeformableModelCache::memoryUsageReport(COutStream& out, bool verbose) {
    sizeReport(out, verbose, cacheList, cacheUsedCount, "model", "TOTAL for %d models", "%d skeletal models: %.1fK\n",
               [](const CDeformableModelCacheEntry* m) { return m->getMemoryUsage(-1, false); });
}

bool CDeformableModelCache::packageHandler__dfm(int, const char* name, CInStream& stream, String&) {
    ProfileScope scope(thePackageDfmTag);
    requireNameFits(name, int(sizeof(CDeformableModel::mName)));
    if (CDeformableModel* model = find(name)) {
        // A cached model without pending data is complete, so the chunk is ignored. A pending one
        // came from the header-only handler below and is filled here in place, which keeps
        // existing pointers to it valid.
        if (!model->mDataPending) {
            return true;
        }
        debugPrintf("%s was streaming, but now cached as non-streaming!\n", name);
        model->loadHeader(stream, name);
        model->loadData(stream);
        String error;
        CStrList messages;
        // Cached here because load runs the cache step only for models without references, and
        // this one may already have some.
        if (!model->cache(error, messages)) {
            GTFO("Error caching model %s.  %s", name, (const char*)error);
        }
        model->mDataPending = false;
        return true;
    }
    String error;
    CDeformableModel* model = allocFromCache(error);
    if (!model) {
        GTFO("Can't load %s because deformable model manager is full.  (Size is %d)", name, kDeformableModelCacheSize);
    }
    // No cache step follows for a new model: its count is 0, so the first load runs it.
    model->loadHeader(stream, name);
    model->loadData(stream);
    return true;
}

bool CDeformableModelCache::packageHandler__sdfm(int, const char* name, CInStream& stream, String&) {
    ProfileScope scope(thePackageSdfmTag);
    requireNameFits(name, int(sizeof(CDeformableModel::mName)));
    if (find(name)) {
        return true;
    }
    String error;
    CDeformableModel* model = allocFromCache(error);
    if (!model) {
        GTFO("Can't load %s because deformable model manager is full.  (Size is %d)", name, kDeformableModelCacheSize);
    }
    model->loadHeader(stream, name);
    // Only the header has been read. The flag tells packageHandler__dfm to supply the rest if a
    // full chunk of the same name arrives later.
    model->mDataPending = true;
    return true;
}
