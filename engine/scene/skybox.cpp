// The sky box container, its layer kinds and components: loading, caching, re-initialisation,
// animation and the script class (see skybox.h; drawing is in skybox_draw.cpp).
#include "engine/scene/skybox.h"

#include "engine/entity/script/kelvo.h"
#include "engine/entity/script/kelvo_native.h"
#include "engine/files/stream/stream.h"
#include "engine/files/strings/kstring.h"
#include "engine/files/strings/path_utils.h"
#include "engine/math/matrix.h"
#include "engine/math/scalar_helpers.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/profile.h"
#include "engine/world/portal_set.h"

#include <cmath>
#include <cstring>

CSkyBox gSkyBox;

namespace {

ProfileTag profileTag_Skybox_process("Skybox_process");

// Fields of the block are little-endian like the host: read as they stand.
bool readBytes(CInStream& in, void* dst, int n) {
    return in.read(dst, n) == n;
}

bool readFloat(CInStream& in, float* v) {
    return readBytes(in, v, 4);
}

bool readInt(CInStream& in, int32_t* v) {
    return readBytes(in, v, 4);
}

bool readVector(CInStream& in, CVector* v) {
    return readFloat(in, &v->x) && readFloat(in, &v->y) && readFloat(in, &v->z);
}

bool readAngles(CInStream& in, CEulerAngles* a) {
    return readFloat(in, &a->pitch) && readFloat(in, &a->heading) && readFloat(in, &a->bank);
}

// A fixed-size name, its last byte forced to the terminator.
bool readName(CInStream& in, char* dst, int size) {
    if (!readBytes(in, dst, size)) {
        return false;
    }
    dst[size - 1] = 0;
    return true;
}

bool shortBlock(String& error) {
    error = "SkyBox::LoadBinary - the sky block ends early";
    return false;
}

float horizontalLength(const CVector& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

} // namespace

// ---- Components -----------------------------------------------------------------------------
SkyBoxLayerCommon::SkyBoxLayerCommon()
    : mOpacity(1.0f), mFogLevel(0.0f), mMaterialName{}, mMaterial(nullptr), mMaterialNameEmpty(true) {}

SkyBoxLayerCommon::~SkyBoxLayerCommon() {
    if (mMaterial) {
        CMaterialCache::removeReference(mMaterial);
    }
}

void SkyBoxLayerCommon::SetTextureName(const char* name) {
    mTexture.setName(name);
}

bool SkyBoxLayerCommon::LoadBinary(CInStream& in, String& error, CStrList&) {
    char texture[kTextureNameSize];
    if (!readName(in, texture, kTextureNameSize) || !readName(in, mMaterialName, int(sizeof mMaterialName)) ||
        !readFloat(in, &mOpacity) || !readFloat(in, &mFogLevel)) {
        return shortBlock(error);
    }
    mTexture.setName(texture);
    mMaterialNameEmpty = mMaterialName[0] == 0;
    return true;
}

bool SkyBoxLayerCommon::Cache(String& error, CStrList&) {
    if (mTexture.name[0]) {
        CMini3D::cacheTextureUngracefully(&mTexture);
    }
    // Held across the reload, so that reloading the same material does not free it between.
    CMaterial* held = mMaterial;
    if (held) {
        CMaterialCache::addReference(held);
        CMaterialCache::removeReference(mMaterial);
        mMaterial = nullptr;
    }
    bool ok = true;
    if (mMaterialName[0]) {
        char name[sizeof mMaterialName];
        std::strcpy(name, mMaterialName);
        removeExtension(name);
        mMaterial = CMaterialCache::loadByName(name, 1, error);
        if (mMaterial) {
            mMaterial->cacheUngracefully();
        } else {
            mMaterialName[0] = 0;
            mMaterialNameEmpty = true;
            ok = false;
        }
    }
    if (held) {
        CMaterialCache::removeReference(held);
    }
    return ok;
}

bool SkyBoxLayerPosition::LoadBinary(CInStream& in, String& error, CStrList&) {
    return readVector(in, &mPosition) || shortBlock(error);
}

bool SkyBoxLayerUsingModel::LoadBinary(CInStream& in, String& error, CStrList&) {
    char model[128];
    if (!readName(in, model, int(sizeof model))) {
        return shortBlock(error);
    }
    if (model[0] == 0) {
        error = "SkyBox::LoadBinary - a model layer names no model";
        return false;
    }
    if (!setModelName(model)) {
        error.printf("SkyBox::LoadBinary - model name too long: %s", model);
        return false;
    }
    return true;
}

bool SkyBoxLayerUsingModel::Cache(String& error, CStrList& warnings) {
    return getModelName()[0] == 0 || cache(error, warnings, true);
}

bool SkyBoxLayerSpinning::ReInit(String&, CStrList&) {
    mCurrent = mStart;
    return true;
}

void SkyBoxLayerSpinning::Process(float dt) {
    mCurrent.pitch = wrapPi(mCurrent.pitch + mRate.pitch * dt);
    mCurrent.heading = wrapPi(mCurrent.heading + mRate.heading * dt);
    mCurrent.bank = wrapPi(mCurrent.bank + mRate.bank * dt);
}

bool SkyBoxLayerSpinning::LoadBinary(CInStream& in, String& error, CStrList&) {
    return (readAngles(in, &mStart) && readAngles(in, &mRate)) || shortBlock(error);
}

bool SkyBoxLayerTranslating::ReInit(String&, CStrList&) {
    mCurrent = mStart;
    return true;
}

void SkyBoxLayerTranslating::Process(float dt) {
    mCurrent.x += mVelocity.x * dt;
    mCurrent.y += mVelocity.y * dt;
    mCurrent.z += mVelocity.z * dt;
    if (horizontalLength(mCurrent) <= mRadius) {
        return;
    }
    float length = std::sqrt(mVelocity.x * mVelocity.x + mVelocity.y * mVelocity.y + mVelocity.z * mVelocity.z);
    if (length == 0.0f) {
        return;
    }
    CVector d(mVelocity.x / length, mVelocity.y / length, mVelocity.z / length);
    float horizontal = horizontalLength(d);
    // Straight up or down: there is no far side to re-enter from.
    if (horizontal == 0.0f) {
        return;
    }
    float s = mRadius / horizontal - 0.00001f;
    mCurrent = CVector(-d.x * s, mStart.y, -d.z * s);
}

bool SkyBoxLayerTranslating::LoadBinary(CInStream& in, String& error, CStrList&) {
    return (readVector(in, &mStart) && readVector(in, &mVelocity) && readFloat(in, &mRadius)) || shortBlock(error);
}

void SkyBoxLayerWorldRotating::place() {
    CMatrix m;
    m.genMatrix(mCurrent);
    mPosition = CVector(m.m2 * mDistance, m.m5 * mDistance, m.m8 * mDistance);
}

bool SkyBoxLayerWorldRotating::ReInit(String&, CStrList&) {
    mCurrent = mStart;
    place();
    return true;
}

void SkyBoxLayerWorldRotating::Process(float dt) {
    mCurrent.pitch += mRate.pitch * dt;
    mCurrent.heading += mRate.heading * dt;
    mCurrent.bank += mRate.bank * dt;
    place();
}

bool SkyBoxLayerWorldRotating::LoadBinary(CInStream& in, String& error, CStrList&) {
    return (readAngles(in, &mStart) && readAngles(in, &mRate) && readFloat(in, &mDistance)) || shortBlock(error);
}

void SkyBoxLayerFading::Process(float d) {
    mOpacity = d >= mFadeDistance ? 0.0f : 1.0f - d / mFadeDistance;
}

bool SkyBoxLayerFading::LoadBinary(CInStream& in, String& error, CStrList&) {
    return readFloat(in, &mFadeDistance) || shortBlock(error);
}

bool SkyBoxLayerSizable::LoadBinary(CInStream& in, String& error, CStrList&) {
    return (readFloat(in, &mHalfWidth) && readFloat(in, &mHalfHeight)) || shortBlock(error);
}

SkyBoxLayerStars::SkyBoxLayerStars()
    : mCount(0), mVertices(new SD3DLVertex[4 * kMaxSkyStars]), mIndices(new uint16_t[6 * kMaxSkyStars]) {}

SkyBoxLayerStars::~SkyBoxLayerStars() {
    delete[] mVertices;
    delete[] mIndices;
}

bool SkyBoxLayerStars::LoadBinary(CInStream& in, String& error, CStrList&) {
    int32_t count;
    if (!readInt(in, &count)) {
        return shortBlock(error);
    }
    // The star arrays hold 256 stars: a larger (or negative) count would run past them.
    if (count < 0 || count > kMaxSkyStars) {
        error.printf("SkyBox::LoadBinary - star count %d is outside 0 to %d", count, kMaxSkyStars);
        return false;
    }
    mCount = count;
    return true;
}

// ---- Layer kinds ------------------------------------------------------------------------------
bool SkyBoxLayerDome::Cache(String& error, CStrList& warnings) {
    return mCommon.Cache(error, warnings) && mModel.Cache(error, warnings);
}

bool SkyBoxLayerDome::ReInit(String& error, CStrList& warnings) {
    return mCommon.ReInit(error, warnings) && mModel.ReInit(error, warnings) && mSpin.ReInit(error, warnings);
}

void SkyBoxLayerDome::Process(float dt) {
    mSpin.Process(dt);
}

bool SkyBoxLayerDome::LoadBinary(CInStream& in, String& error, CStrList& warnings) {
    return mCommon.LoadBinary(in, error, warnings) && mPosition.LoadBinary(in, error, warnings) &&
           mModel.LoadBinary(in, error, warnings) && mSpin.LoadBinary(in, error, warnings);
}

bool SkyBoxLayerBillboard::Cache(String& error, CStrList& warnings) {
    return mCommon.Cache(error, warnings);
}

bool SkyBoxLayerBillboard::ReInit(String& error, CStrList& warnings) {
    return mCommon.ReInit(error, warnings) && mSpin.ReInit(error, warnings) && mWorldRotation.ReInit(error, warnings);
}

void SkyBoxLayerBillboard::Process(float dt) {
    mSpin.Process(dt);
    mWorldRotation.Process(dt);
}

bool SkyBoxLayerBillboard::LoadBinary(CInStream& in, String& error, CStrList& warnings) {
    return mCommon.LoadBinary(in, error, warnings) && mSpin.LoadBinary(in, error, warnings) &&
           mWorldRotation.LoadBinary(in, error, warnings) && mSize.LoadBinary(in, error, warnings);
}

bool SkyBoxLayerCloud::Cache(String& error, CStrList& warnings) {
    return mCommon.Cache(error, warnings);
}

bool SkyBoxLayerCloud::ReInit(String& error, CStrList& warnings) {
    if (!mCommon.ReInit(error, warnings) || !mSpin.ReInit(error, warnings) || !mTranslation.ReInit(error, warnings)) {
        return false;
    }
    CVector eye = CMini3D::getViewPosition();
    const CVector& p = mTranslation.GetCurrentPosition();
    mFade.ReInit(horizontalLength(CVector(eye.x - p.x, 0.0f, eye.z - p.z)));
    return true;
}

void SkyBoxLayerCloud::Process(float dt) {
    mSpin.Process(dt);
    mTranslation.Process(dt);
    mFade.Process(horizontalLength(mTranslation.GetCurrentPosition()));
}

bool SkyBoxLayerCloud::LoadBinary(CInStream& in, String& error, CStrList& warnings) {
    return mCommon.LoadBinary(in, error, warnings) && mSpin.LoadBinary(in, error, warnings) &&
           mTranslation.LoadBinary(in, error, warnings) && mFade.LoadBinary(in, error, warnings) &&
           mSize.LoadBinary(in, error, warnings);
}

bool SkyBoxLayerStarField::Cache(String& error, CStrList& warnings) {
    return mCommon.Cache(error, warnings);
}

bool SkyBoxLayerStarField::ReInit(String& error, CStrList& warnings) {
    if (!mCommon.ReInit(error, warnings)) {
        return false;
    }
    mStars.ReInit(mCommon.mOpacity);
    return true;
}

bool SkyBoxLayerStarField::LoadBinary(CInStream& in, String& error, CStrList& warnings) {
    return mCommon.LoadBinary(in, error, warnings) && mStars.LoadBinary(in, error, warnings);
}

bool SkyBoxLayerModel::Cache(String& error, CStrList& warnings) {
    return mCommon.Cache(error, warnings) && mModel.Cache(error, warnings);
}

bool SkyBoxLayerModel::ReInit(String& error, CStrList& warnings) {
    return mCommon.ReInit(error, warnings) && mTranslation.ReInit(error, warnings) && mModel.ReInit(error, warnings) &&
           mSpin.ReInit(error, warnings);
}

void SkyBoxLayerModel::Process(float dt) {
    mSpin.Process(dt);
    mTranslation.Process(dt);
}

bool SkyBoxLayerModel::LoadBinary(CInStream& in, String& error, CStrList& warnings) {
    return mCommon.LoadBinary(in, error, warnings) && mModel.LoadBinary(in, error, warnings) &&
           mSpin.LoadBinary(in, error, warnings) && mTranslation.LoadBinary(in, error, warnings);
}

// ---- The sky box ------------------------------------------------------------------------------
CSkyBox::CSkyBox() : mLayers{}, mLightningIntensity(0.0f) {
    reset();
}

CSkyBox::~CSkyBox() {
    reset();
}

bool CSkyBox::SetLayerType(int slot, int type) {
    if (slot < 0 || slot >= kSkyBoxSlots) {
        return false;
    }
    if (mLayers[slot] && mLayers[slot]->mType == type) {
        return true;
    }
    delete mLayers[slot];
    mLayers[slot] = nullptr;
    SkyBoxLayerInfo* layer = nullptr;
    switch (type) {
    case 1:
        layer = new SkyBoxLayerDome();
        break;
    case 2:
        layer = new SkyBoxLayerBillboard();
        break;
    case 3:
        layer = new SkyBoxLayerCloud();
        break;
    case 4:
        layer = new SkyBoxLayerStarField();
        break;
    case 5:
        layer = new SkyBoxLayerModel();
        break;
    default:
        break;
    }
    if (!layer) {
        return false;
    }
    layer->mType = type;
    mLayers[slot] = layer;
    return true;
}

bool CSkyBox::isEmpty() const {
    for (const SkyBoxLayerInfo* layer : mLayers) {
        if (layer && layer->mType != 0) {
            return false;
        }
    }
    return true;
}

void CSkyBox::reset() {
    for (int slot = 0; slot < kSkyBoxSlots; ++slot) {
        SetLayerType(slot, 0);
        mDrawGroups[slot] = 0;
    }
    mTargetAngles = CEulerAngles(0.0f, 0.0f, 0.0f);
    mCurrentAngles = CEulerAngles(0.0f, 0.0f, 0.0f);
    mLightningTimer = 0.0f;
    mLightningAttack = mLightningSustain = mLightningDecay = 0.0f;
}

bool CSkyBox::LoadBinary(CInStream& in, String& error, CStrList& warnings) {
    reset();
    int32_t count;
    if (!readInt(in, &count)) {
        return shortBlock(error);
    }
    // Checked before any record: the slots end at 50.
    if (count < 0 || count > kSkyBoxSlots) {
        error.printf("SkyBox::LoadBinary - layer count %d is outside 0 to %d", count, kSkyBoxSlots);
        return false;
    }
    for (int slot = 0; slot < count; ++slot) {
        int32_t type;
        if (!readInt(in, &type)) {
            return shortBlock(error);
        }
        if (!SetLayerType(slot, type)) {
            // An unknown record's size is unknown too: nothing after it can be read in step.
            debugPrintf("*** WARNING ***: SkyBox::LoadBinary - out of memory\n");
            error.printf("SkyBox::LoadBinary - layer %d has unknown type %d", slot, type);
            return false;
        }
        SkyBoxLayerInfo* layer = mLayers[slot];
        if (!layer->LoadBinary(in, error, warnings)) {
            return false;
        }
        layer->mLoaded = true;
        layer->mVisible = true;
    }
    CVector moonDir;
    int32_t moon[3];
    if (!readVector(in, &moonDir) || !readInt(in, &moon[0]) || !readInt(in, &moon[1]) || !readInt(in, &moon[2])) {
        return shortBlock(error);
    }
    gPortalSet->setMoonDir(moonDir);
    gPortalSet->setMoonColor(moon[0], moon[1], moon[2]);
    for (int32_t& group : mDrawGroups) {
        if (!readInt(in, &group)) {
            return shortBlock(error);
        }
    }
    return true;
}

bool CSkyBox::cache(String& error, CStrList& warnings) {
    for (SkyBoxLayerInfo* layer : mLayers) {
        if (layer && layer->mLoaded && !layer->Cache(error, warnings)) {
            return false;
        }
    }
    return true;
}

bool CSkyBox::reinit(String& error, CStrList& warnings) {
    for (SkyBoxLayerInfo* layer : mLayers) {
        if (layer && layer->mLoaded) {
            if (!layer->ReInit(error, warnings)) {
                return false;
            }
            layer->mVisible = true;
        }
    }
    return true;
}

void CSkyBox::process(float dt) {
    profileBegin(profileTag_Skybox_process);
    for (SkyBoxLayerInfo* layer : mLayers) {
        if (layer && layer->mLoaded) {
            layer->Process(dt);
        }
    }
    mCurrentAngles = lagGracefully(mCurrentAngles, mTargetAngles, 0.2f, dt, 0.2f);
    if (mLightningTimer > 0.0f) {
        mLightningTimer -= dt;
        if (mLightningTimer < 0.0f) {
            mLightningTimer = 0.0f;
        }
    }
    profileEnd(profileTag_Skybox_process);
}

void CSkyBox::setAngles(float pitch, float bank, float heading, bool slam) {
    mTargetAngles = CEulerAngles(pitch, heading, bank);
    if (slam) {
        mCurrentAngles = mTargetAngles;
    }
}

void CSkyBox::showLayer(int layer, bool show) {
    mLayers[layer]->mVisible = show;
}

void CSkyBox::setLightning(float attack, float sustain, float decay) {
    mLightningAttack = attack;
    mLightningSustain = sustain;
    mLightningDecay = decay;
    mLightningTimer = attack + sustain + decay;
}

// ---- Script class -------------------------------------------------------------------------------
// void showLayer(int layer, bool show)
void CSkyBox_showLayer_proxy(void* block) {
    CSkyBox* self = kelvoArgPointer<CSkyBox>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("CSkyBox::showLayer - called on NULL object",
                                                     eKelvoNativeException);
        return;
    }
    int layer = kelvoArgInt(block, 4);
    if (layer < 0 || layer >= kSkyBoxSlots || !self->mLayers[layer]) {
        KelvoVirtualMachine::nativeFunctionException("CSkyBox::showLayer called with invalid layer index.",
                                                     eKelvoNativeException);
        return;
    }
    self->showLayer(layer, kelvoArgBool(block, 8));
}

// void setLightning(float attack, float sustain, float decay)
void CSkyBox_setLightning_proxy(void* block) {
    CSkyBox* self = kelvoArgPointer<CSkyBox>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("CSkyBox::setLightning - called on NULL object",
                                                     eKelvoNativeException);
        return;
    }
    self->setLightning(kelvoArgFloat(block, 4), kelvoArgFloat(block, 8), kelvoArgFloat(block, 12));
}

void CSkyBox::initClass() {
    KelvoVirtualMachine::exportClass("CSkyBox", nullptr, -1);
    KelvoVirtualMachine::exportGlobalVariable("@CSkyBox gSkyBox", &gSkyBox, nullptr, nullptr);
    KelvoVirtualMachine::exportNativeFunction("CSkyBox", "void showLayer(int layer, bool show)",
                                              CSkyBox_showLayer_proxy);
    KelvoVirtualMachine::exportNativeFunction("CSkyBox", "void setLightning(float attack, float sustain, float decay)",
                                              CSkyBox_setLightning_proxy);
}
