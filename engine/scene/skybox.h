// The sky box: the level's far background, up to 50 layers drawn behind everything else with
// the eye as their origin. Each layer is one of five kinds (dome, billboard, cloud, star field,
// free model) built from small components; the level set reads the layers from its sky block,
// caches them, re-initialises them at a scene start and animates them every frame. Drawing,
// the star quads and the lightning flash are in skybox_draw.cpp.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture_struct.h"

class CInStream;
class CMaterial;
class CSetReader;
class CStrList;
class String;
struct SD3DLVertex;

constexpr int kSkyBoxSlots = 50;
constexpr int kMaxSkyStars = 256;

// ---- Components -----------------------------------------------------------------------------
class SkyBoxLayerCommon {
  public:
    SkyBoxLayerCommon();
    virtual ~SkyBoxLayerCommon(); // drops the material reference
    SkyBoxLayerCommon(const SkyBoxLayerCommon&) = delete;
    SkyBoxLayerCommon& operator=(const SkyBoxLayerCommon&) = delete;

    textureStruct* GetTexture() { return &mTexture; }
    void SetTextureName(const char* name);
    CMaterial* GetMaterial() const { return mMaterial; }
    bool MaterialIsUsed() const { return mMaterial != nullptr; }
    bool Cache(String& error, CStrList& warnings);
    bool ReInit(String&, CStrList&) { return true; }
    bool LoadBinary(CSetReader& in, CStrList& warnings);

    float mOpacity;
    float mFogLevel; // 0: no fog on this layer
    textureStruct mTexture;
    char mMaterialName[256];
    CMaterial* mMaterial; // one reference held
    bool mMaterialNameEmpty;
};

class SkyBoxLayerPosition {
  public:
    bool LoadBinary(CSetReader& in, CStrList& warnings);
    CVector mPosition{0.0f, 0.0f, 0.0f}; // offset from the eye
};

class SkyBoxLayerUsingModel : public CModelInstance {
  public:
    bool Cache(String& error, CStrList& warnings);
    bool ReInit(String&, CStrList&) { return true; }
    void Process(float) {}
    bool LoadBinary(CSetReader& in, CStrList& warnings);
    void Draw(textureStruct* texture, CMaterial* material, const CVector& offset, const CEulerAngles& angles,
              float opacity);
};

class SkyBoxLayerSpinning {
  public:
    bool ReInit(String&, CStrList&);
    void Process(float dt);
    bool LoadBinary(CSetReader& in, CStrList& warnings);
    const CEulerAngles& GetCurrentSelfOrientation() const { return mCurrent; }

    CEulerAngles mStart{0.0f, 0.0f, 0.0f};
    CEulerAngles mRate{0.0f, 0.0f, 0.0f}; // radians per second
    CEulerAngles mCurrent{0.0f, 0.0f, 0.0f};
};

class SkyBoxLayerTranslating {
  public:
    bool ReInit(String&, CStrList&);
    void Process(float dt);
    bool LoadBinary(CSetReader& in, CStrList& warnings);
    const CVector& GetCurrentPosition() const { return mCurrent; }

    CVector mStart{0.0f, 0.0f, 0.0f};
    CVector mVelocity{0.0f, 0.0f, 0.0f}; // feet per second
    float mRadius = 0.0f;                // wrap radius, horizontal
    CVector mCurrent{0.0f, 0.0f, 0.0f};
};

class SkyBoxLayerWorldRotating {
  public:
    bool ReInit(String&, CStrList&);
    void Process(float dt);
    bool LoadBinary(CSetReader& in, CStrList& warnings);
    const CVector& GetCurrentPosition() const { return mPosition; }

    CEulerAngles mStart{0.0f, 0.0f, 0.0f};
    CEulerAngles mRate{0.0f, 0.0f, 0.0f};
    float mDistance = 0.0f;
    CEulerAngles mCurrent{0.0f, 0.0f, 0.0f}; // not wrapped
    CVector mPosition{0.0f, 0.0f, 0.0f};

  private:
    void place();
};

class SkyBoxLayerFading {
  public:
    // d: the horizontal distance of the layer; ReInit and Process are the same.
    void ReInit(float d) { Process(d); }
    void Process(float d);
    bool LoadBinary(CSetReader& in, CStrList& warnings);
    float GetCurrentOpacity() const { return mOpacity; }

    float mFadeDistance = 0.0f;
    float mOpacity = 1.0f;
};

class SkyBoxLayerSizable {
  public:
    bool LoadBinary(CSetReader& in, CStrList& warnings);
    float mHalfWidth = 0.0f;
    float mHalfHeight = 0.0f;
};

class SkyBoxLayerStars {
  public:
    SkyBoxLayerStars();
    ~SkyBoxLayerStars();
    SkyBoxLayerStars(const SkyBoxLayerStars&) = delete;
    SkyBoxLayerStars& operator=(const SkyBoxLayerStars&) = delete;

    // A count above the arrays' 256 stars is refused.
    bool LoadBinary(CSetReader& in, CStrList& warnings);
    void ReInit(float opacity); // places the stars anew
    void Draw(textureStruct* texture, CMaterial* material);

    int mCount;
    SD3DLVertex* mVertices; // four per star
    uint16_t* mIndices;     // six per star
};

// ---- Layers ---------------------------------------------------------------------------------
class SkyBoxLayerInfo {
  public:
    SkyBoxLayerInfo() = default;
    virtual ~SkyBoxLayerInfo() {}
    SkyBoxLayerInfo(const SkyBoxLayerInfo&) = delete;
    SkyBoxLayerInfo& operator=(const SkyBoxLayerInfo&) = delete;

    virtual bool Cache(String& error, CStrList& warnings) = 0;
    virtual bool ReInit(String& error, CStrList& warnings) = 0;
    virtual void Process(float dt) = 0;
    virtual void Draw() = 0;
    virtual bool LoadBinary(CSetReader& in, CStrList& warnings) = 0;
    virtual SkyBoxLayerCommon* GetCommon() { return nullptr; }
    // The Position of a dome, the Translating of a cloud or model: the kinds differ.
    virtual void* GetPosition() { return nullptr; }
    virtual SkyBoxLayerTranslating* GetTranslation() { return nullptr; }
    virtual SkyBoxLayerSpinning* GetSpin() { return nullptr; }
    virtual SkyBoxLayerWorldRotating* GetWorldRotation() { return nullptr; }
    virtual SkyBoxLayerFading* GetFade() { return nullptr; }
    virtual SkyBoxLayerSizable* GetSize() { return nullptr; }
    virtual SkyBoxLayerUsingModel* GetModel() { return nullptr; }
    virtual SkyBoxLayerStars* GetStars() { return nullptr; }

    bool mLoaded = false;
    bool mVisible = false;
    int mType = 0;
};

class SkyBoxLayerDome : public SkyBoxLayerInfo {
  public:
    bool Cache(String& error, CStrList& warnings) override;
    bool ReInit(String& error, CStrList& warnings) override;
    void Process(float dt) override;
    void Draw() override;
    bool LoadBinary(CSetReader& in, CStrList& warnings) override;
    SkyBoxLayerCommon* GetCommon() override { return &mCommon; }
    void* GetPosition() override { return &mPosition; }
    SkyBoxLayerSpinning* GetSpin() override { return &mSpin; }
    SkyBoxLayerUsingModel* GetModel() override { return &mModel; }

    SkyBoxLayerCommon mCommon;
    SkyBoxLayerPosition mPosition;
    SkyBoxLayerUsingModel mModel;
    SkyBoxLayerSpinning mSpin;
};

class SkyBoxLayerBillboard : public SkyBoxLayerInfo {
  public:
    bool Cache(String& error, CStrList& warnings) override;
    bool ReInit(String& error, CStrList& warnings) override;
    void Process(float dt) override;
    void Draw() override;
    bool LoadBinary(CSetReader& in, CStrList& warnings) override;
    SkyBoxLayerCommon* GetCommon() override { return &mCommon; }
    SkyBoxLayerSpinning* GetSpin() override { return &mSpin; }
    SkyBoxLayerWorldRotating* GetWorldRotation() override { return &mWorldRotation; }
    SkyBoxLayerSizable* GetSize() override { return &mSize; }

    SkyBoxLayerCommon mCommon;
    SkyBoxLayerSpinning mSpin;
    SkyBoxLayerWorldRotating mWorldRotation;
    SkyBoxLayerSizable mSize;
};

class SkyBoxLayerCloud : public SkyBoxLayerInfo {
  public:
    bool Cache(String& error, CStrList& warnings) override;
    bool ReInit(String& error, CStrList& warnings) override;
    void Process(float dt) override;
    void Draw() override;
    bool LoadBinary(CSetReader& in, CStrList& warnings) override;
    SkyBoxLayerCommon* GetCommon() override { return &mCommon; }
    void* GetPosition() override { return &mTranslation; }
    SkyBoxLayerTranslating* GetTranslation() override { return &mTranslation; }
    SkyBoxLayerSpinning* GetSpin() override { return &mSpin; }
    SkyBoxLayerFading* GetFade() override { return &mFade; }
    SkyBoxLayerSizable* GetSize() override { return &mSize; }

    SkyBoxLayerCommon mCommon;
    SkyBoxLayerSpinning mSpin;
    SkyBoxLayerTranslating mTranslation;
    SkyBoxLayerFading mFade;
    SkyBoxLayerSizable mSize;
};

class SkyBoxLayerStarField : public SkyBoxLayerInfo {
  public:
    bool Cache(String& error, CStrList& warnings) override;
    bool ReInit(String& error, CStrList& warnings) override;
    void Process(float) override {}
    void Draw() override;
    bool LoadBinary(CSetReader& in, CStrList& warnings) override;
    SkyBoxLayerCommon* GetCommon() override { return &mCommon; }
    SkyBoxLayerStars* GetStars() override { return &mStars; }

    SkyBoxLayerCommon mCommon;
    SkyBoxLayerStars mStars;
};

class SkyBoxLayerModel : public SkyBoxLayerInfo {
  public:
    bool Cache(String& error, CStrList& warnings) override;
    bool ReInit(String& error, CStrList& warnings) override;
    void Process(float dt) override;
    void Draw() override;
    bool LoadBinary(CSetReader& in, CStrList& warnings) override;
    SkyBoxLayerCommon* GetCommon() override { return &mCommon; }
    void* GetPosition() override { return &mTranslation; }
    SkyBoxLayerTranslating* GetTranslation() override { return &mTranslation; }
    SkyBoxLayerSpinning* GetSpin() override { return &mSpin; }
    SkyBoxLayerUsingModel* GetModel() override { return &mModel; }

    SkyBoxLayerCommon mCommon;
    SkyBoxLayerUsingModel mModel;
    SkyBoxLayerSpinning mSpin;
    SkyBoxLayerTranslating mTranslation;
};

// ---- The sky box ----------------------------------------------------------------------------
class CSkyBox {
  public:
    CSkyBox(); // empty, then reset()
    ~CSkyBox();
    CSkyBox(const CSkyBox&) = delete;
    CSkyBox& operator=(const CSkyBox&) = delete;

    static void initClass();

    bool SetLayerType(int slot, int type);
    bool isEmpty() const;
    void reset();
    void freeMemory() { reset(); }
    // Reads the level set's sky block: a layer count of 0 to 50, the layer records, the moon
    // (handed to the level set) and the 50 draw groups. A damaged block leaves the sky box
    // empty and the error "SkyBox::LoadBinary - <the reader's message>".
    bool LoadBinary(CInStream& in, String& error, CStrList& warnings);
    bool cache(String& error, CStrList& warnings);
    bool reinit(String& error, CStrList& warnings);
    void process(float dt);
    void setAngles(float pitch, float bank, float heading, bool slam);
    void draw(int group);

    // Script natives.
    void showLayer(int layer, bool show);
    void setLightning(float attack, float sustain, float decay);

    SkyBoxLayerInfo* mLayers[kSkyBoxSlots];
    CEulerAngles mTargetAngles;
    CEulerAngles mCurrentAngles;
    float mLightningTimer; // seconds left in the flash
    float mLightningAttack, mLightningSustain, mLightningDecay;
    float mLightningIntensity; // 0..1, computed by the last draw
    int mDrawGroups[kSkyBoxSlots];

  private:
    bool readLayers(CSetReader& in, CStrList& warnings);
    void drawLightning();
};

extern CSkyBox gSkyBox;
// The group the sky box drew last; -1 at start, never reset.
extern int gSkyBoxLastDrawnGroup;
