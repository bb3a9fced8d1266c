// Subtitles: the timing of the spoken lines of a streamed cinematic. A set lists, per line,
// the dialog-database tag that holds its text and the frames (30 a second) between which it
// shows. Sets come from "_sub" package chunks or from ".subb" files in "data\subtitle", and
// are shared through a small reference-counted cache.
//
// File (little-endian): u32 version 1; the asset build's dependency list; u32 count; count
// records of the dialog tag (NUL-terminated, padded to a multiple of 4 bytes), s32 first frame
// and s32 end frame (exclusive), with 0 <= first <= end.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"

class CInStream;
class CStrList;

extern const char* const kSubtitleDirectory; // "data\subtitle"
constexpr int kSubtitleCacheSize = 32;
constexpr float kSubtitleFramesPerSecond = 30.0f;

class CSubtitleSet {
  public:
    struct SSubtitle {
        DynamicString dbTag;
        int start; // first frame
        int end;   // the frame at which the line ends (exclusive)
    };

    CSubtitleSet();
    ~CSubtitleSet();
    CSubtitleSet(const CSubtitleSet&) = delete;
    CSubtitleSet& operator=(const CSubtitleSet&) = delete;

    void clear();
    // Reads "data\subtitle\<path with extension .subb>"; the set is then called path.
    bool load(const char* path, String& err);
    // Reads a set from the stream and names it; false with err when the data ends early or a
    // line's frames are out of order (a start below 0 or an end before the start). A wrong
    // version is a fatal stop.
    bool loadBinary(CInStream& in, const char* setName, String& err);

    DynamicString name; // compared ignoring case
    Array<SSubtitle> subtitles;
    int cacheIndex;
    int referenceCount; // instances using the set
};

class CSubtitleCache {
  public:
    static void init();
    static void kill();
    // Deletes every set no instance uses and packs the others to the front; with list, names
    // the survivors on the debug output.
    static void removeUnused(bool list);
    // The "_sub" chunk handler: a set of a name already cached is skipped.
    static bool packageHandler__sub(int size, const char* name, CInStream& in, String& error);
    // A cleared set in the next free slot with reference count 0, or null with err.
    static CSubtitleSet* allocFromCache(String& err);
    // The cached set of this name (case ignored), or null.
    static CSubtitleSet* find(const char* name);
    // Drops one reference; a set nobody uses leaves the cache and is deleted.
    static void release(CSubtitleSet* set);

    static int getUsedCount() { return cacheUsedCount; }
    static CSubtitleSet* getSet(int slot) { return cacheList[slot]; }

  private:
    static CSubtitleSet* cacheList[kSubtitleCacheSize];
    static int cacheUsedCount;
    static bool initted;
};

class CSubtitleSetInstance {
  public:
    CSubtitleSetInstance();
    ~CSubtitleSetInstance();
    CSubtitleSetInstance(const CSubtitleSetInstance&) = delete;
    CSubtitleSetInstance& operator=(const CSubtitleSetInstance&) = delete;

    void freeMemory();
    // Takes the set called name from the cache, or loads it; true when the instance has a
    // set. errors is not written.
    bool cache(const char* name, String& err, CStrList& errors);
    // Selects the first subtitle showing at frame; true when the selection changed.
    bool update(int frame);
    // The current subtitle's dialog tag and its duration in seconds; null without a set, and
    // null with a duration of 0 when none is current.
    const char* getCurrentDbTag(float* duration) const;

    CSubtitleSet* getSet() const { return set; }
    int getCurrent() const { return current; }

  private:
    int current;
    CSubtitleSet* set;
};
