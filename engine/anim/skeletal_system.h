// The skeletal asset caches: the skeletal system's start-up and shut-down and the package chunk
// handlers of skeletons, skinned models and animation files. They do nothing until the caches
// are built.
#pragma once

#include "engine/files/strings/kstring.h"

class CInStream;
class CStrList;
class CSkeletalAnimationFile;

// ---- Least form until animations are built: a skeleton's animation names its file.
class CSkeletalAnimation {
  public:
    String mFileName;
};

void initSkeletalSystem();
void killSkeletalSystem();

class CSkeletonCache {
  public:
    static void packageHandler__skl(int size, const char* name, CInStream& stream);
    // The first animation of that name (ignoring case) over the cached skeletons; null for none
    // (no skeleton is cached until the cache is built).
    static CSkeletalAnimation* getSkeletalAnimation(const char* name);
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
    // The file with one more reference; null with the reason when it cannot be loaded (always,
    // until animation files are read).
    static CSkeletalAnimationFile* load(const char* name, String& error, CStrList& messages);
    // Null is ignored.
    static void removeReference(CSkeletalAnimationFile* file);
};
