// The back end's viewport, projection, object-to-view transforms, constant and ambient colours
// and directional light colours. The front end speaks in a 640 x 480 virtual screen with row-vector
// matrices and +z forward; GX in frame-buffer pixels with column-vector 3x4 matrices and -z
// forward: the conversions happen here, and the draws read the results through the globals.
#pragma once

#include "platform/gx/gx.h"

#include <cstdint>

struct SInstanceFrame;

extern int pixelsX, pixelsY;      // viewport size in frame-buffer pixels
extern float windowX1, windowY1;  // viewport origin in frame-buffer pixels
extern float zMin, zMax;          // near and far distances of the current projection
extern int desiredProjectionMode; // 1 orthographic, else 0
extern Mtx44 perspectiveProjectionMatrix, orthoProjectionMatrix, screenSpaceOrthoProjectionMatrix;
// Entry 0: the current object-to-view matrix (GX_PNMTX0); entry 1: screen-space drawing
// (GX_PNMTX1), the identity with z negated.
extern Mtx posMatrix[2], nrmMatrix[2];
extern GXColor ambientLightColor, constantColor;
extern float lightR[8], lightG[8], lightB[8];
extern float specularShininess;
extern int32_t directionalLightsChanged; // bit per light whose GX light object must be rebuilt

void APIDLLsetViewport(int x, int y, int width, int height);
void APIDLLsetProjection(int mode, float xScale, float yScale, float zNear, float zFar);
int APIDLLsetConstantColor(float a, float r, float g, float b);
int APIDLLsetAmbientLightColor(float r, float g, float b);
int APIDLLsetLightColor(int light, float r, float g, float b);
void APIDLLsetTransform(const SInstanceFrame* frame);
int APIDLLsetMaxSpecularPower(float power);
