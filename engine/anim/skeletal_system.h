// The skeletal animation system's start-up, shut-down and package chunk handlers.
#pragma once

class CInStream;

void initSkeletalSystem();
void killSkeletalSystem();

class CSkeletonCache {
  public:
    static void packageHandler__skl(int size, const char* name, CInStream& stream);
};

class CDeformableModelCache {
  public:
    static void packageHandler__dfm(int size, const char* name, CInStream& stream);
    static void packageHandler__sdfm(int size, const char* name, CInStream& stream);
};

class CSkeletalAnimationFileCache {
  public:
    static void packageHandler__ani(int size, const char* name, CInStream& stream);
};

class CSkeletalSimFileCache {
  public:
    static void addPackageLoadHandlers();
};
