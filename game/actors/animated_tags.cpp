// The tag driver of authored motion (see animated_tags.h).
#include "game/actors/animated_tags.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeleton.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns the numbered animation names of a skinned model into a list of behaviours, then plays the
// model and answers where a tag is and which behaviour is running. init() must come first: without
// a bound model update() does nothing and the lookups report failure. The model is held by plain
// pointer, so it has to outlive its use here. List position and animation index are tied together:
// the playing index minus one is used directly as the position in mBehaviorPatterns.
struct SBehaviorSuffix {
    const char* mSuffix;
    BehaviorPattern::EBehavior mKind;
};

// Tried in this order: a number with several suffixes keeps the first found.
const SBehaviorSuffix kBehaviorSuffixes[] = {
    {"JustMoving", BehaviorPattern::eJustMoving},
    {"Attacking", BehaviorPattern::eAttacking},
    {"NotAttacking", BehaviorPattern::eNotAttacking},
};

// The model's name without its extension; a directory part stays.
void tagsBaseName(const char* modelName, char* out, size_t size) {
    // A name that does not fit is cut short but still terminated. The dot counts as an extension
    // only after the last separator: "sky.v2/tags" stays whole, while "sky/tags.dfm" becomes
    // "sky/tags".
    std::snprintf(out, size, "%s", modelName);
    char* dot = std::strrchr(out, '.');
    const char* slash = std::strrchr(out, '/');
    const char* backslash = std::strrchr(out, '\\');
    if (dot && (!slash || dot > slash) && (!backslash || dot > backslash)) {
        *dot = 0;
    }
}

} // namespace

bool AnimatedTagsForMovementAndBehavior::init(CDeformableModelInstance& model, bool requireBehaviors) {
    // Emptied first, so binding again does not append to the old list.
    mBehaviorPatterns.n(0);
    mBoundModel = &model;
    const CSkeleton* skeleton = model.mSkeleton;
    if (!skeleton) {
        debugPrintf("It appears the model for the animation tags is not properly cached or may even have no skeleton "
                    "associated with it.\n");
        return false;
    }
    char base[128];
    tagsBaseName(model.getModelName(), base, sizeof(base));
    // Numbers start at 1 and the search ends at the first one without a match, so 1, 2 and 4 yield
    // two entries. For "SkyPibbetFormation1.dfm" the first name tried is
    // "SkyPibbetFormation11JustMoving".
    for (int n = 1;; ++n) {
        bool found = false;
        for (const SBehaviorSuffix& s : kBehaviorSuffixes) {
            char name[192];
            std::snprintf(name, sizeof(name), "%s%i%s", base, n, s.mSuffix);
            const int index = skeleton->findAnimationByName(name);
            if (index >= 0) {
                // One entry per number keeps entry i paired with number i + 1. The index stored is
                // the one the skeleton reports, not n.
                mBehaviorPatterns.add(BehaviorPattern{s.mKind, index});
                found = true;
                break;
            }
        }
        if (!found) {
            break;
        }
    }
    if (mBehaviorPatterns.mCount == 0 && requireBehaviors) {
        debugPrintf("There were no properly named animations found in the Animated Tag model %s. They must be named "
                    "similarly to 1JustMoving, 2NotAttacking, 3Attacking, and so on and so forth.\n",
                    model.getModelName());
        return false;
    }
    // A skeleton with a single animation has no index 1 to start (setting it would stop the
    // program): it holds its home pose instead.
    if (skeleton->mNumAnimations > 1) {
        // Started even when no behaviour was collected, so a model with unnumbered animations
        // still plays.
        model.setAnimation(1, 0.0f, 0.0f, 0);
    }
    return true;
}

void AnimatedTagsForMovementAndBehavior::update(float dt) {
    if (!mBoundModel || !mBoundModel->mSkeleton) {
        return;
    }
    // Time moves first, so the pose made next belongs to this frame.
    mBoundModel->advance(dt);
    mBoundModel->poseToAnimation();
}

bool AnimatedTagsForMovementAndBehavior::tryToGetPositionAndOrientationOfTag(const char* tag, CVector& position,
                                                                             CMatrix& orientation) const {
    if (!mBoundModel || !mBoundModel->mSkeleton) {
        return false;
    }
    CXForm x;
    // Read into a local, so that a failed lookup leaves the caller's outputs alone.
    if (!mBoundModel->getTagToBodyMatrix(tag, &x, nullptr, 0)) {
        reportMissingAnimatedTag(tag, *mBoundModel);
        return false;
    }
    x.extractDirMatrix_L2P(&orientation);
    position = x.extractTrans();
    return true;
}

int AnimatedTagsForMovementAndBehavior::calculateCurrentBehaviorIndex() const {
    if (!mBoundModel) {
        return -1;
    }
    // Animation 3 gives 2, the third entry; animation 0 gives -1.
    return mBoundModel->mChannels[0].mAnimation - 1;
}

const BehaviorPattern* AnimatedTagsForMovementAndBehavior::currentBehavior() const {
    const int i = calculateCurrentBehaviorIndex();
    // The upper check also covers a model playing animation 1 with an empty list: index 0 is not
    // below count 0, so the result is null.
    return i >= 0 && i < mBehaviorPatterns.mCount ? &mBehaviorPatterns[i] : nullptr;
}

void reportMissingAnimatedTag(const char* tag, const CDeformableModelInstance& model) {
    debugPrintf("Failed finding tag %s in the Animated Tag model %s. The Pibbet Formation Animated Tag model does not "
                "have correctly named tags or the tag being specified is incorrect.\n",
                tag, model.getModelName());
}
