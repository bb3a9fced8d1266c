// Running an effect's instances: set-up, the step each frame, following an attachment, and the
// instance's display-list node with its renderers culled and sorted per group (see effect.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/float_variables.h"
#include "engine/media/effects/orient_variables.h"
#include "engine/media/effects/particle_system.h"
#include "engine/media/effects/vector_variables.h"
#include "engine/render/mini3d.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"

namespace {

// Takes an effect instance from set-up through its per-frame step to its draw. setupEffectInstance
// must succeed first; process then advances age and state, follows the attachment, rebuilds the
// frame transforms and steps the child modules. addToDisplayList culls and sorts the renderers
// into a node, and effectRenderCallback later draws from that node's data. The instance's mState
// ties the steps together: process retires an instance, while addToDisplayList puts it to sleep
// and wakes it.
ProfileTag profileTag_process("CEffect_process");
ProfileTag profileTag_addToDisplayList("CEffect_addToDisplayList");
ProfileTag profileTag_render("effectRenderCallback");

// What the effect's node carries into its draw: this frame's sorted renderers per group.
struct SEffectNodeData {
    // Plain pointers: effect and instance must both still exist when the node is drawn.
    CEffect* mEffect;
    CEffectInstance* mInstance;
    // Must stay the last member, because addToDisplayList shortens the node data by cutting unused
    // lists off the end.
    SRenderGroup mLists[CEffect::kMaxRenderGroups];
};

// Node flags the effect's node starts with: sorted by depth, unlit, transparent.
constexpr int kEffectNodeFlags = 0x2042;

// One reversed axis is enough. A box with min equal to max, a single point, is not empty.
bool isEmpty(const CBoundingBox3D& box) {
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

// The product of a vector with itself is its dot product. Squared distances sort in the same order
// as distances, so no root is needed.
float distanceSq(const CVector& a, const CVector& b) {
    const CVector d = b - a;
    return d * d;
}

// Expects a code-input variable: a type that is not one of the three named cases is read as a
// colour.
SCodeInputSlot defaultSlot(const CFlarionVariable* variable) {
    SCodeInputSlot slot;
    slot.mVariable = variable;
    slot.mValue[0] = slot.mValue[1] = slot.mValue[2] = 0.0f;
    switch (variable->mType) {
    case eFlarionVariable_FloatCodeInput:
        slot.mValue[0] = static_cast<const CFloatCodeInput*>(variable)->mDefault;
        break;
    case eFlarionVariable_VectorCodeInput: {
        const CVector& v = static_cast<const CVectorCodeInput*>(variable)->mDefault;
        slot.mValue[0] = v.x;
        slot.mValue[1] = v.y;
        slot.mValue[2] = v.z;
        break;
    }
    case eFlarionVariable_OrientCodeInput: {
        const CEulerAngles& e = static_cast<const COrientCodeInput*>(variable)->mDefault;
        slot.mValue[0] = e.pitch;
        slot.mValue[1] = e.heading;
        slot.mValue[2] = e.bank;
        break;
    }
    default:
        // mARGB shares its storage with mValue, so this overwrites the zero put into mValue[0].
        slot.mARGB = static_cast<const CColorCodeInput*>(variable)->mDefault;
        break;
    }
    return slot;
}

} // namespace

// Stops at the first failure and undoes nothing here; what was already set up stays with the
// instance for its destructor. Slots come last, so a module that asks for a code input during
// setupInstance gets the getter's fallback value, not the variable's default.
bool CEffect::setupEffectInstance(CEffectInstance* instance) {
    for (int i = 0; i < mModuleCount; ++i) {
        if (!mModules[i]->setupInstance(instance)) {
            return false;
        }
    }
    const int frames = mFrames.getFrameCount();
    if (!instance->mFrameInstances.setFrameInstanceCount(frames, instance)) {
        debugPrintf("FLARION: Failed to set frame instance count of %d! (max is %d)\n", frames,
                    SQfxFrameInstanceArray::kMaxFrameInstances);
        return false;
    }
    for (int i = 0; i < instance->mFrameInstances.mCount; ++i) {
        instance->mFrameInstances.mInstances[i]->mEffectInstance = instance;
    }
    if (mCodeInputCount > 0) {
        auto* slots =
            static_cast<SCodeInputSlot*>(instance->allocInstanceMemory(mCodeInputCount * int(sizeof(SCodeInputSlot))));
        if (!slots) {
            return false;
        }
        int n = 0;
        // Slots follow the order of mVariables, and the test on n keeps the writes inside the
        // block even if the list holds more code inputs than mCodeInputCount.
        for (int i = 0; i < mVariables.mCount && n < mCodeInputCount; ++i) {
            if (isFlarionCodeInputType(mVariables[i]->mType)) {
                slots[n++] = defaultSlot(mVariables[i]);
            }
        }
        instance->mCodeInputs = slots;
    }
    return true;
}

void CEffect::process(float dt, CEffectInstance* instance) {
    ProfileScope scope(profileTag_process);
    if (instance->mState == eEffectInactive || instance->mState == eEffectHibernating) {
        return;
    }
    instance->mAge += dt;
    // A released instance lives on while an enabled particle system still has particles; a
    // disabled one does not hold it.
    if (instance->mState == eEffectReleased) {
        bool holding = false;
        for (int i = 0; i < mModuleCount && !holding; ++i) {
            const CFlarionModule* m = mModules[i];
            holding = m->getType() == eFlarionModule_ParticleSystem && m->mEnabled &&
                      static_cast<const CParticleSystem*>(m)->getParticleCount(instance) > 0;
        }
        if (!holding) {
            instance->mState = eEffectInactive;
            return;
        }
    }
    // With a duration of 2 seconds and steps of 0.5, the fourth step brings the age to 2.0 and
    // releases the instance. That step still runs to its end; the search for remaining particles
    // starts with the next one.
    if (instance->mDuration > 0.0f && instance->mAge >= instance->mDuration) {
        instance->mState = eEffectReleased;
    }
    // Comes before the transforms, which are built from the position and orientation it updates.
    processAttachment(instance);
    // Frame instance 0 carries the effect's own placement. It is written before computeAllXForms
    // so that the other frames are computed against this step's placement.
    if (SQfxFrameInstance* own = instance->mFrameInstances.getFrameInstance(0)) {
        own->mLocalToParent.setupLocalToParent(instance->mPosition, instance->mOrientation);
        own->mParentToLocal.setupParentToLocal(instance->mPosition, instance->mOrientation);
    }
    mFrames.computeAllXForms(instance->mAge, instance);
    if (mEnabled) {
        for (int i = 0; i < mChildCount; ++i) {
            mChildren[i]->process(dt, instance);
        }
    }
}

// Whatever is missing, be it a pointer, the model or the tag, leaves the instance at its last
// placement.
void CEffect::processAttachment(CEffectInstance* instance) {
    if (instance->mAttachType == eAttachPointers) {
        if (instance->mAttachPosition) {
            instance->mPosition = *instance->mAttachPosition;
        }
        if (instance->mAttachOrientation) {
            instance->mOrientation = *instance->mAttachOrientation;
        }
        return;
    }
    if (instance->mAttachType != eAttachModel) {
        return;
    }
    const CDeformableModelInstance* model = instance->mAttachModel;
    if (!model || !model->getModelPtr() || !instance->mAttachPosition || !instance->mAttachOrientation) {
        return;
    }
    CXForm inModel;
    // A bone index takes precedence; -1 selects the lookup by tag name.
    if (instance->mAttachBone != -1) {
        inModel = model->getOneMatrix(instance->mAttachBone);
    } else if (!model->getTagToBodyMatrix(instance->mAttachTag, &inModel, nullptr, 0)) {
        debugPrintf("FLARION: Can't find tag '%s' in model '%s' to which effect '%s' is attached\n",
                    instance->mAttachTag, model->getModelName(), static_cast<const char*>(mEffectName));
        return;
    }
    inModel.noScale();
    CXForm world;
    world.setupLocalToParent(*instance->mAttachPosition, *instance->mAttachOrientation);
    // The factor on the left applies first: from tag or bone space into the model, then from the
    // model into the world.
    const CXForm placed = inModel * world;
    instance->mPosition = placed.extractTrans();
    placed.extractDirMatrix_L2P(&instance->mOrientation);
}

void CEffect::addToDisplayList(CDisplayList& list, CEffectInstance* instance) {
    ProfileScope scope(profileTag_addToDisplayList);
    if (!mEnabled) {
        return;
    }
    if (instance->mState == eEffectHibernating) {
        // An effect none of whose modules had a box sleeps with empty bounds: it wakes on the
        // sphere test that put it to sleep, or it would never wake.
        const bool seen = isEmpty(instance->mBounds) ? list.checkSphere(instance->mPosition, 1.0f, 2) != 0
                                                     : (list.checkBox(instance->mBounds, 2) & 0x2) != 0;
        if (!seen) {
            return;
        }
        instance->mState = eEffectActive;
    }
    // A sleeping instance is skipped by process, so one that has just woken needs its transforms
    // computed here before its modules are asked for boxes.
    mFrames.computeAllXForms(instance->mAge, instance);

    SEffectNodeData data;
    data.mEffect = this;
    data.mInstance = instance;
    instance->mBounds.empty();
    CBoundingBox3D total;
    const CVector camera = list.view ? list.view->mPos : CMini3D::getViewPosition();
    int flags = kEffectNodeFlags;
    int groups = 0;
    // A count of -1 ends the groups, while a count of 0 is a valid empty group and keeps its
    // place.
    for (; groups < kMaxRenderGroups && mRenderGroups[groups].mCount != -1; ++groups) {
        const SRenderGroup& group = mRenderGroups[groups];
        SRenderGroup& sorted = data.mLists[groups];
        float distances[SRenderGroup::kMaxModules];
        sorted.mCount = 0;
        for (int k = 0; k < group.mCount; ++k) {
            CFlarionModule* module = mModules[group.mModules[k]];
            if (!module->mEnabled) {
                continue;
            }
            CBoundingBox3D box;
            module->calculateBoundingBox(box, instance);
            if (isEmpty(box)) {
                continue;
            }
            const int moduleFlags = int(module->getDisplayListFlags());
            // Added before the visibility test, so mBounds also covers modules out of view and can
            // serve as the wake-up box. total takes only the visible ones.
            instance->mBounds.add(box);
            if (!(list.checkBox(box, moduleFlags) & kNodeAnyPass)) {
                continue;
            }
            total.add(box);
            // Bit 0x40 survives only if all visible modules have it, whereas a single visible
            // module is enough to set 0x80. Visible flags 0x42 and 0x02 therefore leave 0x40
            // cleared.
            if (!(moduleFlags & 0x40)) {
                flags &= ~0x40;
            }
            if (moduleFlags & 0x80) {
                flags |= 0x80;
            }
            // Farthest first; a module as far as some already listed goes after them.
            const float d = distanceSq(camera, box.center());
            int at = sorted.mCount++;
            // Insertion from the end: with squared distances 100 and 25 listed, a new 49 moves 25
            // up one place and lands between them. The strict comparison keeps equal distances in
            // listed order.
            while (at > 0 && distances[at - 1] < d) {
                distances[at] = distances[at - 1];
                sorted.mModules[at] = sorted.mModules[at - 1];
                --at;
            }
            distances[at] = d;
            sorted.mModules[at] = group.mModules[k];
        }
    }
    // If all places are taken there is no end mark, and readers stop at kMaxRenderGroups instead.
    if (groups < kMaxRenderGroups) {
        data.mLists[groups].mCount = -1;
    }

    if (isEmpty(total)) {
        // Sleep is only for an endless, active instance whose position is out of view too. Since
        // process skips sleepers, an attached one would stop following its target, so attachment
        // rules sleep out, as do code inputs.
        if (mDefaultDuration == 0.0f && instance->mState == eEffectActive &&
            !list.checkSphere(instance->mPosition, 1.0f, 2) && instance->mAttachType == eAttachNone &&
            mCodeInputCount <= 0) {
            instance->mState = eEffectHibernating;
        }
        return;
    }
    // Only the groups in use and the end mark travel with the node.
    const int used = groups < kMaxRenderGroups ? groups + 1 : groups;
    const int bytes = int(sizeof(SEffectNodeData)) - (kMaxRenderGroups - used) * int(sizeof(SRenderGroup));
    CDisplayListNode* node = list.addNodeNoTrivialReject(total, effectRenderCallback, flags, bytes, &data);
    if (node) {
        node->sortBias = mSortBias;
        if (instance->mChainCallback) {
            instance->mChainCallback(list, node, instance->mChainData);
        }
    }
}

void effectRenderCallback(SDisplayListCallbackInfo* info) {
    ProfileScope scope(profileTag_render);
    const auto* data = static_cast<const SEffectNodeData*>(info->node->userData);
    for (int g = 0; g < CEffect::kMaxRenderGroups && data->mLists[g].mCount != -1; ++g) {
        const SRenderGroup& sorted = data->mLists[g];
        for (int k = 0; k < sorted.mCount; ++k) {
            CFlarionModule* module = data->mEffect->mModules[sorted.mModules[k]];
            // Enabled flags are tested again at draw time, so a module switched off after the node
            // was added is not drawn. A module without a parent is not drawn either.
            if (module->mEnabled && module->mParent && module->mParent->mEnabled) {
                module->render(info, data->mInstance);
            }
        }
    }
}
