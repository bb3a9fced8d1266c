// The rendering switches the developer can flip as tweak variables ("Rendering" group): the
// parts of the scene that are drawn. The scene's drawing reads them. (The material maps'
// switches are the materials': engine/render/material.h.)
#pragma once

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
