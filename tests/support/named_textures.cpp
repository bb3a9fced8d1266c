// Named textures on a scratch disc (see named_textures.h).
#include "tests/support/named_textures.h"

#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/texture_asset_writer.h"

#include <string>

// Writes one small white texture file per name to a scratch disc and starts the texture system
// over it, shutting that down again on destruction. The files are added before the disc is
// mounted, and the cache is reset after that, so that lookups begin afresh with the new disc in
// place.
CNamedTextureDisc::CNamedTextureDisc(std::initializer_list<const char*> names) : mDisc(std::make_unique<CTempDisc>()) {
    initTexture(8);
    for (const char* name : names) {
        mDisc->add(std::string("art/") + name + ".tex",
                   makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
    }
    mDisc->mount();
    CMini3D::resetTextureCache();
}

CNamedTextureDisc::~CNamedTextureDisc() {
    killTexture();
    APIDLLresetTextureCache();
}

textureStruct handleOf(const char* name) {
    textureStruct h;
    h.setName(name);
    return h;
}
