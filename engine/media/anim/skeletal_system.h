// The skeletal asset caches: bounded, reference-counted lists of animation files, skeletons and
// skinned models, found by name, filled from files or package chunks, and emptied by the
// unused-asset passes; the skeletal system's start-up and shut-down switch them on and off.
#pragma once

#include "engine/media/anim/skeleton.h"

// Declares the start-up, shut-down and report functions and three caches made wholly of static
// members, so there is one of each per program. The load methods hand out referenced assets, which
// callers release through removeRef, removeReference or removeEntry, depending on the type. The
// package handlers and removeUnused work on the same lists, adding unreferenced entries and
// deleting them.
class CInStream;
class COutStream;
class CStrList;
class String;
class CDeformableModel;
class CDeformableModelCacheEntry;
class CSkeletalAnimation;
class CSkeletalAnimationFile;

// Hard limits on the entries in each list, unreferenced ones included; a load beyond them fails,
// and a package handler stops with a fatal error.
constexpr int kAnimationFileCacheSize = 1400;
constexpr int kSkeletonCacheSize = 48;
constexpr int kDeformableModelCacheSize = 40;
extern const char* const kSkeletonDirectory;

void initSkeletalSystem();
void killSkeletalSystem();
void skeletalModelMemoryUsageReport(COutStream& out, bool verbose);

class CSkeletonCacheEntry : public CSkeleton {
  public:
    void addRef() override;
    void removeRef() override;

    // The entry's slot in cacheList, rewritten whenever another removal or an unused pass moves
    // it.
    int mCacheIndex = -1;
    int mRefCount = 0;
};

class CSkeletonCache {
  public:
    // Returns a listed entry with no references and no content, which the caller has to fill.
    static CSkeletonCacheEntry* allocFromCache(String& error);
    static CSkeleton* load(const char* name, String& error, CStrList& messages);
    static CSkeletalAnimation* getSkeletalAnimation(const char* name);
    // Deletes the entry without looking at its reference count; removeRef calls it at 0.
    static void removeEntry(CSkeletonCacheEntry* entry);
    static void removeUnused(bool verbose);
    static void memoryUsageReport(COutStream& out, bool verbose);
    static int getMemoryUsage(const CSkeleton* skeleton);
    static bool packageHandler__skl(int size, const char* name, CInStream& stream, String& error);

    static CSkeletonCacheEntry* cacheList[kSkeletonCacheSize];
    static int cacheUsedCount;
    static bool initted;
};

class CSkeletalAnimationFileCache {
  public:
    static CSkeletalAnimationFile* allocFromCache(String& error);
    static CSkeletalAnimationFile* find(const char* name);
    static CSkeletalAnimationFile* load(const char* name, String& error, CStrList& messages);
    static void addReference(CSkeletalAnimationFile* file);
    static void removeReference(CSkeletalAnimationFile* file);
    // Binds a newly cached file to every animation of every cached skeleton waiting for it.
    static void bindWaitingAnimations(CSkeletalAnimationFile* file);
    static void removeUnused(bool verbose);
    static void memoryUsageReport(COutStream& out, bool verbose);
    static bool packageHandler__ani(int size, const char* name, CInStream& stream, String& error);

    static CSkeletalAnimationFile* cacheList[kAnimationFileCacheSize];
    static int cacheUsedCount;
    static bool initted;
};

class CDeformableModelCache {
  public:
    static CDeformableModel* allocFromCache(String& error);
    static CDeformableModel* find(const char* name);
    static CDeformableModel* load(const char* name, bool flag, String& error, CStrList& messages);
    // The flag decides whether the last release deletes the model or leaves it cached at count 0.
    static void removeReference(CDeformableModel* model, bool destroy);
    static void removeUnused(bool verbose);
    static void memoryUsageReport(COutStream& out, bool verbose);
    static bool packageHandler__dfm(int size, const char* name, CInStream& stream, String& error);
    // Loads the header only and marks the data as pending, while the handler above loads both.
    static bool packageHandler__sdfm(int size, const char* name, CInStream& stream, String& error);

    // Holds the derived entry type, although the methods above hand out base pointers; the
    // reference count and the slot live in the entry.
    static CDeformableModelCacheEntry* cacheList[kDeformableModelCacheSize];
    static int cacheUsedCount;
    static bool initted;
};
