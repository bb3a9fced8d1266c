// Mirror gizmos: the invisible planes that mirrors reflect in, and their manager, which each
// frame adds one reflection scene (rendered into its reserved render texture) for the nearest
// gizmo the viewer looks at from in front.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"

class CDisplayList;

// The texture stage mirrors sample their reflection from.
constexpr int kReflectionStage = 33;

class CMirrorGizmo : public CActor {
  public:
    static constexpr int kMaxReferences = 256;
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static CEntity* CreateFunc();

    CMirrorGizmo();
    ~CMirrorGizmo() override;
    CEntityClassType* getClassType() const override;
    // "size" is kept with the entity after the table's keys.
    bool writeText(CWriter& writer, String& error) override;
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void onEnabled(bool on) override;
    bool setup(String& error, CStrList& warnings) override;
    void addToDisplayList(CDisplayList& list) override; // adds nothing
    // This frame's reflection on the mirrors' texture stage, or black when the gizmo has none.
    void selectReflectionMap() const;

    // A repeated or 257th mirror is ignored; the first one lists the gizmo with the manager.
    void addActorReference(CActor* actor);
    // The last one to go takes the gizmo off the manager's list.
    void removeActorReference(CActor* actor);

    float farClip = 50.0f;
    float fogStart = 30.0f;
    bool ambientOnly = true;
    CVector planeNormal{0.0f, 0.0f, 0.0f};
    float planeDistance = 0.0f;
    CVector size{2.0f, 2.0f, 0.5f};
    int renderTextureSlot = -1; // the slot rendered into this frame
    int numReferences = 0;
    CActor* references[kMaxReferences];
};

class CMirrorGizmoManager {
  public:
    static constexpr int kMaxGizmos = 128;
    struct SActive {
        CMirrorGizmo* gizmo;
        float distanceSq;
    };

    // Reserves one 256 × 256 render texture while the special-texture table has room.
    void setupSpecialTextures();
    void reset();
    void add(CMirrorGizmo* gizmo);
    void remove(CMirrorGizmo* gizmo);
    // The reflection scene of the nearest gizmo in view, after the scenes in use: 0 or 1.
    int addScenesToDisplayList(CDisplayList& dl);

    int numGizmos = 0;
    CMirrorGizmo* gizmos[kMaxGizmos];
    int slot = -1;
    int numActive = 0;
    SActive active[kMaxGizmos];
};

int activeGizmoDistCmpFunc(const void* a, const void* b);

extern CMirrorGizmoManager* gMirrorGizmoManager;
