// CAiSplinePath: a spline path placed for characters under AI control. It keeps the plain key
// record and the spline path's properties; at set-up every key's duration becomes the length of
// the segment that starts there, so durations measure distance, and scripts asking whether the
// path is occupied always hear no.
#pragma once

#include "engine/objects/paths/spline_path.h"

class CAiSplinePath : public CSplinePath {
  public:
    CAiSplinePath();
    static CEntity* CreateFunc();

    CEntityClassType* getClassType() const override;
    // The path's set-up, then the re-timing. The key start times and the key time table keep the
    // file's durations until the next path set-up (a moved key, for example).
    bool setup(String& error, CStrList& warnings) override;

    bool isOccupied() const { return false; }

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
};

// bool isOccupied()
void aisplinepath_isOccupied_proxy(void* block);
