// CProp: a model placed in a level. It draws its model, can turn towards the camera, and can
// give the rigid-body world static collision: one geom container per collision part of its
// model, placed at the part's pose. The animated model actor derives from it and re-places the
// geoms through updateGeoms as its model moves.
#pragma once

#include "engine/actors/actor.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/render/model_instance.h"

class CGeomContainer;

// propFlags bits.
constexpr unsigned kPropKeepShadowFlag = 0x1; // keep display flag 4 when the model asks for it
constexpr unsigned kPropFaceCameraHeading = 0x2;
constexpr unsigned kPropFaceCameraPitch = 0x4;

// The prop's fixed display sort bias (build option VELBIN_PROP_SORT_BIAS).
constexpr float kPropSortBias = -9000.0f;

class CProp : public CActor {
  public:
    CProp();
    ~CProp() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    void onEnabled(bool on) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void prepareRender(bool prepare) override;
    void setMipDemand(EMipDemand demand) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;

    // ---- Virtual operations of props -----------------------------------------------------
    // Places every geom at its part's pose at the model's current frame under the actor's
    // transform.
    virtual bool updateGeoms();
    virtual bool createGeoms(String& error, CStrList& warnings);

    // ---- Operations ----------------------------------------------------------------------
    // The geom container of one collision part; null with `error` set when its set-up fails.
    CGeomContainer* addCollisionGeom(int index, String& error, CStrList& warnings);
    // The display node addToDisplayList added last (null when none).
    CDisplayListNode* addPropToDisplayList(CDisplayList& list);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Fields ----------------------------------------------------------------------------
    CModelInstance modelInstance;
    bool useCollisionParts;
    unsigned propFlags;
#if VELBIN_PROP_SORT_BIAS
    bool mUseStupidVelbinBias;
#endif
    Array<CGeomContainer*> geoms; // owned, one per collision part
    int geomCount;

  private:
    void deleteGeoms();
};

// Props are drawn only while set.
extern bool gRenderProps;
