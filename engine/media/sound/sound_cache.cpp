// The cue cache and the cue block of the sound definition file (see sound_cache.h).
#include "engine/media/sound/sound_cache.h"

#include "engine/files/stream/stream.h"
#include "engine/files/text/language.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"

#include <algorithm>
#include <cstring>

const char* const limiterTypeNames[1] = {"fail"};

namespace {

CSoundCache ourSoundCache;

// A count read from the file: a negative one is damage.
bool readCount(CInStream& in, int32_t* count, const char* what, String& error) {
    *count = 0;
    readSoundWord(in, count);
    if (*count < 0) {
        error.printf("Sound binary has a %s count of %d", what, *count);
        return false;
    }
    return true;
}

// The binary search of the cue cache and the dialog tags.
template <class T, class Name> int binarySearch(const Array<T>& items, const char* name, Name nameOf) {
    int low = 0;
    int high = items.mCount - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = __kav_stricmp(name, nameOf(items[middle]));
        if (order == 0) {
            return middle;
        }
        if (order > 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

} // namespace

CSoundCache* gSoundCache = &ourSoundCache;

void readSoundWord(CInStream& in, int32_t* out) {
    unsigned int v;
    if (readLittleEndianWord(in, &v)) {
        *out = int32_t(v);
    }
}

void readSoundFloat(CInStream& in, float* out) {
    unsigned int v;
    if (readLittleEndianWord(in, &v)) {
        std::memcpy(out, &v, 4);
    }
}

void readSoundName(CInStream& in, String& out) {
    char buffer[256];
    int length = 0;
    FastString name;
    for (int c = in.getChar(); c > 0; c = in.getChar()) {
        buffer[length++] = char(c);
        if (length == int(sizeof buffer) - 1) {
            buffer[length] = 0;
            name += buffer;
            length = 0;
        }
    }
    buffer[length] = 0;
    name += buffer;
    out = static_cast<const char*>(name);
}

bool readBinary(CInStream& in, bool* out) {
    unsigned int v;
    if (!readLittleEndianWord(in, &v)) {
        return false;
    }
    *out = v != 0;
    return true;
}

void localizeSampleName(String& name, const char* currentCode) {
    const char* english = getLanguageCode(eLanguageEnglish);
    const int prefix = int(std::strlen(english));
    if (__kav_strnicmp(name, english, prefix) != 0) {
        return;
    }
    // The whole code replaces the whole prefix: two-letter codes are shorter than "en-US".
    char buffer[16];
    int n = 0;
    for (const char* c = currentCode; *c && n < int(sizeof buffer) - 1; ++c) {
        buffer[n++] = char(gCharToLowerTable[static_cast<unsigned char>(*c)]);
    }
    buffer[n] = 0;
    FastString localized;
    localized = buffer;
    localized += static_cast<const char*>(name) + prefix;
    name = localized;
}

// ---- CSound ----------------------------------------------------------------------------------

CSound::CSound()
    : mType(eSoundType_Crossfade), mCacheControl(eSampleCacheControl_Static), mLoop(false), mCrossfade(false),
      mCrossfadeTime(0.0f), mLastSelected(-1) {}

bool CSound::loadBinary(CInStream& in, String& error, CStrList& warnings) {
    return loadNode(in, error, warnings, 0);
}

bool CSound::loadNode(CInStream& in, String& error, CStrList& warnings, int depth) {
    if (depth >= kMaxSoundTreeDepth) {
        error.printf("Sound tree nests deeper than %d levels", kMaxSoundTreeDepth);
        return false;
    }
    readSoundWord(in, &mType);
    if (mType == eSoundType_Sample) {
        readSoundName(in, mName);
        localizeSampleName(mName, getLanguageCode(getCurrentLanguage()));
        readSoundWord(in, &mCacheControl);
        readBinary(in, &mLoop);
    }
    if (mType == eSoundType_Crossfade) {
        readBinary(in, &mCrossfade);
        readSoundFloat(in, &mCrossfadeTime);
    }
    int32_t count = 0;
    if (!readCount(in, &count, "sound", error)) {
        return false;
    }
    for (int i = 0; i < count && !in.eof(); ++i) {
        if (!mSounds.add().loadNode(in, error, warnings, depth + 1)) {
            return false;
        }
    }
    if (mType != eSoundType_Sample) {
        mLoop = true;
        for (int i = 0; i < mSounds.mCount; ++i) {
            mLoop = mLoop && mSounds[i].mLoop;
        }
    }
    return true;
}

bool CSound::isOneshot() const {
    if (mType == eSoundType_Sample) {
        return !mLoop;
    }
    for (int i = 0; i < mSounds.mCount; ++i) {
        if (!mSounds[i].isOneshot()) {
            return false;
        }
    }
    return true;
}

float CSound::getLengthInSeconds() const {
    if (mType == eSoundType_Sample) {
        return mSample.getLengthInSeconds();
    }
    float length = 0.0f;
    for (int i = 0; i < mSounds.mCount; ++i) {
        const float child = mSounds[i].getLengthInSeconds();
        length = mType == eSoundType_Sum ? length + child : std::max(length, child);
    }
    return length;
}

// ---- CSoundCue -------------------------------------------------------------------------------

CSoundCue::CSoundCue() {
    reset();
}

void CSoundCue::reset() {
    mName = "";
    mShortName = "";
    mReferenceCount = 0;
    mLimiterType = 0;
    mLimit = 1;
    mChannel = 0;
    mPriority = 0;
    mSpatial = false;
    mVolume = 1.0f;
    mRandomVolume = 0.0f;
    mPitch = 1.0f;
    mRandomPitch = 0.0f;
    mFadeIn = 0.0f;
    mFadeOut = 0.0f;
    mStopWhenSilent = true;
    const float speakers[8] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(mSpeakerVolumes, speakers, sizeof mSpeakerVolumes);
    mMinDist = 0.0f;
    mMaxDist = 1000.0f;
    mSounds.n(0);
}

bool CSoundCue::loadBinary(CInStream& in, String& error, CStrList& warnings) {
    readSoundName(in, mName);
    readSoundWord(in, &mLimiterType);
    readSoundWord(in, &mLimit);
    readSoundWord(in, &mChannel);
    readSoundWord(in, &mPriority);
    readBinary(in, &mSpatial);
    readSoundFloat(in, &mVolume);
    readSoundFloat(in, &mRandomVolume);
    readSoundFloat(in, &mPitch);
    readSoundFloat(in, &mRandomPitch);
    readSoundFloat(in, &mFadeIn);
    readSoundFloat(in, &mFadeOut);
    readBinary(in, &mStopWhenSilent);
    for (int i : {0, 1, 2, 3, 6, 7, 4, 5}) {
        readSoundFloat(in, &mSpeakerVolumes[i]);
    }
    readSoundFloat(in, &mMinDist);
    readSoundFloat(in, &mMaxDist);
    if (mChannel == 1) {
        const char* slash = std::strrchr(mName, '/');
        mShortName = slash ? slash + 1 : static_cast<const char*>(mName);
    }
    int32_t count = 0;
    if (!readCount(in, &count, "sound", error)) {
        return false;
    }
    for (int i = 0; i < count && !in.eof(); ++i) {
        if (!mSounds.add().loadBinary(in, error, warnings)) {
            return false;
        }
    }
    return true;
}

bool CSoundCue::isOneshot() const {
    for (int i = 0; i < mSounds.mCount; ++i) {
        if (!mSounds[i].isOneshot()) {
            return false;
        }
    }
    return true;
}

float CSoundCue::getLengthInSeconds() const {
    float length = 0.0f;
    for (int i = 0; i < mSounds.mCount; ++i) {
        length += mSounds[i].getLengthInSeconds();
    }
    return length;
}

// ---- CSoundCache -----------------------------------------------------------------------------

int dialogTagCmpFunc(const SDialogTag* a, const SDialogTag* b) {
    return __kav_stricmp(a->mName, b->mName);
}

void CSoundCache::init() {
    mGroups.n(0);
    mCues.n(0);
    mDialogTags.n(0);
}

void CSoundCache::kill() {
    init();
}

bool CSoundCache::loadBinary(CInStream& in, String& error, CStrList& warnings) {
    int32_t count = 0;
    if (!readCount(in, &count, "cue", error)) {
        return false;
    }
    for (int i = 0; i < count && !in.eof(); ++i) {
        CSoundCue& cue = mCues.add();
        if (!cue.loadBinary(in, error, warnings)) {
            mCues.n(mCues.mCount - 1);
            return false;
        }
        if (cue.mSounds.mCount > kMaxCueSounds) {
            warnings.addf("Cue '%s' has %d sounds, at most %d can play: the cue is left out",
                          static_cast<const char*>(cue.mName), cue.mSounds.mCount, kMaxCueSounds);
            mCues.n(mCues.mCount - 1);
        }
    }
    mDialogTags.n(0);
    for (int i = 0; i < mCues.mCount; ++i) {
        if (mCues[i].mChannel == 1) {
            SDialogTag& tag = mDialogTags.add();
            tag.mName = mCues[i].mShortName;
            tag.mCue = i;
        }
    }
    if (mDialogTags.mCount >= 2) {
        std::sort(mDialogTags.mData, mDialogTags.mData + mDialogTags.mCount,
                  [](const SDialogTag& a, const SDialogTag& b) { return dialogTagCmpFunc(&a, &b) < 0; });
    }
    return true;
}

int CSoundCache::find(const char* name) const {
    if (!name || !*name) {
        return -1;
    }
    if (__kav_strnicmp(name, "dovra/", 6) == 0) {
        name += 6;
    }
    const int cue = binarySearch(mCues, name, [](const CSoundCue& c) { return static_cast<const char*>(c.mName); });
    if (cue >= 0) {
        return cue;
    }
    const int tag =
        binarySearch(mDialogTags, name, [](const SDialogTag& t) { return static_cast<const char*>(t.mName); });
    return tag >= 0 ? mDialogTags[tag].mCue : -1;
}

int CSoundCache::cache(const char* name, String& error, CStrList& errors) {
    if (!name || !*name) {
        return -1;
    }
    if (int(std::strlen(name)) > kMaxCueNameLength) {
        error.printf("Name '%s' exceeds the maximum of %d characters", name, kMaxCueNameLength);
    }
    const int index = find(name);
    if (index < 0) {
        error.printf("Could not find sound definition '%s'", name);
        return -1;
    }
    CSoundCue& cue = mCues[index];
    for (int s = 0; s < cue.mSounds.mCount; ++s) {
        CSound& sound = cue.mSounds[s];
        for (int c = 0; c < sound.mSounds.mCount; ++c) {
            CSound& child = sound.mSounds[c];
            child.mSample = gSampleCache->cache(child.mName, ESampleCacheControl(child.mCacheControl), error, errors);
            if (!child.mSample.valid()) {
                errors.addf("Unable to cache sample '%s' for cue '%s'", static_cast<const char*>(child.mName),
                            static_cast<const char*>(cue.mName));
            }
        }
    }
    return index;
}

void CSoundCache::removeUnused() {
    for (int i = 0; i < mCues.mCount; ++i) {
        CSoundCue& cue = mCues[i];
        if (cue.mReferenceCount >= 1) {
            debugTextFunc(DEBUG_CHANNEL_SOUND, "CSoundCache::removeUnused",
                          "Sound cue '%s' has a reference count of %d\n", static_cast<const char*>(cue.mName),
                          cue.mReferenceCount);
            continue;
        }
        for (int s = 0; s < cue.mSounds.mCount; ++s) {
            for (int c = 0; c < cue.mSounds[s].mSounds.mCount; ++c) {
                cue.mSounds[s].mSounds[c].mSample = HSample::kInvalidHandle;
            }
        }
    }
}

void CSoundCache::process(float) {}

void CSoundCache::renderDebug(CDisplayList*) {}

void CSoundCache::getMemoryUsage(int* bytes, int* count) const {
    if (bytes) {
        *bytes = mCues.mAllocated * int(sizeof(CSoundCue));
    }
    if (count) {
        *count = mCues.mCount;
    }
}
