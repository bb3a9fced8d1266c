// What the particle renderers share: the orientation source, a particle's rotation in the
// world, the blend of a pass, the texture or material they draw with, and the check of their
// bounding boxes (see particle_renderers.h).
#include "engine/media/effects/particle_renderers.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/os/revision.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/particle_draw.h"
#include "engine/media/effects/ref_frames.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"

#include <cmath>
#include <cstring>

namespace {

// The default material of sprites that draw with one.
const char* const kDefaultMaterialName = "fx_default";
// Geometry type of particle quads, as materials list what they support.
constexpr int kParticleGeometryType = 32;
// Boxes wider than this are taken for a fault.
constexpr float kLargestBoxWidth = 1000000.0f;

// The frame a child or orient frame names first; null for the other kinds.
const CFlarionRefFrame* firstParentFrame(const CFlarionRefFrame* frame) {
    // A renderer with no frame ends up here with null, which getParticleOrientSource turns into
    // orientation by frame.
    if (!frame) {
        return nullptr;
    }
    switch (frame->getFrameType()) {
    case eQfxRefFrame_Child:
        // The frame type is what makes the downcast valid, so a new kind of frame needs its own
        // case and cast. The frame returned may itself be null.
        return static_cast<const CQfxChildFrame*>(frame)->mPositionFrame;
    case eQfxRefFrame_Orient:
        return static_cast<const CQfxOrientFrame*>(frame)->mParentFrame;
    default:
        return nullptr;
    }
}

// The look along the direction d (unnormalised) on top of m0; m0 alone when d is too short.
void lookOnTop(CMatrix& out, const CVector& d, const CMatrix& m0) {
    // The product of two vectors is their dot product, so the limit is on the squared length:
    // 0.0001 means a length of 0.01. A vector of length 0.005 gives 0.000025 and is too short.
    const float lengthSq = d * d;
    if (lengthSq < 0.0001f) {
        out = m0;
        return;
    }
    CMatrix look;
    // The early return above keeps the divisor at 0.01 or more, so a particle at rest cannot cause
    // a division by zero.
    look.setupToLookInDirection(d * (1.0f / std::sqrt(lengthSq)));
    // The outer turn goes first and the particle's own orientation second, as in the by-frame case
    // of getParticleToWorld; matrix products do not commute, so the two must stay alike.
    matrixConcatonate(&out, look, m0);
}

// Treats the nine elements from m0 on as one array of three rows, which needs them to lie
// contiguously in CMatrix. Column 1 writes elements 1, 4 and 7.
void setColumn(CMatrix& m, int column, const CVector& v) {
    (&m.m0)[column] = v.x;
    (&m.m0)[3 + column] = v.y;
    (&m.m0)[6 + column] = v.z;
}

} // namespace

EParticleOrientSource getParticleOrientSource(const CFlarionModule* renderer) {
    // Looks one level up and no further: a velocity or face-camera frame counts as the first
    // parent, not when it is the renderer's own frame or lies deeper in the chain.
    const CFlarionRefFrame* parent = firstParentFrame(renderer->mFrame);
    if (!parent) {
        return eParticleOrient_ByFrame;
    }
    switch (parent->getFrameType()) {
    case eQfxRefFrame_Velocity:
        return eParticleOrient_AlongVelocity;
    case eQfxRefFrame_FaceCamera:
        return eParticleOrient_FaceCamera;
    default:
        return eParticleOrient_ByFrame;
    }
}

uint32_t blendAlpha(uint32_t argb, float f) {
    // The fraction is cut off, not rounded: alpha 255 at f = 0.5 gives 127. Keep f within 0 to 1,
    // since the mask below wraps instead of clamping: 200 × 2 = 400 would become 144.
    const uint32_t alpha = uint32_t(float(argb >> 24) * f);
    return (argb & 0x00FFFFFFu) | (alpha & 0xFFu) << 24;
}

void setMultiTextureBlend(SDisplayListCallbackInfo* info) {
    if (info->options.lightingPath == 2) {
        CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));
    } else if (int(info->mode) == 3) {
        // The vertex-lit pair: particles are vertex-coloured; the second of it with a sun.
        CMini3D::setMultiTextureBlend(info->setBlend[2 + (info->sunLight ? 1 : 0)]);
    }
}

bool checkParticleBoundingBox(CBoundingBox3D& box, const char* message) {
    const bool inverted = box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
    // The comparisons are strict, so a flat box, a single point and a width of exactly 1000000 all
    // stand.
    if (!inverted && !(box.max.x - box.min.x > kLargestBoxWidth)) {
        return true;
    }
    debugPrintf("%s", message);
    // The box is changed in place, so a caller that ignores the result still holds a valid one.
    box.setToPoint(vzero);
    return false;
}

// ---- Draw states ----------------------------------------------------------------------------

namespace {

bool selectTexture(SDisplayListCallbackInfo* info, textureStruct* texture) {
    // The defaults come first because the texture and blend below are set on top of them, and
    // setMultiTextureBlend leaves the default blend alone in some modes.
    CMini3D::setDefaultMaterialStates();
    CMini3D::texture(texture, ETextureStage(0));
    setMultiTextureBlend(info);
    // The result is constant; it lets the call sit in the member initialiser list, which fixes
    // when it runs.
    return true;
}

bool selectMaterial(CMaterial* material) {
    // The pointer is not tested, so material drawing must be chosen only when the surface has a
    // loaded material.
    material->select();
    return true;
}

} // namespace

CParticleDrawStates::CParticleDrawStates(SDisplayListCallbackInfo* info, textureStruct* texture, int polyFlags,
                                         int destBlend)
    : mSurfaceSelected(selectTexture(info, texture)) {
    setStates(polyFlags, destBlend, true);
}

CParticleDrawStates::CParticleDrawStates(SDisplayListCallbackInfo* info, CMaterial* material, int polyFlags,
                                         int destBlend)
    : mSurfaceSelected(selectMaterial(material)) {
    setStates(polyFlags, destBlend, isFirstPass(info->mode));
}

// Runs from the constructor bodies, when all the guard members exist and have saved the earlier
// states. Setting a state before its guard is made would save the new value and lose the old one.
void CParticleDrawStates::setStates(int polyFlags, int destBlend, bool setDestBlend) {
    CMini3D::setCullMode(2);
    CMini3D::setPolyType(polyFlags);
    if (setDestBlend) {
        CMini3D::setDestBlend(destBlend);
    }
    // An additive or other special blend is not fogged.
    if (destBlend != 0) {
        // Decided by the blend value alone, so fog also goes off in later material passes, where
        // the destination blend itself is left as it was.
        CMini3D::setFogEnable(0);
    }
}

// ---- Surface --------------------------------------------------------------------------------

SParticleSurface::SParticleSurface() : mTextureHeld(false), mUseMaterial(false), mMaterial(nullptr) {
    CMini3D::getWhiteTexture(&mTexture);
    // Written after the white texture is fetched, so the slot is 0 whatever that call filled in.
    mTexture.slot = 0;
    mMaterialName = kDefaultMaterialName;
}

SParticleSurface::~SParticleSurface() {
    release();
}

// Clearing the pointer and the flag makes a repeated call harmless; cache, copyFrom and the
// destructor all rely on that.
void SParticleSurface::release() {
    if (mMaterial) {
        CMaterialCache::removeReference(mMaterial);
        mMaterial = nullptr;
    }
    // Only a reference this surface took: the name alone may be another user's. The 0.8 build
    // never gave its texture reference back.
    if (mTextureHeld && !isEarlyRevision()) {
        CMini3D::releaseTexture(&mTexture);
        mTextureHeld = false;
    }
}

void SParticleSurface::cache() {
    // Letting go first keeps repeated caching from piling up material references.
    release();
    if (mUseMaterial) {
        const char* name = mMaterialName;
        // "smoke" passes, "smoke.tga" does not. Returning here leaves mMaterial null, which
        // drawsInPass allows for.
        if (!*name || std::strchr(name, '.')) {
            debugPrintf("FLARION: Invalid material name '%s'.\n", name);
            return;
        }
        // Zeroed so that the message below prints an empty reason if the loader writes none.
        char error[256] = {};
        mMaterial = CMaterialCache::loadByName(name, kParticleGeometryType, error);
        if (mMaterial) {
            mMaterial->cacheUngracefully();
        } else {
            debugPrintf("FLARION: Failed to load material '%s'.  %s\n", name, error);
        }
    } else if (hasTexture()) {
        // Reached with the material switch off; a material that fails to load does not fall back
        // to the texture here.
        CMini3D::cacheTextureUngracefully(&mTexture);
        mTextureHeld = true;
    }
}

bool SParticleSurface::drawsInPass(const SDisplayListCallbackInfo* info, int32_t lit) const {
    // The null test must stay ahead of reflectsLight. With a plain texture, lit = 1 still gives
    // false in later passes.
    return isFirstPass(info->mode) || (lit && mUseMaterial && mMaterial && mMaterial->reflectsLight());
}

bool SParticleSurface::loadTextureAndMaterial(CInStream& stream) {
    DynamicString texture;
    if (!readEffectName(stream, &texture)) {
        return false;
    }
    // A name the texture slot cannot hold refuses the file (the slot itself would stop the
    // program over it).
    if (std::strlen(texture) >= sizeof(mTexture.name)) {
        // The test is >= because the terminator needs a byte too: an array of N bytes holds N − 1
        // characters.
        debugPrintf("FLARION: Texture name '%s' is too long for a particle renderer.\n", (const char*)texture);
        return false;
    }
    mTexture.setName(texture);
    // The reads follow the order of the file, and a failed one stops those after it, leaving
    // earlier values already stored.
    return readEffectFlag(stream, &mUseMaterial) && readEffectName(stream, &mMaterialName);
}

void SParticleSurface::copyFrom(const SParticleSurface& other) {
    // Must precede the renaming, because releaseTexture is given mTexture and should see the name
    // the reference was taken under.
    release();
    mTexture.setName(other.mTexture.name);
    mUseMaterial = other.mUseMaterial;
    mMaterialName = other.mMaterialName;
}

// ---- Render data and orientation ------------------------------------------------------------

SParticleRenderData::SParticleRenderData(CEffectInstance* instance, CParticleSystemModule* renderer)
    : mInstance(instance), mSystem(renderer->system()), mBlock(mSystem->getBlock(instance)), mRenderer(renderer),
      mRendererFrame(&instance->getFrameInstanceOrWorld(renderer)),
      mSystemFrame(&instance->getFrameInstanceOrWorld(mSystem)) {}

// Works in three steps: the particle's own orientation m0, then a turn by velocity, eye line or
// renderer frame on top of it, then the optional billboarding, which rewrites two columns of the
// finished matrix.
void getParticleToWorld(CMatrix& out, char* particle, const SQfxFrameInstance* rendererFrame,
                        const SQfxFrameInstance* systemFrame, CParticleSystemModule*, CParticleSystem* system,
                        bool alongVelocity, bool faceCamera, EBillboardAxis axis, EBillboardStyle style) {
    const SQfxFrameInstance& systemInWorld = systemFrame ? *systemFrame : *gQfxWorldFrameInstance;
    const CXForm& systemToWorld = systemInWorld.mLocalToParent;
    CMatrix m0;
    const int32_t orientation = system->mAttribOffset[eParticleAttribOrientation];
    // A negative offset means the system's particles do not carry the attribute; otherwise it
    // locates the field within the particle's record.
    if (orientation >= 0) {
        m0.genMatrix(*particleField<CEulerAngles>(particle, orientation));
    } else {
        m0.identity();
    }
    const int32_t position = system->mAttribOffset[eParticleAttribPosition];
    // A particle without a position counts as sitting at the system's origin.
    const CVector world =
        position >= 0 ? *particleField<CVector>(particle, position) * systemToWorld : systemToWorld.extractTrans();
    if (alongVelocity) {
        const int32_t velocity = system->mAttribOffset[eParticleAttribVelocity];
        if (velocity >= 0) {
            // Velocity is a direction, so it is rotated but not translated; adding the system's
            // position would bend the look.
            lookOnTop(out, systemToWorld.rotate(*particleField<CVector>(particle, velocity)), m0);
        } else {
            // Without a velocity attribute the particle keeps its own orientation; the renderer
            // frame's rotation is not used instead.
            out = m0;
        }
    } else if (faceCamera) {
        // Points from the eye to the particle. One closer than 0.01 to the eye gets m0 alone.
        lookOnTop(out, world - CMini3D::getViewPosition(), m0);
    } else {
        // The rotation comes from the renderer's frame, while position and velocity above go
        // through the system's.
        CMatrix frameRotation;
        (rendererFrame ? *rendererFrame : *gQfxWorldFrameInstance).mLocalToParent.extractDirMatrix_L2P(&frameRotation);
        matrixConcatonate(&out, frameRotation, m0);
    }
    if (axis == eBillboardAxis_None) {
        return;
    }
    CVector toward;
    if (style == eBillboardStyle_CameraForward) {
        const float* x = gQfxScreenFrameInstance->mLocalToParent.X;
        // The same vector for all particles, so it does not depend on where they stand; the other
        // style gives each its own direction.
        toward = CVector(x[8], x[9], x[10]);
    } else {
        toward = world - CMini3D::getViewPosition();
    }
    if (axis == eBillboardAxis_Right) {
        const CVector right = out.getBodyXAxisInInertialSpace();
        CVector up = right.crossProduct(toward);
        // The product is as long as toward's part at right angles to the kept axis, so a particle
        // 10 units away can give a length near 10. Unscaled, it would stretch the quad.
        up.normalize();
        setColumn(out, 1, up);
        // Needs no normalising: right and up are unit length and perpendicular by now.
        setColumn(out, 2, right.crossProduct(up));
    } else if (axis == eBillboardAxis_Up) {
        const CVector up = out.getBodyYAxisInInertialSpace();
        // The operands are swapped compared with the other branch, so that the third column, right
        // × up in both, ends up on the same side. Column 1, the kept axis, is not written.
        CVector right = toward.crossProduct(up);
        right.normalize();
        setColumn(out, 0, right);
        setColumn(out, 2, right.crossProduct(up));
    }
}
