// The rendering switches (see render_switches.h): everything is drawn until switched off.
#include "engine/scene/render_switches.h"

bool gRenderSet = true;
bool gRenderActors = true;
bool gRenderOpaqueSet = true;
bool gRenderTransparentSet = true;
bool gRenderLightMappedSetGeometry = true;
bool gRenderVertexLitSetGeometry = true;
bool gRenderDynamicLightsOnSetGeometry = true;
bool gRenderSetShadows = true;
bool gRenderActorShadows = true;
bool gRenderGlobalWater = true;
bool gRenderPostProcessFX = true;
bool gRenderEffects = true;
