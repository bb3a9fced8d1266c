// Screen-space pictures (see screen_picture.h).
#include "tests/support/screen_picture.h"

#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"

void setUpScreenPicture(int width, int height) {
    // The screen-space path maps to the screen's size: bring the back end up afresh under the
    // default settings, whatever mode an earlier test left it in.
    resetBackEndUnderVirtualTime();
    setupScreen();
    String error;
    loadDLL(error); // the front end reaches the back end through the table
    APImode = 1;
    APIDLLresetTextureCache();
    resetTextureStages();
    resetRenderStateMemory();
    initTexture(8);

    GXSetScissor(0, 0, uint32_t(width), uint32_t(height));
    GXSetCullMode(GX_CULL_NONE);
    desiredProjectionMode = 1;
    enableLighting = false;
    multiTextureBlendMode = 0;
    srcBlend = GX_BL_SRCALPHA;
    destBlend = GX_BL_INVSRCALPHA;
    blendMode = GX_BM_BLEND;
    zCompare = GX_LEQUAL;
    enableFog = false;
    constantColor = GXColor{255, 255, 255, 255};
    forceZBufferOff = false;
    CMini3D::setValidStates();
    // The viewport and the screen-space projection follow the window, scaled to the EFB.
    CMini3D::setWindow(0.0f, 0.0f, float(width), float(height));
    clearWholeEFB();
    gOpacity = 255;
}

void tearDownScreenPicture() {
    killTexture();
    unloadDLL();
    APImode = 0;
    APIDLLresetTextureCache();
    resetRenderStateMemory();
}
