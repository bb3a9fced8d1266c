// The tag attachments actor (see animated_tag_attachments.h).
#include "game/actors/animated_tag_attachments.h"

#include "engine/actors/actor.h"
#include "engine/actors/property_rows.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeleton.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstdio>
#include <new>

namespace {

// Moves actors along with named tags of a hidden animated model. setup() caches the model, binds
// the tag driver to it and places the actors once; that order matters because the driver needs the
// skeleton. After that, process() advances the driver only while mIsAnimating is set, yet places
// the actors on each call, so they still follow a moving body when the animation is stopped. The
// script proxies find their receiver in the argument block, then change that flag or restart the
// animation. Driver and actor share mTagsModel: the driver poses it and placeCarriedActors() reads
// tags from it.
constexpr unsigned kTagAttachmentsActorFlags = 9; // the actor default

// The proxies test the result for null and then do nothing, so a call without a usable receiver
// has no effect.
VelbinAnimatedTagAttachments* tagAttachmentsSelf(void* block, const char* method) {
    return static_cast<VelbinAnimatedTagAttachments*>(
        kelvoArgReceiver(block, 0, int(sizeof(VelbinAnimatedTagAttachments)), "VelbinAnimatedTagAttachments", method));
}

} // namespace

// void startAnimating()
void VelbinAnimatedTagAttachments_startAnimating_proxy(void* block) {
    if (VelbinAnimatedTagAttachments* a = tagAttachmentsSelf(block, "startAnimating")) {
        a->startAnimating();
    }
}

// void stopAnimating()
void VelbinAnimatedTagAttachments_stopAnimating_proxy(void* block) {
    if (VelbinAnimatedTagAttachments* a = tagAttachmentsSelf(block, "stopAnimating")) {
        a->stopAnimating();
    }
}

// void toggleAnimating()
void VelbinAnimatedTagAttachments_toggleAnimating_proxy(void* block) {
    if (VelbinAnimatedTagAttachments* a = tagAttachmentsSelf(block, "toggleAnimating")) {
        a->toggleAnimating();
    }
}

// void resetAnimation()
void VelbinAnimatedTagAttachments_resetAnimation_proxy(void* block) {
    if (VelbinAnimatedTagAttachments* a = tagAttachmentsSelf(block, "resetAnimation")) {
        a->resetAnimation();
    }
}

ENTITY_CLASS_RECORD(VelbinAnimatedTagAttachments, VelbinActor, &VelbinAnimatedTagAttachments::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinAnimatedTagAttachments)));

// Properties and natives have separate guards, because the script machine may not be running yet
// when the rows are first added; a later call can then still export the natives.
void VelbinAnimatedTagAttachments::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinAnimatedTagAttachments C;
    CEntityClassType& c = registryEntry;
    // This key belongs to the first row added below, so finding it means the whole set is already
    // there.
    if (!c.findProperty("mTagsModel")) {
        const SPropertyRow rows[] = {
            {P::eDataDFMInstance, "Tags Model", "mTagsModel", ENTITY_MEMBER_OFFSET(C, mTagsModel),
             int(sizeof(CDeformableModelInstance))},
            {P::eDataBool, "Start Animated", "mShouldStartAnimated", ENTITY_MEMBER_OFFSET(C, mShouldStartAnimated), 1},
            {P::eDataBool, "Modify Orientation?", "mShouldModifyOrientation",
             ENTITY_MEMBER_OFFSET(C, mShouldModifyOrientation), 1},
            {P::eDataBool, "Draw Paths", "mDrawPaths", ENTITY_MEMBER_OFFSET(C, mDrawPaths), 1},
        };
        addPropertyRows(c, rows, int(sizeof(rows) / sizeof(rows[0])));
        // The rows keep pointers to their keys: one lasting copy of each.
        static char actorKeys[kNumSlots][16];
        // Sixteen bytes are enough for both kinds of key: the longest, "mActors[14]", takes 11
        // characters and the terminator. A larger kNumSlots must still fit.
        static char tagKeys[kNumSlots][16];
        for (int i = 0; i < kNumSlots; ++i) {
            std::snprintf(actorKeys[i], sizeof(actorKeys[i]), "mActors[%d]", i);
            std::snprintf(tagKeys[i], sizeof(tagKeys[i]), "mTags[%d]", i);
            // Actor and tag rows alternate, which keeps the pair of one slot together. Slot i lies
            // i element sizes past the start of its array, so slot 2 is at the offset of mActors
            // plus two handle sizes.
            c.add(P::eDataActorHandle, "Actor", actorKeys[i],
                  ENTITY_MEMBER_OFFSET(C, mActors) + unsigned(i * int(sizeof(CEntityHandle<CActor>))), true,
                  int(sizeof(CEntityHandle<CActor>)));
            c.add(P::eDataString, "Tag", tagKeys[i],
                  ENTITY_MEMBER_OFFSET(C, mTags) + unsigned(i * int(sizeof(DynamicString))), true,
                  int(sizeof(DynamicString)));
        }
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"void startAnimating()", VelbinAnimatedTagAttachments_startAnimating_proxy},
        {"void stopAnimating()", VelbinAnimatedTagAttachments_stopAnimating_proxy},
        {"void toggleAnimating()", VelbinAnimatedTagAttachments_toggleAnimating_proxy},
        {"void resetAnimation()", VelbinAnimatedTagAttachments_resetAnimation_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport(
            "void VelbinAnimatedTagAttachments::startAnimating{@VelbinAnimatedTagAttachments}()")) {
        kelvoExportNatives("VelbinAnimatedTagAttachments", kNatives);
    }
}

// Returns null when memory runs out, since the allocation does not throw.
CEntity* VelbinAnimatedTagAttachments::CreateFunc() {
    return new (std::nothrow) VelbinAnimatedTagAttachments;
}

// Only names the model; a level may replace the name before setup() caches it.
VelbinAnimatedTagAttachments::VelbinAnimatedTagAttachments() {
    mTagsModel.setModelName(kDefaultTagsModel);
}

VelbinAnimatedTagAttachments::~VelbinAnimatedTagAttachments() {
    for (CEntityHandle<CActor>& h : mActors) {
        h = CEntityHandle<CActor>();
    }
}

bool VelbinAnimatedTagAttachments::setup(String& error, CStrList& messages) {
    if (!VelbinActor::setup(error, messages)) {
        return false;
    }
    // Assigned after the base set-up, so these values stand whatever that call wrote.
    actorFlags = kTagAttachmentsActorFlags;
    restOnActorValid = false;
    // The constructor gives a default name, so this catches a name that was blanked afterwards.
    if (mTagsModel.getModelName()[0] == 0) {
        error = "A Tags Model has not been specified.";
        return false;
    }
    if (!mTagsModel.cache(error, messages, true)) {
        error = "The Tags Model cannot be found or is not valid.";
        return false;
    }
    // Passing false accepts a model without numbered behaviours; init() then fails only when there
    // is no skeleton.
    if (!mTagDriver.init(mTagsModel, false)) {
        error = "The provided Tags Model does not contain any properly named animations.";
        return false;
    }
    placeCarriedActors();
    // The driver has already selected animation 1 if there is one. This flag decides whether
    // process() moves it on or leaves it at its start.
    mIsAnimating = mShouldStartAnimated;
    debugPrintf("%s successfully init'd\n", getName());
    return true;
}

void VelbinAnimatedTagAttachments::process(float dt) {
    if (mIsAnimating) {
        mTagDriver.update(dt);
    }
    placeCarriedActors();
}

void VelbinAnimatedTagAttachments::resetAnimation() {
    const CSkeleton* skeleton = mTagsModel.mSkeleton;
    // Without an animation 1 (or before set-up) there is nothing to restart.
    if (!skeleton || skeleton->mNumAnimations < 2) {
        return;
    }
    mTagsModel.setAnimation(1, 0.0f, -1.0f, 0);
    // Posed here because process() poses the model only while animating; a stopped model would
    // otherwise keep showing its old pose.
    mTagsModel.poseToAnimation();
}

void VelbinAnimatedTagAttachments::placeCarriedActors() {
    if (!mTagsModel.mSkeleton) {
        return;
    }
    const CMatrix& r = bodyMatrix;
    for (int i = 0; i < kNumSlots; ++i) {
        CActor* carried = mActors[i].get();
        // A slot needs both a live actor and a tag name; half-filled slots are skipped without a
        // message.
        if (!carried || static_cast<const char*>(mTags[i])[0] == 0) {
            continue;
        }
        CXForm tag;
        // A missing tag leaves its actor where it was and does not stop the other slots. The
        // message repeats on each placement.
        if (!mTagsModel.getTagToBodyMatrix(mTags[i], &tag, nullptr, 0)) {
            reportMissingAnimatedTag(mTags[i], mTagsModel);
            continue;
        }
        const CVector p = tag.extractTrans();
        // Rotates the tag's body-space offset by the body matrix, then adds the body position.
        // With pos (10, 0, 5), matrix rows (0, -1, 0), (1, 0, 0), (0, 0, 1) and p (1, 2, 3), the
        // result is (10 - 2, 0 + 1, 5 + 3) = (8, 1, 8).
        const CVector world(pos.x + r.m0 * p.x + r.m1 * p.y + r.m2 * p.z, pos.y + r.m3 * p.x + r.m4 * p.y + r.m5 * p.z,
                            pos.z + r.m6 * p.x + r.m7 * p.y + r.m8 * p.z);
        CMatrix orientation;
        if (mShouldModifyOrientation) {
            CMatrix t;
            tag.extractDirMatrix_L2P(&t);
            // Combines the body's rotation with the tag's, so the carried actor turns with both.
            matrixConcatonate(&orientation, r, t);
        } else {
            // setPos() is given a matrix in either case, so the actor's own angles are converted
            // to one.
            orientation = GenMatrix(carried->orient);
        }
        carried->setPos(&world, &orientation);
    }
}
