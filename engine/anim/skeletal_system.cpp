// The skeletal asset caches (see skeletal_system.h).
#include "engine/anim/skeletal_system.h"

void initSkeletalSystem() {}
void killSkeletalSystem() {}
void CSkeletonCache::packageHandler__skl(int, const char*, CInStream&) {}
void CDeformableModelCache::packageHandler__dfm(int, const char*, CInStream&) {}
void CDeformableModelCache::packageHandler__sdfm(int, const char*, CInStream&) {}
void CSkeletalAnimationFileCache::packageHandler__ani(int, const char*, CInStream&) {}

void CSkeletonCache::removeUnused(bool) {}
void CDeformableModelCache::removeUnused(bool) {}
void CSkeletalAnimationFileCache::removeUnused(bool) {}

CSkeletalAnimation* CSkeletonCache::getSkeletalAnimation(const char*) {
    return nullptr;
}

CSkeletalAnimationFile* CSkeletalAnimationFileCache::load(const char* name, String& error, CStrList&) {
    error.printf("Can't load animation file '%s': animation files are not read yet", name);
    return nullptr;
}

void CSkeletalAnimationFileCache::removeReference(CSkeletalAnimationFile*) {}
