// Render-to-texture gizmos: cameras that render the level into a texture for the actors that
// show it, and their manager, which each frame adds one scene for the first gizmo whose
// referencing actors can be seen.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/entity_handle.h"

class CDisplayList;

class CRTTGizmo : public CActor {
  public:
    static constexpr int kMaxReferences = 64;
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static CEntity* CreateFunc();

    CRTTGizmo();
    ~CRTTGizmo() override;
    CEntityClassType* getClassType() const override;
    void onEnabled(bool on) override;
    bool setup(String& error, CStrList& warnings) override;
    void addToDisplayList(CDisplayList& list) override; // adds nothing
    virtual CVector getViewPos(CDisplayList& dl);
    virtual CMatrix getViewOrient(CDisplayList& dl);
    // References are kept as handles: an actor deleted while it shows the texture is simply
    // no longer found, and is never read.
    virtual void addActorReference(CActor* actor);

    float zoom = 1.27f;
    float farClip = 64.0f; // 0 or less switches the gizmo off
    CVector planeNormal{0.0f, 0.0f, 1.0f};
    float planeDistance = 0.0f;
    int renderTextureSlot = -1;
    int numReferences = 0;
    CEntityHandle<CActor> references[kMaxReferences];
};

class CRTTGizmoManager {
  public:
    static constexpr int kMaxGizmos = 32;

    void setupSpecialTextures();
    void reset();
    void add(CRTTGizmo* gizmo);
    void remove(CRTTGizmo* gizmo);
    int addScenesToDisplayList(CDisplayList& dl);

    int numGizmos = 0;
    CRTTGizmo* gizmos[kMaxGizmos];
    int slot = -1;
    int numActive = 0;
    CRTTGizmo* active = nullptr;
};

extern CRTTGizmoManager* gRTTGizmoManager;
