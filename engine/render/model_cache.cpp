// The model cache (see model_cache.h).
#include "engine/render/model_cache.h"

void CModelCache::init() {}
void CModelCache::kill() {}
void CModelCache::packageHandler__smf(int, const char*, CInStream&) {}
void CModelCache::packageHandler__ssmf(int, const char*, CInStream&) {}

void CModelCache::removeUnused(bool) {}
void CModelCache::removeReference(CModel*) {}
