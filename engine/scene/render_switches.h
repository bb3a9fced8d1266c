// The rendering switches the developer can flip as tweak variables ("Rendering" group): the
// material maps and the parts of the scene that are drawn. The scene's drawing reads them.
#pragma once

extern int gDiffuseMapFlag; // 0 or 1
extern int gSpecMapFlag;    // 0 or 1
extern int gBumpMapFlag;    // 0 or 1
extern bool gRenderSet;
extern bool gRenderActors;
extern bool gRenderOpaqueSet;
extern bool gRenderTransparentSet;
extern bool gRenderLightMappedSetGeometry;
extern bool gRenderVertexLitSetGeometry;
extern bool gRenderDynamicLightsOnSetGeometry;
extern bool gRenderSetShadows;
extern bool gRenderActorShadows;
extern bool gRenderGlobalWater;
extern bool gRenderPostProcessFX;
extern bool gRenderEffects;
