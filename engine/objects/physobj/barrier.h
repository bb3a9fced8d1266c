// CBarrier: an invisible, immovable wall placed by level designers. One static box geom stops
// bodies in the rigid-body world and its box answers the engine's collision queries. It can
// be selective: heroes, actors of one class, or actors whose names do not match a wildcard pass
// through it, in the world and in queries alike.
#pragma once

#include "engine/actors/actor.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"

class CGeomContainer;
class dxGeom;

class CBarrier : public CActor {
  public:
    CBarrier();
    ~CBarrier() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    // Also takes the key "filterIgnoredClasses" (any letter case) for ignoredClasses.
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void onEnabled(bool on) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    bool collideWithMe(CCollisionInfo& query) override;

    // ---- Operations ----------------------------------------------------------------------
    // Builds (once) and places the static box geom; false with the container's message.
    bool initODE(String& error);
    // Whether the selection lets this actor through (heroes, ignored classes, names outside
    // the wildcard); an actor-less query passes nothing.
    bool letsPass(CActor* actor) const;
    // The geom's collide filter; the context is the barrier. True lets the pair collide.
    static bool collideFilter(void* context, dxGeom* self, dxGeom* other);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Fields ----------------------------------------------------------------------------
    CVector size; // feet: width (x), height (y), depth (z)
    CGeomContainer* geoms;
    String ignoredClasses;
    String filterBaseName; // not empty: only actors whose names match are stopped
    bool ignoreHeroes;
    int pushCamera; // non-zero: camera queries (purpose 4) see the barrier
    CVector cogOffset;

  private:
    void placeGeom();
};
