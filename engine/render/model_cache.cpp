// The model cache (see model_cache.h).
#include "engine/render/model_cache.h"

#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/model.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Keeps the loaded models in a packed array, finds them by name without regard to case, and frees
// each one when its last reference goes. Entries come from load, which takes a reference for its
// caller, and from the two package handlers, which leave the count at zero until a load by name
// picks the model up. Both routes get their slot from allocFromCache, which sweeps out
// unreferenced models when the array is full. The array, its count and each model's own cacheSlot
// must change together, as removal relies on that slot.
ProfileTag tagPackageSmf("PACKAGE_smf");
ProfileTag tagPackageSsmf("PACKAGE_ssmf");

// Walks only the used part of the list, so no entry it touches is null. The result carries no new
// reference; a caller that keeps the pointer must raise the count itself, as load does.
CModel* findModel(const char* name) {
    for (int i = 0; i < CModelCache::cacheUsedCount; ++i) {
        if (__kav_stricmp(CModelCache::cacheList[i]->name, name) == 0) {
            return CModelCache::cacheList[i];
        }
    }
    return nullptr;
}

void copyName(CModel* model, const char* name) {
    std::snprintf(model->name, sizeof(model->name), "%s", name);
}

void freeModel(CModel* model) {
    model->freeMemory();
    delete model;
}

} // namespace

CModel* CModelCache::cacheList[kCapacity] = {};
int CModelCache::cacheUsedCount = 0;
bool CModelCache::initted = false;

void CModelCache::init() {
    initted = true;
}

void CModelCache::kill() {
    if (initted) {
        // Unreferenced models are no leak, so they are swept out first; whatever remains is still
        // held by someone, and the verbose listing names it before the fatal stop.
        removeUnused(true);
        if (cacheUsedCount > 0) {
            GTFO("%d model left in the smf cache.  See debug output for more info.", cacheUsedCount);
        }
    }
    initted = false;
}

CModel* CModelCache::allocFromCache(String& error) {
    if (cacheUsedCount >= kCapacity) {
        // The sweep frees every model with a count of zero, including those a package brought in
        // that nobody has loaded yet. A pointer held without a reference does not survive this
        // call.
        removeUnused(false);
        if (cacheUsedCount >= kCapacity) {
            error.printf("Model cache full. The cache can store a maximum of %d files.", kCapacity);
            return nullptr;
        }
    }
    CModel* model = new (std::nothrow) CModel;
    if (!model) {
        error.printf("Model cache full. The cache can store a maximum of %d files.", kCapacity);
        return nullptr;
    }
    model->construct();
    // Keeps the rule cacheList[model->cacheSlot] == model, which lets removeReference find the
    // entry without a search.
    model->cacheSlot = cacheUsedCount;
    model->referenceCount = 0;
    cacheList[cacheUsedCount++] = model;
    return model;
}

CModel* CModelCache::load(const char* name, String& error, CStrList& warnings) {
    if (CModel* found = findModel(name)) {
        // This also picks up package models: one waiting at zero references goes to 1 here and is
        // then owned like any other.
        ++found->referenceCount;
        return found;
    }
    CModel* model = allocFromCache(error);
    if (!model) {
        return nullptr;
    }
    // The reference is taken before loading, so a sweep during the load would spare this model,
    // and on failure removeReference brings the count from 1 to 0 and frees both slot and model.
    ++model->referenceCount;
    if (!model->load(name, error, warnings) || !model->cache(error, warnings)) {
        removeReference(model);
        return nullptr;
    }
    return model;
}

void CModelCache::removeReference(CModel* model) {
    if (!model) {
        return;
    }
    // The last release frees the model at once, without waiting for removeUnused, even if a
    // package supplied it.
    if (--model->referenceCount > 0) {
        return;
    }
    const int slot = model->cacheSlot;
    --cacheUsedCount;
    // The last entry fills the hole, so the list stays packed but not in order. With 5 models and
    // slot 2 released, the entry at 4 moves to 2 and slot 4 becomes null. If the model is itself
    // the last entry, it is written back to its own slot and then cleared.
    CModel* last = cacheList[cacheUsedCount];
    cacheList[slot] = last;
    last->cacheSlot = slot;
    cacheList[cacheUsedCount] = nullptr;
    freeModel(model);
}

void CModelCache::removeUnused(bool verbose) {
    if (!initted) {
        debugPrint("CModelCache::removeUnused called, but we're not initialized.\n");
        return;
    }
    debugText(DEBUG_CHANNEL_MODEL, "MODEL: Removing unused models from the cache...\n");
    // The count restarts at zero and serves as the write position while the loop packs the
    // survivors. It never passes i, and each entry is read and nulled before anything is stored,
    // so no unread entry is overwritten.
    cacheUsedCount = 0;
    for (int i = 0; i < kCapacity; ++i) {
        CModel* model = cacheList[i];
        cacheList[i] = nullptr;
        if (!model) {
            continue;
        }
        if (model->referenceCount == 0) {
            freeModel(model);
            continue;
        }
        model->cacheSlot = cacheUsedCount;
        cacheList[cacheUsedCount++] = model;
    }
    if (cacheUsedCount == 0) {
        debugText(DEBUG_CHANNEL_MODEL, "MODEL: no models in use, cache is empty\n");
        return;
    }
    debugText(DEBUG_CHANNEL_MODEL, "MODEL: %d models still in use, left in cache\n", cacheUsedCount);
    if (verbose) {
        debugPrintIndent(1);
        for (int i = 0; i < cacheUsedCount; ++i) {
            debugText(DEBUG_CHANNEL_MODEL, "%s   (x %d)\n", cacheList[i]->name, int(cacheList[i]->referenceCount));
        }
        debugPrintIndent(-1);
    }
}

int CModelCache::sortModelByName(const CModel** a, const CModel** b) {
    if (!*a || !*b) {
        // Null entries sort last: a null against a model gives 1 - 0 = 1, the reverse gives -1,
        // and two nulls compare equal.
        return (*a ? 0 : 1) - (*b ? 0 : 1);
    }
    return __kav_stricmp((*a)->name, (*b)->name);
}

void CModelCache::memoryUsageReport(COutStream& out, bool verbose) {
    const CModel* listed[kCapacity];
    int n = 0;
    for (int i = 0; i < cacheUsedCount; ++i) {
        // Models nobody references, such as package models not yet loaded by name, are left out of
        // both the rows and the total.
        if (cacheList[i]->referenceCount >= 1) {
            listed[n++] = cacheList[i];
        }
    }
    // std::sort wants a strict less-than test, so the three-way result of sortModelByName is
    // compared with zero.
    std::sort(listed, listed + n, [](const CModel* a, const CModel* b) { return sortModelByName(&a, &b) < 0; });
    if (verbose) {
        out.printf("%-45s%10s%8s%8s\n", "model", "bytes", "parts", "frames");
        out.printf("%-45s%10s%8s%8s\n", "-----------", "-----", "-----", "------");
    }
    int total = 0;
    for (int i = 0; i < n; ++i) {
        const int bytes = listed[i]->getMemoryUsage(-1, false);
        total += bytes;
        if (verbose) {
            out.printf("%-45s%10d%8d%8d\n", listed[i]->name, bytes, listed[i]->getNodeCount(),
                       int(listed[i]->frameCount));
        }
    }
    if (verbose) {
        char label[64];
        std::snprintf(label, sizeof(label), "TOTAL for %d models", n);
        out.printf("--------------\n");
        out.printf("%-45s%10d\n", label, total);
    } else {
        // A total of 1536 bytes prints as 1.5K.
        out.printf("%d simple models: %.1fK\n", n, double(total) / 1024.0);
    }
}

// Loads a complete model from a package chunk, with its mesh data, and adds no reference. A
// complete model of the same name wins and the chunk is left unread; an entry marked streaming is
// filled in place, so pointers to it stay good. Failures are fatal stops and do not go through the
// unnamed error parameter.
bool CModelCache::packageHandler__smf(int, const char* name, CInStream& stream, String&) {
    ProfileScope scope(tagPackageSmf);
    String error;
    CModel* model = findModel(name);
    if (!model) {
        model = allocFromCache(error);
    } else if (!model->streaming) {
        return true;
    } else {
        debugPrintf("%s was streaming, but now cached as non-streaming!\n", name);
        model->streaming = false;
    }
    if (!model) {
        GTFO("Can't load %s because model manager is full.  (Size is %d)", name, kCapacity);
    }
    if (!model->loadHeader(stream, error)) {
        GTFO("Model '%s' in package is corrupt.  %s", name, static_cast<const char*>(error));
    }
    model->loadMeshData(stream);
    CStrList warnings;
    if (!model->cache(error, warnings)) {
        GTFO("Error caching model %s.  %s", name, static_cast<const char*>(error));
    }
    copyName(model, name);
    return true;
}

// Reads just the header and marks the entry as streaming, so that a later chunk handled by
// packageHandler__smf can complete it. Any entry already under this name, streaming or complete,
// is kept and the chunk is skipped.
bool CModelCache::packageHandler__ssmf(int, const char* name, CInStream& stream, String&) {
    ProfileScope scope(tagPackageSsmf);
    if (findModel(name)) {
        return true;
    }
    String error;
    CModel* model = allocFromCache(error);
    if (!model) {
        GTFO("Can't load %s because model manager is full.  (Size is %d)", name, kCapacity);
    }
    if (!model->loadHeader(stream, error)) {
        GTFO("Model '%s' in package is corrupt.  %s", name, static_cast<const char*>(error));
    }
    model->streaming = true;
    copyName(model, name);
    return true;
}
