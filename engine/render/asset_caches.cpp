// Renderer asset caches (see asset_caches.h).
#include "engine/render/asset_caches.h"

// Starts the material clock at zero and defines the model, material and font cache hooks with
// empty bodies, so package chunks are left unread.
float CMaterial::currentTime = 0.0f;

void CModelCache::init() {}
void CModelCache::kill() {}
void CModelCache::packageHandler__smf(int, const char*, CInStream&) {}
void CModelCache::packageHandler__ssmf(int, const char*, CInStream&) {}
void CMaterialCache::init() {}
void CMaterialCache::kill() {}
void CMaterialCache::packageHandler__mat(int, const char*, CInStream&) {}
void CFontCache::init() {}
void CFontCache::kill() {}
