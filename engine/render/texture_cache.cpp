// The texture cache: slots keyed by name, handles, reference counts and reuse (see
// texture_cache.h and texture.h).
#include "engine/render/texture_cache.h"

#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Keeps loaded textures in one table of slots that callers reach through handles holding a name
// and a slot index. The index is only a hint: findTextureSlot checks it against the slot's name,
// and otherwise searches by name and rebinds the handle. On a miss, the caching functions take a
// slot from findFreeSlot and fill it from a file, a package stream or a ready-made format. Slots
// are either static, with texels loaded, or streaming, where only the header is held and texels
// are attached and detached separately. initTexture must run first, since the table pointer, the
// used count and the frame counter are shared by nearly everything here.
int gTextureFrame = 0;

namespace {

// Index 0 never matches, so a handle with slot 0 or -1 counts as unbound. Comparing the name as
// well catches a stale index whose slot has since been emptied or given to another texture.
bool slotHolds(int index, const char* name) {
    return index >= 1 && index < slotCountUsed && slotList[index].name[0] &&
           strcasecmp(slotList[index].name, name) == 0;
}

// Opens "art\<name>.tex" and loads it into the slot; false when missing or unreadable.
bool loadTextureFile(STextureEntry& slot, const char* name, bool headerOnly) {
    char file[kPathBufferSize];
    std::snprintf(file, sizeof(file), "%s", name);
    changeExtension(file, ".tex");
    CInStreamFile stream;
    if (!stream.open("art", file, eFileModeBinary)) {
        return false;
    }
    // The slot gets the name as the caller gave it, not the file name with its changed extension,
    // so later lookups by that name match.
    bool loaded = slot.loadOptimized(name, stream, headerOnly, false);
    stream.close();
    return loaded;
}

// Textures the slot does not own keep their backEndTexture, which for the special types is a
// target number rather than something to free. An owned number is cleared even when the back end
// offers no free function.
void freeBackEndTexture(STextureEntry& slot) {
    if (slot.ownsBackEndTexture() && slot.backEndTexture != 0 && pAPIDLLfreeTexture) {
        pAPIDLLfreeTexture(slot.backEndTexture);
    }
    if (slot.ownsBackEndTexture()) {
        slot.backEndTexture = 0;
    }
}

} // namespace

void initTexture(int count) {
    debugText(DEBUG_CHANNEL_TEXTURE, "TEXTURE: init(size=%d)\n", count);
    // At least one entry is allocated even for a count of zero or less, so slotList is non-null
    // after start-up and other code can take null to mean that no table exists.
    slotList = new (std::nothrow) STextureEntry[count > 0 ? count : 1];
    if (!slotList) {
        GTFO("Out of memory");
    }
    std::memset(static_cast<void*>(slotList), 0, sizeof(STextureEntry) * size_t(count > 0 ? count : 1));
    slotCountTotal = count;
    // Slot 0 is set aside to mean "no slot", so real textures start at index 1.
    slotCountUsed = 1;
}

void killTexture() {
    debugText(DEBUG_CHANNEL_TEXTURE, "TEXTURE: Shutting down texture cache...\n");
    // Must come before the delete, because it walks the table to release what each slot owns.
    freeAllTextures();
    delete[] slotList;
    slotList = nullptr;
    slotCountTotal = 0;
    slotCountUsed = 0;
}

void freeAllTextures() {
    slotCountUsed = 1;
    // The emptied slots have lastUsedFrame 0, so restarting the counter along with them makes ages
    // begin at 0 again.
    gTextureFrame = 0;
    // Runs over the whole table rather than the used part, as the used count has just been reset.
    // Handles still held by callers keep their old index, but the emptied name no longer matches,
    // so they are looked up again by name.
    for (int i = 0; i < slotCountTotal; ++i) {
        slotList[i].empty();
    }
    if (pAPIDLLresetTextureCache) {
        pAPIDLLresetTextureCache();
    }
    clearCurrentSlots();
    CMini3D::textureTransformActive = 1;
}

// While never-used slots remain they are handed out first, so a hole left by a removed texture is
// reused only once the used count reaches the total. Reference counts play no part in the choice:
// a slot that is still referenced can be evicted.
int findFreeSlot() {
    int chosen = 0;
    if (slotCountUsed < slotCountTotal) {
        chosen = slotCountUsed++;
    } else if (slotCountTotal >= 2) {
        int oldest = -1;
        for (int i = 1; i < slotCountTotal; ++i) {
            if (!slotList[i].name[0]) {
                chosen = i;
                break;
            }
            // With the frame at 100 and slots 1 to 3 last selected at 90, 40 and 70, the ages are
            // 10, 60 and 30, so slot 2 is taken. On a tie the lower index wins.
            int age = gTextureFrame - slotList[i].lastUsedFrame;
            if (age > oldest) {
                oldest = age;
                chosen = i;
            }
        }
    }
    slotList[chosen].empty();
    slotList[chosen].referenceCount = 1;
    return chosen;
}

void doneCachingTextures(int) {}
void initTextureHeap() {}
void CMini3D::lockManagedTextureCache(bool) {}

// Only the counts are reset; old sizes and words stay in the arrays beyond mCount.
void SSpecialTextureRequests::clear() {
    mCount = 0;
    for (int& f : mFurther) {
        f = 0;
    }
}

bool SSpecialTextureRequests::request(int width, int height, int word) {
    if (mCount >= kMaxRequests) {
        return false;
    }
    mWidth[mCount] = width;
    mHeight[mCount] = height;
    mWord[mCount] = word;
    ++mCount;
    return true;
}

// A handle that is already bound returns at once without touching the reference count; only a
// match found by name adds one. Even plain queries such as isTextureInCache can therefore bind a
// handle and count a reference.
STextureEntry* findTextureSlot(textureStruct* handle) {
    if (!handle || !slotList) {
        return nullptr;
    }
    if (slotHolds(handle->slot, handle->name)) {
        return &slotList[handle->slot];
    }
    for (int i = 1; i < slotCountUsed; ++i) {
        if (slotList[i].name[0] && strcasecmp(slotList[i].name, handle->name) == 0) {
            handle->slot = i;
            ++slotList[i].referenceCount;
            return &slotList[i];
        }
    }
    return nullptr;
}

// Returns true with a message, not an error, when the name is empty or there is no table, so true
// does not prove that the texture is cached. A static slot is reused as it is, a streaming slot is
// converted in place, and otherwise a new slot is taken.
bool CMini3D::cacheTexture(textureStruct* handle, String& error, CStrList& messages) {
    if (!handle->name[0]) {
        handle->slot = 0;
        messages.add("Tried to use a texture with no name");
        return true;
    }
    if (!slotList) {
        // Before the table exists nothing can be cached; callers carry on without the texture.
        messages.addf("'%s': no texture table to cache it in", handle->name);
        return true;
    }
    STextureEntry* slot = findTextureSlot(handle);
    if (slot && slot->cacheControl == 0) {
        return true;
    }
    if (slot) {
        debugText(DEBUG_CHANNEL_TEXTURE, "TEXTURE: Converting texture %s from streaming into non-streaming\n",
                  handle->name);
        // The texels belong to the caller, so they are only unregistered and forgotten. This has
        // to precede freeBackEndTexture, which clears the number that the unregister call needs.
        if (slot->streamedData) {
            if (pAPIDLLunregisterTexture) {
                pAPIDLLunregisterTexture(slot->backEndTexture);
            }
            slot->streamedData = nullptr;
        }
        slot->cacheControl = 0;
        // The slot index stays the same while its back-end texture is replaced, so a stage that
        // remembers this index must not treat it as still selected.
        clearCurrentSlots();
        freeBackEndTexture(*slot);
        slot->freeSoftware();
    } else {
        handle->slot = findFreeSlot();
        slot = &slotList[handle->slot];
    }
    if (std::strlen(handle->name) >= sizeof(handle->name)) {
        error.printf("%s: texture name is too long", handle->name);
    } else if (slot->checkSpecialType(handle->name)) {
        return true;
    } else {
        slot->cacheControl = 0;
        if (loadTextureFile(*slot, handle->name, false)) {
            return true;
        }
        error.printf("'%s': Error loading file", handle->name);
    }
    // Emptying clears the name, so the handle's index no longer matches and a later call tries the
    // load again.
    slot->empty();
    if (!gTextureFailHook) {
        return false;
    }
    String hookError;
    CStrList hookMessages;
    // A zero result from the hook means that recovery failed, and its text is appended to the
    // error. With any other result the load error becomes a warning and the call succeeds.
    if (!gTextureFailHook(handle, hookError, hookMessages)) {
        error += "  (Also, error recovery failed.  ";
        error += hookError;
        error += ")";
        return false;
    }
    messages.add(error);
    error = "";
    return true;
}

void CMini3D::cacheTextureUngracefully(textureStruct* texture) {
    String error;
    CStrList messages;
    if (!cacheTexture(texture, error, messages)) {
        GTFO("%s", static_cast<const char*>(error));
    }
    for (int i = 0; i < messages.count(); ++i) {
        debugText(DEBUG_CHANNEL_TEXTURE, "TEXTURE: **WARNING** %s\n", messages.get(i));
    }
}

// For an unbound handle whose name is cached, the lookup first adds a reference and this takes it
// away again, leaving the count unchanged. The texture stays cached even when the count reaches 0.
void CMini3D::releaseTexture(textureStruct* handle) {
    if (STextureEntry* slot = findTextureSlot(handle)) {
        --slot->referenceCount;
        handle->slot = 0;
    }
}

// Removes the texture whatever its reference count; other handles to it fail the name check on
// their next lookup.
void CMini3D::removeTextureFromCache(textureStruct* handle) {
    if (STextureEntry* slot = findTextureSlot(handle)) {
        const int index = int(slot - slotList);
        slot->empty();
        // Only the last used slot can be given back by lowering the count. With slots 1 to 4 in
        // use the count is 5: removing slot 4 makes it 4, while removing slot 2 leaves a hole.
        if (index == slotCountUsed - 1 && slotCountUsed >= 2) {
            --slotCountUsed;
        }
    }
    if (handle) {
        handle->slot = -1;
    }
    clearCurrentSlots();
}

bool CMini3D::isTextureInCache(textureStruct* texture) {
    return texture && texture->name[0] && findTextureSlot(texture);
}

// A static slot counts as loaded once it is found; a streaming slot does so only while texels are
// attached.
bool CMini3D::isTextureLoaded(textureStruct* handle) {
    STextureEntry* slot = findTextureSlot(handle);
    return slot && (slot->cacheControl == 0 || slot->streamedData);
}

bool CMini3D::getTextureFormat(textureStruct* handle, SAPITextureFormat* out) {
    if (!handle || !handle->name[0]) {
        return false;
    }
    STextureEntry* slot = findTextureSlot(handle);
    if (!slot) {
        return false;
    }
    *out = slot->texture.format;
    return true;
}

// Both sizes are set to 0 before the lookup, so they are defined on failure too. They are the
// sizes as loaded, after any dropped first level.
bool CMini3D::getTextureWH(textureStruct* handle, int& width, int& height) {
    width = 0;
    height = 0;
    SAPITextureFormat format;
    if (!getTextureFormat(handle, &format)) {
        return false;
    }
    width = format.width;
    height = format.height;
    return true;
}

// An unnamed handle gives 0, but a named texture that is not cached is a fatal error, so cache it
// first.
int CMini3D::getTextureTransparency(textureStruct* handle) {
    if (!handle->name[0]) {
        return 0;
    }
    STextureEntry* slot = findTextureSlot(handle);
    if (!slot) {
        GTFO("getTextureTransparency - Texture '%s' isn't cached", handle->name);
    }
    return slot->texture.format.transparency;
}

// Gives the texels attached to a streaming slot, and null when none are attached or the texture is
// not found.
void* CMini3D::getRawTextureMemory(textureStruct* handle) {
    STextureEntry* slot = findTextureSlot(handle);
    return slot ? slot->streamedData : nullptr;
}

void CMini3D::cacheTextureHeader(textureStruct* handle) {
    if (STextureEntry* slot = findTextureSlot(handle)) {
        if (slot->cacheControl == 0) {
            debugText(DEBUG_CHANNEL_TEXTURE,
                      "TEXTURE: **WARNING** '%s' was requested to be streamed, but we already cached it as "
                      "non-streaming\n",
                      handle->name);
        }
        return;
    }
    if (!slotList) {
        GTFO("CMini3D::cacheStreamingTexture - Unable to load %s\n", handle->name);
    }
    const int index = findFreeSlot();
    STextureEntry& slot = slotList[index];
    if (!loadTextureFile(slot, handle->name, true)) {
        GTFO("CMini3D::cacheStreamingTexture - Unable to load %s\n", handle->name);
    }
    // The handle is bound directly, and the reference count of 1 set by findFreeSlot stands for
    // it.
    handle->slot = index;
    slot.cacheControl = 1;
    slot.streamedData = nullptr;
}

// Makes a streaming slot from a format supplied by the caller, without opening a file. The format
// and name are filled in before the back-end allocation. Without a table it still returns true and
// leaves the handle unbound.
bool CMini3D::cacheTextureHeader(SAPITextureFormat* format, textureStruct* handle, String&, CStrList&) {
    if (findTextureSlot(handle) || !slotList) {
        return true;
    }
    const int index = findFreeSlot();
    STextureEntry& slot = slotList[index];
    slot.texture.format = *format;
    std::snprintf(slot.name, sizeof(slot.name), "%s", handle->name);
    slot.cacheControl = 1;
    slot.streamedData = nullptr;
    slot.allocateHardware();
    handle->slot = index;
    return true;
}

// Uses the handle's index without a name lookup, so the handle must already be bound to its slot.
// Static slots are ignored. The slot keeps only the pointer, so the texels must stay valid until
// freeStreamingTexture; attaching twice without that call is fatal.
void CMini3D::loadStreamingTexture(textureStruct* handle, unsigned char* texels) {
    STextureEntry& slot = slotList[handle->slot];
    if (slot.cacheControl != 1) {
        return;
    }
    if (slot.streamedData) {
        GTFO("CMini3D::loadStreamingTexture - %s is already loaded", handle->name);
    }
    if (!pAPIDLLregisterTexture) {
        GTFO("CMini3D::loadStreamingTexture - Not in hardware mode");
    }
    pAPIDLLregisterTexture(slot.backEndTexture, texels);
    slot.streamedData = texels;
}

void CMini3D::freeStreamingTexture(textureStruct* handle) {
    STextureEntry& slot = slotList[handle->slot];
    if (slot.cacheControl != 1) {
        return;
    }
    if (!slot.streamedData) {
        GTFO("CMini3D::freeStreamingTexture - %s is not loaded", handle->name);
    }
    if (!pAPIDLLunregisterTexture) {
        GTFO("CMini3D::freeStreamingTexture - Not in hardware mode");
    }
    pAPIDLLunregisterTexture(slot.backEndTexture);
    slot.streamedData = nullptr;
}

void cacheOptimizedTexture(const char* name, bool, CInStream& stream) {
    if (!slotList) {
        debugText(DEBUG_CHANNEL_TEXTURE, "WARNING: %s not loaded: no texture table\n", name);
        return;
    }
    textureStruct handle;
    std::snprintf(handle.name, sizeof(handle.name), "%s", name);
    // A match found by name adds a reference for this temporary handle, which is never released
    // here. A caller that wants the count unchanged can read it beforehand and set it back
    // afterwards.
    STextureEntry* slot = findTextureSlot(&handle);
    if (slot && slot->cacheControl == 0) {
        debugText(DEBUG_CHANNEL_TEXTURE, "WARNING: %s was already cached.  Not loading.\n", name);
        // Returns without reading the texture's data from the stream.
        return;
    }
    if (slot) {
        debugText(DEBUG_CHANNEL_TEXTURE,
                  "Texture %s already cached as streaming texture but is being changed to non-streaming.\n", name);
        clearCurrentSlots();
        freeBackEndTexture(*slot);
    } else {
        handle.slot = findFreeSlot();
        slot = &slotList[handle.slot];
    }
    slot->cacheControl = 0;
    slot->loadOptimized(name, stream, false, true);
}

// Searches by name without a handle, so unlike findTextureSlot it leaves the count as it was.
int textureCacheReferenceCount(const char* name) {
    for (int i = 1; i < slotCountUsed; ++i) {
        if (slotList[i].name[0] && strcasecmp(slotList[i].name, name) == 0) {
            return slotList[i].referenceCount;
        }
    }
    return 0;
}

void setTextureCacheReferenceCount(const char* name, int count) {
    for (int i = 1; i < slotCountUsed; ++i) {
        if (slotList[i].name[0] && strcasecmp(slotList[i].name, name) == 0) {
            slotList[i].referenceCount = count;
            return;
        }
    }
}

int sortTextureEntryPtrByName(const void* a, const void* b) {
    // qsort passes pointers to the array's elements, which are themselves pointers to slots, hence
    // the double indirection.
    return strcasecmp((*static_cast<STextureEntry* const*>(a))->name, (*static_cast<STextureEntry* const*>(b))->name);
}

void textureMemoryUsageReport(COutStream& out, bool brief) {
    // Pointers are sorted rather than the slots, because handles refer to slots by index and
    // moving them would break those bindings.
    STextureEntry** sorted =
        static_cast<STextureEntry**>(ourMalloc(int(sizeof(STextureEntry*)) * (slotCountTotal + 1)));
    if (!sorted) {
        GTFO("Out of memory");
    }
    int count = 0;
    for (int i = 1; i < slotCountTotal; ++i) {
        if (slotList[i].name[0]) {
            sorted[count++] = &slotList[i];
        }
    }
    std::qsort(sorted, size_t(count), sizeof(*sorted), sortTextureEntryPtrByName);
    if (!brief) {
        out.printf("%-64s%7s%7s%5s %-25s%10s  %s\n", "Name", "Width", "Height", "Mip", "Format", "Size", "Cache");
    }
    int textures = 0, streaming = 0;
    int staticBytes = 0, streamingBytes = 0, savings = 0;
    for (int i = 0; i < count; ++i) {
        const STextureEntry& slot = *sorted[i];
        SAPITextureFormat shown = slot.texture.format;
        int size = shown.getMemorySizeInBytes();
        const char* label = "stream";
        if (slot.cacheControl == 1) {
            streamingBytes += size;
            ++streaming;
        } else {
            label = "static";
            ++textures;
            if (slot.mipSkipped) {
                // Listed as stored in the file; what the drop saved is counted apart.
                shown.width *= 2;
                shown.height *= 2;
                shown.mipLevels += 1;
                const int full = shown.getMemorySizeInBytes();
                savings += full - size;
                size = full;
            }
            staticBytes += size;
        }
        if (!brief) {
            out.printf("%-64s%7d%7d%5d %-25s%10d  %s\n", slot.name, shown.width, shown.height, shown.mipLevels,
                       getTextureTypeName(ETextureType(shown.type)), size, label);
        }
    }
    ourFree(sorted);
    // This is 1/1024, turning bytes into K: 2048 bytes print as 2.0K.
    const float k = 0.0009765625f;
    if (brief) {
        out.printf("%d textures: %.1fK  (non-streaming)\n", textures, double(float(staticBytes) * k));
        out.printf("%d streaming textures: %.1fK\n", streaming, double(float(streamingBytes) * k));
        out.printf("skipped mip savings: %.1fK\n", double(float(savings) * k));
    } else {
        out.printf("\n");
        out.printf("TOTAL: %d textures, %.1f K.  %d streaming, %.1f K.  skipped mip savings %.1f K\n", textures,
                   double(float(staticBytes) * k), streaming, double(float(streamingBytes) * k),
                   double(float(savings) * k));
    }
}

// Tests for memory by allocating and at once freeing a 16384-byte block. It returns 0 in either
// case, which cacheTexture takes as failed recovery, so the load error stands.
int textureFailVelbinWii(textureStruct*, String& error, CStrList&) {
    void* probe = ourMalloc(16384);
    if (probe) {
        ourFree(probe);
    } else {
        error = "Out of memory";
    }
    return 0;
}
