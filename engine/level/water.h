// CWater: the level set's one open-water surface. An endless sea at a mean height whose waves
// play from a precomputed animation of height fields (the ".wdf" water animation file), one
// frame a simulated frame. It is drawn as 31 x 31 patches of 40 ft around the camera, each at
// one of five levels of detail with precomputed index lists that stitch their edges, coloured
// by a Fresnel opacity over a reflection texture made from the mirrored sky, and beyond them a
// coarse flat mesh out to about 6400 ft. The level set loads, caches, steps and kills it; the
// views draw it; floating actors ask it for the water height under a point.
// (The reflection switch it shares with the graphics back end, gUsePlanarReflectionUVMapping,
// is the back end's: engine/render/backend/backend_render_states.h.)
#pragma once

#include <cstdint>

class CDisplayList;
class CDisplayListScene;
class CInStream;
class CMaterial;
class CMatrix;
class CStrList;
class CVector;
class String;
struct SVertex;

// One precomputed index list of a patch: three vertex indices a triangle into the patch's
// (n+1) x (n+1) vertices (n = 2^level cells a side), numbered row by row, z rows outermost.
struct SWaterPatch {
    int32_t mNumTris;
    uint16_t* mIndices;
};

// One patch of the drawn block, chosen each frame.
struct SPatchInfo {
    int32_t mLod;     // 0 coarsest .. 4 finest
    int32_t mFlags;   // edge flags below
    int32_t mVisible; // non-zero when the patch may be seen
};

// Edge flags: the side borders a coarser patch and is stitched to half its resolution.
constexpr int kWaterEdgeFirstColumn = 1; // lowest x
constexpr int kWaterEdgeLastRow = 2;     // highest z
constexpr int kWaterEdgeLastColumn = 4;  // highest x
constexpr int kWaterEdgeFirstRow = 8;    // lowest z

// The developer switch gRenderGlobalWater (engine/scene/render_switches.h) turns the drawing off.
class CWater {
  public:
    static constexpr int kMaxSize = 128;     // height grid cells a side
    static constexpr int kLevels = 5;        // levels of detail
    static constexpr int kFlagSets = 16;     // edge-flag combinations
    static constexpr int kPatchCells = 16;   // grid cells a patch side
    static constexpr int kBlockPatches = 31; // patches a side of the drawn block
    static constexpr float kCellSize = 2.5f; // feet
    static constexpr float kPatchSize = 40.0f;
    static constexpr int kStillSide = 21; // far-mesh vertices a side

    CWater();
    ~CWater();

    // Opens "sets/<name>.wdf"; false with "Can't open %s." when it is missing.
    bool loadBinary(const char* setName, String& error);
    // Reads a water animation; false with the file's fault, leaving no animation.
    bool loadBinary(CInStream& stream, String& error);
    // Every buffer of the surface; a failed allocation is a fatal stop.
    void allocMemory(int frames, int size);
    void freeMemory();
    // Frees the buffers and releases the materials.
    void kill();
    // Takes the level set's water material and "water_refract_mask" when the set asks for one.
    bool cache(String& error, CStrList& warnings);
    // Index lists of every level and edge combination, the distance table and the far mesh.
    void setupGeometry();
    // One animation frame on, back to 0 after the last; the time step is not used (the
    // animation plays a frame a simulated frame whatever its stored rate).
    void process(float dt);
    // The second argument is not used.
    void setHeight(float height, float rampTime);
    float getHeight() const { return mHeight; } // the mean level
    // False, *out untouched, while the level's water is off; else the animated height at the
    // point's x and z (when out is not null).
    bool getHeight(const CVector& point, float* out) const;
    // The animated height at the point's x and z; the level set's lowest y while the level has
    // no water or no animation.
    float getDynamicHeight(const CVector* point) const;

    // The reflection texture for the scene's camera (render texture 0), drawn before the scene's
    // clear: a render texture's end clears its area's depth, so drawn after the opaque pass it
    // would let the surface show through the land in the screen's top-left corner.
    void renderReflection(CDisplayList& dl, CDisplayListScene* scene);
    // The animated surface and the far mesh for the scene's camera, over the reflection texture
    // renderReflection drew.
    void render(CDisplayList& dl, CDisplayListScene* scene);
    // The camera's cell and the 31 x 31 patches about it: each one's visibility by its
    // corners' clip outcodes, its level of detail by distance, and the edge flags that stitch a
    // finer patch to a coarser neighbour. Uses the renderer's current camera for the outcodes.
    void selectPatches(SPatchInfo* infos, const CVector& camera);
    void renderWaterWii(SPatchInfo* infos);
    static void buildPatch(SWaterPatch* patch, int level, int flags);
    void renderStillWater(CVector* centre);
    void setupFakeReflectionRenderTexture(CDisplayList& dl, CDisplayListScene* scene);
    // A quad 2560 ft wide about the camera at mHeight + yOffset.
    void renderPlane(unsigned int argb, float yOffset, float uvScale);
    // After the sky box: the flat plane, or under water the dark plane and the fog backdrop.
    void renderOverSkyBox();

    int getNumFrames() const { return mNumFrames; }
    int getCurrentFrame() const { return mCurFrame; }
    int getSize() const { return mSize; }
    // Bytes of the index buffer of a level: 12 * 4^level + 100.
    static int patchIndexBytes(int level);

    // The height frames: F frames of N rows (z) of N signed bytes (x); null until loaded.
    static int8_t* precomp;
    static float pcMult; // feet a height step
    static SWaterPatch* pat[kLevels];
    static float lodLevel[kLevels]; // squared camera distances that choose a level

    bool mEnabled;
    float mHeight;
    int32_t mNumFrames;
    int32_t mSize;
    int32_t mCurFrame;
    int32_t mCameraCellX, mCameraCellZ;
    int32_t mPatchOriginX, mPatchOriginZ;
    int32_t mNumStillVerts;
    int32_t mNumStillTris;
    SVertex* mStillVerts;
    uint16_t* mStillIndices;
    CMaterial* mWaterMaterial;
    CMaterial* mRefractMaskMaterial;

  private:
    // The header and frames into fresh buffers; false with the fault.
    bool readAnimation(CInStream& stream, String& error);
    // The signed height step of the current frame at a grid vertex, wrapped.
    int sample(int cx, int cz) const;
    void releaseMaterials();
    // Not while the switch is off, nothing is loaded, or another pass draws into a texture, a
    // cube map or a shadow map.
    bool drawsInThisPass() const;

    float mCameraX = 0.0f, mCameraY = 0.0f, mCameraZ = 0.0f; // the camera of the frame being drawn
};

extern CWater gWater;

// Puts the renderer's view at the camera mirrored in the plane y = height.
void setMirrorView(CVector& pos, CMatrix& orient, float height);
// The square root from the float's bit pattern: halved, plus half the pattern of 1.0.
float waterFastSqrt(float x);
