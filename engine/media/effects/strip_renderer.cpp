// The strip renderer: the strip's interpolated ends, the box and the two drawing routines (see
// particle_renderers.h).
#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/xform.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/particle_draw.h"
#include "engine/media/effects/particle_renderers.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/quad_builder.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"

#include <cmath>

namespace {

// lifetime − age of a particle; 0 when the system keeps neither.
float lifeLeft(const CParticleSystem* system, char* particle) {
    // A negative offset means the system does not store that attribute, and it then counts as 0:
    // with an age but no lifetime the result is minus the age.
    const int32_t age = system->mAttribOffset[eParticleAttribAge];
    const int32_t lifetime = system->mAttribOffset[eParticleAttribLifetime];
    return (lifetime >= 0 ? *particleField<float>(particle, lifetime) : 0.0f) -
           (age >= 0 ? *particleField<float>(particle, age) : 0.0f);
}

// Without an age attribute every particle reads as 0, which makes getStripEndPositions leave the
// head on the last particle.
float ageOf(const CParticleSystem* system, char* particle) {
    const int32_t age = system->mAttribOffset[eParticleAttribAge];
    return age >= 0 ? *particleField<float>(particle, age) : 0.0f;
}

} // namespace

// mTextureScroll points to the shared zero constant from the start and returns to it in
// removeVariablePointer, so buildStrip can call get without a null test.
CStripRendererModule::CStripRendererModule()
    : mStripFacing(0), mDestBlend(0), mTextureRepeat(1.0f), mTextureScroll(&kFlarionConstantZeroFloat), mLit(0) {
    mModuleFlags = 0x30;
    mAttribMask = attribBit(eParticleAttribPosition) | attribBit(eParticleAttribInitialSize);
    // Removals shift the younger particles down: the records stay oldest first.
    mProcessFlags = eParticleProcessKeepOrder;
}

int CStripRendererModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

uint32_t CStripRendererModule::getDisplayListFlags() {
    return mLit ? 2 : 66;
}

bool CStripRendererModule::loadBinary(CInStream& stream) {
    // The scroll variable is resolved through mEffect, so the module must belong to an effect
    // before it is loaded.
    return CFlarionModule::loadBinary(stream) && readLittleEndianInt(stream, &mStripFacing) &&
           readLittleEndianInt(stream, &mDestBlend) && mSurface.loadTextureAndMaterial(stream) &&
           readLittleEndianFloat(stream, &mTextureRepeat) &&
           mEffect->readAndAssignVariableBinary(&mTextureScroll, stream) && readLittleEndianInt(stream, &mLit);
}

void CStripRendererModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CFloatBase>(mTextureScroll, variable, &kFlarionConstantZeroFloat);
}

void CStripRendererModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    // The cast is unchecked, so other must be a strip renderer too. The scroll pointer is copied
    // as it is, and both modules then read the same variable.
    const auto& from = static_cast<const CStripRendererModule&>(other);
    mStripFacing = from.mStripFacing;
    mDestBlend = from.mDestBlend;
    mSurface.copyFrom(from.mSurface);
    mTextureRepeat = from.mTextureRepeat;
    mTextureScroll = from.mTextureScroll;
    mLit = from.mLit;
}

void CStripRendererModule::cache() {
    CParticleSystemModule::cache();
    mSurface.cache();
}

void CStripRendererModule::render(SDisplayListCallbackInfo* info, CEffectInstance* instance) {
    if (!mSurface.drawsInPass(info, mLit)) {
        return;
    }
    const CMaterial* material = mSurface.mMaterial;
    const SRenderData data(instance, this);
    // One particle makes no segment, and getStripEndPositions reads records 1 and n − 2 without a
    // check of its own.
    if (!data.mBlock || data.mBlock->mCount < 2) {
        return;
    }
    // A surface set to use a material draws nothing when it has none; it does not fall back to the
    // texture.
    if (mSurface.mUseMaterial) {
        if (material) {
            stripRendererRenderCallback_material(info, data);
        }
    } else if (mSurface.hasTexture()) {
        stripRendererRenderCallback_texture(info, data);
    }
}

// Slides both ends between particles so that the strip does not jump at a birth or death. It needs
// at least two records, oldest first. The length in segments is the n − 3 whole inner ones plus
// the two end fractions: n = 5 with fractions 0.5 and 1 gives 3.5, so step is about 0.286 and
// tailV, the V of particle 0 ahead of the moved tail, about -0.143. With n = 2 both fractions cut
// the same segment, which is why the −1 is right.
void CStripRendererModule::getStripEndPositions(const SRenderData& data, CVector* head, CVector* tail, float* tailV,
                                                float* step) {
    const CParticleSystem* owner = data.mSystem;
    const int n = data.mBlock->mCount;
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    auto record = [&](int i) { return data.mBlock->records() + i * owner->mParticleSize; };
    auto at = [&](int i) { return *particleField<CVector>(record(i), position); };

    // The tail runs from particle 0 toward 1 over the emission interval as particle 0 dies.
    const float r0 = lifeLeft(owner, record(0));
    // With a lifetime of 2 and ages 1.9 and 1.7, r0 is 0.1 and interval 0.2, so gone is 0.1 and
    // the tail is halfway to particle 1. It arrives there just as particle 0 runs out, so the
    // removal does not show.
    const float interval = lifeLeft(owner, record(1)) - r0;
    const float gone = interval - r0;
    float tailFraction = 1.0f;
    *tail = at(0);
    if (gone > 0.0f) {
        // An interval of zero or less gets here only when particle 0 is past its lifetime; the
        // strip then begins at particle 1 and the division is avoided.
        const float share = interval > 0.0f ? gone / interval : 1.0f;
        if (share < 1.0f) {
            *tail = at(0) + (at(1) - at(0)) * share;
            tailFraction = 1.0f - share;
        } else {
            *tail = at(1);
            tailFraction = 0.0f;
        }
    }
    // The head grows from particle n − 2 toward n − 1 as the newest ages.
    const float newest = ageOf(owner, record(n - 1));
    // Ages 0.25 and 0.05 give a spacing of 0.2 and a head a quarter of the way to the newest
    // particle. As long as ages are not negative, newest < spacing also means that the divisor is
    // above zero.
    const float spacing = ageOf(owner, record(n - 2)) - newest;
    float headFraction = 1.0f;
    *head = at(n - 1);
    if (newest < spacing) {
        headFraction = newest / spacing;
        *head = at(n - 2) + (at(n - 1) - at(n - 2)) * headFraction;
    }
    // A strip of no length has no steps to share out.
    const float length = float(n - 3) + tailFraction + headFraction;
    *step = length > 0.0f ? 1.0f / length : 0.0f;
    *tailV = length > 0.0f ? (tailFraction - 1.0f) / length : 0.0f;
}

void CStripRendererModule::calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance) {
    // Emptied before the early return, so an instance without particles leaves an empty box
    // instead of the caller's old one.
    box.empty();
    const SRenderData data(instance, this);
    if (!data.mBlock || data.mBlock->mCount == 0) {
        return;
    }
    const CParticleSystem* owner = data.mSystem;
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const int32_t current = owner->mAttribOffset[eParticleAttribCurrentSize];
    const int32_t sizeOffset = current >= 0 ? current : owner->mAttribOffset[eParticleAttribInitialSize];
    const CXForm& systemToWorld = data.mSystemFrame->mLocalToParent;
    for (int p = 0; p < data.mBlock->mCount; ++p) {
        char* particle = data.mBlock->records() + p * owner->mParticleSize;
        // The moved head and tail need no entry of their own: they lie on lines between particles,
        // and a box that holds both ends of a line holds the line.
        const CVector world = *particleField<CVector>(particle, position) * systemToWorld;
        if (sizeOffset < 0) {
            box.add(world);
        } else {
            // buildStrip uses size.x as the half width on each side of the point, so it serves as
            // the radius here; fabs keeps a negative size from shrinking the box.
            box.add(world, std::fabs(particleField<CVector>(particle, sizeOffset)->x));
        }
    }
    checkParticleBoundingBox(box, "CStripRendererModule::calculateBoundingBox - Invalid bounding box\n");
}

// One quad per segment between accepted points; a point where the last one was adds none.
template <class TBuilder> void CStripRendererModule::buildStrip(TBuilder& builder, const SRenderData& data) {
    CParticleSystem* owner = data.mSystem;
    CEffectInstance* instance = data.mInstance;
    const int n = data.mBlock->mCount;
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const int32_t current = owner->mAttribOffset[eParticleAttribCurrentSize];
    const int32_t sizeOffset = current >= 0 ? current : owner->mAttribOffset[eParticleAttribInitialSize];
    const int32_t colour = owner->mAttribOffset[eParticleAttribColor];
    const EParticleOrientSource source = getParticleOrientSource(this);
    const CXForm& systemToWorld = data.mSystemFrame->mLocalToParent;
    const CVector eye = CMini3D::getViewPosition();
    CMatrix view;
    CMini3D::getViewOrientation(&view);
    const CVector viewForward = view.getBodyZAxisInInertialSpace();

    const float scroll = mTextureScroll->get(instance->mAge, instance);
    CVector head, tail;
    float tailV = 0.0f, step = 0.0f;
    getStripEndPositions(data, &head, &tail, &tailV, &step);
    // V runs from scroll at the tail to scroll + mTextureRepeat at the head. With five particles,
    // a repeat of 2, tailV -0.143 and step 0.286, particle 1 gets about scroll + 0.286 and
    // particle 3 about scroll + 1.429; one more step reaches the head at scroll + 2.
    const float firstV = scroll + tailV * mTextureRepeat;
    const float stepV = step * mTextureRepeat;

    // Counted apart from i because skipped points do not advance it; the tests for a first or
    // second point must use this count.
    int accepted = 0;
    CVector previous, previousSide;
    uint32_t previousColour = 0;
    float previousV = 0.0f;
    for (int i = 0; i < n; ++i) {
        char* particle = data.mBlock->records() + i * owner->mParticleSize;
        const CVector size = sizeOffset >= 0 ? *particleField<CVector>(particle, sizeOffset) : CVector(1, 1, 1);
        const uint32_t argb = colour >= 0 ? *particleField<uint32_t>(particle, colour) : 0xFFFFFFFFu;
        CMatrix m;
        getParticleToWorld(m, particle, data.mRendererFrame, data.mSystemFrame, this, owner,
                           source == eParticleOrient_AlongVelocity, source == eParticleOrient_FaceCamera,
                           eBillboardAxis_None, eBillboardStyle_CameraForward);
        CVector point;
        float v;
        // The ends take their V directly, since the moved tail and head no longer sit at whole
        // steps of the formula.
        if (i == 0) {
            point = tail;
            v = scroll;
        } else if (i == n - 1) {
            point = head;
            v = scroll + mTextureRepeat;
        } else {
            point = *particleField<CVector>(particle, position);
            v = firstV + float(i) * stepV;
        }
        // The two ends come in system space like the stored positions, so one transform serves all
        // points.
        point = point * systemToWorld;
        // A repeated point would give the cross product below a zero direction. Skipping it leaves
        // previous and its side, colour and V unchanged, so the next distinct point joins on to
        // them.
        if (accepted > 0 && point == previous) {
            continue; // no segment of no length
        }
        CVector side(0.0f, 0.0f, 0.0f);
        // Facing 0 takes the side from the particle's own x axis and needs no neighbour; the other
        // modes need a segment to be perpendicular to.
        if (mStripFacing == 0) {
            side = m.xformB2I(CVector(size.x, 0.0f, 0.0f));
        } else if (accepted > 0) {
            // Mode 1 uses one view direction for the whole strip; the others aim from the eye at
            // the middle of each segment, so the strip turns toward the eye along its length.
            const CVector toward = mStripFacing == 1 ? viewForward : (previous + point) * 0.5f - eye;
            side = (point - previous).crossProduct(toward);
            side.setLength(size.x);
            // The first point's side was left at zero; without this the strip would start as a
            // spike instead of at full width.
            if (accepted == 1) {
                previousSide = side; // the first point has no direction of its own
            }
        }
        if (accepted > 0) {
            // The corners go round the quad, with U 0 on the plus side and 1 on the minus side.
            // Using the previous point's side again makes neighbouring quads share an edge, so
            // bends show no gaps.
            const CVector corners[4] = {previous + previousSide, previous - previousSide, point - side, point + side};
            const uint32_t colours[4] = {previousColour, previousColour, argb, argb};
            const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
            const float vs[4] = {previousV, previousV, v, v};
            addParticleQuad(builder, corners, colours, us, vs, m);
        }
        previous = point;
        previousSide = side;
        previousColour = argb;
        previousV = v;
        ++accepted;
    }
    // Finishes the quads while the caller's draw states object is still alive.
    builder.allDone();
}

// Strips draw with depth test and no depth write.
void CStripRendererModule::stripRendererRenderCallback_texture(SDisplayListCallbackInfo* info,
                                                               const SRenderData& data) {
    if (!isFirstPass(info->mode) || data.mBlock->mCount < 2) {
        return;
    }
    // Declared before the builder so that it is destroyed after it, and the states outlast the
    // drawing.
    const CParticleDrawStates states(info, &mSurface.mTexture, 0x40, mDestBlend);
    CQuadBuilder builder;
    buildStrip(builder, data);
}

void CStripRendererModule::stripRendererRenderCallback_material(SDisplayListCallbackInfo* info,
                                                                const SRenderData& data) {
    // A material that reflects light also draws in passes after the first. render has checked that
    // the material is not null before it calls this.
    if (!(isFirstPass(info->mode) || mSurface.mMaterial->reflectsLight()) || data.mBlock->mCount < 2) {
        return;
    }
    const CParticleDrawStates states(info, mSurface.mMaterial, 0x40, mDestBlend);
    // Only the builder type differs from the texture path; the shared template keeps both strips'
    // geometry the same.
    CBumpQuadBuilder builder;
    buildStrip(builder, data);
}
