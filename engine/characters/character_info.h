// Character infos: the looks of one kind of character, read from a ".cib" file in "data" or a
// "_cib" package chunk. An info lists variants, each naming a skinned model and saying which of
// its parts exist and show, which materials replace the model's own, which rules pick parts at
// random or tie them together, and the character's voice; once set up, a table maps the
// character's animation slots to animations of the first variant's skeleton. The manager keeps
// at most 64 infos until the caches are reset.
//
// File (little-endian, strings zero-terminated without padding): version 14, variant version
// 12, the asset build's dependency list, the 80-byte name, the variant count, the variants.
// Variant: version 12, the counts of parts, materials, decals and rules; per part its flags,
// auxiliary index, parent, effect and bleed types and name; model and variant names; the cloth
// flag; voice, auxiliary, voice bone and lip-sync names; per material and decal the material's
// name and the replaced model material's; per rule its kind, part count, part indices (16-bit)
// and reference part (16-bit).
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"

#include <cstdint>

class CDeformableModelInstance;
class CInStream;
class CMaterial;
class CStrList;

extern const char* const kCharacterInfoDirectory; // "data"
constexpr int kCharacterInfoVersionBinary = 14;
constexpr int kCharacterInfoVariantVersionBinary = 12;
constexpr int kCharacterInfoNameSize = 80;
constexpr int kMaxCharacterInfos = 64;

class CCharacterInfoRule {
  public:
    enum EType { eOneOf = 1, eOneOfOrNone = 2, eFollowReference = 3, eExclude = 4 };

    CCharacterInfoRule() = default;
    ~CCharacterInfoRule();
    CCharacterInfoRule(const CCharacterInfoRule&) = delete;
    CCharacterInfoRule& operator=(const CCharacterInfoRule&) = delete;

    // False at the end of the data. The indices are checked by the variant.
    bool loadBinary(CInStream& in);
    // Shows and hides the listed parts of the instance by the rule's kind; parts the instance
    // does not have are left alone.
    void apply(CDeformableModelInstance* instance) const;
    void freeMemory();

    int32_t mType = 0;
    int32_t mNumParts = 0;
    int16_t* mParts = nullptr;
    int16_t mRefPart = -1;
};

class CCharacterInfoVariant {
  public:
    struct SPartInfo {
        int32_t mFlags = 2; // bit 0 defined for the variant, bit 1 shown at set-up
        int32_t mAuxIndex = -1;
        int32_t mParent = -1;
        int32_t mFxType = 0;
        int32_t mBleedType = 0;
        DynamicString mName;
    };
    struct SMaterial {
        CMaterial* mMaterial = nullptr; // a reference of the material cache; null: none given
        DynamicString mReplaces;
    };

    CCharacterInfoVariant() = default;
    ~CCharacterInfoVariant();
    CCharacterInfoVariant(const CCharacterInfoVariant&) = delete;
    CCharacterInfoVariant& operator=(const CCharacterInfoVariant&) = delete;

    // A wrong variant version is a fatal stop, and so is a material or decal that cannot be
    // loaded, unless `stopOnFault` is false (an info a package brings, whose load reports what
    // is wrong with it): then those are a false with the message too. False with a message for
    // data that ends early or does not hold together (a count out of range, a rule without
    // parts, a part index outside the variant).
    bool loadBinary(CInStream& in, String& error, bool stopOnFault = true);
    void allocMemory(int parts, int materials, int decals, int rules);
    void freeMemory(); // releases the material references and empties everything

    // Caches every material, then every decal; false at the first failure.
    bool cache(String& error, CStrList& messages) const;
    // Applies the variant: the instance's model must be the variant's; parts shown or hidden by
    // their flags, the materials swapped in, the rules run.
    bool setupModelInstance(CDeformableModelInstance* instance, String& error) const;

    // The part of that name (any case), or -1 with a message.
    int getKeyPart(const char* name, String& error) const;
    int getParent(int part) const;
    int getPartFxType(int part) const;
    int getPartBleedType(int part) const;
    bool isDefinedPart(int part) const;
    const char* getVoiceName() const { return mVoiceName; }
    const char* getVoiceBone() const { return mVoiceBone; }
    bool hasLipsync() const { return !mLipsync.isEmpty(); }

    Array<SPartInfo> mParts;
    DynamicString mModelName;
    DynamicString mVariantName;
    int32_t mHasCloth = 0;
    DynamicString mVoiceName;
    DynamicString mAuxName;
    DynamicString mVoiceBone;
    DynamicString mLipsync;
    Array<SMaterial> mMaterials;
    Array<SMaterial> mDecals;
    Array<CCharacterInfoRule> mRules;

  private:
    bool readMaterials(CInStream& in, Array<SMaterial>& list, const char* what, String& error, bool stopOnFault);
};

class CCharacterInfo {
  public:
    CCharacterInfo();
    ~CCharacterInfo();
    CCharacterInfo(const CCharacterInfo&) = delete;
    CCharacterInfo& operator=(const CCharacterInfo&) = delete;

    // Reads a ".cib" from the version word on; false with a message. A file without variants
    // is refused. `stopOnFault`: as the variants' own.
    bool loadBinary(CInStream& in, String& error, bool stopOnFault = true);
    void allocMemory(int variants);
    void freeMemory();

    // Null at or above the count; a negative index picks one at random.
    CCharacterInfoVariant* getVariant(int index) const;
    // "random" (any case) picks one at random; else the first of that name (any case), or null.
    CCharacterInfoVariant* getVariant(const char* name) const;
    // The table's animation of a slot; -1 outside the table.
    int getAnimation(int slot) const;
    // Maps each name to the first variant's skeleton's animation (-1 when it has none). On
    // failure the table is empty.
    bool setupAnimations(const char** names, int count, String& error);
    bool setupVariantModelInstance(const CCharacterInfoVariant* variant, CDeformableModelInstance* instance,
                                   String& error) const;

    char mName[kCharacterInfoNameSize];
    // The name the info was asked for, which a file may store differently; the manager finds
    // the info by either.
    char mRequestedName[kCharacterInfoNameSize];
    int32_t mNumVariants;
    CCharacterInfoVariant* mVariants;
    int32_t mNumAnimations;
    int16_t* mAnimations;
};

class CCharacterInfoManager {
  public:
    CCharacterInfoManager() = default;
    ~CCharacterInfoManager(); // frees every info

    // The info of that name, loaded when needed; with animation names (count above 0) its
    // animation table is set up from them. Null with a message on failure; an info whose table
    // fails stays listed (others may hold it) with an empty table.
    static CCharacterInfo* getCharacterInfo(const char* name, const char** animationNames, int count, String& error,
                                            CStrList& messages);
    // The "_cib" chunk handler: an info already listed under the entry's name is skipped; a full
    // list is a fatal stop; a chunk that cannot be read (another version, a material the disc
    // lacks) is refused with the reason, and nothing of it stays listed.
    static bool packageHandler__cib(int tag, const char* name, CInStream& stream, String& error);
    static void reset(); // deletes every info
    static void kill();

    static CCharacterInfo* find(const char* name);

    static CCharacterInfo* infoList[kMaxCharacterInfos];
    static int infoCount;
};

extern CCharacterInfoManager theCharacterInfoManager;
