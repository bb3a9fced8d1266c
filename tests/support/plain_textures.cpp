// The cached white and black textures (see plain_textures.h).
#include "tests/support/plain_textures.h"

#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/texture_asset_writer.h"

#include <string>

// Starts the texture system, puts a white and a black texture on a scratch disc and has the
// renderer cache them. The files are added and the disc mounted before the cache is reset and
// filled, since filling needs them in reach.
CCachedPlainTextures::CCachedPlainTextures() : mDisc(std::make_unique<CTempDisc>()) {
    initTexture(5);
    // 0x000000FF sets only the alpha byte, which makes it opaque black.
    const struct {
        const char* name;
        unsigned rgba; // 0xRRGGBBAA
    } kTextures[] = {{"white", 0xFFFFFFFFu}, {"_swatch_gray_000", 0x000000FFu}};
    for (const auto& t : kTextures) {
        const unsigned rgba = t.rgba;
        mDisc->add(std::string("art/") + t.name + ".tex",
                   makeTexFile(3, {makeTestImage(8, 8, [rgba](int, int) { return rgba; })}));
    }
    mDisc->mount();
    CMini3D::resetTextureCache();
    CMini3D::cache2DTextures();
}

CCachedPlainTextures::~CCachedPlainTextures() {
    killTexture();
    APIDLLresetTextureCache();
}
