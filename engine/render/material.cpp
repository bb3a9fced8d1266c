// Materials and the material cache (see material.h).
#include "engine/render/material.h"

#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

// Reads material records, keeps them in a reference-counted list and turns a selected material
// into CMini3D state. Records come from a .mtb file, from inside another stream or from a package
// chunk, and join the list only when read whole. A material must be loaded, then have its textures
// cached, before select is useful; both steps and select walk the same slot table, whose switches
// can leave maps out. Stock materials carry a special reference count that keeps them in the list
// until the cache is killed.
int gDiffuseMapFlag = 1;
int gSpecMapFlag = 1;
int gBumpMapFlag = 1;
// One clock for all materials: select passes it to the texture transform, so animated materials
// move in step.
float CMaterial::currentTime = 0.0f;
bool CMaterialCache::materialCacheInitted = false;

namespace {

const char* const kMaterialDir = "materials";

// The position is the index getStockMaterial takes: 0 and 1 serve CMini3D's white selections and 2
// is the black that selectTransparent falls back on, so the order must not change.
const char* const kStockMaterialNames[kStockMaterials] = {"stock\\white_diffuse", "stock\\white_self_illuminated",
                                                          "stock\\black", "stock\\heinous", "stock\\texture_diffuse"};

// Slots below cacheUsedCount hold entries whose cacheIndex equals their slot, and the slots from
// there on are null. The list owns its entries.
CMaterialCacheEntry* theMaterialList[kMaterialCacheSize];
int cacheUsedCount = 0;
// Extra pointers to entries that theMaterialList also holds; kill clears them before those entries
// are deleted.
CMaterialCacheEntry* stockMaterialList[kStockMaterials];

// The slots in the order caching, selection and the game's texture release visit them: the
// stage each goes to and the switch that must be on for it to be used (none for the tenth map).
struct STextureSlot {
    int stage;
    // A pointer rather than a copy, so a switch flipped while the program runs counts from the
    // next check.
    const int* enabled;
};
// Row for row this must match the order in slotTexture: row 3 is the tenth map at stage 10, row 4
// the second diffuse map at stage 12.
const STextureSlot kMaterialSlotTable[kMaterialTextureSlots] = {
    {0, &gDiffuseMapFlag}, {6, &gSpecMapFlag},  {1, &gBumpMapFlag},     {10, nullptr},       {12, &gDiffuseMapFlag},
    {20, &gSpecMapFlag},   {13, &gBumpMapFlag}, {21, &gDiffuseMapFlag}, {23, &gSpecMapFlag},
};

bool readTextureName(CInStream& stream, textureStruct& texture) {
    texture.slot = 0;
    // A short read leaves an empty name, which isSlotUsed takes as no texture.
    if (stream.read(texture.name, kTextureNameSize) != kTextureNameSize) {
        texture.name[0] = 0;
        return false;
    }
    texture.name[kTextureNameSize - 1] = 0; // a full field keeps its terminator
    return true;
}

CMaterialCacheEntry* findByName(const char* name) {
    // The first match wins and case is ignored. Embedded materials keep an empty name, so a search
    // for a real name passes them by and they are not shared.
    for (int i = 0; i < cacheUsedCount; ++i) {
        if (strcasecmp(theMaterialList[i]->name, name) == 0) {
            return theMaterialList[i];
        }
    }
    return nullptr;
}

// A new entry with the defaults and no reference, not yet in the list: a material is listed
// only once its record has been read whole, so a record that fails (or stops the program part
// way) leaves no entry in the cache.
std::unique_ptr<CMaterialCacheEntry> newEntry() {
    std::unique_ptr<CMaterialCacheEntry> entry(new (std::nothrow) CMaterialCacheEntry);
    if (!entry) {
        GTFO("Can't allocate another material");
    }
    entry->setDefaults();
    entry->referenceCount = 0;
    return entry;
}

// Puts a read entry at the end of the list.
CMaterialCacheEntry* listEntry(std::unique_ptr<CMaterialCacheEntry> read) {
    // The limit is checked while the unique_ptr still owns the entry; only after that does
    // ownership pass to the list.
    if (cacheUsedCount >= kMaterialCacheSize) {
        GTFO("Material cache full!");
    }
    CMaterialCacheEntry* entry = read.release();
    entry->cacheIndex = cacheUsedCount;
    theMaterialList[cacheUsedCount++] = entry;
    return entry;
}

// Takes the entry out of the list: the last entry moves into its place, so the list never has
// holes below the used count.
void takeOut(CMaterialCacheEntry* entry) {
    // Removing slot 1 of 5 moves the entry from slot 4 to slot 1, corrects its cacheIndex and
    // clears slot 4. Removing the last entry only clears its slot. Slots can therefore change, and
    // an index is no lasting handle to a material.
    const int index = entry->cacheIndex;
    --cacheUsedCount;
    if (index != cacheUsedCount) {
        theMaterialList[index] = theMaterialList[cacheUsedCount];
        theMaterialList[index]->cacheIndex = index;
    }
    theMaterialList[cacheUsedCount] = nullptr;
}

bool supports(const CMaterial* material, int geometryTypes, String& error) {
    // Keeps the requested bits that the material lacks: a request of 0110 against a material with
    // 0101 leaves 0010, so it is refused.
    if (geometryTypes & ~material->geometryTypes) {
        error.printf("The material '%s' doesn't support the requested geometry types.  (Edit the material to enable "
                     "these geometry types.)",
                     material->name);
        return false;
    }
    return true;
}

// A failed load: the half-made entry leaves the cache again.
CMaterial* failLoad(const String& error) {
    debugPrintf("    **FAILED** %s\n", static_cast<const char*>(error));
    return nullptr;
}

bool nameFits(const char* name, const char* where, String& error) {
    // Room for the terminator is counted: 39 characters pass and 40 fail. The later strcpy calls
    // into the name field rely on this check having been made.
    if (std::strlen(name) >= size_t(kMaterialNameSize)) {
        error.printf("The material name of '%s' is too long (at most %d characters)", where, kMaterialNameSize - 1);
        return false;
    }
    return true;
}

} // namespace

// ---- CMaterialGen2 ----------------------------------------------------------------------------

FastString CMaterialGen2::getDisplayName() const {
    // A material without a name is shown by its first diffuse map's name in brackets.
    if (name[0]) {
        FastString text;
        text = name;
        return text;
    }
    return FastStringf("(%s)", diffuseMap[0].name);
}

void CMaterialGen2::setDefaults() {
    // Zero here makes select stop the program for a material whose record was never read;
    // loadBinary takes the real value from the stream.
    ready = 0;
    geometryTypes = kAllGeometryTypes;
    flags = 0;
    fifthWord = 0;
    std::memset(name, 0, sizeof(name));
    transparency = 0;
    for (int i = 0; i < 3; ++i) {
        diffuseMap[i] = textureStruct();
        specularMap[i] = textureStruct();
        bumpMap[i] = textureStruct();
    }
    tenthMap = textureStruct();
    maxSpecularPower = 128.0f;
    embossTexelOffset = 4.0f;
    uvChannels = 0x29500;
    clampMode = 0;
    transform.reset();
}

// The reads follow the record's layout and must keep their order: version, dependency list, ten
// texture names, seven words, then the transform. The name and geometryTypes are not in the
// record, so callers set them or keep the defaults.
bool CMaterialGen2::loadBinary(CInStream& stream) {
    int32_t version = 0;
    if (!readLittleEndianInt(stream, &version)) {
        return false;
    }
    // Another version stops the program, while a stream that ends early only returns false and
    // leaves the choice to the caller.
    if (version != kMaterialVersion) {
        GTFO("CMaterialGen2::loadBinary - Wrong version %d", version);
    }
    skipAssetBuildDependencyList(stream);
    bool complete = true;
    for (int i = 0; i < 3; ++i) {
        // The read stands before "&& complete" so that it runs even after an earlier name failed.
        // The words further down are tested the other way round and stop at the first one missing.
        complete = readTextureName(stream, diffuseMap[i]) && complete;
        complete = readTextureName(stream, specularMap[i]) && complete;
        complete = readTextureName(stream, bumpMap[i]) && complete;
    }
    complete = readTextureName(stream, tenthMap) && complete;
    // A word that did not arrive whole fails the material instead of loading half of it.
    complete = complete && readLittleEndianInt(stream, &transparency) && readLittleEndianInt(stream, &clampMode) &&
               readLittleEndianInt(stream, &flags) && readLittleEndianFloat(stream, &maxSpecularPower) &&
               readLittleEndianFloat(stream, &embossTexelOffset) && readLittleEndianInt(stream, &uvChannels) &&
               readLittleEndianInt(stream, &ready) && transform.loadBinary(stream);
    // Vertex alpha overrides the stored transparency; cache applies the same rule, so both agree
    // on 8.
    if (flags & kFlagVertexAlpha) {
        transparency = 8;
    }
    return complete;
}

textureStruct* CMaterialGen2::slotTexture(int slot) {
    // The slot is not range-checked: callers keep it from 0 to kMaterialTextureSlots - 1. The
    // array lists pointers to this material's own maps, so it is rebuilt for each call.
    textureStruct* const slots[kMaterialTextureSlots] = {&diffuseMap[0], &specularMap[0], &bumpMap[0],
                                                         &tenthMap,      &diffuseMap[1],  &specularMap[1],
                                                         &bumpMap[1],    &diffuseMap[2],  &specularMap[2]};
    return slots[slot];
}

int CMaterialGen2::slotStage(int slot) {
    return kMaterialSlotTable[slot].stage;
}

bool CMaterialGen2::isSlotUsed(int slot) const {
    // The cast only reaches the non-const slotTexture; nothing is changed through it.
    const textureStruct* t = const_cast<CMaterialGen2*>(this)->slotTexture(slot);
    return t->name[0] && (!kMaterialSlotTable[slot].enabled || *kMaterialSlotTable[slot].enabled);
}

bool CMaterialGen2::cache(String& error, CStrList& messages) {
    // The first texture that can't be cached ends the loop, and those cached before it are not
    // undone here.
    for (int slot = 0; slot < kMaterialTextureSlots; ++slot) {
        if (isSlotUsed(slot) && !CMini3D::cacheTexture(slotTexture(slot), error, messages)) {
            return false;
        }
    }
    // Without the keep flag the transparency from the record is replaced, since the first diffuse
    // map decides it; this has to wait until that map has been cached above.
    if (!(flags & kFlagKeepTransparency)) {
        if (flags & kFlagVertexAlpha) {
            transparency = 8;
        } else {
            // A diffuse map left out by its switch was not cached and has nothing to say.
            transparency = isSlotUsed(0) ? CMini3D::getTextureTransparency(&diffuseMap[0]) : 0;
        }
    }
    return true;
}

void CMaterialGen2::cacheUngracefully() {
    String error;
    CStrList messages;
    if (!cache(error, messages)) {
        GTFO("Error caching material.  %s\n", static_cast<const char*>(error));
    }
    // Warnings are printed only on success, as a failure has already stopped the program.
    for (int i = 0; i < messages.count(); ++i) {
        debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: **WARNING** %s\n", messages.get(i));
    }
}

void CMaterialGen2::select() {
    if (!ready) {
        GTFO("Material '%s' selected for rendering before being cached.", static_cast<const char*>(getDisplayName()));
    }
    for (int slot = 0; slot < kMaterialTextureSlots; ++slot) {
        const ETextureStage stage = ETextureStage(slotStage(slot));
        // An unused slot has its stage switched off, otherwise the texture of the material
        // selected before would still show there.
        if (isSlotUsed(slot)) {
            CMini3D::texture(slotTexture(slot), stage);
            CMini3D::setTextureClamp(clampMode, stage);
        } else {
            CMini3D::disableTextureStage(stage);
        }
    }
    // Kind 1 blends and also tests alpha, with a reference of 248 at full constant alpha and 124
    // at half. Kind 8 blends with the reference at 0. Any other kind sets only the reference and
    // leaves blendFlag as it was.
    if (transparency == 1) {
        CMini3D::blendFlag = 1;
        CMini3D::setAlphaRef(int(248.0f * CMini3D::constantColorA));
    } else if (transparency == 8) {
        CMini3D::blendFlag = 1;
        CMini3D::setAlphaRef(0);
    } else {
        CMini3D::setAlphaRef(0);
    }
    if (flags & kFlagVertexAlpha) {
        CMini3D::blendFlag = 1;
    }
    CMini3D::setMaxSpecularPower(maxSpecularPower);
    // If none of the low five flag bits is set, a null matrix is passed so that the previous
    // material's transform doesn't carry over.
    if (transform.flags & 0x1f) {
        float matrix[8];
        transform.computeTransform(CMaterial::currentTime, matrix);
        CMini3D::setTextureTransform(matrix, -1);
    } else {
        CMini3D::setTextureTransform(nullptr, -1);
    }
    // The saved values are the caller's baseline. A material departs from them by its flags, and
    // they are read here but not written, so a later material can return to them.
    if (CMini3D::allowMaterialRenderStateChanges) {
        CMini3D::setLightEnable((flags & kFlagLightingOff) ? 0 : CMini3D::saveLightEnable);
        if (flags & kFlagTwoSided) {
            if (transparency > 0) {
                CMini3D::polyFlag &= ~0x80; // see-through two-sided surfaces write no depth
            }
            CMini3D::setCullMode(2);
        } else {
            // A one-sided material takes the whole saved polyFlag and cull mode, which undoes the
            // cleared depth bit and the cull mode of a two-sided one before it.
            CMini3D::polyFlag = CMini3D::savePolyType;
            CMini3D::setCullMode(CMini3D::saveCullMode);
        }
    }
    APIDLLselectMaterial(this);
}

void CMaterialGen2::selectTransparent() {
    // An opaque material is replaced by stock black in this pass. If black isn't loaded either,
    // nothing is selected and the previous state stays.
    if (transparency != 0) {
        select();
    } else if (CMaterial* black = CMaterialCache::getStockMaterial(2)) {
        black->select();
    }
}

bool CMaterialGen2::operator==(const CMaterialGen2& other) const {
    // One name is enough to decide by name alone, so a named and a nameless material are never
    // equal. Two nameless ones must match in every slot's texture name and in the settings below.
    if (name[0] || other.name[0]) {
        return strcasecmp(name, other.name) == 0;
    }
    for (int slot = 0; slot < kMaterialTextureSlots; ++slot) {
        if (strcasecmp(const_cast<CMaterialGen2*>(this)->slotTexture(slot)->name,
                       const_cast<CMaterialGen2&>(other).slotTexture(slot)->name) != 0) {
            return false;
        }
    }
    return transparency == other.transparency && clampMode == other.clampMode && flags == other.flags &&
           maxSpecularPower == other.maxSpecularPower && embossTexelOffset == other.embossTexelOffset &&
           uvChannels == other.uvChannels && transform == other.transform;
}

// ---- CMaterial ----------------------------------------------------------------------------------

bool CMaterial::load(const char* materialName, String& error) {
    FastStringf fileName("%s.mtb", materialName);
    CInStreamFile file;
    if (!file.open(kMaterialDir, fileName, eFileModeBinary)) {
        error.printf("Can't open '%s\\%s'", kMaterialDir, static_cast<const char*>(fileName));
        return false;
    }
    // On failure the material may be partly filled; loadByName discards it.
    if (!loadBinary(file)) {
        error.printf("Can't read '%s\\%s': the file ends early", kMaterialDir, static_cast<const char*>(fileName));
        return false;
    }
    // The record says nothing about geometry types, so a material from a file accepts them all.
    geometryTypes = kAllGeometryTypes;
    std::strcpy(name, materialName); // the caller checked the length
    return true;
}

// ---- CMaterialCache -----------------------------------------------------------------------------

void CMaterialCache::init() {
    materialCacheInitted = true;
    debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: Loading stock materials...\n");
    for (int i = 0; i < kStockMaterials; ++i) {
        String error;
        // This reads the records only; the textures wait for cacheStockMaterials.
        CMaterial* material = loadByName(kStockMaterialNames[i], kAllGeometryTypes, error);
        if (!material) {
            GTFO("Can't load stock material '%s'.  %s", kStockMaterialNames[i], static_cast<const char*>(error));
        }
        stockMaterialList[i] = static_cast<CMaterialCacheEntry*>(material);
        // Replaces the single reference loadByName gave with the marker that addReference and
        // removeReference leave untouched, so uneven counting can't free a stock material.
        stockMaterialList[i]->referenceCount = kStockMaterialCount;
    }
}

void CMaterialCache::kill() {
    if (!materialCacheInitted) {
        return;
    }
    // Dropping the marker to 0 is what lets removeUnused delete the stock entries, and the
    // pointers are cleared first so that none outlives its entry. Whatever remains afterwards is
    // still referenced by someone, which is a fatal stop.
    for (CMaterialCacheEntry*& stock : stockMaterialList) {
        if (stock) {
            stock->referenceCount = 0;
        }
        stock = nullptr;
    }
    removeUnused(true);
    if (cacheUsedCount > 0) {
        GTFO("%d materials left in the material cache.  See debug output for more info.", cacheUsedCount);
    }
    materialCacheInitted = false;
}

void CMaterialCache::cacheStockMaterials() {
    if (!materialCacheInitted) {
        return;
    }
    for (int i = 0; i < kStockMaterials; ++i) {
        // Stock slots without a material are skipped, but a texture that fails to cache stops the
        // program.
        if (!stockMaterialList[i]) {
            continue;
        }
        String error;
        CStrList messages;
        if (!stockMaterialList[i]->cache(error, messages)) {
            GTFO("Error caching stock material '%s'.  %s", kStockMaterialNames[i], static_cast<const char*>(error));
        }
    }
}

CMaterial* CMaterialCache::loadByName(const char* materialName, int geometryTypes, String& error) {
    // A name already listed returns the same entry, so its users share one material. Both this
    // path and a fresh load add one reference, which the caller gives back with removeReference.
    if (CMaterialCacheEntry* found = findByName(materialName)) {
        if (!supports(found, geometryTypes, error)) {
            debugPrintf("    **FAILED** %s\n", static_cast<const char*>(error));
            return nullptr;
        }
        addReference(found);
        return found;
    }
    // The name field holds 39 characters; a longer name would overrun it.
    if (!nameFits(materialName, FastStringf("%s\\%s.mtb", kMaterialDir, materialName), error)) {
        debugPrintf("    **FAILED** %s\n", static_cast<const char*>(error));
        return nullptr;
    }
    std::unique_ptr<CMaterialCacheEntry> read = newEntry();
    debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: Loading %s\n", materialName);
    // Until listEntry takes it, the unique_ptr owns the entry, so either failure frees it and the
    // list is unchanged.
    if (!read->load(materialName, error) || !supports(read.get(), geometryTypes, error)) {
        return failLoad(error);
    }
    CMaterialCacheEntry* entry = listEntry(std::move(read));
    addReference(entry);
    return entry;
}

CMaterial* CMaterialCache::loadByName(const char* materialName, int geometryTypes, char* error, int errorSize) {
    String text;
    CMaterial* material = loadByName(materialName, geometryTypes, text);
    // The buffer is written only on failure, and a long message is cut to errorSize - 1
    // characters. A null buffer is allowed.
    if (!material && error && errorSize > 0) {
        std::snprintf(error, size_t(errorSize), "%s", static_cast<const char*>(text));
    }
    return material;
}

CMaterial* CMaterialCache::loadBinary(CInStream& stream, int geometryTypes) {
    // The next byte tells the two forms apart without consuming it: non-zero begins a material
    // name, zero begins a four-byte zero followed by a whole record. A named material that can't
    // be loaded stops the program, while an embedded one cut short returns null.
    if (stream.peek() != 0) {
        FastString materialName;
        materialName.readBinary(stream, -4);
        String error;
        CMaterial* material = loadByName(materialName, geometryTypes, error);
        if (!material) {
            GTFO("Can't cache material '%s'.  %s", static_cast<const char*>(materialName),
                 static_cast<const char*>(error));
        }
        return material;
    }
    int32_t zero = 0;
    std::unique_ptr<CMaterialCacheEntry> read = newEntry();
    if (!readLittleEndianInt(stream, &zero) || !read->loadBinary(stream)) {
        debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: **FAILED** an embedded material ends early\n");
        return nullptr;
    }
    CMaterialCacheEntry* entry = listEntry(std::move(read));
    // The caller holds this one reference. The entry has no name, so later loads by name don't
    // share it.
    entry->referenceCount = 1;
    return entry;
}

void CMaterialCache::addReference(CMaterial* material) {
    if (!material) {
        GTFO("CMaterialCache::addReference - can't add reference to NULL material!");
    }
    // The cast assumes that the material came from this cache; a CMaterial made elsewhere has no
    // reference count to find here.
    CMaterialCacheEntry* entry = static_cast<CMaterialCacheEntry*>(material);
    if (entry->referenceCount != kStockMaterialCount) {
        ++entry->referenceCount;
    }
}

void CMaterialCache::removeReference(CMaterial* material) {
    if (!material) {
        return;
    }
    CMaterialCacheEntry* entry = static_cast<CMaterialCacheEntry*>(material);
    if (entry->referenceCount == kStockMaterialCount) {
        return;
    }
    // The last reference removes the entry at once. It leaves the list while its cacheIndex can
    // still be read, then its textures are released, and only then is it deleted.
    if (--entry->referenceCount != 0) {
        return;
    }
    takeOut(entry);
    ReleaseMaterialTexturesProperly(*entry);
    delete entry;
}

void CMaterialCache::removeUnused(bool verbose) {
    if (!materialCacheInitted) {
        debugText(DEBUG_CHANNEL_MATERIAL,
                  "MATERIAL: Tried removing unused materials from the cache but cache not initted.\n");
        return;
    }
    debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: Removing unused materials from the cache...\n");
    // Compacts the list in place and keeps its order. Each slot is read and cleared before
    // anything is written, and the write position never passes the read position. With counts 2,
    // 0, 1 the first entry stays, the second is deleted and the third moves from slot 2 to slot 1.
    cacheUsedCount = 0;
    for (int i = 0; i < kMaterialCacheSize; ++i) {
        CMaterialCacheEntry* entry = theMaterialList[i];
        theMaterialList[i] = nullptr;
        if (!entry) {
            continue;
        }
        if (entry->referenceCount != 0) {
            entry->cacheIndex = cacheUsedCount;
            theMaterialList[cacheUsedCount++] = entry;
        } else {
            delete entry;
        }
    }
    if (cacheUsedCount == 0) {
        debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: no materials in use, cache is empty\n");
        return;
    }
    debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: %d materials still in use, left in cache\n", cacheUsedCount);
    if (verbose) {
        ++indentLevel;
        for (int i = 0; i < cacheUsedCount; ++i) {
            const CMaterialCacheEntry* entry = theMaterialList[i];
            // Stock entries are counted in the total above but not listed, so the listing shows
            // only those that someone else still holds.
            if (entry->referenceCount != kStockMaterialCount) {
                debugPrintf("%s   (x %d)\n", entry->name, entry->referenceCount);
            }
        }
        --indentLevel;
    }
}

bool CMaterialCache::packageHandler__mat(int, const char* path, CInStream& stream, String&) {
    char materialName[256];
    const char* rest = path;
    const size_t dirLength = std::strlen(kMaterialDir);
    // The directory is dropped only when a separator follows it, so "materials\stone\wall.mtb"
    // becomes "stone\wall", the form loadByName searches for, while a name that merely starts with
    // "materials" stays whole.
    if (strncasecmp(rest, kMaterialDir, dirLength) == 0 && (rest[dirLength] == '\\' || rest[dirLength] == '/')) {
        rest += dirLength + 1;
    }
    std::snprintf(materialName, sizeof(materialName), "%s", rest);
    char* dot = std::strrchr(materialName, '.');
    char* separator = std::strrchr(materialName, '\\');
    // Only a dot after the last backslash starts an extension: in "a.b\wall" the dot is at 1 and
    // the backslash at 3, so nothing is cut.
    if (dot && (!separator || dot > separator)) {
        *dot = 0;
    }
    if (findByName(materialName)) {
        return true; // already cached: the chunk is not read
    }
    String error;
    // From here on a bad chunk is reported in the debug text and passed over, and the handler
    // still returns true.
    if (!nameFits(materialName, path, error)) {
        debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: **FAILED** %s\n", static_cast<const char*>(error));
        return true;
    }
    std::unique_ptr<CMaterialCacheEntry> read = newEntry();
    if (!read->loadBinary(stream)) {
        debugText(DEBUG_CHANNEL_MATERIAL, "MATERIAL: **FAILED** Can't read '%s': the chunk ends early\n", path);
        return true;
    }
    std::strcpy(read->name, materialName);
    // Listed with a count of 0: the first loadByName for this name finds it and adds the first
    // reference. If removeUnused runs before that, the entry is deleted.
    listEntry(std::move(read));
    return true;
}

CMaterial* CMaterialCache::getStockMaterial(int index) {
    // Null also for a stock material that isn't loaded, so callers test the result.
    return index >= 0 && index < kStockMaterials ? stockMaterialList[index] : nullptr;
}

int CMaterialCache::getUsedCount() {
    return cacheUsedCount;
}

CMaterialCacheEntry* CMaterialCache::getEntry(int index) {
    // Valid only until the list changes, since removing an entry can move another into its slot.
    return index >= 0 && index < cacheUsedCount ? theMaterialList[index] : nullptr;
}

bool CMaterialCache::validate() {
    if (cacheUsedCount < 0 || cacheUsedCount > kMaterialCacheSize) {
        return false;
    }
    for (int i = 0; i < kMaterialCacheSize; ++i) {
        const CMaterialCacheEntry* entry = theMaterialList[i];
        // Below the used count a slot must hold an entry that knows its own index; from there on
        // it must be null. Either breach would mislead takeOut, which trusts cacheIndex.
        if (i < cacheUsedCount ? (!entry || entry->cacheIndex != i) : entry != nullptr) {
            return false;
        }
    }
    return true;
}

int getCurrentCMaterialVersionBinary(EPlatform) {
    return kMaterialVersion;
}

// ---- CMini3D's stock material selection ---------------------------------------------------------

void CMini3D::selectWhiteDiffuseMaterial() {
    // Before init or after kill there is no stock material, and the call leaves the current
    // selection as it is.
    if (CMaterial* m = CMaterialCache::getStockMaterial(0)) {
        m->select();
    }
}

void CMini3D::selectWhiteSelfIlluminatedMaterial() {
    if (CMaterial* m = CMaterialCache::getStockMaterial(1)) {
        m->select();
    }
}
