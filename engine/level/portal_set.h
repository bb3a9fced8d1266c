// The level set: the static world of the loaded level. Its rooms and doorways, the parts that
// draw and collide, the settings block of its file, the BSP through which every collision
// query meets the level, the actors filed in that BSP, and the breakers with their debris. One
// static object, reached through gPortalSet.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"
#include "engine/level/streaming_texture.h"

#include <cstdint>

class CActor;
class CBreaker;
class CCollisionInfo;
class CInStream;
class CMaterial;
class CMesh;
class CPortalLight;
class CPortalVisibility;
class CDisplayList;
class CMatrix;
class COutStream;
class CRoom;
class CSetReader;
class CStrList;
class String;
class SDamageInfo;
struct CModelChunk;
struct SDisplayListCallbackInfo;
class CEulerAngles;
struct SDoorway;
struct SDisplayListCallbackInfo;
struct textureStruct;

constexpr int kMaxSetRooms = 512;
constexpr int kMaxSetMaterials = 768;
constexpr int kMaxSetLights = 2000;
constexpr int kMaxSetDoorways = 4096;
constexpr int kMaxSetBreakers = 1024;
constexpr int kMaxSetProbes = 4096;
constexpr int kMaxSetBrushes = 4096;
constexpr int kMaxBspNodes = 32767; // int16 child indices

// One node of the set's BSP: leaves name rooms, every node lists the actors filed at it.
struct SBspNode {
    struct SActorPosRad {
        CActor* actor;
        CVector pos;
        float radius;
    };

    SBspNode();
    ~SBspNode();
    SBspNode(const SBspNode&) = delete;
    SBspNode& operator=(const SBspNode&) = delete;

    void appendActor(CActor* actor, const CVector& pos, float radius);
    void removeActorAt(int index);
    void clearActors();

    CVector planeNormal;
    float planeDist;
    int16_t room;
    int16_t front;
    int16_t back;
    uint8_t reserved[2]; // as the file holds them
    CBoundingBox3D bounds;
    SActorPosRad* actors;
    int actorCount;
    int actorCapacity;
};

struct CLightingProbe {
    // One probe record; false with the reader's message when it is damaged.
    bool loadBinary(CSetReader& in);

    CVector mPos{0.0f, 0.0f, 0.0f};
    CVector mOrient{0.0f, 0.0f, 0.0f};
    CVector mThirdVector{0.0f, -1.0f, 0.0f};
    SStreamingTexture mAmbientCube{}; // six faces of 4 x 4 texels of 32 bits
    SStreamingTexture mEnvMap{};
    textureStruct* mAmbientCubeTexture = nullptr; // registered while the cube is resident
    unsigned char* mStreamAddress = nullptr;      // the cube's texels in its room's block

    // The ambient cube texel seen in a direction; 0 while the cube's memory is not available.
    uint32_t sampleAmbient(CVector dir) const;
    // The same from cube memory: six faces of 4 x 4 texels of 32 bits.
    static uint32_t sampleAmbientCube(const uint32_t* cube, CVector dir);
    bool hasBothTextures() const;
    // Caches the ambient cube's texture header when the cube is present; false with the
    // message in errors when the texture layer refused it.
    bool cache(CStrList& errors, CStrList& warnings);
};

struct SHardwareBrushInstance {
    CVector mPos;
    float mOrient[9];
    int32_t mMesh;
};

class CPortalSet {
  public:
    CPortalSet();
    ~CPortalSet();
    CPortalSet(const CPortalSet&) = delete;
    CPortalSet& operator=(const CPortalSet&) = delete;

    void init();
    void kill();
    bool load(const char* path, String& error, CStrList& messages);
    bool loadBst(const char* path, String& error);
    bool loadVersionHeaderBinary(CInStream& in, String& error);
    bool loadInitializationData(const char* path, int* heapSize, bool* outdoorShadowMaps, String& error);
    void unload();
    void resetState();
    void process();
    void processStreamingGeometry();
    bool isLoaded() const { return mNumRooms > 0 || mName[0] != 0; }

    void finishedLoading(bool unused);
    void computeSceneGraph();
    void pointRoomPartsToBreakerParts();
    void freeRoomMemory();
    int findBreakerByName(const char* name) const;
    // The first room of that name, ignoring case; null when none has it.
    CRoom* findRoomByName(const char* name) const;
    bool canPossiblySeeRoomFromOtherRoom(int fromRoom, int toRoom) const;
    bool getWaterEnable() const;
    bool shouldRenderGlobalWater() const;
    // Builds the scene of a loaded set before play: water height, the level geom, sky rooms.
    bool initScene(String& error);
    // Binds the breakers' script events; every failure is listed as "name<tab>message".
    bool setupEvents(CStrList& errors);
    bool loadNavBinary(CSetReader& in);

    // ---- BSP and world collision ---------------------------------------------------------
    bool loadBspBinary(CSetReader& in);
    void resetBsp();
    int findRoomForPoint(const CVector& point);
    int findRoomsForBoundingBox(const CBoundingBox3D& box, int* rooms, int maxRooms);
    // The one entry through which a query meets the level; true when anything was hit.
    bool collisionDetection(CCollisionInfo& query);

    // The probe serving a point in a room (-1: the room holding the point), or null.
    CLightingProbe* findLightingProbeForPoint(const CVector& point, int room);
    // The probe entry i of the room's probe list names, when the index lies within the set's
    // probes; null otherwise (a stale index is passed over).
    CLightingProbe* roomProbeWithTextures(const CRoom& room, int i) const;

    // True when the oriented box (centre, orientation columns, half extents) can be skipped
    // for the view: outside its camera, or showing in no room the view sees through portals.
    bool cullOrientedBoxWithPortalVisibility(const CVector& pos, const CMatrix& matrix, const CVector& halfExtents,
                                             float radius, const CPortalVisibility* visibility);

    // ---- Actors in the BSP ---------------------------------------------------------------
    void putActorIntoBsp(CActor* actor);
    void removeActorFromBsp(CActor* actor);
    int findActorsInVicinity(const CVector& centre, float radius, CActor** out, int maxCount, const char* classFilter,
                             unsigned int flagMask);
    int findActorsInVicinity(const CVector& centre, float radius, CActor** out, int maxCount, unsigned int flagMask,
                             bool (*accept)(CActor*));
    void notifyActorsGeometryChanged(const CVector& centre, float radius);
    void resetSimDistances();
    void updateSimDistancesFromPoint(const CVector& point);

    // ---- Debris chunks -------------------------------------------------------------------
    void createChunkFromBreaker(CBreaker* breaker, int piece, SDamageInfo& damage);
    void createChunkFromModel(CModelChunk* modelChunk, const CVector& pos, const CEulerAngles& orient,
                              const CVector& vel, const CVector& size);
    void processChunks(float dt);
    void resetChunks();

    char mName[64];
    char mSetFileName[64];
    bool mKeepGeometryHeap;
    int32_t mNumRooms;
    CRoom* mRooms[kMaxSetRooms];
    int32_t mNumDoorways;
    SDoorway* mDoorways;
    int32_t mNumLights;
    CPortalLight* mLights;
    int32_t mNumMaterials;
    CMaterial* mMaterials[kMaxSetMaterials]; // one material-cache reference each
    uint16_t mStreamedTextureMask[kMaxSetMaterials];
    int32_t mNumBreakers;
    CBreaker* mBreakers;
    int32_t mNumLightingProbes;
    CLightingProbe* mLightingProbes;
    int32_t mNumHardwareBrushMeshes;
    CMesh* mHardwareBrushMeshes;
    int32_t mNumHardwareBrushInstances;
    SHardwareBrushInstance* mHardwareBrushInstances;
    CBoundingBox3D mBoundingBox;
    int32_t mReservedSetting;
    int32_t mCurrentRoom;
    int32_t mNumVisibleRooms;
    int32_t mVisibleRooms[kMaxSetRooms];
    bool mSceneInitialised;
    bool mDemandStreaming; // the next streaming pass is a demand pass

    // Settings block.
    int32_t mStreamingHeapSize;
    bool mWantsOutdoorShadowMaps;
    float mAmbient[3];
    float mMoonAmbient[3];
    bool mMoonEnabled;
    uint32_t mMoonLightFlags; // as the console holds it
    int32_t mFogEnabled;
    int32_t mFogColor[3];
    float mFogBegin, mFogEnd, mFogMax;
    int32_t mVolFogEnabled, mVolFogCount;
    float mVolFogSize, mVolFogAlpha;
    CVector mVolFogDrift;
    int32_t mWaterEnabled;
    float mWaterHeight;
    int32_t mStillWaterColor[3];
    float mWaterOverSkyLevel;
    int32_t mWaterTextureSetting;
    char mWaterTextureName[64];
    float mWaterScale[2];
    // Three settings the file carries and the set only keeps.
    struct SExtraSettings {
        float mFirst = 0.3f;
        int32_t mSecond = 1;
        int32_t mThird = 0;
    } mExtraSettings;
    int32_t mLargeAllOutdoorSet;
    int32_t mLastSetting;
    uint8_t* mGlobalWaterVis;

    // ---- Fog, ambient light and moon ------------------------------------------------------
    // Negative colour channels and distances keep the previous target; a ramp time of 0 or
    // less applies at once.
    void setFog(int r, int g, int b, float begin, float end, float maxValue, float rampTime);
    void getFog(int* r, int* g, int* b, float* start, float* end, float* maximum) const;
    void applyFog();
    void setAmbientLight(float r, float g, float b, float rampTime);
    void setMoonAmbient(float r, float g, float b);
    void setMoonColor(int r, int g, int b);
    // The moon's direction is normalised; a zero direction stays zero.
    void setMoonDir(const CVector& dir);
    void getMoon(CDisplayList& list);
    // Runs the fog and ambient ramps by one frame of dt seconds.
    void processAtmosphere(float dt);
    // The current fog and ambient become their targets with no ramp running (after a load).
    void settleAtmosphere();
    void initVolFog();
    void processVolFog(float dt);
    void renderFog();
    void killVolFog();
    // Portal visibility from the point (the renderer's eye when null) into the set's current
    // room and visible-room list.
    void computeVisibleRoomList(const CVector* point, int unused);

    int32_t mFogAllowed = 1;
    int32_t mDebugRenderMode = 0; // 1 the scenes fill as wireframe, 2 a wireframe over them
    int32_t mFogTargetColor[3] = {0, 0, 0};
    float mFogTargetBegin = 0, mFogTargetEnd = 255, mFogTargetMax = 1;
    float mFogRampTime = 0;
    float mAmbientTarget[3] = {0, 0, 0};
    float mAmbientRampTime = 0;
    CVector mMoonDir{0, -1, 0};
    int32_t mMoonColor[3] = {0, 0, 0};
    CVector* mVolFogPos = nullptr; // the sprites, mVolFogCount of them while they exist
    float* mVolFogVel = nullptr;

    // ---- Streamed room geometry (room_stream.cpp) -----------------------------------------
    // Creates the heap for a set that needs `need` bytes (once; kept while it exists); false
    // with the error text when its memory cannot be had.
    bool initStreamingHeap(int need, String& error);
    // After a load: a set with streamed parts needs the heap (fatal stop without one or with
    // one too small) and starts streaming; another set frees the heap unless it is kept.
    void checkStreamingHeap();
    // Frees every room's streamed data, ends the read in progress, switches streaming.
    void resetStreamingGeometry(bool enable);
    // The largest need of a room together with the rooms of its visibility list.
    int computeStreamingNeed() const;
    // Streaming off and the heap freed, even when kept (program end, tests).
    void killStreamingHeap();
    bool mLoadingIntoStreamingHeap = false;
    bool mCinematicStreaming = false; // streamed cinematics choose the rooms themselves
    int32_t mNumPriorityRooms = 0;    // rooms of priority 4 or 5 at the last pass
    int32_t mPriorityRooms[kMaxSetRooms];
    int32_t mNumVisibleLights = 0; // lights named by those rooms, ascending
    int32_t mVisibleLights[kMaxSetLights];
    // ---- end of streamed room geometry ----

    // Makes the set's textures and sub-objects resident: the rooms' streamed-texture headers,
    // the materials' used texture slots (header only for slots streamed with the rooms), the
    // breakers, the water, the sky box, the fog texture and the probes. False when any step
    // failed; their messages are in errors.
    bool cache(CStrList& errors, CStrList& warnings);
    // The sprite texture of the volumetric fog.
    static textureStruct fogTex;

    // The set's arrays, each freed before it is made again; a failure is a fatal stop. The
    // light array always exists after its allocation, the others only for a count of 1 or more.
    void allocRoomMemory(int count);
    void allocLightMemory(int count);
    void allocLightingProbeMemory(int count);
    void allocDoorwayMemory(int count);
    void allocBreakerMemory(int count);
    void allocHardwareBrushMemory(int meshes, int instances);

    // The memory table of the rooms and the summary of what the set holds; sizes as the
    // console keeps them. verbose is kept for the callers; the table is always printed.
    void getMemoryUsageReport(COutStream& stream, bool verbose);

    // The simulation distance of a room from the nearest point of interest; far for a room
    // outside the set.
    float getRoomSimDistance(int room) const;
    const char* getName() const { return mName; }
    // The ambient colour (0 to 1 a channel) lighting a node in the room: the set's ambient;
    // black for a room outside the set or with no set loaded.
    void getAmbientForRoom(int room, float* r, float* g, float* b) const;

    // ---- Drawing ---------------------------------------------------------------------------
    // The set's nodes for this frame: one for the opaque geometry, one per transparent part,
    // the actors of the rooms the main scene sees, and the debug displays the options ask for.
    void addToDisplayList(CDisplayList& list);
    static void opaqueDisplayListCallback(SDisplayListCallbackInfo* info);
    static void transparentDisplayListCallback(SDisplayListCallbackInfo* info);
    static void renderDoorwayCallback(SDisplayListCallbackInfo* info);
    // Clears the screen before a scene and draws the sky of its first sky-showing room.
    void clearDisplayList(SDisplayListCallbackInfo* info, bool drawSky);
    // The passes of the opaque node.
    static void opaqueGen2DisplayListCallback(SDisplayListCallbackInfo* info);
    static void opaqueAccumulateLightDisplayListCallback(SDisplayListCallbackInfo* info);
    static void opaqueShadowMapDisplayListCallback(SDisplayListCallbackInfo* info);
    static void opaqueCheapShadowDisplayListCallback(SDisplayListCallbackInfo* info);
    static void rawDisplayListCallback(SDisplayListCallbackInfo* info);
    // The opaque parts of rooms drawn this frame that overlap the box, under the caller's state.
    void renderSetWithinBox(CBoundingBox3D box, bool withMaterials);
    // Each room's probe table: the position of every probe it lists (far away when the probe
    // lacks a texture).
    void buildProbeTables();

    int32_t mNumLightContextsUsed = 0;
    int32_t mClearMode = 0;
    // Opaque parts the first lit passes put on their material lists since the set was last
    // added to a display list.
    int32_t mNumOpaquePartsQueued = 0;

  private:
    void addTransparentPartsToDisplayList(CDisplayList& list);
    void addActorsToDisplayList(CDisplayList& list);
    bool readSettings(CSetReader& in, String& error);
    bool readRooms(CSetReader& in);
    bool readLights(CSetReader& in);
    bool readProbes(CSetReader& in);
    bool readDoorways(CSetReader& in);
    bool readBreakers(CSetReader& in);
    bool readHardwareBrushes(CSetReader& in);
    bool readMaterials(CSetReader& in);
    void releaseMaterials();
    void freeLightingProbes();
    bool checkIndices(CSetReader& in);
};

extern CPortalSet* gPortalSet;

// BSP state, readable for tests and tools.
int bspNodeCountForDebug();
const SBspNode* bspNodeForDebug(int index);
int bspRootForDebug();
