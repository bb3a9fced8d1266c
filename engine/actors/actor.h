// CActor: the actor base plus the four operations of actors that can die, spawn and be
// carried. Concrete actors and the game's actor base derive from it.
#pragma once

#include "engine/actors/actor_base.h"

class CDeformableModelInstance;
struct SDeformableModelDisplayListData;

// Told of each node a skinned model was added as, with the node's snapshot.
typedef void (*DfmDisplayListCallback)(CDisplayList& list, CDisplayListNode* node,
                                       SDeformableModelDisplayListData* data, void* userData);

class CActor : public CActorBase {
  public:
    CEntityClassType* getClassType() const override;
    ~CActor() override;

    // ---- Virtual operations------------------------
    virtual int getDeadState(); // non-zero when dead
    // True while a rag-doll simulation moves the actor; actors without one never are.
    virtual bool isSoftBodyActive();
    virtual bool canSpawn();
    virtual void spawn(const CVector& pos, const CEulerAngles& orient);
    virtual bool canCarryMe();

    // A skinned model in two nodes, the opaque packets first and the translucent ones second,
    // the first linked to the second. Returns the first node added, or null.
    CDisplayListNode* addDfmInstanceToDisplayList(CDisplayList& list, CDeformableModelInstance* dfm,
                                                  DfmDisplayListCallback callback, void* userData);
    // The same without the box test, with the model's own node flags (the opaque node also casts
    // shadows).
    CDisplayListNode* addDfmInstanceToDisplayListNoTrivialReject(CDisplayList& list, CDeformableModelInstance* dfm,
                                                                 DfmDisplayListCallback callback, void* userData);

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
};
