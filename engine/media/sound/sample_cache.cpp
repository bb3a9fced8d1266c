// The sample cache and the sample file (see sample_cache.h).
#include "engine/media/sound/sample_cache.h"

#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sample_stream.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/sound_device.h"
#include "engine/render/font.h"
#include "engine/scene/safe_area.h"
#include "engine/services/fonts/engine_fonts.h"

#include <cstdio>
#include <cstring>
#include <new>

// Keeps sound samples in a fixed table of slots, where an empty name marks a free slot. A cache
// call looks the name up and, on a miss, fills a scratch sample from a file or stream, checks it,
// loads static data at once and stores it in a free slot. HSample handles hold a slot index and
// maintain the slot's reference count, which removeUnused reads to decide what to release. Streams
// are passed on to gStreamManager, while demand samples get their buffer in beginDemandStreaming.
// init must run before anything can be cached.
const char* const kSoundDirectory = "sound";
const char* const kSampleExtensionBinary = ".smp";
// Indexed by the cache control's numeric value, so the order here is tied to that enum and the
// length to the bound in controlName.
const char* const cacheControlNames[3] = {"static", "stream", "demand"};

namespace {
CSampleCache ourSampleCache;

// Used for error text, so a value outside the table gives "unknown" instead of reading past the
// array.
const char* controlName(int control) {
    return control >= 0 && control < 3 ? cacheControlNames[control] : "unknown";
}

// Copies four bytes out with memcpy because the header is a plain byte array with no promise of
// alignment. Only the copy goes through FixBytes; the header keeps its bytes as they were read.
uint32_t headerWord(const uint8_t* header, int at) {
    uint32_t word;
    std::memcpy(&word, header + at, 4);
    FixBytes<uint32_t>(word);
    return word;
}

// A resident or demand voice plays the header's start to end nibble, counted from the data's
// first byte: both must lie in the sample's own data, or the mixer reads whatever memory
// follows it. A sample without data, or of another format, gets no buffer to play.
bool addressesInData(const CSample& s, const char* smpName, String& error) {
    if (s.mFormat.mType != kSampleFormatDSPADPCM || s.mDataSize < 1) {
        return true;
    }
    // The two words sit at byte offsets 16 and 20 of the format header.
    const uint32_t start = headerWord(s.mFormat.mHeader, 16);
    const uint32_t end = headerWord(s.mFormat.mHeader, 20);
    // A byte holds two nibbles and end is itself played, so it must be strictly below twice the
    // size: 100 bytes hold nibbles 0 to 199, and an end of 200 is refused. The 64-bit product
    // cannot overflow.
    if (start <= end && uint64_t(end) < 2 * uint64_t(s.mDataSize)) {
        return true;
    }
    error.printf("Sample '%s' plays nibbles %u to %u, outside its %d bytes of data", smpName, start, end, s.mDataSize);
    return false;
}

// A demand sample's data is read from its file when it first plays: it must lie inside it.
bool dataInFile(const CSample& s, const SFileInfo& file) {
    return s.mDataOffset >= 0 && s.mDataSize >= 0 &&
           int64_t(s.mDataOffset) + int64_t(s.mDataSize) <= int64_t(file.unpackedSize);
}

} // namespace

CSampleCache* gSampleCache = &ourSampleCache;

// ---- CSampleFormat --------------------------------------------------------------------------

void CSampleFormat::reset() {
    mType = mChannels = mBitsPerSample = mSampleRate = 0;
    std::memset(mHeader, 0, sizeof mHeader);
}

// Gives the smallest block that converts evenly between bytes and samples for the current type.
// Some types scale the bytes by the channel count and others ignore it: type 1 with two channels
// gives 1024 samples in 304 bytes, while type 2 gives 14 in 8 whatever mChannels says. An unlisted
// type gives 0 and 0, which bytesToSamples treats as failure. Either pointer may be null if the
// caller doesn't want that value.
void CSampleFormat::getPacketSize(int* samplesPerPacket, int* bytesPerPacket) const {
    int samples = 0, bytes = 0;
    switch (mType) {
    case 1:
        samples = 1024;
        bytes = 152 * mChannels;
        break;
    case 2:
        samples = 14;
        bytes = 8;
        break;
    case 4:
        samples = 256;
        bytes = 134 * mChannels;
        break;
    case 5:
    case 8:
        samples = 1;
        // One sample for every channel at once: two channels of 16 bits make 4 bytes.
        bytes = mChannels * mBitsPerSample / 8;
        break;
    case 6:
        samples = 28;
        bytes = 16;
        break;
    default:
        break;
    }
    if (samplesPerPacket) {
        *samplesPerPacket = samples;
    }
    if (bytesPerPacket) {
        *bytesPerPacket = bytes;
    }
}

// Converts through the packet size, with mode choosing what happens to a partial packet: negative
// drops it, positive counts it as whole, zero converts it in proportion. For type 2, 20 bytes give
// 28, 42 and 35 samples in that order.
int CSampleFormat::bytesToSamples(int bytes, int mode) const {
    int samples = 0, packetBytes = 0;
    getPacketSize(&samples, &packetBytes);
    if (samples == 0 || packetBytes == 0) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleFormat::bytesToSamples", "Could not calculate packet size\n");
        return 0;
    }
    // Widened because the byte count times the samples per packet can exceed 32 bits before the
    // division brings it down again.
    int64_t b = bytes;
    if (mode < 0) {
        b = b / packetBytes * packetBytes;
    } else if (mode > 0) {
        b = (b + packetBytes - 1) / packetBytes * packetBytes;
    }
    return int(b * samples / packetBytes);
}

// ---- CSample ---------------------------------------------------------------------------------

CSample::CSample() {
    reset();
}

// Returns the entry to the free state, since an empty name is what freeSlot looks for. The buffer
// pointer is only cleared here, not released, so a caller that owns a buffer must release it
// first, as removeUnused does.
void CSample::reset() {
    mName = "";
    mReferenceCount = 0;
    mCacheControl = eSampleCacheControl_Static;
    mNumSamples = mDataOffset = mDataSize = 0;
    mFormat.reset();
    mBuffer = nullptr;
}

// Reads the fields in file order, so the sequence of reads is the format. On return the stream
// stands just after the format header.
bool CSample::readSmpHeader(CInStream& in, String& error, CStrList&) {
    int32_t version = 0;
    readSoundWord(in, &version);
    // Checked before anything else is read, because the layout that follows is only known for this
    // version.
    if (version != kSampleFileVersion) {
        error.printf("Wrong sample binary version %d, should be %d", version, kSampleFileVersion);
        return false;
    }
    // The dependency list lies between the version and the sample fields and has to be stepped
    // over to reach them.
    skipAssetBuildDependencyList(in);
    readSoundWord(in, &mNumSamples);
    readSoundWord(in, &mDataOffset);
    readSoundWord(in, &mDataSize);
    readSoundWord(in, &mFormat.mType);
    readSoundWord(in, &mFormat.mChannels);
    readSoundWord(in, &mFormat.mBitsPerSample);
    readSoundWord(in, &mFormat.mSampleRate);
    in.read(mFormat.mHeader, kSampleFormatHeaderSize);
    return true;
}

bool CSample::getSampleInfoFromFile(const SFileInfo& file, String& error, CStrList& errors) {
    char ext[kPathBufferSize];
    splitFilename(file.name, nullptr, nullptr, nullptr, ext);
    // Refused by extension before the file is opened. Names that come through the cache calls
    // already have this extension.
    if (__kav_stricmp(ext, kSampleExtensionBinary) != 0) {
        error.printf("Unknown file extension '%s'", ext);
        return false;
    }
    CInStreamFile in;
    if (!in.open(file, eFileModeBinary)) {
        error.printf("Can't open file '%s'", file.name);
        return false;
    }
    bool ok = readSmpHeader(in, error, errors);
    // Closed whether or not the header was accepted; the sample data is loaded separately, by the
    // buffer.
    in.close();
    return ok;
}

// Builds the path from the sound directory and the sample's name, for example sound\boom.smp. The
// caller's array must hold at least kPathBufferSize characters.
bool CSample::getFilename(char* out) const {
    if (!out) {
        return false;
    }
    std::snprintf(out, kPathBufferSize, "%s\\%s", kSoundDirectory, static_cast<const char*>(mName));
    return true;
}

float CSample::samplesToPercent(int samples) const {
    // The result is a fraction, not a number out of a hundred: sample 500 of 1000 gives 0.5.
    return float(samples) / float(mNumSamples);
}

float CSample::samplesToSeconds(int samples) const {
    return float(samples) / float(mFormat.mSampleRate);
}

int CSample::secondsToSamples(float seconds) const {
    // The conversion to int drops any part of a sample: 0.00015 seconds at 10000 samples a second
    // is 1.5, and gives 1.
    return int(seconds * float(mFormat.mSampleRate));
}

// ---- HSample ---------------------------------------------------------------------------------

HSample::HSample(int index) : mIndex(index) {
    addReference();
}

HSample::HSample(const HSample& other) : mIndex(other.mIndex) {
    addReference();
}

HSample::~HSample() {
    removeReference();
    mIndex = kInvalidHandle;
}

HSample& HSample::operator=(int index) {
    // Assigning the index already held changes nothing, so the count never dips on
    // self-assignment. The old slot has to be released before mIndex is overwritten, as
    // removeReference finds the slot through it.
    if (index != mIndex) {
        removeReference();
        mIndex = index;
        addReference();
    }
    return *this;
}

HSample& HSample::operator=(const HSample& other) {
    return *this = other.mIndex;
}

// Tests the index range and that the table exists, not that the slot holds a sample, so a handle
// to an emptied slot still passes.
bool HSample::valid() const {
    return mIndex >= 0 && mIndex < kMaxSamples && gSampleCache->mSamples;
}

// Gives the reference up early. Setting the invalid index means the destructor or a second release
// won't lower the count again.
void HSample::release() {
    if (mIndex != kInvalidHandle) {
        removeReference();
        mIndex = kInvalidHandle;
    }
}

CSample* HSample::dereference() const {
    // Looked up afresh on every call, so a handle that outlives the table gets null after kill
    // instead of a stale pointer.
    return valid() ? &gSampleCache->mSamples[mIndex] : nullptr;
}

const char* HSample::getName() const {
    CSample* s = dereference();
    return s ? static_cast<const char*>(s->mName) : nullptr;
}

float HSample::getLengthInSeconds() const {
    CSample* s = dereference();
    // -1 tells an invalid handle apart from any real length.
    return s ? s->samplesToSeconds(s->mNumSamples) : -1.0f;
}

void HSample::addReference() const {
    if (CSample* s = dereference()) {
        s->addReference();
    }
}

void HSample::removeReference() const {
    if (CSample* s = dereference()) {
        s->removeReference();
    }
}

// ---- CSampleCache: caching ---------------------------------------------------------------------

CSampleCache::CSampleCache() : mSamples(nullptr) {}

// Allocates the table on the first call and reuses it on later ones, blanking each slot and
// forgetting the recorded errors either way.
void CSampleCache::init() {
    if (!mSamples) {
        mSamples = new CSample[kMaxSamples];
    }
    for (int i = 0; i < kMaxSamples; ++i) {
        mSamples[i].reset();
    }
    mErrors.n(0);
}

void CSampleCache::kill() {
    if (mSamples) {
        gStreamManager->kill(); // streams hold samples and their rings
        for (int i = 0; i < kMaxSamples; ++i) {
            if (mSamples[i].mBuffer) {
                gSoundDevice->releaseSample(mSamples[i].mBuffer);
            }
        }
        delete[] mSamples;
        // Marks the cache as shut down: handles destroyed later find no table and leave the counts
        // alone, and the cache calls return -1 until init runs again.
        mSamples = nullptr;
    }
    mErrors.n(0);
}

// Skips free slots and compares full names, so smpName must already carry the binary extension.
// The table must exist; both cache calls check that first.
int CSampleCache::findSlot(const char* smpName) const {
    for (int i = 0; i < kMaxSamples; ++i) {
        if (mSamples[i].mName[0] && __kav_stricmp(mSamples[i].mName, smpName) == 0) {
            return i;
        }
    }
    return -1;
}

int CSampleCache::freeSlot() const {
    for (int i = 0; i < kMaxSamples; ++i) {
        if (!mSamples[i].mName[0]) {
            return i;
        }
    }
    return -1;
}

// Lists a name once, keeping the byte count of its first failure, so repeated attempts to load the
// same sample don't inflate the report's totals.
void CSampleCache::recordError(const char* name, int bytes) {
    for (int i = 0; i < mErrors.mCount; ++i) {
        if (__kav_stricmp(mErrors[i].mName, name) == 0) {
            return;
        }
    }
    SSampleCacheError& e = mErrors.add();
    e.mName = name;
    e.mBytes = bytes;
}

int CSampleCache::cache(const char* name, ESampleCacheControl control, String& error, CStrList& errors) {
    if (!name || !*name || !mSamples) {
        return -1;
    }
    char smpName[kPathBufferSize];
    std::snprintf(smpName, sizeof smpName, "%s", name);
    // Slots are keyed by the name with this extension, so asking for boom.wav finds a sample
    // already cached as boom.smp.
    changeExtension(smpName, kSampleExtensionBinary);
    int index = findSlot(smpName);
    if (index < 0) {
        index = loadFromFile(smpName, control, error, errors);
        if (index < 0) {
            return -1;
        }
    }
    const CSample& s = mSamples[index];
    // A mismatch is reported through error, but the index is still returned and the sample keeps
    // the control it was first cached with. Callers can therefore get a valid index together with
    // an error text.
    if (s.mCacheControl != control) {
        error.printf("Cache control mismatch for sample '%s', attempting to cache as %s when previously cached as %s",
                     smpName, controlName(control), controlName(s.mCacheControl));
    }
    return index;
}

int CSampleCache::cache(CInStream& stream, const char* name, ESampleCacheControl control, String& error,
                        CStrList& errors) {
    if (!name || !*name || !mSamples) {
        return -1;
    }
    char smpName[kPathBufferSize];
    std::snprintf(smpName, sizeof smpName, "%s", name);
    changeExtension(smpName, kSampleExtensionBinary);
    int index = findSlot(smpName);
    // A hit returns without reading the stream, so its position is unchanged, and unlike the other
    // overload it doesn't compare the cache control.
    return index >= 0 ? index : loadFromStream(stream, smpName, control, error, errors);
}

int CSampleCache::loadFromFile(const char* smpName, ESampleCacheControl control, String& error, CStrList& errors) {
    // Reached only on a miss, so samples already in the table can still be had while disk access
    // is barred.
    if (gShouldNotHitTheDisk) {
        error.printf("Can not read header for sample '%s', not ok to hit the disk", smpName);
        return -1;
    }
    int slot = freeSlot();
    if (slot < 0) {
        error.printf("Could not allocate sample '%s', no free slots", smpName);
        // Recorded with 0 bytes, so the report counts the failure without adding to its size
        // total.
        recordError(smpName, 0);
        return -1;
    }
    // Everything is built in a local sample and copied into the slot only at the end, so a failure
    // at any step leaves the slot free.
    CSample scratch;
    scratch.mName = smpName;
    scratch.mCacheControl = control;
    char path[kPathBufferSize];
    if (!scratch.getFilename(path)) {
        error.printf("Could not get filename for sample '%s'", smpName);
        return -1;
    }
    SFileInfo info;
    info.setName(nullptr, path);
    if (!info.name[0] || !getFileInfo(&info)) {
        error.printf("Could not find file '%s'", path);
        return -1;
    }
    // The nibble check needs the data size and format header, so it has to follow the header read.
    if (!scratch.getSampleInfoFromFile(info, error, errors) || !addressesInData(scratch, smpName, error)) {
        return -1;
    }
    // Tested now for demand samples because nothing else reads their data at this point; otherwise
    // a bad range would only show when the sample is first played.
    if (control == eSampleCacheControl_Demand && !dataInFile(scratch, info)) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::load",
                      "SOUND: Sample '%s' wants %d bytes from %d of its %d-byte file\n", smpName, scratch.mDataSize,
                      scratch.mDataOffset, info.unpackedSize);
        error.printf("Could not load sample '%s'", smpName);
        return -1;
    }
    // Other controls skip this and are stored with no buffer.
    if (control == eSampleCacheControl_Static && !loadStaticData(scratch, smpName, &info, nullptr, error)) {
        return -1;
    }
    return store(slot, scratch);
}

int CSampleCache::loadFromStream(CInStream& stream, const char* smpName, ESampleCacheControl control, String& error,
                                 CStrList& errors) {
    int slot = freeSlot();
    if (slot < 0) {
        error.printf("Could not allocate sample, no free slots\n");
        return -1;
    }
    CSample scratch;
    scratch.mName = smpName;
    scratch.mCacheControl = control;
    if (!scratch.readSmpHeader(stream, error, errors) || !addressesInData(scratch, smpName, error)) {
        return -1;
    }
    // Reads the data from where readSmpHeader left the stream, so nothing may read from it in
    // between. mDataOffset plays no part on this path.
    if (control == eSampleCacheControl_Static && !loadStaticData(scratch, smpName, nullptr, &stream, error)) {
        return -1;
    }
    return store(slot, scratch);
}

// Allocates the buffer and starts filling it from the file if one is given, otherwise from the
// stream, so stream may be null only when file is not. On failure the sample is left without a
// buffer.
bool CSampleCache::loadStaticData(CSample& s, const char* smpName, const SFileInfo* file, CInStream* stream,
                                  String& error) {
    s.mBuffer = gSoundDevice->allocateSample(&s.mFormat, s.mDataSize, false);
    if (!s.mBuffer) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::load", "SOUND: Could not allocate %d bytes for sample '%s'\n",
                      s.mDataSize, smpName);
        error.printf("Could not allocate %d bytes for sample '%s'", s.mDataSize, smpName);
        if (file) {
            recordError(smpName, s.mDataSize); // a chunk's failure is not listed
        }
        return false;
    }
    // A file load is told where the data starts, while a stream load takes the next mDataSize
    // bytes.
    int result = file ? s.mBuffer->beginSampleLoad(file, s.mDataOffset, s.mDataSize, 0, nullptr)
                      : s.mBuffer->beginSampleLoad(*stream, s.mDataSize);
    if (result == eSampleLoad_Failed) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::load", "SOUND: Could not load sample '%s'\n", smpName);
        error.printf("Could not load sample '%s'", smpName);
        // The scratch sample is about to be dropped by the caller, so this is the last chance to
        // hand the buffer back.
        gSoundDevice->releaseSample(s.mBuffer);
        s.mBuffer = nullptr;
        return false;
    }
    return true;
}

// Copies the finished sample into its slot, buffer pointer included, so from here on the slot is
// what kill and removeUnused release the buffer through.
int CSampleCache::store(int slot, const CSample& scratch) {
    debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::load", "SOUND: Loaded sample '%s' OK\n",
                  static_cast<const char*>(scratch.mName));
    mSamples[slot] = scratch;
    // Only handles count as references. Until one is made from the returned index, removeUnused
    // will clear the slot.
    mSamples[slot].mReferenceCount = 0;
    return slot;
}

// ---- CSampleCache: streams, demand loads, release ------------------------------------------------

bool CSampleCache::openStream(HSample sample) {
    return gStreamManager->openStream(sample);
}

bool CSampleCache::beginStreaming(HSample sample, bool loop) {
    return gStreamManager->beginStreaming(sample, loop);
}

bool CSampleCache::closeStream(HSample sample) {
    return gStreamManager->closeStream(sample);
}

// Gives a cached sample its buffer and starts loading its data from disk. The file is looked up
// and measured again on each call, and a failure to allocate or load leaves the sample cached with
// no buffer.
bool CSampleCache::beginDemandStreaming(HSample sample) {
    CSample* s = sample.dereference();
    if (!s) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::beginDemandStreaming",
                      "Can not begin demand streaming sample, sample is not cached\n");
        return false;
    }
    const char* name = s->mName;
    char path[kPathBufferSize];
    if (!s->getFilename(path)) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::beginDemandStreaming",
                      "Can not begin demand streaming sample '%s', could not get filename\n", name);
        return false;
    }
    // A sample cached from a package chunk was never looked up on the disc.
    SFileInfo info;
    info.setName(nullptr, path);
    if (!info.name[0] || !getFileInfo(&info) || !dataInFile(*s, info)) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::beginDemandStreaming",
                      "Can not begin demand streaming sample '%s', its data is not in file '%s'\n", name, path);
        return false;
    }
    s->mBuffer = gSoundDevice->allocateSample(&s->mFormat, s->mDataSize, false);
    if (!s->mBuffer) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::beginDemandStreaming",
                      "Can not begin demand streaming sample '%s', could not allocate buffer\n", name);
        return false;
    }
    SSampleAsyncLoadInfo load;
    // The request covers the whole of the data in one piece, so the total equals the size passed
    // below and the load is marked final.
    load.mTotalBytes = s->mDataSize;
    load.mFinal = true;
    if (s->mBuffer->beginSampleLoad(&info, s->mDataOffset, s->mDataSize, 0, &load) == eSampleLoad_Failed) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::beginDemandStreaming",
                      "Can not begin demand streaming sample '%s', could not load sample data\n", name);
        gSoundDevice->releaseSample(s->mBuffer);
        s->mBuffer = nullptr;
        return false;
    }
    return true;
}

void CSampleCache::process(float) {
    gStreamManager->pollStreams();
}

void CSampleCache::removeUnused() {
    if (!mSamples) {
        return;
    }
    // Streams are polled before the counts are read, so any handle dropped during the poll is
    // already reflected in them.
    gStreamManager->pollStreams();
    for (int i = 0; i < kMaxSamples; ++i) {
        CSample& s = mSamples[i];
        // A sample still referenced keeps its slot and buffer, since handles store the slot's
        // index and would otherwise point at an empty entry.
        if (s.mReferenceCount >= 1) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, "CSampleCache::removeUnused",
                          "Sample '%s' has a reference count of %d\n", static_cast<const char*>(s.mName),
                          s.mReferenceCount);
            continue;
        }
        if (s.mBuffer) {
            gSoundDevice->releaseSample(s.mBuffer);
        }
        // Runs for slots that were already free as well, where it has no effect. It must follow
        // the release, because it clears the buffer pointer.
        s.reset();
    }
    mErrors.n(0);
}

// ---- CSampleCache: reports ---------------------------------------------------------------------

void CSampleCache::getMemoryUsage(int* bytes, int* used) {
    int count = 0;
    for (int i = 0; mSamples && i < kMaxSamples; ++i) {
        count += mSamples[i].mName[0] ? 1 : 0;
    }
    if (bytes) {
        *bytes = kMaxSamples * int(sizeof(CSample));
    }
    if (used) {
        *used = count;
    }
}

namespace {
void printReportHeading(COutStream& out, const char* title) {
    out.printf("%s", title);
    out.printf("Name                                          Bytes\n");
    out.printf("----                                          -----\n");
}
} // namespace

int CSampleCache::residentBytes(const CSample& s) const {
    // Stream and demand samples count as 0, even while a demand sample has a buffer.
    return s.mCacheControl == eSampleCacheControl_Static ? s.mDataSize : 0;
}

// Prints one total line for the samples, then one for the errors if there are any; verbose adds
// headings and a line per entry. Without a table the loop doesn't run and the totals are zero.
void CSampleCache::memoryUsageReport(COutStream& out, bool verbose) {
    if (verbose) {
        printReportHeading(out, "-- Sample Cache -----------------------------------\n");
    }
    int count = 0;
    double total = 0;
    for (int i = 0; mSamples && i < kMaxSamples; ++i) {
        const CSample& s = mSamples[i];
        if (!s.mName[0]) {
            continue;
        }
        ++count;
        total += residentBytes(s);
        if (verbose) {
            out.printf("%-40s  %8.2fk\n", static_cast<const char*>(s.mName), double(residentBytes(s)) / 1024.0);
        }
    }
    out.printf("Total for %4d sample (.smp) files        %8.2fk\n", count, total / 1024.0);
    if (mErrors.mCount == 0) {
        return;
    }
    double errorBytes = 0;
    if (verbose) {
        printReportHeading(out, "-- Sample Cache Errors ----------------------------\n");
    }
    for (int i = 0; i < mErrors.mCount; ++i) {
        // The bytes that could not be allocated, so this total shows how much more memory the
        // failed samples wanted.
        errorBytes += mErrors[i].mBytes;
        if (verbose) {
            out.printf("%-40s  %8.2fk\n", static_cast<const char*>(mErrors[i].mName),
                       double(mErrors[i].mBytes) / 1024.0);
        }
    }
    out.printf("Total errors: %4d sample (.smp) files    %8.2fk\n", mErrors.mCount, errorBytes / 1024.0);
    if (verbose) {
        out.printf("--------------\n");
    }
}

void CSampleCache::renderDebug(CDisplayList* list) {
    const int x = kSafeAreaBorderX;
    int y = kSafeAreaBorderY;
    // A fixed line height stands in when no debug font is loaded, so the rows still don't overlap.
    const int line = gDebugFont ? gDebugFont->lineHeight : 16;
    gSoundDevice->renderText(list, x, y, gDebugFont, 0xFF2040F0u, 0xFF000000u, "Sample cache");
    y += line;
    int bytes = 0, used = 0;
    getMemoryUsage(&bytes, &used);
    gSoundDevice->renderText(list, x, y, gDebugFont, 0xFFFFFFFFu, 0xFF000000u, "samples");
    // Shows the table's size in kilobytes with the number of occupied slots in brackets, on the
    // same row as its label.
    gSoundDevice->renderText(list, x + 150, y, gDebugFont, 0xFFFFFFFFu, 0xFF000000u, "%.2fk [%d]",
                             double(bytes) / 1024.0, used);
    gStreamManager->renderDebug(list);
}
