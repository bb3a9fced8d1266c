// The texture cache's package chunk (see texture_cache.h): packages bring textures in, and the
// textures' own floor reads them.
#include "engine/ground/diagnostics/profile.h"
#include "engine/render/texture_cache.h"

namespace {

ProfileTag profileTag_PACKAGE_1tex("PACKAGE_1tex");

} // namespace

bool packageHandler_1tex(int, const char* name, CInStream& stream, String&) {
    profileBegin(profileTag_PACKAGE_1tex);
    // A package only brings the texture in: whoever uses it takes its own reference.
    int references = textureCacheReferenceCount(name);
    cacheOptimizedTexture(name, false, stream);
    setTextureCacheReferenceCount(name, references);
    profileEnd(profileTag_PACKAGE_1tex);
    return true;
}
