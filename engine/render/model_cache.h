// The model cache: every loaded model, shared by name with reference counts, filled by loads and
// package chunks and emptied of unreferenced models when assets are released.
#pragma once

class CInStream;
class CModel;
class COutStream;
class CStrList;
class String;

class CModelCache {
  public:
    static constexpr int kCapacity = 256;

    static void init();
    static void kill();
    // The model with one more reference, or null with `error` set.
    static CModel* load(const char* name, String& error, CStrList& warnings);
    static void removeReference(CModel* model); // null is ignored
    static void removeUnused(bool verbose);
    static CModel* allocFromCache(String& error);
    static void memoryUsageReport(COutStream& out, bool verbose);
    static bool packageHandler__smf(int size, const char* name, CInStream& stream, String& error);
    static bool packageHandler__ssmf(int size, const char* name, CInStream& stream, String& error);
    static int sortModelByName(const CModel** a, const CModel** b);

    static CModel* cacheList[kCapacity];
    static int cacheUsedCount;
    static bool initted;
};
