// The 2D drawing calls the console dialogs make, under the renderer's names, until the
// immediate-mode renderer's 2D path is built: the state calls keep the values callers read
// back, the drawing calls draw nothing.
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"

unsigned CMini3D::constantColorARGB = 0xffffffffu;
int CMini3D::blendFlag = 0;
int CMini3D::alphaRef = 0;

void CMini3D::setARGB(unsigned argb) {
    constantColorARGB = argb;
}
void CMini3D::setDestBlend(int) {}
void CMini3D::setSrcBlend(ESourceBlend) {}
void CMini3D::setFog(int, int, int, float, float, float) {}
void CMini3D::setValidStates() {}
void CMini3D::setAlphaRef(int ref) {
    alphaRef = ref;
}
float CMini3D::getNext2DZ() {
    return 0.0f;
}
void CMini3D::texture(textureStruct*, ETextureStage) {}
void CMini3D::cacheTextureUngracefully(textureStruct*) {}

void setQuickClear(int on) {
    enableQuickClear = on == 1;
}
int getQuickClear() {
    return enableQuickClear ? 1 : 0;
}

int APIDLLpolyListD3DTL(const SD3DTLVertex*, int, const unsigned short*, int, int) {
    return 0;
}
