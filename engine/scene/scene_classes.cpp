// Start-up registration of the scene views and HUD overlay (see scene_classes.h).
#include "engine/scene/scene_classes.h"

void VolFogGlobals::initClass() {}

void OverlayGlobals::initClass() {}

void CSkyBox::initClass() {}

void SDamageInfo::initClass() {}

void SDOFPlanes::initClass() {}

CEntityClassType CMirror::registryEntry("CMirror");

void CMirror::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CMirrorGizmo::registryEntry("CMirrorGizmo");

void CMirrorGizmo::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CRTTGizmo::registryEntry("CRTTGizmo");

void CRTTGizmo::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CVolFog::registryEntry("CVolFog");

void CVolFog::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType CVolLite::registryEntry("CVolLite");

void CVolLite::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
