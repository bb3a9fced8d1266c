// Placeholders of the back end's render-target entries: nothing is drawn or copied yet.
#include "engine/render/backend/backend_targets.h"

#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/wiirend.h"

int renderTextureCount = 0;

int renderTextureRequestCount() {
    return renderTextureCount > 2 ? renderTextureCount - 2 : 0;
}

int renderCubeMapCount() {
    return 0;
}

void APIDLLsetColorWriteEnable(int) {}
void APIDLLcreateSpecialTextures() {}
int APIDLLfreeSpecialTextures() {
    return 0;
}
int APIDLLsetGlow(float) {
    return 0;
}
int APIDLLbeginRenderToTexture(int, int) {
    return 0;
}
int APIDLLendRenderToTexture() {
    return 0;
}
int APIDLLselectRenderTexture(int, int) {
    return 0;
}
int APIDLLcopyBackBufferToRenderTexture(int, int, float, float, float, float) {
    return 0;
}

void setQuickClear(int on) {
    enableQuickClear = on == 1;
}

bool getQuickClear() {
    return enableQuickClear;
}

bool wiiReInit(bool firstTime) {
    setupGX(firstTime);
    forceStateChanges = true;
    return true;
}
