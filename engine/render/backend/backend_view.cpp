// Placeholders of the back end's viewport, projection, transform and light-colour entries: they
// keep the state the other back-end files read and do nothing else yet.
#include "engine/render/backend/backend_view.h"

int pixelsX = 0, pixelsY = 0;
float windowX1 = 0.0f, windowY1 = 0.0f;
float zMin = 1.0f, zMax = 8192.0f;
int desiredProjectionMode = 0;

void APIDLLsetViewport(int, int, int, int) {}
void APIDLLsetProjection(int, float, float, float, float) {}
int APIDLLsetConstantColor(float, float, float, float) {
    return 0;
}
int APIDLLsetAmbientLightColor(float, float, float) {
    return 0;
}
int APIDLLsetLightColor(int, float, float, float) {
    return 0;
}
void APIDLLsetTransform(const SInstanceFrame*) {}
int APIDLLsetMaxSpecularPower(float) {
    return 0;
}
