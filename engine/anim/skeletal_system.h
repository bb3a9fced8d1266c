// The skeletal asset caches: the skeletal system's start-up and shut-down and the package chunk
// handlers of skeletons, skinned models and animation files. They do nothing until the caches
// are built.
#pragma once

class CInStream;

void initSkeletalSystem();
void killSkeletalSystem();

class CSkeletonCache {
  public:
    static void packageHandler__skl(int size, const char* name, CInStream& stream);
    // Frees the entries nothing uses; `list` also lists those still in use.
    static void removeUnused(bool list);
};

class CDeformableModelCache {
  public:
    static void packageHandler__dfm(int size, const char* name, CInStream& stream);
    static void packageHandler__sdfm(int size, const char* name, CInStream& stream);
    static void removeUnused(bool list);
};

class CSkeletalAnimationFileCache {
  public:
    static void packageHandler__ani(int size, const char* name, CInStream& stream);
    static void removeUnused(bool list);
};
