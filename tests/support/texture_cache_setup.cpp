// The texture cache set-up for drawing tests (see texture_cache_setup.h).
#include "tests/support/texture_cache_setup.h"

#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "tools/content/texture_asset_writer.h"

// The back end's table is loaded before the texture cache starts, and the disc is mounted after
// both files are written, because cache2DTextures has to find them there.
CTextureCacheSetup::CTextureCacheSetup(int slots) {
    String error;
    loadDLL(error);
    APImode = 1;
    initTexture(slots);
    mDisc.add("art/white.tex", makeTexFile(3, {makeTestImage(4, 4, [](int, int) { return 0xFFFFFFFFu; })}));
    mDisc.add("art/_swatch_gray_000.tex", makeTexFile(3, {makeTestImage(4, 4, [](int, int) { return 0x000000FFu; })}));
    mDisc.mount();
    CMini3D::cache2DTextures();
    // Corners and other built vertices go to the renderer's scratch buffer.
    alignas(32) static float scratch[4096];
    // The replacement buffer is static, so it outlives this object; it holds 4096 floats, or 16384
    // bytes, which bounds what a test may build in it.
    mSavedScratch = CMini3D::tempVertexBuffer;
    CMini3D::tempVertexBuffer = scratch;
}

// Textures are released while the back end's table is still loaded. The members go after this
// body, the scratch disc before the file system reset.
CTextureCacheSetup::~CTextureCacheSetup() {
    CMini3D::tempVertexBuffer = mSavedScratch;
    killTexture();
    unloadDLL();
    APIDLLresetTextureCache();
    APImode = 0;
}

void CTextureCacheSetup::add(const std::string& discPath, const std::string& bytes) {
    mDisc.add(discPath, bytes);
    mDisc.mount();
}
