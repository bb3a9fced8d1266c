// The renderer's current drawing colour; the other 2D calls are placeholders: no 2D texture is
// cached yet.
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"

void CMini3D::setARGB(uint32_t argb) {
    constantColorA = float(argb >> 24) / 255.0f;
    constantColorR = float((argb >> 16) & 0xff) / 255.0f;
    constantColorG = float((argb >> 8) & 0xff) / 255.0f;
    constantColorB = float(argb & 0xff) / 255.0f;
    if (pAPIDLLsetConstantColor && APImode) {
        pAPIDLLsetConstantColor(constantColorA, constantColorR, constantColorG, constantColorB);
    }
    constantColorARGB = argb;
    gOpacity = int(argb >> 24);
}

void CMini3D::drawSprite(const int*, const int*, int) {}
float CMini3D::getNext2DZ() {
    return 0.0f;
}

// ---- Placeholder: filled and outlined rectangles draw nothing until 2D rectangles are built.
void CMini3D::boxFill(int, int, int, int) {}
void CMini3D::box(int, int, int, int) {}
// ---- End of placeholder.
