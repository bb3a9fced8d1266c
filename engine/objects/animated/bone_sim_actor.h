// Bone-simulation actors: a level actor showing a skinned model whose bones are moved by a cloth,
// a rag-doll, or both (plants that sway in the wind and react to hits, things dragged along a
// camera path). CBoneSimActor is the class levels place; it adds only its registration.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "engine/media/anim/deformable_model_instance.h"

class CCameraPathActor;
class CClothSim;
class CSoftBodySim;

class CBoneSimActorBase : public CActor {
  public:
    // type: the class identity the object reports (the placed class uses its own).
    explicit CBoneSimActorBase(CEntityClassType* type = &registryEntry);
    ~CBoneSimActorBase() override;

    CEntityClassType* getClassType() const override { return mClassType; }
    void onEnabled(bool on) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void startProcessing() override;
    void stopProcessing(EStopProcessingReason reason) override;
    void prepareRender(bool prepare) override;
    void setMipDemand(EMipDemand demand) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    bool getHurt(SDamageInfo& damage) override;
    dxBody* getODEBody(CVector* point) override;
    float getMass() override;
    void* getDFMInstancePtr() override { return &modelInstance; }
    CVector getInertialVelocity() override;

    void setMaxWind(const CVector& v) { mMaxWind = v; }
    void setMinWind(const CVector& v) { mMinWind = v; }
    // Drags rag-doll bone boneIndex along the camera path; nothing without a path or a
    // rag-doll, while already following, or for an index outside the rag-doll's bones.
    void followCameraPath(int boneIndex);
    void stopFollowingCameraPath() { mFollowing = false; }
    void followPath(float dt);

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CEntityClassType* mClassType;
    CDeformableModelInstance modelInstance;
    CDeformableModelInstance shadowModelInstance;
    CClothSim* mCloth;
    CSoftBodySim* mSoftBody;
    int32_t hasClothSim;
    int32_t hasSoftBodySim;
    CVector mMaxWind, mMinWind;
    bool collideWithActors;
    bool rendersShadow;
    bool selfCollision;
    bool collideWithSetOnly;
    CEntityHandle<CActor> hCameraPath;
    CCameraPathActor* mCameraPath;
    bool deleteAtEndOfPath;
    int32_t mFollowBone;
    float mPathTime;
    bool mFollowing;

  private:
    bool hasRagdoll() const { return mSoftBody && hasSoftBodySim; }
    void startRagdoll();
};

class CBoneSimActor {
  public:
    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
};
