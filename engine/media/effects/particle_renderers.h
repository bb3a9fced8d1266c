// The sprite renderers of particle systems. CQuadRendererModule draws every particle as a
// rectangle turned by the particle's orientation and the renderer's frame, its velocity or the
// camera, optionally billboarded about one axis, with texture animation frames (cross-faded or
// not), random mirroring and depth sorting. CStripRendererModule draws a system's particles as
// one ribbon through their positions in emission order, its head growing and its tail
// shrinking smoothly. Both draw with a texture, or with a material and then with per-vertex
// normals and tangents, through CMini3D's batch builders when the effect instance's
// display-list node is drawn.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/media/effects/particle_system.h"
#include "engine/render/texture_struct.h"

#include <cstdint>

class CAnimatedTextureModule;
class CMaterial;
class CMatrix;
class CVectorBase;
class CFloatBase;
struct SQfxFrameInstance;

enum EBillboardAxis : int32_t {
    eBillboardAxis_None = 0,
    eBillboardAxis_Right = 1, // the right axis stays, the quad turns about it
    eBillboardAxis_Up = 2,    // the up axis stays
};

enum EBillboardStyle : int32_t {
    eBillboardStyle_CameraForward = 0, // turn toward the camera's forward axis
    eBillboardStyle_EyeToParticle = 1, // turn toward the line from the eye to the particle
};

// What turns a renderer's particles: chosen by the first parent of the renderer's reference
// frame (the velocity and face-camera frames are markers); otherwise the frame's rotation.
enum EParticleOrientSource : int32_t {
    eParticleOrient_ByFrame = 0,
    eParticleOrient_AlongVelocity = 1,
    eParticleOrient_FaceCamera = 2,
};
EParticleOrientSource getParticleOrientSource(const CFlarionModule* renderer);

// The colour with its alpha byte a replaced by the integer part of a × f.
uint32_t blendAlpha(uint32_t argb, float f);
// The multi-texture blend particles draw with in the pass: 0 on the lit path of the views;
// otherwise, in render mode 3, the context's vertex-lit blend (the sun's when it has one); in
// other modes the default of setDefaultMaterialStates stays.
void setMultiTextureBlend(SDisplayListCallbackInfo* info);
// A renderer's box is refused when inverted on an axis or wider than 10^6 feet in x: the message
// is printed and the box collapses to the origin (false). True when it stands.
bool checkParticleBoundingBox(CBoundingBox3D& box, const char* message);

// The texture or material a sprite renderer draws with: names from the file, what caching
// loaded, and its release.
struct SParticleSurface {
    SParticleSurface();
    ~SParticleSurface(); // releases what caching took
    SParticleSurface(const SParticleSurface&) = delete;
    SParticleSurface& operator=(const SParticleSurface&) = delete;

    // Releases what the last caching took, then loads the material (a name that is empty or
    // holds '.' is refused) or caches the named texture. Failures are printed; caching goes on.
    void cache();
    void release();
    // Reads the texture name, i32 use material and the material name.
    bool loadTextureAndMaterial(CInStream& stream);
    void copyFrom(const SParticleSurface& other); // the names and the switch, nothing loaded
    bool hasTexture() const { return mTexture.name[0] != 0; }
    // Sprites draw in first passes; in later ones only lit, with a loaded material that reflects
    // light.
    bool drawsInPass(const SDisplayListCallbackInfo* info, int32_t lit) const;

    textureStruct mTexture; // the white texture until the file names one
    bool mTextureHeld;      // caching took a reference to mTexture
    bool mUseMaterial;
    DynamicString mMaterialName;
    CMaterial* mMaterial; // the loaded material while cached; null when none loaded
};

// The part of an effect a particle's corners come from, handed to the drawing routines. A
// renderer or system without a frame works in the world.
struct SParticleRenderData {
    CEffectInstance* mInstance;
    CParticleSystem* mSystem;
    SParticleSystemInstance* mBlock;
    CParticleSystemModule* mRenderer;
    const SQfxFrameInstance* mRendererFrame;
    const SQfxFrameInstance* mSystemFrame;

    SParticleRenderData(CEffectInstance* instance, CParticleSystemModule* renderer);
};

// A particle's rotation in world space: its orientation (identity without one) under the
// renderer frame's rotation, a look along its velocity or from the eye, then billboarded.
void getParticleToWorld(CMatrix& out, char* particle, const SQfxFrameInstance* rendererFrame,
                        const SQfxFrameInstance* systemFrame, CParticleSystemModule* renderer, CParticleSystem* system,
                        bool alongVelocity, bool faceCamera, EBillboardAxis axis, EBillboardStyle style);

class CQuadRendererModule : public CParticleSystemModule {
  public:
    CQuadRendererModule();

    EFlarionModuleType getType() const override { return eFlarionModule_QuadRenderer; }
    int getMemorySizeInBytes() const override;
    // The surface, the animated-texture sibling, and the requirements: `flags` and the
    // new-particle pass only when a flip chance is neither 0 nor 100.
    void cache() override;
    void render(SDisplayListCallbackInfo* info, CEffectInstance* instance) override;
    void calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance) override;
    uint32_t getDisplayListFlags() override; // 2 lit, else 66
    // i32 billboard axis, style, dest blend, sort mode, poly bit 7, poly bit 6, the surface,
    // i32 round normals, f32 flip u, flip v, pivot (a vector variable), i32 lit.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;
    // The mirroring of a new particle, decided once: one draw per chance between 0 and 100.
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override;

    // Orders the particle records by depth: sort mode 1 farthest first, other modes nearest.
    void sortParticleList(const SParticleRenderData& data);
    // Pass 1 draws each particle's frame, pass 2 (cross-fading only) the next frame.
    void quadRendererRenderCallback_texture(SDisplayListCallbackInfo* info, const SParticleRenderData& data, int pass);
    void quadRendererRenderCallback_material(SDisplayListCallbackInfo* info, const SParticleRenderData& data, int pass);

    EBillboardAxis mBillboardAxis;
    EBillboardStyle mBillboardStyle;
    int32_t mDestBlend; // non-zero also turns fog off while drawing
    int32_t mSortMode;  // 0 none, 1 back to front, other values front to back
    bool mPolyFlagBit7; // adds 0x80 to the polygon flags
    bool mPolyFlagBit6; // adds 0x40
    SParticleSurface mSurface;
    bool mRoundNormals; // material drawing: tilted normals and tangents per corner
    float mFlipUChance; // percent
    float mFlipVChance;
    CVectorBase* mPivot;                      // drawn centre's offset in units of the size, over the normalised age
    int32_t mLit;                             // non-zero: may draw in later passes
    CAnimatedTextureModule* mAnimatedTexture; // the first sibling of type 14, found at caching

  private:
    bool crossFades() const;
    int polyFlags() const; // 0x80 and 0x40 by the two switches
    template <class TBuilder> void buildQuads(TBuilder& builder, const SParticleRenderData& data, int pass);
};

class CStripRendererModule : public CParticleSystemModule {
  public:
    // The per-draw block of both sprite renderers.
    using SRenderData = SParticleRenderData;

    CStripRendererModule();

    EFlarionModuleType getType() const override { return eFlarionModule_StripRenderer; }
    int getMemorySizeInBytes() const override;
    void cache() override;
    void render(SDisplayListCallbackInfo* info, CEffectInstance* instance) override;
    void calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance) override;
    uint32_t getDisplayListFlags() override; // 2 lit, else 66
    // i32 facing, dest blend, the surface, f32 texture repeat, texture scroll (a float
    // variable), i32 lit.
    bool loadBinary(CInStream& stream) override;
    void removeVariablePointer(CFlarionVariable* variable) override;
    void copyFrom(const CFlarionModule& other) override;

    // The strip's ends (system space) and texture steps, particle 0 the oldest: the tail runs
    // from particle 0 toward 1 as particle 0 runs out of life, the head from n − 2 toward n − 1
    // as the newest ages. step is one segment's share of the strip's length; tailV the tail's
    // offset from the first whole segment.
    void getStripEndPositions(const SRenderData& data, CVector* head, CVector* tail, float* tailV, float* step);
    void stripRendererRenderCallback_texture(SDisplayListCallbackInfo* info, const SRenderData& data);
    void stripRendererRenderCallback_material(SDisplayListCallbackInfo* info, const SRenderData& data);

    int32_t mStripFacing; // 0 along each particle's x axis, 1 facing the camera's forward axis, 2 the eye
    int32_t mDestBlend;
    SParticleSurface mSurface;
    float mTextureRepeat;       // texture lengths along the whole strip
    CFloatBase* mTextureScroll; // added to v, over the instance age
    int32_t mLit;

  private:
    template <class TBuilder> void buildStrip(TBuilder& builder, const SRenderData& data);
};
