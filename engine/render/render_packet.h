// Prebuilt geometry: render packets (a small header and one data block laid out for the GPU),
// meshes (a packet with a box), and the per-frame batch of static opaque meshes drawn through
// one display-list node.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/xform.h"

#include <cstdint>

class CInStream;
class CMorphTarget;
class CMaterial;
class CDisplayList;
struct SDisplayListCallbackInfo;

constexpr int kRenderPacketVersion = 9;
constexpr int kMeshVersion = 2;
constexpr int kRenderPacketLayoutVersion = 6; // byte 17 of every data block

enum : int32_t {
    kRenderPacketSkinned = 4, // drawn through the back end's bone-vertex list
    kRenderPacketGX = 6,      // header, display list, vertex arrays
};

class CRenderPacket {
  public:
    CRenderPacket();
    ~CRenderPacket();
    CRenderPacket(const CRenderPacket&) = delete;
    CRenderPacket& operator=(const CRenderPacket&) = delete;

    void freeMemory(); // ready for another load
    void loadHeader(CInStream& stream);
    void loadData(CInStream& stream);
    // Binds a block another owner has read; the block stays the owner's.
    void loadStreamingData(unsigned char* data);
    void freeStreamingData();
    bool isStreamingDataLoaded() const { return data != nullptr; }
    static unsigned char* allocPacketMemory(int size); // MEM2, 64-byte aligned
    static void freePacketMemory(unsigned char* block);
    void getMemoryUsage(int* headerBytes, int* dataBytes, int) const;

    // Draws the packets with the material, matrices and flags the caller has set for them all.
    static void renderPacketList(CRenderPacket** packets, int count);

    int32_t dataSize;
    int32_t vertexType;
    int32_t vertexCount;
    int32_t triangleCount;
    int32_t fifthWord;
    int32_t morphTargetCount;
    CMorphTarget* morphTargets; // owned array of morphTargetCount
    unsigned char* data;        // 64-byte aligned; the owner of streamed data unbinds it first
    uint16_t* indexList;

  private:
    void checkLayoutVersion() const;
};

class CMesh : public CRenderPacket {
  public:
    CMesh();
    ~CMesh();

    void freeMemory();
    void loadHeader(CInStream& stream);
    void loadData(CInStream& stream) { CRenderPacket::loadData(stream); }
    void render();
    void getMemoryUsage(int* headerBytes, int* dataBytes, int) const;

    CBoundingBox3D box; // in the owner's coordinates
};

// Meshes that need no sorting, gathered each frame and drawn through one display-list node.
class CStaticOpaqueMeshList {
  public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kBuckets = 1024;

    struct SEntry {
        CMesh* mesh;
        CMaterial* material;
        CXForm meshToWorld;
        SEntry* next;
    };

    void reset();
    void addToDisplayList(CDisplayList& list);
    static void displayListCallback(SDisplayListCallbackInfo* info);

    int32_t count = 0;
    SEntry entries[kMaxEntries];
    SEntry* buckets[kBuckets] = {};
};

extern CStaticOpaqueMeshList* gStaticOpaqueMeshList;
