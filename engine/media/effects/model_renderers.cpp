// The model renderers (see model_renderers.h).
#include "engine/media/effects/model_renderers.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/particle_renderers.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"

namespace {

// Where and how one particle's model is drawn: the rotation as the quad renderer turns a quad
// (no billboarding), the origin moved back by the pivot along it.
void placeModel(CParticleSystemModule* renderer, const CVectorBase* pivot, const SParticleRenderData& data,
                char* particle, CMatrix* rotation, CVector* origin) {
    // The source becomes two flags, at most one of them true; for any other source both are false.
    const EParticleOrientSource source = getParticleOrientSource(renderer);
    getParticleToWorld(*rotation, particle, data.mRendererFrame, data.mSystemFrame, renderer, data.mSystem,
                       source == eParticleOrient_AlongVelocity, source == eParticleOrient_FaceCamera,
                       eBillboardAxis_None, eBillboardStyle_CameraForward);
    // The pivot is rotated with the model and then subtracted, so the model point at the pivot
    // lands on the particle. With no rotation, a pivot of (0, 0, 2) and a particle at world (5, 0,
    // 1), the origin is (5, 0, -1), and the model's point (0, 0, 2) comes out at (5, 0, 1).
    const CVector o = pivot->get(renderer->getAgeT(particle), data.mInstance);
    const int32_t position = data.mSystem->mAttribOffset[eParticleAttribPosition];
    *origin = *particleField<CVector>(particle, position) * data.mSystemFrame->mLocalToParent - rotation->xformB2I(o);
}

// The model box of one particle, placed by its position and orientation in the system's frame
// (drawing's velocity and camera looks are not followed), grown by the pivot's length.
void addParticleBox(CBoundingBox3D& box, const CBoundingBox3D& modelBox, const CVectorBase* pivot,
                    const CParticleSystemModule* renderer, const SParticleRenderData& data, char* particle) {
    const CParticleSystem* owner = data.mSystem;
    // A negative offset means the system keeps no orientation in its records; reading through it
    // would land outside the field, so zero angles stand in.
    const int32_t orientation = owner->mAttribOffset[eParticleAttribOrientation];
    CXForm local;
    local.setupLocalToParent(*particleField<CVector>(particle, owner->mAttribOffset[eParticleAttribPosition]),
                             orientation >= 0 ? *particleField<CEulerAngles>(particle, orientation) : kZeroEulerAngles);
    CXForm toWorld;
    matrixConcatenate(&toWorld, local, data.mSystemFrame->mLocalToParent);
    CBoundingBox3D placed;
    placed.setToTransformedBox(modelBox, toWorld);
    // Comparing with the shared constant's address skips the evaluation for the default pivot.
    // Growing by the length covers the shift whichever way drawing turns the model: a pivot of (3,
    // 4, 0) grows the box by 5.
    if (pivot != &kFlarionConstantZeroVector) {
        placed.expand(pivot->get(renderer->getAgeT(particle), data.mInstance).length());
    }
    box.add(placed);
}

// The first pass draws everything; later passes draw only lit models.
bool drawsInPass(const SDisplayListCallbackInfo* info, int32_t lit) {
    return isFirstPass(info->mode) || lit != 0;
}

} // namespace

// ---- Shared model ---------------------------------------------------------------------------

CModelRendererModule::CModelRendererModule() : mPivot(&kFlarionConstantZeroVector), mLit(0) {
    mModuleFlags = 0x30;
    // placeModel and addParticleBox read the position without testing its offset, so the system
    // must be asked for it here.
    mAttribMask = attribBit(eParticleAttribPosition) | attribBit(eParticleAttribAge) |
                  attribBit(eParticleAttribLifetime) | attribBit(eParticleAttribOrientation);
}

int CModelRendererModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

uint32_t CModelRendererModule::getDisplayListFlags() {
    // 66 is 2 with 64 added: both answers carry the 2, and only an unlit model adds the 64.
    return mLit ? 2 : 66;
}

bool CModelRendererModule::loadBinary(CInStream& stream) {
    // The name is read into a local because the model instance takes it through setModelName. If
    // this read fails, the instance keeps its former name; a failure after it leaves the new name
    // in place.
    DynamicString model;
    if (!CFlarionModule::loadBinary(stream) || !readEffectName(stream, &model)) {
        return false;
    }
    mModelInstance.setModelName(model);
    return mEffect->readAndAssignVariableBinary(&mPivot, stream) && readLittleEndianInt(stream, &mLit);
}

void CModelRendererModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CVectorBase>(mPivot, variable, &kFlarionConstantZeroVector);
}

void CModelRendererModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CModelRendererModule&>(other);
    // Only the name is carried over. Caching is a separate step, done by cache on the copy.
    mModelInstance.setModelName(from.mModelInstance.getModelName());
    mPivot = from.mPivot;
    mLit = from.mLit;
}

void CModelRendererModule::cache() {
    CParticleSystemModule::cache();
    // An empty name means no model was chosen, so nothing is requested. The error text and
    // messages are local and end with this block.
    if (mModelInstance.getModelName()[0]) {
        String error;
        CStrList messages;
        mModelInstance.cache(error, messages, true);
    }
}

void CModelRendererModule::render(SDisplayListCallbackInfo* info, CEffectInstance* instance) {
    // The cheap tests come first: a pass this module sits out, or a model that is not there, costs
    // no look at the particles.
    if (!drawsInPass(info, mLit) || !mModelInstance.getModelPtr()) {
        return;
    }
    const SParticleRenderData data(instance, this);
    if (!data.mBlock) {
        return;
    }
    const SModelRenderOptions options;
    for (int p = 0; p < data.mBlock->mCount; ++p) {
        char* particle = data.mBlock->records() + p * data.mSystem->mParticleSize;
        CMatrix rotation;
        CVector origin;
        placeModel(this, mPivot, data, particle, &rotation, &origin);
        // The transform set here must be restored before the next particle, or it would carry over
        // into whatever is drawn next. Keep any early exit out of the lines between the two calls.
        CMini3D::instance(rotation, origin);
        mModelInstance.render(*info, options);
        CMini3D::instanceRestore();
    }
}

void CModelRendererModule::calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance) {
    // Emptied before the tests, so each early return hands back an empty box rather than the
    // caller's old contents.
    box.empty();
    const SParticleRenderData data(instance, this);
    if (!data.mBlock || data.mBlock->mCount == 0 || !mModelInstance.getModelPtr()) {
        return;
    }
    // One box serves all particles, as they share the model; only its placement differs.
    const CBoundingBox3D& modelBox = mModelInstance.getBoundingBox();
    for (int p = 0; p < data.mBlock->mCount; ++p) {
        addParticleBox(box, modelBox, mPivot, this, data, data.mBlock->records() + p * data.mSystem->mParticleSize);
    }
    // At least one particle was added by now, because a count of zero returned above, so the check
    // does not see an empty box.
    checkParticleBoundingBox(box, "CModelRendererModule::calculateBoundingBox - Invalid bounding box\n");
}

// ---- Animated model per particle ------------------------------------------------------------

CDeformableModelRendererModule::CDeformableModelRendererModule() : mPivot(&kFlarionConstantZeroVector), mLit(0) {
    mModuleFlags = 0x30;
    // On top of what the static renderer asks for, the last bit requests a model object for each
    // particle, which getParticleModel fetches.
    mAttribMask = attribBit(eParticleAttribPosition) | attribBit(eParticleAttribAge) |
                  attribBit(eParticleAttribLifetime) | attribBit(eParticleAttribOrientation) |
                  attribBit(eParticleAttribDeformableModelInstance);
    // These select the two hooks below: processNew at birth and processParticles after movement.
    mProcessFlags = eParticleProcessNew | eParticleProcessPostMove;
    mAnimationName = "NULL";
}

int CDeformableModelRendererModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

uint32_t CDeformableModelRendererModule::getDisplayListFlags() {
    return mLit ? 2 : 66;
}

// The file order is model name, animation name, pivot, lit. Each read depends on the one before it
// succeeding, so a short stream leaves the remaining fields unchanged.
bool CDeformableModelRendererModule::loadBinary(CInStream& stream) {
    DynamicString model;
    if (!CFlarionModule::loadBinary(stream) || !readEffectName(stream, &model)) {
        return false;
    }
    mTemplateInstance.setModelName(model);
    return readEffectName(stream, &mAnimationName) && mEffect->readAndAssignVariableBinary(&mPivot, stream) &&
           readLittleEndianInt(stream, &mLit);
}

void CDeformableModelRendererModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CVectorBase>(mPivot, variable, &kFlarionConstantZeroVector);
}

void CDeformableModelRendererModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CDeformableModelRendererModule&>(other);
    mTemplateInstance.setModelName(from.mTemplateInstance.getModelName());
    mAnimationName = from.mAnimationName;
    mPivot = from.mPivot;
    mLit = from.mLit;
}

void CDeformableModelRendererModule::cache() {
    CParticleSystemModule::cache();
    if (mTemplateInstance.getModelName()[0]) {
        String error;
        CStrList messages;
        // Needed even though each particle has its own model: render and calculateBoundingBox do
        // nothing for the whole module while the template has no model pointer.
        mTemplateInstance.cache(error, messages, true);
    }
}

void CDeformableModelRendererModule::processNew(CEffectInstance*, SParticleSystemInstance* block, float,
                                                char* particle) {
    // The particle may have no model object; it then lives on without being drawn, and the later
    // hooks make the same test.
    CDeformableModelInstance* model = system()->getParticleModel(block, particle);
    if (!model || !mTemplateInstance.getModelName()[0]) {
        return;
    }
    // Drawing uses the particle's own model, not the template, so the name has to be set and
    // cached on this object at each birth.
    model->setModelName(mTemplateInstance.getModelName());
    String error;
    CStrList messages;
    if (!model->cache(error, messages, true)) {
        return;
    }
    const CSkeleton* skeleton = model->getSkeletonPtr();
    // A model without a skeleton and a name the skeleton lacks both end as -1. The model then
    // starts no animation but can still be drawn.
    const int animation = skeleton ? skeleton->findAnimationByName(mAnimationName, nullptr) : -1;
    if (animation != -1) {
        model->setAnimation(animation, 0.0f, -1.0f, 0);
    }
}

void CDeformableModelRendererModule::processParticles(CEffectInstance*, SParticleSystemInstance* block, float* slices,
                                                      char* records) {
    CParticleSystem* owner = system();
    for (int p = 0; p < block->mCount; ++p) {
        // Records and slices run in parallel: index p picks both the particle's record and the
        // time it advances by.
        CDeformableModelInstance* model = owner->getParticleModel(block, records + p * owner->mParticleSize);
        if (model && model->getModelPtr()) {
            // Each on its own time: particles born apart animate out of step.
            model->advance(slices[p]);
            // The pose is taken after the advance; in the other order the drawn pose would lag one
            // step behind the animation's time.
            model->poseToAnimation();
        }
    }
}

void CDeformableModelRendererModule::render(SDisplayListCallbackInfo* info, CEffectInstance* instance) {
    // The template stands for the whole module here; the particles' own models are tested one by
    // one in the loop.
    if (!drawsInPass(info, mLit) || !mTemplateInstance.getModelPtr()) {
        return;
    }
    const SParticleRenderData data(instance, this);
    if (!data.mBlock) {
        return;
    }
    SDeformableModelRenderOptions options;
    options.setDefaults();
    for (int p = 0; p < data.mBlock->mCount; ++p) {
        char* particle = data.mBlock->records() + p * data.mSystem->mParticleSize;
        CDeformableModelInstance* model = data.mSystem->getParticleModel(data.mBlock, particle);
        // Skips only this particle, before any transform is set, so the others still draw and
        // nothing is left to restore.
        if (!model || !model->getModelPtr()) {
            continue;
        }
        CMatrix rotation;
        CVector origin;
        placeModel(this, mPivot, data, particle, &rotation, &origin);
        CMini3D::instance(rotation, origin);
        model->render(*info, options);
        CMini3D::instanceRestore();
    }
}

void CDeformableModelRendererModule::calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance) {
    box.empty();
    const SParticleRenderData data(instance, this);
    if (!data.mBlock || data.mBlock->mCount == 0 || !mTemplateInstance.getModelPtr()) {
        return;
    }
    for (int p = 0; p < data.mBlock->mCount; ++p) {
        char* particle = data.mBlock->records() + p * data.mSystem->mParticleSize;
        const CDeformableModelInstance* model = data.mSystem->getParticleModel(data.mBlock, particle);
        if (model && model->getModelPtr()) {
            // The box comes from the particle's own model, since each one is at its own point in
            // the animation.
            addParticleBox(box, model->getGoodBoundingBox(), mPivot, this, data, particle);
        }
    }
    // Particles without a model add nothing, so the box can still be empty even with a count above
    // zero. An empty box has its minimum above its maximum and would not pass as a valid one, so
    // the check is left out for it.
    if (box.min.x <= box.max.x) {
        checkParticleBoundingBox(box, "CDeformableModelRendererModule::calculateBoundingBox - Invalid bounding box\n");
    }
}
