// Cinematic skeleton models: placed actors that show an animated skinned model without a
// character's walking, physics or AI (props and extras that scenes animate). A model may take its
// looks from a character info file, may carry cloth, plays animations named by script, stands
// still while a streamed cinematic poses it, and can play an animation in step with another
// cinematic model (its master), placed at the master's "sync" tag. The model is its instance's
// poser, so the animation's signal, sound and effect events reach it.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"

class CCharacterInfo;
class CCharacterInfoVariant;
class CClothSim;

class CCinematicSkeletonModel : public CActor, public IDeformableModelPoser {
  public:
    CCinematicSkeletonModel();
    ~CCinematicSkeletonModel() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getMemorySizeInBytes() const override;
    bool writeText(CWriter& writer, String& error) override;
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override; // keeps the last position
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override; // nothing under cinematic control
    void onCinematApplied() override;
    void prepareRender(bool prepare) override;
    void setMipDemand(EMipDemand demand) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    void* getDFMInstancePtr() override { return &modelInstance; }
    // Signal events go to processAnimationSignal; sound and effect events play at their bone,
    // tag or the model by their chance.
    void animationEventHandler(const SAnimationEvent* event) override;

    // Starts the animation on channel 0 from frame 0; prints a line when the skeleton has none.
    void setAnimation(const char* name);
    // This model becomes the master of `withWhom`, both playing the animation from frame 0;
    // false (nothing linked) when either lacks it.
    bool syncWith(CCinematicSkeletonModel* withWhom, const char* name);
    void stopSync();
    void syncWithMaster(float dt);
    void processClothSim(float dt);
    void processAnimationSignal(const SAnimationEvent* event);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CVector mLastPos;
    CCharacterInfo* mCharInfo;
    CCharacterInfoVariant* mCharInfoVariant;
    int32_t mClothFidelity; // the variant's cloth value: 0 none, 1 to 3 the step kind
    CClothSim* mClothSim;
    String charInfoFilename;
    String charInfoVariantName;
    CDeformableModelInstance modelInstance;
    int32_t useCollision;
    // Signal 1's hook, "void <actor>_onSignal(@CCinematicSkeletonModel csm)": scripts name the
    // model by the one script class it has.
    CEventCommand eventToRaiseAtSignal;
    bool castShadows;
    CCinematicSkeletonModel* mSyncMaster;
    CCinematicSkeletonModel* mSyncSlave;
    int32_t mSavedProcessPriority;
};
