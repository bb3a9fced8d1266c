// The sample cache: a fixed table of 256 samples (one recorded sound each, one ".smp" file or
// package chunk), each held resident (static), streamed while it plays (stream) or loaded the
// first time it plays (demand). Samples are shared through the counting handle HSample; a
// level unload frees the ones nothing holds.
//
// The ".smp" file, little-endian: version (6), the asset build's dependency list, the sample
// count, data offset, data size, format code (2, DSP-ADPCM), channels, bits per sample, sample
// rate, the 108-byte format header (the 96-byte DSP-ADPCM header and 12 bytes nothing reads),
// and the data at its offset. A package chunk has the same fields with the data right after
// the header.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"

#include <cstdint>

class CDisplayList;
class CInStream;
class COutStream;
class CSampleBuffer;
class CStrList;
struct SFileInfo;

constexpr int kMaxSamples = 256;
constexpr int kSampleFileVersion = 6;
constexpr int kSampleFormatHeaderSize = 108;
constexpr int kSampleFormatDSPADPCM = 2;
extern const char* const kSoundDirectory;        // "sound"
extern const char* const kSampleExtensionBinary; // ".smp"

enum ESampleCacheControl {
    eSampleCacheControl_Static = 0,
    eSampleCacheControl_Stream = 1,
    eSampleCacheControl_Demand = 2,
};
extern const char* const cacheControlNames[3]; // "static", "stream", "demand"

class CSampleFormat {
  public:
    void reset();
    // The packet geometry of the format code; null outputs are skipped.
    void getPacketSize(int* samplesPerPacket, int* bytesPerPacket) const;
    // Bytes to samples, the bytes first rounded down to whole packets (mode < 0), up (> 0) or
    // left alone (0); 0 with a message when the format has no packet size.
    int bytesToSamples(int bytes, int mode) const;

    int32_t mType;
    int32_t mChannels;
    int32_t mBitsPerSample;
    int32_t mSampleRate;
    uint8_t mHeader[kSampleFormatHeaderSize]; // as stored: little-endian
};

class CSample {
  public:
    CSample();
    // Empties the name and zeroes the rest; a slot is free exactly when its name is empty.
    void reset();
    bool readSmpHeader(CInStream& in, String& error, CStrList& errors);
    bool getSampleInfoFromFile(const SFileInfo& file, String& error, CStrList& errors);
    // "sound\<name>" into `out` (kPathBufferSize bytes); false only without `out`.
    bool getFilename(char* out) const;
    float samplesToPercent(int samples) const;
    float samplesToSeconds(int samples) const;
    int secondsToSamples(float seconds) const;
    void addReference() { ++mReferenceCount; }
    void removeReference() { --mReferenceCount; }

    String mName; // with ".smp"; empty: a free slot
    int32_t mReferenceCount;
    ESampleCacheControl mCacheControl;
    int32_t mNumSamples;
    int32_t mDataOffset;
    int32_t mDataSize;
    CSampleFormat mFormat;
    CSampleBuffer* mBuffer; // the device buffer holding the data, null when none
};

// A counted reference to a slot of the cache: -1 names nothing. Valid for 0 to 255 (a free
// slot too) while the table exists; every valid handle counts one reference.
class HSample {
  public:
    static constexpr int kInvalidHandle = -1;

    HSample() : mIndex(kInvalidHandle) {}
    HSample(int index);
    HSample(const HSample& other);
    ~HSample();
    HSample& operator=(int index);
    HSample& operator=(const HSample& other);
    bool operator==(const HSample& other) const { return mIndex == other.mIndex; }
    explicit operator bool() const { return valid(); }

    bool valid() const;
    void release();
    CSample* dereference() const;
    const char* getName() const;
    float getLengthInSeconds() const; // -1.0 when invalid

    int mIndex;

  private:
    void addReference() const;
    void removeReference() const;
};

struct SSampleCacheError {
    String mName;
    int mBytes; // the allocation that failed; 0 when no slot was free
};

class CSampleCache {
  public:
    CSampleCache();
    void init();
    void kill();
    // The slot of the sample, found or loaded; -1 with the reason in `error`.
    int cache(const char* name, ESampleCacheControl control, String& error, CStrList& errors);
    // The same from a package chunk (the header, and a static sample's data, from the stream).
    int cache(CInStream& stream, const char* name, ESampleCacheControl control, String& error, CStrList& errors);
    bool openStream(HSample sample);
    bool beginStreaming(HSample sample, bool loop);
    bool closeStream(HSample sample);
    // Starts the one asynchronous load of a demand sample's data.
    bool beginDemandStreaming(HSample sample);
    void process(float dt);
    void removeUnused();
    void getMemoryUsage(int* bytes, int* used);
    void memoryUsageReport(COutStream& out, bool verbose);
    void renderDebug(CDisplayList* list);

    CSample* mSamples; // kMaxSamples slots from init to kill
    Array<SSampleCacheError> mErrors;

  private:
    int findSlot(const char* smpName) const;
    int freeSlot() const;
    void recordError(const char* name, int bytes);
    int loadFromFile(const char* smpName, ESampleCacheControl control, String& error, CStrList& errors);
    int loadFromStream(CInStream& stream, const char* smpName, ESampleCacheControl control, String& error,
                       CStrList& errors);
    // A static sample's buffer and data, from the file or the chunk stream.
    bool loadStaticData(CSample& sample, const char* smpName, const SFileInfo* file, CInStream* stream, String& error);
    int store(int slot, const CSample& scratch);
    int residentBytes(const CSample& sample) const;
};

extern CSampleCache* gSampleCache;
