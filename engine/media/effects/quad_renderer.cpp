// The quad renderer: caching, mirroring at birth, depth sorting, the box, and the two drawing
// routines (see particle_renderers.h).
#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/xform.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/effect_random.h"
#include "engine/media/effects/particle_behaviours.h"
#include "engine/media/effects/particle_draw.h"
#include "engine/media/effects/particle_renderers.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/quad_builder.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Draws a camera-facing or oriented textured rectangle for each live particle of a system. Caching
// works out which particle attributes are needed and finds a sibling animated texture; the birth
// step then stores mirroring bits that the drawing step reads back. Drawing may first reorder the
// particle records by depth, then fills a quad builder once, or twice when animation frames
// cross-fade. The texture and material routes differ in draw states and builder type but share one
// quad-building template. The box calculation reads the same size, pivot and position data, so a
// change to the quad geometry must be carried over to it.
constexpr uint32_t kFlipU = 1; // values of a particle's flags
constexpr uint32_t kFlipV = 2;

// A mirroring chance neither never nor always is decided per particle at birth.
bool decidedPerParticle(float chance) {
    // The comparison is exact, so 0 and 100 need no per-particle storage, while a chance of 50
    // does. A value above 100 also counts as per particle, and processNew then sets its bit
    // without a draw.
    return chance != 0.0f && chance != 100.0f;
}

// Tilted per-corner normals and tangents, in the quad's own frame.
const SParticleCornerBasis kRoundCorners[4] = {
    {CVector(0.577f, 0.577f, -0.577f), CVector(0.912349f, -0.058920f, -0.536144f),
     CVector(0.898849f, 0.225460f, -0.440653f)},
    {CVector(0.577f, -0.577f, -0.577f), CVector(0.037090f, 0.824345f, 0.721841f),
     CVector(0.895945f, 0.220040f, -0.444859f)},
    {CVector(-0.577f, -0.577f, -0.577f), CVector(-0.606528f, 0.420721f, 0.828818f),
     CVector(0.599831f, -0.240152f, 0.616634f)},
    {CVector(-0.577f, 0.577f, -0.577f), CVector(0.515550f, 0.687829f, -0.406567f),
     CVector(0.588786f, 0.148089f, 0.794190f)},
};

// Small keys are sorted in place of whole particle records, whose size is known only at run time;
// the index remembers which record a depth came from.
struct SDepthKey {
    float depth;
    int index;
};

// The comparison must stay strict: equal depths have to give false both ways, or the standard
// sort's ordering requirement is broken.
struct SFartherFirst {
    bool operator()(const SDepthKey& x, const SDepthKey& y) const { return x.depth > y.depth; }
};

struct SNearerFirst {
    bool operator()(const SDepthKey& x, const SDepthKey& y) const { return x.depth < y.depth; }
};

} // namespace

// The pivot starts at the shared zero constant, never null. Its address doubles as the mark for
// "no pivot": the box and quad code compare against it to skip the pivot arithmetic.
CQuadRendererModule::CQuadRendererModule()
    : mBillboardAxis(eBillboardAxis_None), mBillboardStyle(eBillboardStyle_CameraForward), mDestBlend(0), mSortMode(0),
      mPolyFlagBit7(false), mPolyFlagBit6(true), mRoundNormals(false), mFlipUChance(0.0f), mFlipVChance(0.0f),
      mPivot(&kFlarionConstantZeroVector), mLit(0), mAnimatedTexture(nullptr) {
    mModuleFlags = 0x30;
}

int CQuadRendererModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

uint32_t CQuadRendererModule::getDisplayListFlags() {
    // 66 is 64 + 2, so the unlit case carries one bit more than the lit one and both share bit 2.
    return mLit ? 2 : 66;
}

bool CQuadRendererModule::loadBinary(CInStream& stream) {
    int32_t axis = 0;
    int32_t style = 0;
    // The chain of && fixes the order of fields in the stream and stops at the first failed read.
    // Moving an operand changes the file format, and the fields after a failure keep the values
    // they had.
    const bool complete = CFlarionModule::loadBinary(stream) && readLittleEndianInt(stream, &axis) &&
                          readLittleEndianInt(stream, &style) && readLittleEndianInt(stream, &mDestBlend) &&
                          readLittleEndianInt(stream, &mSortMode) && readEffectFlag(stream, &mPolyFlagBit7) &&
                          readEffectFlag(stream, &mPolyFlagBit6) && mSurface.loadTextureAndMaterial(stream) &&
                          readEffectFlag(stream, &mRoundNormals) && readLittleEndianFloat(stream, &mFlipUChance) &&
                          readLittleEndianFloat(stream, &mFlipVChance) &&
                          mEffect->readAndAssignVariableBinary(&mPivot, stream) && readLittleEndianInt(stream, &mLit);
    // The two enums are read through plain integers that start at 0, so after a short read they
    // still get a defined value. Numbers from the stream are not checked against the enumerators.
    mBillboardAxis = EBillboardAxis(axis);
    mBillboardStyle = EBillboardStyle(style);
    return complete;
}

void CQuadRendererModule::removeVariablePointer(CFlarionVariable* variable) {
    // The fallback has to be this same constant, since its address is what the pivot tests compare
    // with.
    dropFlarionVariable<CVectorBase>(mPivot, variable, &kFlarionConstantZeroVector);
}

void CQuadRendererModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    // The cast is unchecked: the caller must pass another quad renderer.
    const auto& from = static_cast<const CQuadRendererModule&>(other);
    mBillboardAxis = from.mBillboardAxis;
    mBillboardStyle = from.mBillboardStyle;
    mDestBlend = from.mDestBlend;
    mSortMode = from.mSortMode;
    mPolyFlagBit7 = from.mPolyFlagBit7;
    mPolyFlagBit6 = from.mPolyFlagBit6;
    mSurface.copyFrom(from.mSurface);
    mRoundNormals = from.mRoundNormals;
    mFlipUChance = from.mFlipUChance;
    mFlipVChance = from.mFlipVChance;
    // The pointer is copied, not the variable, so both modules refer to the same pivot variable
    // until one is reassigned.
    mPivot = from.mPivot;
    mLit = from.mLit;
    mAnimatedTexture = nullptr; // a sibling of the original's; found when cached
}

void CQuadRendererModule::cache() {
    CParticleSystemModule::cache();
    mSurface.cache();
    // Cleared first so that caching again after the children changed cannot leave an old sibling
    // behind. The loop ends at the first animated texture; later ones are ignored.
    mAnimatedTexture = nullptr;
    for (int i = 0; mParent && i < mParent->mChildCount && !mAnimatedTexture; ++i) {
        if (mParent->mChildren[i]->getType() == eFlarionModule_AnimatedTexture) {
            mAnimatedTexture = static_cast<CAnimatedTextureModule*>(mParent->mChildren[i]);
        }
    }
    // The mask is rebuilt from nothing on each call, so attributes wanted by earlier settings do
    // not linger.
    mAttribMask = attribBit(eParticleAttribPosition) | attribBit(eParticleAttribInitialSize) |
                  attribBit(eParticleAttribAge) | attribBit(eParticleAttribLifetime);
    mProcessFlags = 0;
    // The flags attribute and the birth callback are requested together, and only when a chance
    // has to be rolled. With chances 0 and 100 neither is needed, because buildQuads applies the
    // 100 by itself.
    if (decidedPerParticle(mFlipUChance) || decidedPerParticle(mFlipVChance)) {
        mAttribMask |= attribBit(eParticleAttribFlags);
        mProcessFlags = eParticleProcessNew;
    }
}

void CQuadRendererModule::processNew(CEffectInstance*, SParticleSystemInstance*, float, char* particle) {
    // A negative offset means the system's particles have no such attribute; using it would write
    // in front of the record.
    const int32_t offset = system()->mAttribOffset[eParticleAttribFlags];
    if (offset < 0) {
        return;
    }
    uint32_t& flags = *particleField<uint32_t>(particle, offset);
    // U and V are rolled independently, so a particle may be mirrored in both directions, one or
    // neither.
    const std::pair<float, uint32_t> chances[2] = {{mFlipUChance, kFlipU}, {mFlipVChance, kFlipV}};
    for (const auto& [chance, value] : chances) {
        if (chance <= 0.0f) {
            continue;
        }
        // The test short-circuits, so a random number is drawn only for chances strictly between 0
        // and 100. With a chance of 25, a draw of 0.2 gives 20 and sets the bit, while 0.3 gives
        // 30 and leaves it. Reordering the tests would change how many numbers are consumed.
        if (chance >= 100.0f || 100.0f * qfxUnitDraw() < chance) {
            flags |= value;
        }
    }
}

bool CQuadRendererModule::crossFades() const {
    // The animated texture alone is not enough: without a current-frame attribute there is no
    // fraction to fade by.
    return mAnimatedTexture && mAnimatedTexture->mBlendFrames &&
           system()->mAttribOffset[eParticleAttribCurrentAnimationFrame] >= 0;
}

void CQuadRendererModule::render(SDisplayListCallbackInfo* info, CEffectInstance* instance) {
    if (!mSurface.drawsInPass(info, mLit)) {
        return;
    }
    const CMaterial* material = mSurface.mMaterial;
    const SParticleRenderData data(instance, this);
    if (!data.mBlock || data.mBlock->mCount == 0) {
        return;
    }
    // Sorting rewrites the particle block itself, so later passes of the same draw find the
    // records already in order.
    if (mSortMode != 0 && isFirstPass(info->mode)) {
        sortParticleList(data);
    }
    // A cross-fade draws all particles twice, the whole first pass before the second: pass 1 with
    // the current frame, pass 2 with the next.
    const int passes = crossFades() ? 2 : 1;
    if (mSurface.mUseMaterial) {
        // A missing material ends the loop before it starts; there is no falling back to the
        // texture.
        for (int pass = 1; material && pass <= passes; ++pass) {
            quadRendererRenderCallback_material(info, data, pass);
        }
    } else if (mSurface.hasTexture()) {
        for (int pass = 1; pass <= passes; ++pass) {
            quadRendererRenderCallback_texture(info, data, pass);
        }
    }
}

void CQuadRendererModule::sortParticleList(const SParticleRenderData& data) {
    const int count = data.mBlock->mCount;
    if (count < 2) {
        return;
    }
    CParticleSystem* owner = data.mSystem;
    // Records are laid out at run time: the size is the stride from one particle to the next, and
    // attributes are reached by byte offset.
    const int32_t size = owner->mParticleSize;
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const CXForm& systemToWorld = data.mSystemFrame->mLocalToParent;
    char* records = data.mBlock->records();
    auto* keys = new SDepthKey[size_t(count)];
    for (int i = 0; i < count; ++i) {
        // The depth of the particle where it is drawn: in the world, as the effect's node is.
        const CVector world = *particleField<CVector>(records + i * size, position) * systemToWorld;
        const float p[3] = {world.x, world.y, world.z};
        keys[i].depth = CMini3D::rotateZ(p);
        keys[i].index = i;
    }
    // A merge sort: ties keep their order, and the records, left sorted by the last draw, come
    // nearly sorted.
    if (mSortMode == 1) {
        // Depths 5, 9, 5 for records 0, 1, 2 give the order 1, 0, 2 here: the farthest first, so
        // that nearer quads are drawn over it, and the tie between 0 and 2 left as it was. Other
        // non-zero modes take the branch below and give 0, 2, 1.
        std::stable_sort(keys, keys + count, SFartherFirst());
    } else {
        std::stable_sort(keys, keys + count, SNearerFirst());
    }
    // The reordered records are built in a second buffer, because copying in place would overwrite
    // records still to be moved. Whole records move, so a particle's attributes stay together, but
    // its slot in the block can change.
    auto* sorted = new char[size_t(count) * size_t(size)];
    for (int i = 0; i < count; ++i) {
        std::memcpy(sorted + i * size, records + keys[i].index * size, size_t(size));
    }
    std::memcpy(records, sorted, size_t(count) * size_t(size));
    delete[] sorted;
    delete[] keys;
}

void CQuadRendererModule::calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance) {
    // Emptied before the early return, so an effect without particles reports an empty box and not
    // the caller's old contents.
    box.empty();
    const SParticleRenderData data(instance, this);
    if (!data.mBlock || data.mBlock->mCount == 0) {
        return;
    }
    CParticleSystem* owner = data.mSystem;
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const int32_t current = owner->mAttribOffset[eParticleAttribCurrentSize];
    // The current size wins over the size at birth when the system stores it; buildQuads makes the
    // same choice, so box and quads agree.
    const int32_t sizeOffset = current >= 0 ? current : owner->mAttribOffset[eParticleAttribInitialSize];
    const bool usePivot = mPivot != &kFlarionConstantZeroVector;
    const CXForm& systemToWorld = data.mSystemFrame->mLocalToParent;
    for (int p = 0; p < data.mBlock->mCount; ++p) {
        char* particle = data.mBlock->records() + p * owner->mParticleSize;
        const CVector world = *particleField<CVector>(particle, position) * systemToWorld;
        if (sizeOffset < 0) {
            box.add(world);
            continue;
        }
        const CVector& s = *particleField<CVector>(particle, sizeOffset);
        // The sum of the two half-extents is never less than the distance to a corner, whatever
        // the rotation: for a size of 3 by 4 the radius is 7 and the corner lies at 5. This spares
        // working out each particle's orientation.
        float radius = std::fabs(s.x) + std::fabs(s.y);
        if (usePivot) {
            const CVector o = mPivot->get(getAgeT(particle), instance);
            // The pivot shifts the quad by the offset scaled with the size. Adding the absolute
            // components bounds that shift in any direction, again without the rotation.
            radius += std::fabs(o.x * s.x) + std::fabs(o.y * s.y) + std::fabs(o.z * s.z);
        }
        box.add(world, radius);
    }
    checkParticleBoundingBox(box, "CQuadRendererModule::calculateBoundingBox - Invalid bounding box\n");
}

// One quad per particle into the builder; pass 2 of a cross-fade shows the next frame.
template <class TBuilder>
void CQuadRendererModule::buildQuads(TBuilder& builder, const SParticleRenderData& data, int pass) {
    CParticleSystem* owner = data.mSystem;
    CEffectInstance* instance = data.mInstance;
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const int32_t current = owner->mAttribOffset[eParticleAttribCurrentSize];
    const int32_t sizeOffset = current >= 0 ? current : owner->mAttribOffset[eParticleAttribInitialSize];
    const int32_t colour = owner->mAttribOffset[eParticleAttribColor];
    const int32_t flags = owner->mAttribOffset[eParticleAttribFlags];
    const int32_t frame = owner->mAttribOffset[eParticleAttribCurrentAnimationFrame];
    // The renderer's frame may be one of the marker frames, which stand for an orientation mode
    // and not for a transform; the two booleans below carry that mode into getParticleToWorld.
    const EParticleOrientSource source = getParticleOrientSource(this);
    const bool alongVelocity = source == eParticleOrient_AlongVelocity;
    const bool faceCamera = source == eParticleOrient_FaceCamera;
    const bool usePivot = mPivot != &kFlarionConstantZeroVector;
    // A row without frames has no width to share out: the whole texture is shown.
    const int frames = mAnimatedTexture ? mAnimatedTexture->mFrameCount : 0;
    const bool animated = frame >= 0 && frames > 0;
    const bool fading = animated && crossFades();
    const bool flipUAlways = mFlipUChance == 100.0f;
    const bool flipVAlways = mFlipVChance == 100.0f;
    const bool flipUByFlag = decidedPerParticle(mFlipUChance) && flags >= 0;
    const bool flipVByFlag = decidedPerParticle(mFlipVChance) && flags >= 0;
    const CXForm& systemToWorld = data.mSystemFrame->mLocalToParent;
    // Particles without an orientation of their own, turned by the frame alone, all share one
    // rotation: it is worked out once.
    const bool rotationShared = !alongVelocity && !faceCamera && mBillboardAxis == eBillboardAxis_None &&
                                owner->mAttribOffset[eParticleAttribOrientation] < 0;
    CMatrix sharedRotation = kMatrixIdentity;
    // The first record stands in for all of them here, so the block must hold at least one.
    if (rotationShared && data.mBlock->mCount > 0) {
        getParticleToWorld(sharedRotation, data.mBlock->records(), data.mRendererFrame, data.mSystemFrame, this, owner,
                           false, false, eBillboardAxis_None, mBillboardStyle);
    }
    for (int p = 0; p < data.mBlock->mCount; ++p) {
        char* particle = data.mBlock->records() + p * owner->mParticleSize;
        // The size is a half-extent: 2 by 1 gives a quad 4 wide and 2 high.
        const CVector s = sizeOffset >= 0 ? *particleField<CVector>(particle, sizeOffset) : CVector(1.0f, 1.0f, 1.0f);
        uint32_t argb = colour >= 0 ? *particleField<uint32_t>(particle, colour) : 0xFFFFFFFFu;
        CMatrix m = sharedRotation;
        if (!rotationShared) {
            getParticleToWorld(m, particle, data.mRendererFrame, data.mSystemFrame, this, owner, alongVelocity,
                               faceCamera, mBillboardAxis, mBillboardStyle);
        }
        CVector centre = *particleField<CVector>(particle, position) * systemToWorld;
        if (usePivot) {
            const CVector o = mPivot->get(getAgeT(particle), instance);
            // Subtracting the rotated offset puts the pivot point at the particle's position. With
            // pivot (1, 0, 0) and size (2, 1) the centre moves 2 back along the quad's own x axis,
            // and the particle sits on the middle of its +x edge.
            centre -= m.xformB2I(CVector(o.x * s.x, o.y * s.y, o.z * s.z));
        }
        // Two rotated half-diagonals are enough, as the opposite corners are their negatives.
        const CVector a = m.xformB2I(CVector(s.x, s.y, 0.0f));
        const CVector b = m.xformB2I(CVector(-s.x, s.y, 0.0f));

        float ua = 0.0f, ub = 1.0f, va = 0.0f, vb = 1.0f;
        if (animated) {
            const float f = *particleField<float>(particle, frame);
            // The whole part of the stored value picks the frame and the rest is the fade weight.
            // Of 4 frames, 2.25 shows frame 2 with weight 0.75 in pass 1 and frame 3 with weight
            // 0.25 in pass 2.
            int k = int(f);
            const float within = f - float(k);
            if (pass == 2) {
                // The frame after the last is the first, so with 4 frames a value of 3.25 fades
                // from frame 3 into frame 0.
                k = k + 1 >= frames ? 0 : k + 1;
                argb = blendAlpha(argb, within);
            } else if (fading) {
                argb = blendAlpha(argb, 1.0f - within);
            }
            // Frames lie side by side along U in equal shares: frame 2 of 4 spans 0.5 to 0.75.
            ua = float(k) / float(frames);
            ub = float(k + 1) / float(frames);
        }
        const uint32_t mirror = flags >= 0 ? *particleField<uint32_t>(particle, flags) : 0u;
        // Mirroring comes after the frame is chosen, so it swaps the ends of that frame's own
        // span, such as 0.5 to 0.75 becoming 0.75 to 0.5, and does not reach into a neighbour. A
        // set bit and a constant chance of 100 still swap just once.
        if (flipUAlways || (flipUByFlag && (mirror & kFlipU))) {
            std::swap(ua, ub);
        }
        if (flipVAlways || (flipVByFlag && (mirror & kFlipV))) {
            std::swap(va, vb);
        }

        // In the quad's own axes the corners run (+, +), (+, −), (−, −), (−, +). The texture
        // coordinates below and the entries of kRoundCorners follow this order, so all of them
        // must change together.
        const CVector corners[4] = {centre + a, centre - b, centre - a, centre + b};
        const uint32_t colours[4] = {argb, argb, argb, argb};
        const float us[4] = {ua, ua, ub, ub};
        const float vs[4] = {va, vb, vb, va};
        addParticleQuad(builder, corners, colours, us, vs, m, mRoundNormals ? kRoundCorners : nullptr);
    }
    builder.allDone();
}

void CQuadRendererModule::quadRendererRenderCallback_texture(SDisplayListCallbackInfo* info,
                                                             const SParticleRenderData& data, int pass) {
    // The states are declared before the builder, so they are in place while the quads are built
    // and are destroyed after it. Swapping the two declarations would reverse that.
    const CParticleDrawStates states(info, &mSurface.mTexture, polyFlags(), mDestBlend);
    CQuadBuilder builder;
    buildQuads(builder, data, pass);
}

void CQuadRendererModule::quadRendererRenderCallback_material(SDisplayListCallbackInfo* info,
                                                              const SParticleRenderData& data, int pass) {
    const CParticleDrawStates states(info, mSurface.mMaterial, polyFlags(), mDestBlend);
    CBumpQuadBuilder builder;
    buildQuads(builder, data, pass);
}

int CQuadRendererModule::polyFlags() const {
    // The two bits do not overlap, so adding them equals or-ing them: both set gives 0xC0.
    return (mPolyFlagBit7 ? 0x80 : 0) + (mPolyFlagBit6 ? 0x40 : 0);
}
