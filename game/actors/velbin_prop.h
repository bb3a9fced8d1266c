// VelbinProp: a placed model, rigid or skinned, that a thrown hammer can destroy or the net
// catch; it then vanishes with an effect, raises its model's statistic and calls its script
// function.
#pragma once

#include "engine/actors/eventobj.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/model_instance.h"
#include "game/core/velbin_actor.h"
#include "game/core/velbin_stats.h"

#include <cstdint>

class VelbinProp : public VelbinActor {
  public:
    VelbinProp();
    ~VelbinProp() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The actor's set-up; the model cached (a skinned one started at a random time of its first
    // animation); the died event bound; the effect cached (a missing one is skipped); the hit
    // statistic.
    bool setup(String& error, CStrList& warnings) override;
    // The skinned model animated; a live prop tests the thrown hammers and registers with the
    // net.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    // Disabling takes the attached blocking volumes with it; enabling brings them back and ends
    // the destroyed effect.
    void onEnabled(bool on) override;
    // Event 75 with this frame's id: caught by the net.
    void doEvent(const VelbinEvent& ev) override;
    // Disabled, dead, the effect started and the died event called.
    virtual void onDeath();

    CModelInstance mStaticModel;
    CDeformableModelInstance mAnimatedModel;
    bool mUseAnimatedModel = false;
    bool mCanBeHammered = false;
    bool mCanBeNetted = false;
    String mDestroyedEffectName;
    CEventCommand mDiedEvent;
    int32_t mNettableId = -1;
    DynamicString mCachedDestroyedEffectName;
    EVelbinStat mHitStat = EVelbinStat(kVelbinStatCount);
    int32_t mDestroyedEffect = 0;
    bool mIsDead = false;

    ENTITY_CLASS_MEMBERS();

  private:
    void raiseHitStat();
    void enableAttachedBlockingVolumes(bool on);
};
