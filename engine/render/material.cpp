// Materials and the material cache (see material.h).
#include "engine/render/material.h"

float CMaterial::currentTime = 0.0f;

void CMaterialGen2::select(CMaterial*) {}

void CMaterialCache::init() {}
void CMaterialCache::kill() {}
void CMaterialCache::packageHandler__mat(int, const char*, CInStream&) {}
void CMaterialCache::cacheStockMaterials() {}
