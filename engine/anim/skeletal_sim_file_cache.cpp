// The skeletal-simulation definition cache (see skeletal_sim_file_cache.h).
#include "engine/anim/skeletal_sim_file_cache.h"

// The simulation files' own tags come with the bone simulation.
void CSkeletalSimFileCache::addPackageLoadHandlers() {}

void CSkeletalSimFileCache::reset() {}
