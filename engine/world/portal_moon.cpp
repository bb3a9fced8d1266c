// Least of the level set's fog query and moon light for the views, until they are built: the
// fog is the set's settings as they stand and the moon is black.
#include "engine/scene/display_list.h"
#include "engine/world/portal_set.h"

#include <cstring>

void CPortalSet::getFog(int* r, int* g, int* b, float* start, float* end, float* maximum) const {
    *r = mFogColor[0];
    *g = mFogColor[1];
    *b = mFogColor[2];
    *start = mFogBegin;
    *end = mFogEnd;
    *maximum = mFogMax;
}

void CPortalSet::getMoon(CDisplayList& list) {
    CActiveLightInfo& moon = list.moonLight;
    std::strcpy(moon.name, "moon");
    moon.lightType = eLightDirectional;
    moon.color = 0;
}
