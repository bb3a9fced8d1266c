// Skinned models: the shared, read-only model every instance of a kind shows. It names its
// skeleton and holds the parts that can be shown or hidden, the bone packets of its level of
// detail, materials, home origins, bone palettes, tags and morph names. Loaded from ".bfm" files
// or, header and data apart, from package chunks.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/skeleton.h"
#include "engine/render/vertex_types.h"

#include <cstdint>

class CBonePacket;
class CDeformableModel;
class CDeformableModelDecal;
class CInStream;
class CMaterial;
class CStrList;
class String;
struct SDeformableModelDecalDisplayListData;
struct SDeformableModelDisplayListData;
struct SDisplayListCallbackInfo;
struct SMorph;
struct SRenderContext;
enum EPlatform : int;

constexpr int kDeformableModelVersion = 20;
constexpr int kDeformableModelMaxLods = 1;
constexpr int kDeformableModelMaxParts = 200;
constexpr int kBonePaletteMaxBones = 128;
constexpr int kDeformableModelPartNameSize = 30;
constexpr int kDeformableModelTagRecordSize = 92;
constexpr int kMorphNameSize = 64;
extern const char* const kDeformableModelDirectory;

struct SDeformableModelLod {
    int32_t value0 = 1;
    int32_t value1 = 0;
    int32_t bonePacketCount = 0;
    CBonePacket* bonePackets = nullptr;
};

struct SDeformableModelPart {
    char name[kDeformableModelPartNameSize];
    int32_t bone;
    CBoundingBox3D box; // in the bone's bind frame
};

static_assert(sizeof(SBonePalette) == 4 * (1 + kBonePaletteMaxBones), "a palette holds 128 bones");

struct SDeformableModelTag {
    char name[24];
    int32_t bone; // negative: on the body
    CXForm offset;
};

// How a skinned model is drawn; setDefaults() first, then the caller's changes.
struct SDeformableModelRenderOptions {
    void setDefaults();

    bool drawOpaque;         // packets whose material blends by 1 or less
    bool drawTranslucent;    // packets whose material blends by more
    int32_t lod;             // below 0: the model chooses
    CMaterial** materials;   // drawn with instead of the instance's palette
    void* auxPackets;        // per-packet records drawing does not use
    CDeformableModel* model; // display-list drawing: the packets come from this model instead
};

class CDeformableModel {
  public:
    CDeformableModel();
    virtual ~CDeformableModel();
    virtual void addRef() {}
    virtual void removeRef() {}
    CDeformableModel(const CDeformableModel&) = delete;
    CDeformableModel& operator=(const CDeformableModel&) = delete;

    bool load(const char* name, String& error);
    // Damaged headers (versions, counts beyond their tables) are fatal stops.
    void loadHeader(CInStream& stream, const char* name);
    void loadData(CInStream& stream);
    static bool loadBinaryHeaderVersion(CInStream& stream, String& error, EPlatform platform);
    void allocMemory(int lods, int materials, int parts, int tags, int morphNames);
    void freeMemory();
    void freeBonePackets();
    bool cache(String& error, CStrList& messages) { return cache(true, error, messages); }
    bool cache(bool flag, String& error, CStrList& messages);
    bool setSkeletonPtr(CSkeleton* skeleton, String& error);
    CSkeleton* getSkeletonPtr() const;
    const SDeformableModelPart& part(int index) const { return mParts[index]; }
    int findPartByName(const char* name, char* errorText = nullptr, int errorSize = 256) const;
    int findTagByName(const char* name) const;
    int getMaterialGeometryTypes() const { return 2; }
    int determineLod(const CBoundingBox3D&) const { return 0; }
    void getPoseFrame(const SGetPoseInfo& info) const;
    int getMemoryUsage(int lod, bool headersOnly) const;

    // Bounds and approximate queries over the parts that are on.
    void calcBoundingBox(CBoundingBox3D* out, const CXForm* matrices, const bool* parts) const;
    float approxRayTrace(const CVector* start, const CVector* dir, const CXForm* matrices, const bool* parts) const;
    float approxFindDistanceToPoint(const CVector& point, const CXForm* matrices, const bool* parts,
                                    CVector* nearest) const;
    // The part's box frame in body space: the bone's canonical axes, then its bone matrix.
    CXForm partFrame(int part, const CXForm* matrices) const;

    // Drawing in bone-palette batches. The decal arguments are always empty.
    void render(const CXForm* matrices, const bool* parts, SMorph* morph, const SRenderContext& context,
                const SDeformableModelRenderOptions& options, int decalCount,
                const CDeformableModelDecal** decals) const;
    void renderCommon(const CXForm* matrices, const bool* parts, SMorph* morph,
                      const SDeformableModelRenderOptions& options, const SRenderContext* context, int decalCount,
                      const CDeformableModelDecal** decals) const;
    void renderDisplayListData(const SDisplayListCallbackInfo* info, const SDeformableModelDisplayListData* data,
                               const SDeformableModelDecalDisplayListData* decals) const;

    int32_t mLodCount;
    SDeformableModelLod mLods[kDeformableModelMaxLods];
    int32_t mMaterialCount;
    CMaterial** mMaterials;
    CVector mBoneHome[kMaxBones];
    CVector mBoneCanonical[kMaxBones];
    int32_t mPartCount;
    SDeformableModelPart mParts[kDeformableModelMaxParts];
    int32_t mBonePaletteCount;
    SBonePalette* mBonePalettes;
    int32_t mMorphNameCount;
    char** mMorphNames;
    CBoundingBox3D mBoneBoxes[kMaxBones];
    int32_t mBoneAux[kMaxBones];
    int32_t mTagCount;
    SDeformableModelTag* mTags;
    char mSkeletonName[128];
    CSkeleton* mSkeleton;
    char mName[80];
    int32_t mBoneFirstChild[kMaxBones];
    bool mDataPending;
    int32_t mBoneCount; // bones the file describes

    static int32_t intersectedPart;
    static CVector intersectionNormal;

  private:
    void clearBoneArrays();
    char* mMorphNameBlock;
};

class CDeformableModelCacheEntry : public CDeformableModel {
  public:
    void addRef() override;
    void removeRef() override;

    int mCacheIndex = -1;
    int mRefCount = 0;
};
