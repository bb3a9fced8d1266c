// The back end's viewport, projection, object-to-view transforms, constant and ambient colours
// and directional light colours.
#pragma once

#include "platform/gx/gx.h"

struct SInstanceFrame;

// State the render-state set-up sends with each draw (defined beside it).
extern Mtx posMatrix[2], nrmMatrix[2]; // 0: object to view; 1: screen space
extern Mtx44 perspectiveProjectionMatrix, orthoProjectionMatrix, screenSpaceOrthoProjectionMatrix;
extern GXColor ambientLightColor, constantColor;
extern float lightR[8], lightG[8], lightB[8];
extern float specularShininess;
extern int directionalLightsChanged; // lights whose light object must be rebuilt

extern int pixelsX, pixelsY;      // viewport size in frame-buffer pixels
extern float windowX1, windowY1;  // viewport origin in frame-buffer pixels
extern float zMin, zMax;          // near and far distances of the current projection
extern int desiredProjectionMode; // 0 perspective, else orthographic

void APIDLLsetViewport(int x, int y, int width, int height);
void APIDLLsetProjection(int mode, float xScale, float yScale, float zNear, float zFar);
int APIDLLsetConstantColor(float a, float r, float g, float b);
int APIDLLsetAmbientLightColor(float r, float g, float b);
int APIDLLsetLightColor(int light, float r, float g, float b);
void APIDLLsetTransform(const SInstanceFrame* frame);
int APIDLLsetMaxSpecularPower(float power);
