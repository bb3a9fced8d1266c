// Path points and waypoints: invisible marker actors placed in a level. They carry a pose, a
// small bounding box and (path points) a few tags that whoever reads the point interprets; they
// are never drawn, collided with or processed. Scripts take waypoints as arguments, and a
// character reaching a rally point hands on the path point it reached.
#pragma once

#include "engine/actors/actor.h"

class CPathPoint : public CActor {
  public:
    CPathPoint();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    ~CPathPoint() override;
    // Not drawn, collided with or processed; riders stop resting when it moves. The box
    // spans size.x by size.z around the point and size.y up from it.
    bool setup(String& error, CStrList& warnings) override;

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    bool leftSide;
    uint32_t type;
    int32_t fleeCellRule;
    CVector size;
};

class CWayPoint : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    ~CWayPoint() override;
    // Not drawn, collided with or processed; a one-foot box standing on the point.
    bool setup(String& error, CStrList& warnings) override;

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
};
