// Rigid part models: parts (a mesh and a material each), collision meshes and tags sharing one
// node numbering, optional per-frame part transforms, and the model box. Loaded from ".smb" files
// or package chunks, shared through the model cache, drawn directly or through the display list.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/xform.h"

#include <cstdint>
#include <vector>

class CCollisionMesh;
class CDisplayList;
class CInStream;
class CMaterial;
class CMesh;
class CStrList;
class String;
struct SDisplayListCallbackInfo;
class CDisplayListNode;
struct SRenderContext;
enum EPlatform : int;

constexpr int kModelFileVersion = 19;
// Also the size of a name record in the file and the stride of nameBlock, so changing it changes
// the file format.
constexpr int kModelNameSize = 48; // 47 characters and the terminator
constexpr int kModelMaxParts = 10000;

// What to draw of a model. The two flags select material groups and can be combined; parts without
// a material are not governed by them in CModel::render.
struct SModelRenderOptions {
    bool renderOpaque;
    bool renderTransparent;
    CMaterial** materialOverride; // replaces the palette, same indices

    SModelRenderOptions() { setDefaults(); }
    void setDefaults();
};

// The user data of one model display-list node, one block from the per-frame arena.
struct SModelDisplayListData {
    int32_t count;
    CMesh** meshes;
    CMaterial** materials;
    CXForm* transforms; // null: drawn at the node transform
    int32_t reserved;

    static void displayListCallback(SDisplayListCallbackInfo* info);
};

// Owns its meshes, collision meshes, name block and animation tables, and holds references to
// shared materials. Parts, collision meshes and tags are numbered in that order as nodes, and
// names and transforms are indexed by that number.
class CModel {
  public:
    // The mesh belongs to the model and is deleted by freeMemory; the index points into
    // materialPal, with -1 for no material.
    struct SPart {
        CMesh* mesh = nullptr;
        int32_t materialIndex = -1;
    };

    CModel();
    ~CModel();
    // Copying is barred because two models with the same raw pointers would both free them.
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    void construct();
    void allocMemory(int parts, int collisionMeshes, int tags, int materials, int frames, int);
    // Also usable on its own to change the number of frames; the old transforms are lost and the
    // new ones start uninitialised.
    void allocAnimationMemory(int frames, bool force);
    void freeAnimationMemory();
    void freeMemory();
    int getMemoryUsage(int, bool headersOnly) const;

    // Reads "models/<name>.smb"; false with `error` set.
    bool load(const char* name, String& error, CStrList& warnings);
    bool load(const char* name); // for callers without a message list
    // On a model that already has parts, this reads the header again into the existing arrays
    // instead of allocating them.
    bool loadHeader(CInStream& stream, String& error);
    bool loadBinaryHeaderVersion(CInStream& stream, String& error, EPlatform platform);
    void loadMeshData(CInStream& stream);
    // Caches every material; false with `error` at the first that fails.
    bool cache(String& error, CStrList& warnings);

    int getPartCount() const { return int(parts.size()); }
    int getNodeCount() const { return getPartCount() + collisionMeshCount + tagCount; }
    // Tags alone make a model animated in this sense, since their transforms live in the animation
    // tables.
    bool isAnimated() const { return frameCount >= 2 || tagCount >= 1; }
    const char* getNodeName(int node) const { return names[node]; }
    const CBoundingBox3D& getBoundingBox() const { return boundingBox; }
    // Writes only to out; the stored boundingBox is not changed.
    void calcBoundingBox(CBoundingBox3D* out, const CXForm* nodeTransforms, const bool* nodeEnabled) const;
    CBoundingBox3D getPartBoundingBox(int node) const;
    CXForm getPartToWorldMatrix(int node, int frame) const;
    CXForm getPartToWorldMatrix(int node, float frame) const;
    bool getTagToBodyMatrix(const char* tag, CXForm* out, float frame) const;
    CCollisionMesh* getCollisionPart(int node);
    const CCollisionMesh* getCollisionPart(int node) const;
    // Takes an index from 0 to collisionMeshCount - 1, whereas getCollisionPart takes a node
    // number.
    CCollisionMesh* getCollisionPartByIndex(int i) { return collisionMeshes[i]; }
    int getDisplayListFlags(const bool*) const;

    void render(const bool* partEnabled) const;
    void render(const bool* partEnabled, const CXForm* nodeTransforms, const SRenderContext& context,
                const SModelRenderOptions& options) const;
    CDisplayListNode* addToDisplayList(CDisplayList& list, const bool* enabled,
                                       const SModelRenderOptions& options) const;
    CDisplayListNode* addToDisplayList(CDisplayList& list, const bool* enabled, float frame,
                                       const SModelRenderOptions& options) const;
    CDisplayListNode* addToDisplayList(CDisplayList& list, const bool* enabled, const CXForm* nodeTransforms,
                                       const CBoundingBox3D& box, const SModelRenderOptions& options) const;
    SModelDisplayListData* setupDisplayListData(CDisplayList& list, const bool* enabled, float frame,
                                                const SModelRenderOptions& options) const;
    SModelDisplayListData* setupDisplayListData(CDisplayList& list, const bool* enabled, const CXForm* nodeTransforms,
                                                const SModelRenderOptions& options) const;
    SModelDisplayListData* setupDisplayListDataCommon(CDisplayList& list, const bool* enabled, bool withTransforms,
                                                      const SModelRenderOptions& options) const;

    char name[kModelNameSize];
    // Passed to CMaterialCache::loadBinary with each material, so a value other than the default
    // must be set before the header is loaded.
    int32_t materialGeometryTypes;
    int32_t materialCount;
    // Holds one cache reference per loaded entry, given back in freeMemory.
    CMaterial** materialPal;
    std::vector<SPart> parts;
    // Pointers into nameBlock, one per node; both are allocated and freed together.
    char** names;
    char* nameBlock;
    // Also the number of rows in rotations and translations, so it must not be changed while they
    // are allocated, except through allocAnimationMemory.
    int32_t frameCount;
    float frameRate;
    int16_t* partTree;
    // Indexed [frame][node], like translations. Null when the model has no animation tables.
    CQuat** rotations;
    CVector** translations;
    // Read from the file's header, not computed from the meshes.
    CBoundingBox3D boundingBox;
    int32_t collisionMeshCount;
    CCollisionMesh** collisionMeshes;
    int32_t tagCount;
    // Bytes from the version block to the end of the padding, as last read; 0 until then.
    int32_t headerSize;
    bool streaming;
    int32_t cacheSlot;
    int32_t referenceCount;

  private:
    bool loadHeaderRecords(CInStream& stream, String& error);
    bool partPasses(int part, const bool* enabled, CMaterial* const* palette, bool nullPasses,
                    const SModelRenderOptions& options) const;
    // Does no checks: the tables must exist, and node and frame must be in range. The stored
    // transform is used as it is, without walking partTree.
    CXForm transformAt(int node, int frame) const;
};
