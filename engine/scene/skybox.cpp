// The sky box container, its layer kinds and components: loading, caching, re-initialisation,
// animation and the script class (see skybox.h; drawing is in skybox_draw.cpp).
#include "engine/scene/skybox.h"

#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/scene_level_set.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstring>

// Builds the sky from up to 50 layers, each put together from small components such as texture and
// opacity, spin, drift, fade or size. LoadBinary fills the slots from a stream, cache then loads
// the textures, materials and models they name, reinit puts moving parts at their start values,
// and process advances them. A layer mostly passes each call on to its components and stops at the
// first that fails. The box owns its layers: changing a slot's type or resetting the box deletes
// what was there.
CSkyBox gSkyBox;

namespace {

// What the script's global "@CSkyBox gSkyBox" reads: a script reference is a word holding the
// object's address, so the script is given a word that holds it, never the object's own bytes.
CSkyBox* theSkyBoxReference = &gSkyBox;

ProfileTag profileTag_Skybox_process("Skybox_process");

// Separate statements fix the reading order as pitch, heading, bank; as constructor arguments the
// three reads could run in any order.
CEulerAngles readAngles(CSetReader& in) {
    CEulerAngles a;
    a.pitch = in.f32();
    a.heading = in.f32();
    a.bank = in.f32();
    return a;
}

// Height is left out, so climbing or sinking does not count towards the drift radius or the fade
// distance.
float horizontalLength(const CVector& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

} // namespace

// ---- Components -----------------------------------------------------------------------------
SkyBoxLayerCommon::SkyBoxLayerCommon()
    : mOpacity(1.0f), mFogLevel(0.0f), mMaterialName{}, mMaterial(nullptr), mMaterialNameEmpty(true) {}

SkyBoxLayerCommon::~SkyBoxLayerCommon() {
    // Gives back the reference that Cache obtained with the material.
    if (mMaterial) {
        CMaterialCache::removeReference(mMaterial);
    }
}

void SkyBoxLayerCommon::SetTextureName(const char* name) {
    mTexture.setName(name);
}

// Only names and numbers are read here; the texture and material themselves are loaded by Cache.
bool SkyBoxLayerCommon::LoadBinary(CSetReader& in, CStrList&) {
    char texture[kTextureNameSize];
    in.name(texture, kTextureNameSize);
    in.name(mMaterialName, int(sizeof mMaterialName));
    mOpacity = in.f32();
    mFogLevel = in.f32();
    // Tested before the texture name is passed on, so a name from a broken read never reaches
    // mTexture.
    if (in.failed()) {
        return false;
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
    // With one reference the old material's count goes 1, 2, 1 here, so it stays alive until the
    // last step below lets it go.
    if (held) {
        CMaterialCache::addReference(held);
        CMaterialCache::removeReference(mMaterial);
        mMaterial = nullptr;
    }
    bool ok = true;
    if (mMaterialName[0]) {
        // The extension is cut from a copy, so mMaterialName keeps the name as read and a second
        // Cache starts from the same text.
        char name[sizeof mMaterialName];
        std::strcpy(name, mMaterialName);
        removeExtension(name);
        mMaterial = CMaterialCache::loadByName(name, 1, error);
        if (mMaterial) {
            mMaterial->cacheUngracefully();
        } else {
            // Forgetting the name means a later Cache finds nothing to load and succeeds without a
            // material; this call still reports the failure.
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

bool SkyBoxLayerPosition::LoadBinary(CSetReader& in, CStrList&) {
    mPosition = in.vec();
    return in.ok();
}

bool SkyBoxLayerUsingModel::LoadBinary(CSetReader& in, CStrList&) {
    char model[128];
    in.name(model, int(sizeof model));
    if (in.failed()) {
        return false;
    }
    // An empty name is refused at load, although Cache accepts a component that has no model.
    if (model[0] == 0) {
        return in.fail("a model layer names no model");
    }
    if (!setModelName(model)) {
        return in.fail("model name too long: %s", model);
    }
    return true;
}

bool SkyBoxLayerUsingModel::Cache(String& error, CStrList& warnings) {
    // No model name counts as success; the model is loaded only when there is one.
    return getModelName()[0] == 0 || cache(error, warnings, true);
}

bool SkyBoxLayerSpinning::ReInit(String&, CStrList&) {
    mCurrent = mStart;
    return true;
}

void SkyBoxLayerSpinning::Process(float dt) {
    // Wrapping keeps the angles small, so a layer that spins for hours does not lose float
    // precision.
    mCurrent.pitch = wrapPi(mCurrent.pitch + mRate.pitch * dt);
    mCurrent.heading = wrapPi(mCurrent.heading + mRate.heading * dt);
    mCurrent.bank = wrapPi(mCurrent.bank + mRate.bank * dt);
}

bool SkyBoxLayerSpinning::LoadBinary(CSetReader& in, CStrList&) {
    mStart = readAngles(in);
    mRate = readAngles(in);
    return in.ok();
}

bool SkyBoxLayerTranslating::ReInit(String&, CStrList&) {
    mCurrent = mStart;
    return true;
}

// Drifts the layer in a straight line and, once it is beyond mRadius horizontally, puts it back on
// the opposite side of the origin. The new place lies on the line through the origin along the
// velocity, at the start height, so any sideways offset of mStart is gone after the first
// crossing.
void SkyBoxLayerTranslating::Process(float dt) {
    mCurrent.x += mVelocity.x * dt;
    mCurrent.y += mVelocity.y * dt;
    mCurrent.z += mVelocity.z * dt;
    if (horizontalLength(mCurrent) <= mRadius) {
        return;
    }
    float length = std::sqrt(mVelocity.x * mVelocity.x + mVelocity.y * mVelocity.y + mVelocity.z * mVelocity.z);
    // A layer that starts outside the radius and does not move has no direction; leaving here
    // avoids a division by zero.
    if (length == 0.0f) {
        return;
    }
    CVector d(mVelocity.x / length, mVelocity.y / length, mVelocity.z / length);
    float horizontal = horizontalLength(d);
    // Straight up or down: there is no far side to re-enter from.
    if (horizontal == 0.0f) {
        return;
    }
    // Dividing by the horizontal part makes up for climb. Velocity (3, 4, 0) and radius 10 give d
    // = (0.6, 0.8, 0) and s about 16.67, so the layer re-enters at x about -10; the small
    // subtraction aims just inside the circle.
    float s = mRadius / horizontal - 0.00001f;
    mCurrent = CVector(-d.x * s, mStart.y, -d.z * s);
}

bool SkyBoxLayerTranslating::LoadBinary(CSetReader& in, CStrList&) {
    mStart = in.vec();
    mVelocity = in.vec();
    mRadius = in.f32();
    return in.ok();
}

// Turns the current angles into a point: one axis of the rotation scaled by mDistance, so the
// layer circles the origin at a fixed distance. It must run after each change of mCurrent, or
// mPosition lags behind the angles.
void SkyBoxLayerWorldRotating::place() {
    CMatrix m;
    m.genMatrix(mCurrent);
    mPosition = CVector(m.m2 * mDistance, m.m5 * mDistance, m.m8 * mDistance);
}

bool SkyBoxLayerWorldRotating::ReInit(String&, CStrList&) {
    mCurrent = mStart;
    // Gives a valid position before the first Process.
    place();
    return true;
}

void SkyBoxLayerWorldRotating::Process(float dt) {
    mCurrent.pitch += mRate.pitch * dt;
    mCurrent.heading += mRate.heading * dt;
    mCurrent.bank += mRate.bank * dt;
    place();
}

bool SkyBoxLayerWorldRotating::LoadBinary(CSetReader& in, CStrList&) {
    mStart = readAngles(in);
    mRate = readAngles(in);
    mDistance = in.f32();
    return in.ok();
}

void SkyBoxLayerFading::Process(float d) {
    // Opacity falls in a straight line: with a fade distance of 200, d = 50 gives 0.75 and d = 200
    // gives 0. Since d is a length, a fade distance of 0 takes the first branch and is never
    // divided by.
    mOpacity = d >= mFadeDistance ? 0.0f : 1.0f - d / mFadeDistance;
}

bool SkyBoxLayerFading::LoadBinary(CSetReader& in, CStrList&) {
    mFadeDistance = in.f32();
    return in.ok();
}

bool SkyBoxLayerSizable::LoadBinary(CSetReader& in, CStrList&) {
    mHalfWidth = in.f32();
    mHalfHeight = in.f32();
    return in.ok();
}

// Each star gets 4 vertices and 6 indices, enough for two triangles: 1024 vertices and 1536
// indices for 256 stars. Allocating the maximum once lets LoadBinary change mCount without
// touching the arrays.
SkyBoxLayerStars::SkyBoxLayerStars()
    : mCount(0), mVertices(new SD3DLVertex[4 * kMaxSkyStars]), mIndices(new uint16_t[6 * kMaxSkyStars]) {}

SkyBoxLayerStars::~SkyBoxLayerStars() {
    delete[] mVertices;
    delete[] mIndices;
}

bool SkyBoxLayerStars::LoadBinary(CSetReader& in, CStrList&) {
    // The star arrays hold 256 stars: a larger (or negative) count would run past them.
    mCount = in.count("star", kMaxSkyStars);
    return in.ok();
}

// ---- Layer kinds ------------------------------------------------------------------------------
bool SkyBoxLayerDome::Cache(String& error, CStrList& warnings) {
    // The model is not loaded when the texture and material step fails.
    return mCommon.Cache(error, warnings) && mModel.Cache(error, warnings);
}

bool SkyBoxLayerDome::ReInit(String& error, CStrList& warnings) {
    return mCommon.ReInit(error, warnings) && mModel.ReInit(error, warnings) && mSpin.ReInit(error, warnings);
}

void SkyBoxLayerDome::Process(float dt) {
    mSpin.Process(dt);
}

bool SkyBoxLayerDome::LoadBinary(CSetReader& in, CStrList& warnings) {
    // The calls run left to right, so their order is the record's layout: common, position, model,
    // spin. Swapping two would read everything after them out of step.
    return mCommon.LoadBinary(in, warnings) && mPosition.LoadBinary(in, warnings) && mModel.LoadBinary(in, warnings) &&
           mSpin.LoadBinary(in, warnings);
}

bool SkyBoxLayerBillboard::Cache(String& error, CStrList& warnings) {
    return mCommon.Cache(error, warnings);
}

bool SkyBoxLayerBillboard::ReInit(String& error, CStrList& warnings) {
    return mCommon.ReInit(error, warnings) && mSpin.ReInit(error, warnings) && mWorldRotation.ReInit(error, warnings);
}

void SkyBoxLayerBillboard::Process(float dt) {
    // The spin turns the billboard itself, the world rotation moves it around the origin; neither
    // reads the other's state.
    mSpin.Process(dt);
    mWorldRotation.Process(dt);
}

bool SkyBoxLayerBillboard::LoadBinary(CSetReader& in, CStrList& warnings) {
    // Unlike the dome, this record has no stored position; it comes from the world rotation's
    // angles and distance.
    return mCommon.LoadBinary(in, warnings) && mSpin.LoadBinary(in, warnings) &&
           mWorldRotation.LoadBinary(in, warnings) && mSize.LoadBinary(in, warnings);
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
    // Runs after the drift, so the opacity belongs to the new position. Distance is taken from the
    // origin, as in the drift: when the fade distance does not exceed the drift radius, the cloud
    // is almost fully transparent as it crosses to the far side.
    mFade.Process(horizontalLength(mTranslation.GetCurrentPosition()));
}

bool SkyBoxLayerCloud::LoadBinary(CSetReader& in, CStrList& warnings) {
    return mCommon.LoadBinary(in, warnings) && mSpin.LoadBinary(in, warnings) &&
           mTranslation.LoadBinary(in, warnings) && mFade.LoadBinary(in, warnings) && mSize.LoadBinary(in, warnings);
}

bool SkyBoxLayerStarField::Cache(String& error, CStrList& warnings) {
    return mCommon.Cache(error, warnings);
}

bool SkyBoxLayerStarField::ReInit(String& error, CStrList& warnings) {
    if (!mCommon.ReInit(error, warnings)) {
        return false;
    }
    // The stars take their opacity from the common part, so that part must be re-initialised
    // first.
    mStars.ReInit(mCommon.mOpacity);
    return true;
}

bool SkyBoxLayerStarField::LoadBinary(CSetReader& in, CStrList& warnings) {
    return mCommon.LoadBinary(in, warnings) && mStars.LoadBinary(in, warnings);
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

bool SkyBoxLayerModel::LoadBinary(CSetReader& in, CStrList& warnings) {
    // Here the model name comes straight after the common part and the translation last, in place
    // of the dome's fixed position.
    return mCommon.LoadBinary(in, warnings) && mModel.LoadBinary(in, warnings) && mSpin.LoadBinary(in, warnings) &&
           mTranslation.LoadBinary(in, warnings);
}

// ---- The sky box ------------------------------------------------------------------------------
CSkyBox::CSkyBox() : mLayers{}, mLightningIntensity(0.0f) {
    // The slots were set to null in the initialiser list; reset reads and deletes through them, so
    // it must not run before that.
    reset();
}

CSkyBox::~CSkyBox() {
    reset();
}

// Puts a new layer of the given type into a slot and returns whether the slot now holds that type.
// The new layer is neither loaded nor visible by this call; readLayers sets both flags.
bool CSkyBox::SetLayerType(int slot, int type) {
    if (slot < 0 || slot >= kSkyBoxSlots) {
        return false;
    }
    // A layer of the same type is kept with all its data, so a caller that wants a fresh one must
    // empty the slot first, as LoadBinary does through reset.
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
    // Type 0 and unknown types both end here with the slot already emptied; reset relies on this
    // and ignores the result.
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
        // Deletes the layer, and with it the material reference its common part holds.
        SetLayerType(slot, 0);
        mDrawGroups[slot] = 0;
    }
    mTargetAngles = CEulerAngles(0.0f, 0.0f, 0.0f);
    mCurrentAngles = CEulerAngles(0.0f, 0.0f, 0.0f);
    mLightningTimer = 0.0f;
    mLightningAttack = mLightningSustain = mLightningDecay = 0.0f;
}

bool CSkyBox::LoadBinary(CInStream& stream, String& error, CStrList& warnings) {
    // Without this, slots beyond the new count would keep layers of the previous sky.
    reset();
    CSetReader in(stream);
    if (!readLayers(in, warnings)) {
        error.printf("SkyBox::LoadBinary - %s", in.message());
        // A failure part way leaves some layers filled; clearing them means the caller gets a
        // whole sky or an empty one.
        reset();
        return false;
    }
    return true;
}

bool CSkyBox::readLayers(CSetReader& in, CStrList& warnings) {
    // Checked before any record: the slots end at 50.
    const int count = in.count("layer", kSkyBoxSlots);
    for (int slot = 0; slot < count; ++slot) {
        const int32_t type = in.i32();
        if (in.failed()) {
            return false;
        }
        // Type 0 fails here as well, so the layers in a stream fill the slots from 0 without gaps.
        if (!SetLayerType(slot, type)) {
            // An unknown record's size is unknown too: nothing after it can be read in step.
            debugPrintf("*** WARNING ***: SkyBox::LoadBinary - out of memory\n");
            return in.fail("layer %d has unknown type %d", slot, int(type));
        }
        SkyBoxLayerInfo* layer = mLayers[slot];
        if (!layer->LoadBinary(in, warnings)) {
            return false;
        }
        // Set only after the whole record was read; cache, reinit and process pass over layers
        // without it.
        layer->mLoaded = true;
        layer->mVisible = true;
    }
    const CVector moonDir = in.vec();
    int32_t moon[3];
    for (int32_t& c : moon) {
        c = in.i32();
    }
    // The whole array is read whatever the layer count was: a sky of 3 layers still carries a
    // group for each remaining slot.
    for (int32_t& group : mDrawGroups) {
        group = in.i32();
    }
    if (in.failed()) {
        return false;
    }
    // The moon is passed on only when everything was read, so a failed load does not change the
    // level's moon.
    setLevelMoonDir(moonDir);
    setLevelMoonColor(moon[0], moon[1], moon[2]);
    return true;
}

bool CSkyBox::cache(String& error, CStrList& warnings) {
    for (SkyBoxLayerInfo* layer : mLayers) {
        if (layer && layer->mLoaded && !layer->Cache(error, warnings)) {
            // Layers after the failing one stay uncached.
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
            // Layers hidden through showLayer come back into view on each re-initialisation.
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
    // The current angles trail the target set by setAngles, so the sky turns smoothly unless the
    // caller asked for a slam.
    mCurrentAngles = lagGracefully(mCurrentAngles, mTargetAngles, 0.2f, dt, 0.2f);
    if (mLightningTimer > 0.0f) {
        mLightningTimer -= dt;
        // Stops the countdown at exactly 0, which means no lightning is running.
        if (mLightningTimer < 0.0f) {
            mLightningTimer = 0.0f;
        }
    }
    profileEnd(profileTag_Skybox_process);
}

void CSkyBox::setAngles(float pitch, float bank, float heading, bool slam) {
    // The parameters come as pitch, bank, heading but the angles are built as pitch, heading,
    // bank: setAngles(1, 2, 3, false) stores heading 3 and bank 2.
    mTargetAngles = CEulerAngles(pitch, heading, bank);
    if (slam) {
        mCurrentAngles = mTargetAngles;
    }
}

void CSkyBox::showLayer(int layer, bool show) {
    // Nothing is checked here: the index must be in range and its slot filled, which the script
    // proxy tests before calling.
    mLayers[layer]->mVisible = show;
}

void CSkyBox::setLightning(float attack, float sustain, float decay) {
    mLightningAttack = attack;
    mLightningSustain = sustain;
    mLightningDecay = decay;
    // The timer holds the whole length and counts down: 0.1, 0.2 and 0.5 start it at 0.8. A call
    // during a running flash replaces it from the beginning.
    mLightningTimer = attack + sustain + decay;
}

// ---- Script class -------------------------------------------------------------------------------
// void showLayer(int layer, bool show)
void CSkyBox_showLayer_proxy(void* block) {
    // Arguments are addressed by byte offset in the script's block: the object at 0, then layer at
    // 4 and show at 8.
    CSkyBox* self = kelvoArgPointer<CSkyBox>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("CSkyBox::showLayer - called on NULL object",
                                                     eKelvoNativeException);
        return;
    }
    int layer = kelvoArgInt(block, 4);
    // The range test comes first, so mLayers is never indexed with a bad number; an empty slot is
    // refused too.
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
    // Three floats follow the object word, in the order of the declared script signature.
    self->setLightning(kelvoArgFloat(block, 4), kelvoArgFloat(block, 8), kelvoArgFloat(block, 12));
}

void CSkyBox::initClass() {
    KelvoVirtualMachine::exportClass("CSkyBox", nullptr, -1);
    KelvoVirtualMachine::exportGlobalVariable("@CSkyBox gSkyBox", &theSkyBoxReference, nullptr, nullptr);
    // Scripts reach the sky box through the global's word: the object it names is theirs to pass.
    kelvoHandRegion(theSkyBoxReference, int(sizeof(CSkyBox)), -1);
    // The signature text and the offsets read in the proxy must agree; a changed parameter needs
    // both edited.
    KelvoVirtualMachine::exportNativeFunction("CSkyBox", "void showLayer(int layer, bool show)",
                                              CSkyBox_showLayer_proxy);
    KelvoVirtualMachine::exportNativeFunction("CSkyBox", "void setLightning(float attack, float sustain, float decay)",
                                              CSkyBox_setLightning_proxy);
}
