// The cue cache: the cue block of the sound definition file ("sound\<name>.snb"), kept for the
// whole run. A cue is what game code and scripts ask for by name: its playback settings and a
// tree of sounds whose leaves name samples. Caching a cue caches the samples of its sounds;
// HSound handles count a cue's users, and removeUnused gives back the samples of cues nobody
// holds. Dialog cues (channel 1) are also found by their short name.
//
// The cue block, little-endian (b32: a word read as a boolean; strings zero-terminated, no
// padding): the cue count, then per cue its name, limiter type, limit, channel, priority, 3D
// (b32), volume, random volume, pitch, random pitch, fade in, fade out, stop when silent (b32),
// the eight speaker volumes in the order 0, 1, 2, 3, 6, 7, 4, 5, minimum and maximum distance,
// the sound count and the sound nodes. A node: kind; for a sample (1) its name, cache control
// and loop (b32); for kind 3 crossfade (b32) and crossfade time; then the child count and the
// children. Cues stand in ascending case-insensitive order of their names: lookups are binary
// searches.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/sound/sample_cache.h"

#include <cstdint>

class CDisplayList;
class CInStream;
class CStrList;

// An instance has three voice slots, and sound i plays in slot i: a cue plays at most three
// sounds, and the loader refuses cues with more.
constexpr int kMaxCueSounds = 3;
constexpr int kMaxCueNameLength = 64;
// Deeper sound trees are taken for damaged data.
constexpr int kMaxSoundTreeDepth = 16;

extern const char* const limiterTypeNames[1]; // 0 "fail"

// Node kinds of a sound tree.
enum ESoundType : int32_t {
    eSoundType_Longest = 0,   // group: its length is the longest child's
    eSoundType_Sample = 1,    // leaf
    eSoundType_Sum = 2,       // group: its length is the sum of its children
    eSoundType_Crossfade = 3, // group: the longest child, and the crossfade settings
};

// One node of a cue's sound tree.
class CSound {
  public:
    CSound();
    bool loadBinary(CInStream& in, String& error, CStrList& warnings);
    bool isOneshot() const;
    float getLengthInSeconds() const;

    int32_t mType;
    Array<CSound> mSounds;
    DynamicString mName;   // kind 1: the sample's name, language rule applied
    int32_t mCacheControl; // kind 1: ESampleCacheControl
    bool mLoop;            // kind 1: the sample loops; groups: every child loops
    HSample mSample;       // kind 1: the cached sample
    bool mCrossfade;       // kind 3: move on to the cue's next sound by a crossfade
    float mCrossfadeTime;  // kind 3: play time in seconds at which it begins
    int32_t mLastSelected; // the child chosen last, -1 none

  private:
    bool loadNode(CInStream& in, String& error, CStrList& warnings, int depth);
};

class CSoundCue {
  public:
    CSoundCue();
    void reset();
    void addReference() { ++mReferenceCount; }
    void removeReference() { --mReferenceCount; }
    bool loadBinary(CInStream& in, String& error, CStrList& warnings);
    bool isOneshot() const;
    float getLengthInSeconds() const;

    // Names live as long as the file's cues: on the engine heap, not the fast string heap.
    DynamicString mName;
    DynamicString mShortName; // channel 1: the name after its last '/'; empty on other channels
    int32_t mReferenceCount;
    int32_t mLimiterType;
    int32_t mLimit; // most live, not keyed-off instances
    int32_t mChannel;
    int32_t mPriority;
    bool mSpatial;
    float mVolume;
    float mRandomVolume; // an instance's factor is drawn in (1 - range, 1]
    float mPitch;
    float mRandomPitch; // octaves
    float mFadeIn;
    float mFadeOut;
    bool mStopWhenSilent;
    float mSpeakerVolumes[8]; // only live tuning passes them to voices
    float mMinDist;
    float mMaxDist;
    Array<CSound> mSounds;
};

struct SDialogTag {
    DynamicString mName; // a dialog cue's short name
    int32_t mCue;
};
int dialogTagCmpFunc(const SDialogTag* a, const SDialogTag* b);

// Group records nothing in the file fills; the cache keeps their array.
struct CSoundCueGroup {};

class CSoundCache {
  public:
    void init();
    void kill();
    // The cue block; false with the reason for damaged data (a negative count, a tree nested
    // too deeply). Cues of more than three sounds are left out with a warning.
    bool loadBinary(CInStream& in, String& error, CStrList& warnings);
    // The index of the cue, -1 when none; samples are not cached.
    int find(const char* name) const;
    // find, then caches the cue's samples; -1 with the reason when the cue does not exist.
    int cache(const char* name, String& error, CStrList& errors);
    // Gives back the samples of cues nothing references.
    void removeUnused();
    void process(float dt);               // nothing to do
    void renderDebug(CDisplayList* list); // nothing to show
    void getMemoryUsage(int* bytes, int* count) const;
    int getCount() const { return mCues.mCount; }
    CSoundCue* getCue(int index) { return index >= 0 && index < mCues.mCount ? &mCues[index] : nullptr; }

    Array<CSoundCueGroup> mGroups;
    Array<CSoundCue> mCues;
    Array<SDialogTag> mDialogTags;
};

extern CSoundCache* gSoundCache;

// Reads a 4-byte value and stores whether it is non-zero; false on a short read.
bool readBinary(CInStream& in, bool* out);
// The sound files' fields, little-endian: a short read leaves the target as it was.
void readSoundWord(CInStream& in, int32_t* out);
void readSoundFloat(CInStream& in, float* out);
// A zero-terminated name without padding; what was read when the data ends first.
void readSoundName(CInStream& in, String& out);

// The language rule: a sample name that begins with the code of language 1 ("en-US", any
// case) has that prefix replaced by the whole `currentCode` in lower case.
void localizeSampleName(String& name, const char* currentCode);
