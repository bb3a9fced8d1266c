// CMirror: a model whose mirror part shows the live reflection of the mirror gizmo it links to;
// inside another mirror's reflection it shows its static reflection part instead.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/entity_handle.h"
#include "engine/render/model_instance.h"

class CMirrorGizmo;

class CMirror : public CActor {
  public:
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static CEntity* CreateFunc();

    CMirror();
    ~CMirror() override;
    CEntityClassType* getClassType() const override;
    void onEnabled(bool on) override;
    // Caches the model and finds its "*mirror*" and "*reflection*" parts; false without them.
    bool setup(String& error, CStrList& warnings) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;
    // The mirror collides as its box, whatever the query is for.
    bool collideWithMe(CCollisionInfo& info) override;

    int mirrorPart = -1;
    int reflectionPart = -1;
    CModelInstance modelInstance;
    CEntityHandle<CMirrorGizmo> hMirrorGizmo;
};
