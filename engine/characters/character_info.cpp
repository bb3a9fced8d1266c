// Character infos and their manager (see character_info.h).
#include "engine/characters/character_info.h"

#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/anim/skeleton.h"
#include "engine/render/material.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// Reads character infos from binary data, keeps them in one shared list and sets up model
// instances from a chosen variant. A request by name goes through the manager, which opens the
// file only when the name is not yet listed; a package can fill the same list beforehand. An info
// owns its variants, and a variant owns its part table, rules and material references, so deleting
// the info releases them all. Loading follows the stream order strictly, since each field starts
// where the last one ended. A loaded variant then sets part visibility, swaps materials and runs
// its rules, in that order.
const char* const kCharacterInfoDirectory = "data";

// The first infoCount entries are owned and non-null, with no gaps; find() and reset() rely on
// that. The list is static, so all manager objects share it.
CCharacterInfo* CCharacterInfoManager::infoList[kMaxCharacterInfos];
int CCharacterInfoManager::infoCount = 0;
CCharacterInfoManager theCharacterInfoManager;

namespace {

// Sizes the tables of one variant may take; data beyond them is refused before anything is
// allocated for it.
constexpr int kMaxVariants = 256;
constexpr int kMaxVariantParts = kMaxModelParts;
constexpr int kMaxVariantMaterials = 256;
constexpr int kMaxVariantRules = 256;
// Skinned models bind their materials for the skinned geometry type.
constexpr int kSkinnedGeometry = 2;

const char* const kEndOfData = "Unexpected end of data";

// A fault the file load stops on and a package's load reports: the message is in `error`.
bool fault(const String& error, bool stopOnFault) {
    // With stopOnFault set, the message goes to GTFO at once; otherwise the false return carries
    // the fault up and the message stays in `error`.
    if (stopOnFault) {
        GTFO("%s", static_cast<const char*>(error));
    }
    return false;
}

bool readInt(CInStream& in, int32_t& value, String& error) {
    if (!readLittleEndianInt(in, &value)) {
        error = kEndOfData;
        return false;
    }
    return true;
}

// The low byte comes first: bytes 34 12 give 0x1234, and FF FF give -1, the value a rule may use
// for its reference part.
bool readShort(CInStream& in, int16_t& value, String& error) {
    unsigned char bytes[2];
    if (in.read(bytes, 2) != 2) {
        error = kEndOfData;
        return false;
    }
    value = int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
    return true;
}

bool readString(CInStream& in, DynamicString& text, String& error) {
    if (!text.readBinary(in, 0)) {
        error = kEndOfData;
        return false;
    }
    return true;
}

void copyName(char* out, const char* name) {
    // A name too long for the buffer is cut to kCharacterInfoNameSize - 1 characters and still
    // terminated; null becomes an empty name.
    std::snprintf(out, kCharacterInfoNameSize, "%s", name ? name : "");
}

bool isShown(const CDeformableModelInstance* instance, int part) {
    return instance->getPartStatus(part);
}

// Parts the instance has; a rule's part outside them is left alone (the instance would stop
// the program).
void showPart(CDeformableModelInstance* instance, int part, bool on) {
    if (part >= 0 && part < instance->getPartCount()) {
        instance->setPartStatus(part, on);
    }
}

} // namespace

// ---- Rules ------------------------------------------------------------------------------------

CCharacterInfoRule::~CCharacterInfoRule() {
    freeMemory();
}

void CCharacterInfoRule::freeMemory() {
    delete[] mParts;
    mParts = nullptr;
    mNumParts = 0;
}

// Reads type, part count, part indices, then the reference part. False means the data ended early.
// A count out of range returns true on purpose, so that the variant can tell it from a short read
// and report it with the rule's number.
bool CCharacterInfoRule::loadBinary(CInStream& in) {
    freeMemory();
    String ignored;
    int32_t count = 0;
    if (!readInt(in, mType, ignored) || !readInt(in, count, ignored)) {
        return false;
    }
    // Checked before the allocation, so a damaged count never sets its size. mParts stays null in
    // this case, and apply() tests for that.
    if (count < 1 || count > kMaxVariantParts) {
        // The variant names the fault; nothing more is read.
        mNumParts = count;
        return true;
    }
    mParts = new (std::nothrow) int16_t[size_t(count)];
    if (!mParts) {
        GTFO("CCharacterInfoRule::allocMemory - out of it.");
    }
    mNumParts = count;
    for (int i = 0; i < count; ++i) {
        if (!readShort(in, mParts[i], ignored)) {
            return false;
        }
    }
    // The reference is stored for every rule type, so it has to be read even where the type makes
    // no use of it; otherwise the next rule would start two bytes early.
    return readShort(in, mRefPart, ignored);
}

// Works on the part states the instance has at this moment, so the result depends on the base
// visibility and on the rules that ran before this one.
void CCharacterInfoRule::apply(CDeformableModelInstance* instance) const {
    if (!instance || mNumParts < 1 || !mParts) {
        return;
    }
    switch (mType) {
    case eOneOf:
    case eOneOfOrNone: {
        // For three parts, eOneOf draws from 0 to 2 and eOneOfOrNone from 0 to 3. A draw of 3
        // matches no entry, and that is how "none" comes about.
        const int pick = iRand(0, mType == eOneOf ? mNumParts - 1 : mNumParts);
        // All candidates are hidden first, so a part shown by the base flags or an earlier rule
        // can't remain visible beside the picked one.
        for (int i = 0; i < mNumParts; ++i) {
            showPart(instance, mParts[i], false);
        }
        if (pick < mNumParts) {
            showPart(instance, mParts[pick], true);
        }
        break;
    }
    case eFollowReference: {
        // Read once before the loop, so the parts all get the same state even if the reference is
        // itself in the list.
        const bool shown = isShown(instance, mRefPart);
        for (int i = 0; i < mNumParts; ++i) {
            showPart(instance, mParts[i], shown);
        }
        break;
    }
    // Works in one direction only: a visible reference hides the parts, while a hidden one leaves
    // them as they are and doesn't show them.
    case eExclude:
        if (isShown(instance, mRefPart)) {
            for (int i = 0; i < mNumParts; ++i) {
                showPart(instance, mParts[i], false);
            }
        }
        break;
    // A type with no case here changes nothing; loading doesn't reject such types.
    default:
        break;
    }
}

// ---- Variants ---------------------------------------------------------------------------------

CCharacterInfoVariant::~CCharacterInfoVariant() {
    freeMemory();
}

void CCharacterInfoVariant::freeMemory() {
    // The material references have to be given back before the arrays go, because the arrays hold
    // the only pointers to them.
    for (Array<SMaterial>* list : {&mMaterials, &mDecals}) {
        for (int i = 0; i < list->mCount; ++i) {
            CMaterialCache::removeReference((*list)[i].mMaterial);
            (*list)[i].mMaterial = nullptr;
        }
        list->freeMemory();
    }
    mParts.freeMemory();
    mRules.freeMemory();
}

void CCharacterInfoVariant::allocMemory(int parts, int materials, int decals, int rules) {
    freeMemory();
    mParts.n(parts);
    mMaterials.n(materials);
    mDecals.n(decals);
    mRules.n(rules);
}

// Fills a list already sized by allocMemory(). Each entry is a material name followed by the name
// it replaces. It serves both materials and decals; `what` only words the message.
bool CCharacterInfoVariant::readMaterials(CInStream& in, Array<SMaterial>& list, const char* what, String& error,
                                          bool stopOnFault) {
    DynamicString name;
    for (int i = 0; i < list.mCount; ++i) {
        SMaterial& m = list[i];
        if (!readString(in, name, error)) {
            return false;
        }
        // An empty name is valid and leaves the entry without a material. Its replaced name still
        // follows in the stream and is read below, to keep the next entry aligned.
        if (!name.isEmpty()) {
            // The old reference is dropped and the pointer cleared before loading, so a failed
            // load can't leave a released material behind for freeMemory() to release again.
            CMaterialCache::removeReference(m.mMaterial);
            m.mMaterial = nullptr;
            String why;
            m.mMaterial = CMaterialCache::loadByName(name, kSkinnedGeometry, why);
            if (!m.mMaterial) {
                error.printf("Can't load %s %s.  %s", what, static_cast<const char*>(name),
                             static_cast<const char*>(why));
                return fault(error, stopOnFault);
            }
        }
        if (!readString(in, m.mReplaces, error)) {
            return false;
        }
    }
    return true;
}

// Each variant carries its own version, apart from the one in the info's header. A false return
// can leave the variant partly filled; what it holds by then is released with it. Only a bad
// version or a material that won't load goes through fault(); bad counts, bad rules and short data
// just return false.
bool CCharacterInfoVariant::loadBinary(CInStream& in, String& error, bool stopOnFault) {
    int32_t version = 0;
    if (!readInt(in, version, error)) {
        return false;
    }
    if (version != kCharacterInfoVariantVersionBinary) {
        error.printf("CCharacterInfoVariant::loadBinary - Bad version %d should be %d", version,
                     kCharacterInfoVariantVersionBinary);
        return fault(error, stopOnFault);
    }
    int32_t parts = 0, materials = 0, decals = 0, rules = 0;
    if (!readInt(in, parts, error) || !readInt(in, materials, error) || !readInt(in, decals, error) ||
        !readInt(in, rules, error)) {
        return false;
    }
    // All four counts are tested before allocMemory(), so negative or huge values never reach the
    // arrays.
    if (parts < 0 || parts > kMaxVariantParts || materials < 0 || materials > kMaxVariantMaterials || decals < 0 ||
        decals > kMaxVariantMaterials || rules < 0 || rules > kMaxVariantRules) {
        error.printf("Bad variant counts: %d parts, %d materials, %d decals, %d rules", parts, materials, decals,
                     rules);
        return false;
    }
    allocMemory(parts, materials, decals, rules);
    for (int i = 0; i < parts; ++i) {
        SPartInfo& p = mParts[i];
        if (!readInt(in, p.mFlags, error) || !readInt(in, p.mAuxIndex, error) || !readInt(in, p.mParent, error) ||
            !readInt(in, p.mFxType, error) || !readInt(in, p.mBleedType, error) || !readString(in, p.mName, error)) {
            return false;
        }
    }
    if (!readString(in, mModelName, error) || !readString(in, mVariantName, error) || !readInt(in, mHasCloth, error) ||
        !readString(in, mVoiceName, error) || !readString(in, mAuxName, error) || !readString(in, mVoiceBone, error) ||
        !readString(in, mLipsync, error)) {
        return false;
    }
    // Materials, decals and rules follow the names in this order. The rules come last, when
    // mVariantName is already known for their messages.
    if (!readMaterials(in, mMaterials, "material", error, stopOnFault) ||
        !readMaterials(in, mDecals, "decal", error, stopOnFault)) {
        return false;
    }
    for (int r = 0; r < rules; ++r) {
        CCharacterInfoRule& rule = mRules[r];
        if (!rule.loadBinary(in)) {
            error = kEndOfData;
            return false;
        }
        // A rule runs over its parts and reads its reference: both must lie in the variant.
        if (rule.mNumParts < 1 || rule.mNumParts > kMaxVariantParts) {
            error.printf("Rule %d of variant %s has %d parts", r, static_cast<const char*>(mVariantName),
                         rule.mNumParts);
            return false;
        }
        // The pass with i at -1 checks the reference, the later ones the listed parts. Only the
        // reference may be -1. In a variant with 10 parts, a listed 9 passes, while a listed -1 or
        // 10 is refused, as is a reference of 10.
        for (int i = -1; i < rule.mNumParts; ++i) {
            const int part = i < 0 ? rule.mRefPart : rule.mParts[i];
            if ((i >= 0 || part != -1) && (part < 0 || part >= parts)) {
                error.printf("Rule %d of variant %s names part %d of %d", r, static_cast<const char*>(mVariantName),
                             part, parts);
                return false;
            }
        }
    }
    return true;
}

// Stops at the first material that fails, leaving the ones after it uncached. Entries without a
// material are skipped.
bool CCharacterInfoVariant::cache(String& error, CStrList& messages) const {
    for (const Array<SMaterial>* list : {&mMaterials, &mDecals}) {
        for (int i = 0; i < list->mCount; ++i) {
            CMaterial* material = (*list)[i].mMaterial;
            if (material && !material->cache(error, messages)) {
                return false;
            }
        }
    }
    return true;
}

// Can be run again on the same instance, for instance to change variant: visibility and palette
// are set anew. Rules with a random pick may then give a different look. The checks come before
// any change, so a refused instance keeps its state.
bool CCharacterInfoVariant::setupModelInstance(CDeformableModelInstance* instance, String& error) const {
    if (!instance || mParts.mCount == 0) {
        error = "No model or parts";
        return false;
    }
    // Part indices and replaced material names only make sense for the model the variant was made
    // for, so an instance of another model is refused.
    if (__kav_stricmp(instance->getModelName(), mModelName) != 0) {
        error.printf("Model name mismatch %s - %s", instance->getModelName(), static_cast<const char*>(mModelName));
        return false;
    }
    // Parts beyond the variant's table keep the state they have.
    const int count = instance->getPartCount();
    for (int i = 0; i < count && i < mParts.mCount; ++i) {
        // Bit 2 of the flags is the starting visibility, and bit 1 marks a defined part: flags 3
        // mean defined and shown, 1 defined but hidden.
        instance->setPartStatus(i, (mParts[i].mFlags & 2) != 0);
    }
    // The reset has to come before the swaps; after them it would undo this variant's own
    // materials.
    instance->resetMaterialPalette();
    for (int i = 0; i < mMaterials.mCount; ++i) {
        const SMaterial& m = mMaterials[i];
        // An entry without a material has nothing to swap in.
        if (m.mMaterial && !m.mReplaces.isEmpty()) {
            instance->swapMaterial(m.mReplaces, m.mMaterial->name);
        }
    }
    // Rules go last and in stored order, since they read and override the visibility set above.
    // Moving them ahead of the flag loop would lose their effect.
    for (int i = 0; i < mRules.mCount; ++i) {
        mRules[i].apply(instance);
    }
    return true;
}

// Returns the index of the first part with that name, or -1 with a message. The index is the one
// setupModelInstance() uses for the instance's parts.
int CCharacterInfoVariant::getKeyPart(const char* name, String& error) const {
    if (mParts.mCount == 0) {
        error.printf("Variant %s has no parts!", static_cast<const char*>(mVariantName));
        return -1;
    }
    for (int i = 0; i < mParts.mCount; ++i) {
        if (__kav_stricmp(mParts[i].mName, name) == 0) {
            return i;
        }
    }
    error.printf("Can't find key part %s in variant %s", name, static_cast<const char*>(mVariantName));
    return -1;
}

int CCharacterInfoVariant::getParent(int part) const {
    // An undefined part gives -1 even if its record holds a parent. The two type getters below
    // check only the range and answer 0 outside it.
    return isDefinedPart(part) ? mParts[part].mParent : -1;
}

int CCharacterInfoVariant::getPartFxType(int part) const {
    return part >= 0 && part < mParts.mCount ? mParts[part].mFxType : 0;
}

int CCharacterInfoVariant::getPartBleedType(int part) const {
    return part >= 0 && part < mParts.mCount ? mParts[part].mBleedType : 0;
}

bool CCharacterInfoVariant::isDefinedPart(int part) const {
    return part >= 0 && part < mParts.mCount && (mParts[part].mFlags & 1) != 0;
}

// ---- Infos ------------------------------------------------------------------------------------

CCharacterInfo::CCharacterInfo()
    : mName{}, mRequestedName{}, mNumVariants(0), mVariants(nullptr), mNumAnimations(0), mAnimations(nullptr) {}

CCharacterInfo::~CCharacterInfo() {
    freeMemory();
}

void CCharacterInfo::freeMemory() {
    // Deleting the variants runs their destructors, which give back the material references. The
    // two names are left as they are.
    delete[] mVariants;
    mVariants = nullptr;
    mNumVariants = 0;
    delete[] mAnimations;
    mAnimations = nullptr;
    mNumAnimations = 0;
}

// Replaces any earlier variants. The count has to be positive; loadBinary() checks that before
// calling.
void CCharacterInfo::allocMemory(int variants) {
    delete[] mVariants;
    mVariants = new (std::nothrow) CCharacterInfoVariant[size_t(variants)];
    if (!mVariants) {
        GTFO("CCharacterInfo::allocMemory - Out of memory");
    }
    mNumVariants = variants;
}

// The stream holds the info version, the variant version, a dependency list, a name field of fixed
// size, the variant count and then the variants. Anything loaded before is freed first, the
// animation table included, so animations have to be set up again after a reload.
bool CCharacterInfo::loadBinary(CInStream& in, String& error, bool stopOnFault) {
    freeMemory();
    int32_t version = 0;
    if (!readInt(in, version, error)) {
        return false;
    }
    if (version != kCharacterInfoVersionBinary) {
        error.printf("CCharacterInfo::loadBinary - Bad version %d must be %d", version, kCharacterInfoVersionBinary);
        return false;
    }
    if (!readInt(in, version, error)) {
        return false;
    }
    // Testing the variant version here refuses an outdated file before anything is allocated,
    // although each variant repeats the check.
    if (version != kCharacterInfoVariantVersionBinary) {
        error.printf("CCharacterInfo::loadBinary - Bad variant version %d must be %d", version,
                     kCharacterInfoVariantVersionBinary);
        return false;
    }
    // The list isn't used here, but it has to be passed over so that the stream stands at the
    // name.
    skipAssetBuildDependencyList(in);
    char name[kCharacterInfoNameSize];
    int32_t variants = 0;
    if (in.read(name, kCharacterInfoNameSize) != kCharacterInfoNameSize || !readInt(in, variants, error)) {
        error = kEndOfData;
        return false;
    }
    // The stored field may be full to its last byte, so the terminator is forced before the name
    // is used as a string.
    name[kCharacterInfoNameSize - 1] = 0;
    std::memcpy(mName, name, sizeof(mName));
    // Characters take a variant by index or at random: an info needs at least one.
    if (variants < 1 || variants > kMaxVariants) {
        error.printf("CCharacterInfo::loadBinary - %s has %d variants", mName, variants);
        return false;
    }
    allocMemory(variants);
    for (int i = 0; i < variants; ++i) {
        if (!mVariants[i].loadBinary(in, error, stopOnFault)) {
            return false;
        }
    }
    return true;
}

// With 4 variants, 3 gives the last one, 4 gives null and any negative index gives a random one.
// The info keeps ownership, so the pointer is good only until the info is freed or reloaded.
CCharacterInfoVariant* CCharacterInfo::getVariant(int index) const {
    if (mNumVariants <= 0 || index >= mNumVariants) {
        return nullptr;
    }
    if (index < 0) {
        index = iRand(0, mNumVariants - 1);
    }
    return &mVariants[index];
}

CCharacterInfoVariant* CCharacterInfo::getVariant(const char* name) const {
    if (!name) {
        return nullptr;
    }
    // "random" is a reserved word: a variant with that name can't be reached by name, only by
    // index or by chance.
    if (__kav_stricmp(name, "random") == 0) {
        return getVariant(-1);
    }
    for (int i = 0; i < mNumVariants; ++i) {
        if (__kav_stricmp(mVariants[i].mVariantName, name) == 0) {
            return &mVariants[i];
        }
    }
    return nullptr;
}

// -1 stands for no animation: a slot outside the table, or one set up without a name.
int CCharacterInfo::getAnimation(int slot) const {
    return slot >= 0 && slot < mNumAnimations ? mAnimations[slot] : -1;
}

// Turns animation names into skeleton indices, so that slot i answers for names[i]. The old table
// is dropped first, so after a failure the info has none. The names are looked up in the first
// variant's model alone, and the table serves the whole info. A count below 1 succeeds with no
// table.
bool CCharacterInfo::setupAnimations(const char** names, int count, String& error) {
    delete[] mAnimations;
    mAnimations = nullptr;
    mNumAnimations = 0;
    if (mNumVariants < 1) {
        error = "No variations present";
        return false;
    }
    if (count < 1) {
        return true;
    }
    int16_t* table = new (std::nothrow) int16_t[size_t(count)];
    if (!table) {
        GTFO("Out of memory");
    }
    CStrList messages;
    CDeformableModel* model = CDeformableModelCache::load(mVariants[0].mModelName, true, error, messages);
    const CSkeleton* skeleton = model ? model->getSkeletonPtr() : nullptr;
    if (!skeleton) {
        // Without a model, the message from the cache load is kept; only a model lacking a
        // skeleton needs its own.
        if (model) {
            error.printf("Model %s has no skeleton", static_cast<const char*>(mVariants[0].mModelName));
        }
        CDeformableModelCache::removeReference(model, false);
        delete[] table;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        table[i] = int16_t(names && names[i] ? skeleton->findAnimationByName(names[i]) : -1);
    }
    mAnimations = table;
    mNumAnimations = count;
    // The model was loaded just for the lookup. Its reference is given back only now because the
    // skeleton was reached through the model.
    CDeformableModelCache::removeReference(model, false);
    return true;
}

bool CCharacterInfo::setupVariantModelInstance(const CCharacterInfoVariant* variant, CDeformableModelInstance* instance,
                                               String& error) const {
    if (!variant || !instance) {
        // A missing variant or instance fails without writing to `error`.
        return false;
    }
    return variant->setupModelInstance(instance, error);
}

// ---- The manager ------------------------------------------------------------------------------

CCharacterInfoManager::~CCharacterInfoManager() {
    // As the list is static, destroying any manager object empties it for all of them.
    reset();
}

CCharacterInfo* CCharacterInfoManager::find(const char* name) {
    for (int i = 0; i < infoCount; ++i) {
        // An info answers to the name stored in its data and to the name it was requested under.
        // If a file asked for as "guard" calls itself "soldier", either name finds it and no
        // second copy is read.
        if (__kav_stricmp(infoList[i]->mName, name) == 0 || __kav_stricmp(infoList[i]->mRequestedName, name) == 0) {
            return infoList[i];
        }
    }
    return nullptr;
}

namespace {

// Owned until it is listed: a stop on the way (a variant the file cannot hold) takes it along.
std::unique_ptr<CCharacterInfo> newInfo() {
    std::unique_ptr<CCharacterInfo> info(new (std::nothrow) CCharacterInfo);
    if (!info) {
        GTFO("Character info manager - out of memory");
    }
    return info;
}

} // namespace

// The manager keeps ownership of the returned info. A count above 0 rebuilds the animation table
// on the shared info, so earlier holders see the new slots; a count of 0 keeps the present table.
CCharacterInfo* CCharacterInfoManager::getCharacterInfo(const char* name, const char** animationNames, int count,
                                                        String& error, CStrList&) {
    CCharacterInfo* info = find(name);
    if (!info) {
        if (infoCount >= kMaxCharacterInfos) {
            error.printf("Character info manager is full.  (Size is %d)", kMaxCharacterInfos);
            return nullptr;
        }
        char fileName[kPathBufferSize];
        std::snprintf(fileName, sizeof(fileName), "%s", name);
        changeExtension(fileName, "cib");
        std::unique_ptr<CCharacterInfo> read = newInfo();
        CInStreamFile file;
        if (!file.open(kCharacterInfoDirectory, fileName, eFileModeBinary)) {
            error.printf("Can't open %s", fileName);
            return nullptr;
        }
        debugPrintf("CCharacterInfo: Loading %s...\n", fileName);
        const bool loaded = read->loadBinary(file, error);
        file.close();
        if (!loaded) {
            return nullptr;
        }
        // Set only after a successful load, just before listing, so a failed file leaves no entry
        // and a later request tries it again.
        copyName(read->mRequestedName, name);
        info = read.release();
        infoList[infoCount++] = info;
    }
    // If this fails, the caller gets null but the info stays listed, and the next request finds it
    // without opening the file.
    if (count > 0 && !info->setupAnimations(animationNames, count, error)) {
        return nullptr;
    }
    return info;
}

bool CCharacterInfoManager::packageHandler__cib(int, const char* name, CInStream& stream, String& error) {
    // A listed info is kept and the stream is left unread, so pointers already handed out stay
    // good.
    if (find(name)) {
        return true;
    }
    if (infoCount >= kMaxCharacterInfos) {
        // A full list goes to GTFO here, whereas getCharacterInfo() reports it through `error` and
        // returns null.
        GTFO("Character info manager is full.  (Size is %d)", kMaxCharacterInfos);
    }
    std::unique_ptr<CCharacterInfo> info = newInfo();
    String why;
    // Passing false makes a bad version or material come back as a message, which is then wrapped
    // with the package entry's name.
    if (!info->loadBinary(stream, why, false)) {
        error.printf("Character info manager - can't load %s: %s", name, static_cast<const char*>(why));
        return false;
    }
    copyName(info->mRequestedName, name);
    infoList[infoCount++] = info.release();
    return true;
}

// Deletes the listed infos, so pointers obtained from the manager must not be used afterwards.
// Running it again does nothing, as the count is then 0, and infos can be loaded anew.
void CCharacterInfoManager::reset() {
    for (int i = 0; i < infoCount; ++i) {
        delete infoList[i];
        infoList[i] = nullptr;
    }
    infoCount = 0;
}

void CCharacterInfoManager::kill() {
    reset();
}
