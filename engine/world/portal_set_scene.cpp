// The level set's part in a view's scene passes: beginning a scene's picture and drawing its
// geometry again inside a box (see portal_set.h). The set's own drawing is not built yet, so
// both draw nothing.
#include "engine/world/portal_set.h"

void CPortalSet::clearDisplayList(SDisplayListCallbackInfo*, bool) {}

void CPortalSet::renderSetWithinBox(CBoundingBox3D, bool) {}
