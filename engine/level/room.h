// Rooms, their drawable and colliding parts, and the doorways between rooms: the records the
// level set reads from its file and the operations on them.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/level/streaming_texture.h"
#include "engine/render/render_packet.h"
#include "engine/render/texture_struct.h"

#include <cstdint>

class CBoundingVolumeTree;
class CStrList;
class String;
class CXForm;
class CSetReader;
struct CLightingProbe;
struct SAPITextureFormat;
struct SGen2SimpleLightContext;
struct textureStruct;

constexpr int kRoomMaxSceneLinks = 30;
constexpr int kRoomMaxHullPoints = 12;
constexpr int kDoorwayMaxHullPoints = 11;
constexpr int kRoomMaxAdjacentDoorways = 24;
constexpr int kRoomMaxNearRooms = 32;
constexpr int kRoomMaxProbes = 64;
constexpr int kRoomMaxLights = 128;
constexpr int kRoomMaxPvsRooms = 200;
constexpr int kRoomMaxCollisionParts = 2048; // the face word's 11-bit part index

constexpr int kPartFlagHidden = 0x1000;
constexpr int kPartFlagBrushInstance = 0x20000;
constexpr int kPartFlagByName = 0x100000;
constexpr int kPartFlagTopCounts = 0x800000;

// Scene-graph header shared by rooms and doorways.
struct SSceneNode {
    int32_t mNumSceneLinks;
    int32_t mSceneLinks[kRoomMaxSceneLinks];
    int32_t mNumHullPoints;
    bool addLink(int32_t link); // once; false when the list is full
};

// A drawable part: its mesh is the part's geometry and local box (an instanced part draws the
// shared mesh of its brush instance instead and leaves its own empty).
class CRenderPart : public CMesh {
  public:
    CRenderPart();
    // Not copyable: mStreamData names this part's own packet pointer.
    CRenderPart(const CRenderPart&) = delete;
    CRenderPart& operator=(const CRenderPart&) = delete;
    int32_t mFlags;
    int32_t mLightingType;
    int16_t mMaterialIndex;
    int16_t mRoomIndex;
    uint32_t mNameHash;
    CBoundingBox3D mWorldBox;
    int32_t mBrushInstance;
    CXForm* mXForm;
    // Drawing state: the probe chosen at scene start, the light context handed out on first
    // use (kept for the level), and the link of the per-frame list the part is queued in.
    CLightingProbe* mLightingProbe = nullptr;
    SGen2SimpleLightContext* mLightContext = nullptr;
    CRenderPart* mNextInList = nullptr;
    // The part's streamed packet data in its room's block, or null: the packet's own data
    // pointer under the part's name, so the two can never disagree.
    unsigned char*& mStreamData = data;
};

class CCollisionPart {
  public:
    CCollisionPart();
    int32_t mPartId;
    int32_t mFlags;
    int32_t mBreaker; // -1 none
    uint32_t mNameHash;
    CBoundingBox3D mBox;
};

// One entry of a room's probe table: where the probe stands (far away when it lacks a
// texture) and which probe it is.
struct SLightingProbePosAndIndex {
    CVector mPos;
    int32_t mIndex;
};

struct SDoorway : SSceneNode {
    CVector mHullPoints[kDoorwayMaxHullPoints];
    int32_t mFrontRoom;
    int32_t mBackRoom;
    int32_t mVisWords[2];

    SDoorway();
    // The box of the hull points: with orientation, the best oriented box (in the axes of the
    // orientation it stores there); without, the axis-aligned box.
    void getBoundingBox(CBoundingBox3D* box, CMatrix* orientation = nullptr) const;
    // A dot of the colour, with four more at each diagonal offset of 1 and 2 pixels, at every
    // hull point the camera sees.
    void renderDebug(unsigned int colour) const;
    // True unless exactly one axis is thinner than half a foot.
    static bool isDegenerate(const CBoundingBox3D& box);
    // The hull points in use: the count clamped to the array.
    int hullPointCount() const;
};

class CRoom : public SSceneNode {
  public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    static void initClass();

    void reset();
    void freeMemory();
    // Fresh part arrays and an empty tree (the old ones freed first).
    void allocGeometryMemory(int renderParts, int collisionParts);
    // One room record; false with a message when it is damaged or breaks a capacity.
    bool loadBinaryBasic(CSetReader& in);
    void resetState();
    void computeBoundingBox();
    // flag 1 shows, 0 hides; returns how many parts carry the name.
    int enableParts(const char* name, int flag);
    // Caches the headers of the light map and the streamed textures that are present; false
    // when any failed, with its message in errors.
    bool cache(CStrList& errors, CStrList& warnings);

    // The room's memory as the console holds it, in bytes (polygons counted).
    struct SStats {
        int mRenderPolys;          // triangles of the parts' own meshes
        int mRenderBytes;          // their streamed packet data
        int mCollisionPolys;       // faces of the triangle tree
        int mCollisionBytes;       // the triangle tree
        int mLightmapBytes;        // estimated for the platform
        int mProbeTextureBytes;    // ambient cubes and environment maps of the room's probes
        int mStreamedTextureBytes; // the room's further streamed textures
        int mOverheadBytes;        // the room record, its render parts (64 more each), its collision parts
    };
    // Fills stats for a platform (an EPlatform value).
    void getMemoryUsage(SStats* stats, int platform) const;
    bool isOutdoor() const { return mOutdoor; }

    CVector mHullPoints[kRoomMaxHullPoints];
    int32_t mNumCollisionParts;
    CCollisionPart* mCollisionParts;
    char mName[64];
    SStreamingTexture mLightmap;
    SStreamingTexture* mStreamingTextures;
    int32_t mNumStreamingTextures;
    int32_t mNumLightingProbes;
    int32_t mLightingProbeIndices[kRoomMaxProbes];
    bool mOutdoor;
    bool mUsePvsOnly;
    bool mInQueue;
    int32_t mRoomSetting1;
    int32_t mRoomSetting2;
    int32_t mSkyLayer;
    int32_t mNumRenderParts;
    CRenderPart* mRenderParts;
    CBoundingVolumeTree* mTriangleTree;
    CBoundingBox3D mBoundingBox;
    CVector mFloorPoint;
    float mSimDistance;
    CVector mSimPoint;
    int32_t mNumAdjacentDoorways;
    int32_t mAdjacentDoorways[kRoomMaxAdjacentDoorways];
    int32_t mNumNearRooms;
    int32_t mNearRooms[kRoomMaxNearRooms];
    int32_t mNumPvsRooms;
    int32_t mPvsRooms[kRoomMaxPvsRooms];
    int32_t mNumLights;
    int32_t mLightIndices[kRoomMaxLights];
    int32_t mStreamOffset;
    int32_t mStreamSize;
    bool mKeepLoaded;
    // Streamed geometry (room_stream.cpp).
    bool isStreamingGeometryLoaded() const { return mStreamSize <= 0 || mStreamed; }
    void freeStreamingGeometry();
    uintptr_t mStreamBlock = 0; // the block in the streaming heap, 0 when none
    int32_t mLockFrames = 0;    // frames the block must stay (the GPU may still read it)
    bool mStreamed = false;     // read and laid out
    float mFlaggedPartTop;
    bool mShowsSky;

    // The probe table built at load; -1 entries: the room has none and searches its indices.
    int32_t mNumProbeTableEntries;
    SLightingProbePosAndIndex mProbePositions[kRoomMaxProbes];
};
