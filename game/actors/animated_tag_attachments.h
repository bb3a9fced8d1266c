// VelbinAnimatedTagAttachments: plays a skinned tags model at its own placement (never drawn) and
// carries up to 15 other actors, each on one named tag of that model, placing them every frame.
// Script starts, stops, toggles and restarts the animation.
#pragma once

#include "engine/actors/entity_handle.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "game/actors/animated_tags.h"
#include "game/core/velbin_actor.h"

class VelbinAnimatedTagAttachments : public VelbinActor {
  public:
    static constexpr int kNumSlots = 15;
    // The tags model a new actor names: the first sky formation's.
    static constexpr const char* kDefaultTagsModel = "SkyPibbetFormation1.dfm";

    VelbinAnimatedTagAttachments();
    ~VelbinAnimatedTagAttachments() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The actor's set-up, the tags model cached and bound (numbered behaviours not required),
    // the carried actors placed once.
    bool setup(String& error, CStrList& messages) override;
    // Advances the model while animating, then places every carried actor on its tag.
    void process(float dt) override;
    void addToDisplayList(CDisplayList&) override {}
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}
    void aboutToRemoveActor(CActor*) override {}

    void startAnimating() { mIsAnimating = true; }
    void stopAnimating() { mIsAnimating = false; }
    void toggleAnimating() { mIsAnimating = !mIsAnimating; }
    // Animation 1 from its first frame, posed at once; the animating flag is kept.
    void resetAnimation();

    CDeformableModelInstance mTagsModel;
    bool mShouldStartAnimated = false;
    bool mShouldModifyOrientation = true; // false: carried actors keep their own orientation
    bool mDrawPaths = true;               // kept with the level; nothing reads it
    CEntityHandle<CActor> mActors[kNumSlots];
    DynamicString mTags[kNumSlots];
    bool mIsAnimating = false;
    AnimatedTagsForMovementAndBehavior mTagDriver;

    ENTITY_CLASS_MEMBERS();

  private:
    void placeCarriedActors();
};

// The natives (argument blocks as the script machine passes them).
void VelbinAnimatedTagAttachments_startAnimating_proxy(void* block);
void VelbinAnimatedTagAttachments_stopAnimating_proxy(void* block);
void VelbinAnimatedTagAttachments_toggleAnimating_proxy(void* block);
void VelbinAnimatedTagAttachments_resetAnimation_proxy(void* block);
