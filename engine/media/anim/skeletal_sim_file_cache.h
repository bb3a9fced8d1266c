// The skeletal-simulation definition cache: the raw text of cloth (".jug") and rag-doll
// (".sbs") definitions kept in memory by name, so that every actor using a definition parses it
// from memory. Entries come from package chunks ("_sbs", "_jug") or from the "skeletal"
// directory on first use; they are freed only all together.
#pragma once

#include <cstdint>

class CInStream;
class CInStreamMemory;
class String;

extern const char* const kBoneSimDirectory; // "skeletal"

constexpr int kSkeletalSimCacheSize = 64;
constexpr int kSkeletalSimNameSize = 64;
constexpr uint32_t kSkeletalSimChunkVersion = 1;

class CSkeletalSimFileCache {
  public:
    struct SEntry {
        uint8_t* mBytes;
        int32_t mByteCount;
        char mName[kSkeletalSimNameSize];
    };

    static void addPackageLoadHandlers();
    // Chunk layout: u32 version (1), u32 size n, n bytes of text (words little-endian).
    static bool packageHandler__sbs(int tag, const char* name, CInStream& stream, String& error);
    static bool packageHandler__jug(int tag, const char* name, CInStream& stream, String& error);
    // Finds or reads the named definition and opens stream over its bytes; false with a
    // message when the file is missing or unreadable.
    static bool cache(const char* name, CInStreamMemory& stream, String& error);
    static void reset();

    static SEntry cacheEntries[kSkeletalSimCacheSize];
    static int cacheUsedCount;

  private:
    static SEntry* find(const char* name);
    static SEntry* takeEntry(); // fatal when the table is full
};
