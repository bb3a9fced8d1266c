// Key-framed curves (see keyframed_curves.h): evaluation, the binary forms of effect files, and
// the colour curve's text form with the level-property value that is that text.
#include "engine/media/effects/keyframed_curves.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/stream.h"
#include "engine/files/text/value_text.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"

#include <cmath>

namespace {

constexpr int kTextVersion = 1;
constexpr int kBinaryVersion = 1;

bool corrupt(String& message) {
    message = "Corrupt CKeyFramedARGB";
    return false;
}

// The first key whose time is not below t; the key count when there is none (t is NaN).
template <class TKey> int firstKeyNotBefore(const Array<TKey>& keys, float t) {
    int i = 0;
    while (i < keys.mCount && !(keys[i].mTime >= t)) {
        ++i;
    }
    return i;
}

// The time inside the period, with the sign of t. False when the curve cannot repeat: the last
// key's time is not above 0 (the remainder would divide by it) or t is not a number.
template <class TKey> bool timeInPeriod(const Array<TKey>& keys, float t, float* tm) {
    const float period = keys[keys.mCount - 1].mTime;
    if (!(period > 0.0f)) {
        return false;
    }
    *tm = float(std::fmod(double(t), double(period)));
    return *tm == *tm;
}

// Reads the version word of a binary form; false when the data ended. Another version stops.
bool readVersion(CInStream& stream, const char* wrongVersionMessage) {
    int32_t version = 0;
    if (!readLittleEndianInt(stream, &version)) {
        return false;
    }
    if (version != kBinaryVersion) {
        GTFO("%s", wrongVersionMessage);
    }
    return true;
}

// The binary form shared by both curves: version, type, count, then the keys. Keys are
// appended as they are read, so a damaged count runs out of data instead of asking for the
// memory up front; a key cut short is dropped.
template <class TKey>
bool readCurve(CInStream& stream, const char* wrongVersionMessage, int32_t* type, Array<TKey>& keys,
               bool (*readKey)(CInStream&, TKey*)) {
    if (!readVersion(stream, wrongVersionMessage)) {
        return false;
    }
    int32_t count = 0;
    if (!readLittleEndianInt(stream, type) || !readLittleEndianInt(stream, &count)) {
        return false;
    }
    keys.n(0);
    for (int32_t i = 0; i < count; ++i) {
        TKey key;
        if (!readKey(stream, &key)) {
            return false;
        }
        keys.add(key);
    }
    return true;
}

bool readFloatKey(CInStream& stream, CKeyFrameControl::SKeyFrame* k) {
    return readLittleEndianFloat(stream, &k->mTime) && readLittleEndianFloat(stream, &k->mValue);
}

bool readColourKey(CInStream& stream, CKeyFramedARGB::SKeyFrame* k) {
    return readLittleEndianFloat(stream, &k->mTime) && readLittleEndianFloat(stream, &k->mA) &&
           readLittleEndianFloat(stream, &k->mR) && readLittleEndianFloat(stream, &k->mG) &&
           readLittleEndianFloat(stream, &k->mB);
}

template <class TKey> void copyKeys(Array<TKey>& to, const Array<TKey>& from) {
    to.n(from.mCount);
    for (int i = 0; i < from.mCount; ++i) {
        to[i] = from[i];
    }
}

} // namespace

// ---- CKeyFrameControl -----------------------------------------------------------------------

CKeyFrameControl::CKeyFrameControl(const CKeyFrameControl& other) : mType(other.mType) {
    copyKeys(mKeys, other.mKeys);
}

CKeyFrameControl& CKeyFrameControl::operator=(const CKeyFrameControl& other) {
    if (this != &other) {
        mType = other.mType;
        copyKeys(mKeys, other.mKeys);
    }
    return *this;
}

float CKeyFrameControl::compute(float t) const {
    const int n = mKeys.mCount;
    if (n == 0) {
        return 0.0f;
    }
    if (n == 1) {
        return mKeys[0].mValue;
    }
    int earlier = 0;
    int later = 0;
    float f = 0.0f;
    switch (mType) {
    case eKeyFrameLoop_None:
        return 0.0f;
    case eKeyFrameLoop_Once: {
        if (t <= mKeys[0].mTime) {
            return mKeys[0].mValue;
        }
        if (t > mKeys[n - 1].mTime) {
            return mKeys[n - 1].mValue;
        }
        later = firstKeyNotBefore(mKeys, t);
        if (later == n) {
            return mKeys[0].mValue; // t is NaN
        }
        earlier = later - 1;
        f = (t - mKeys[earlier].mTime) / (mKeys[later].mTime - mKeys[earlier].mTime);
        break;
    }
    case eKeyFrameLoop_Repeat: {
        float tm = 0.0f;
        if (!timeInPeriod(mKeys, t, &tm)) {
            return mKeys[0].mValue;
        }
        later = firstKeyNotBefore(mKeys, tm);
        // Before key 0 the first segment is extended backwards.
        earlier = later == 0 ? 0 : later - 1;
        later = later == 0 ? 1 : later;
        float d = mKeys[later].mTime - mKeys[earlier].mTime;
        if (d == 0.0f) {
            d = 1.0f;
        }
        f = (tm - mKeys[earlier].mTime) / d;
        break;
    }
    default:
        return mKeys[0].mValue;
    }
    return mKeys[later].mValue * f + mKeys[earlier].mValue * (1.0f - f);
}

float CKeyFrameControl::getMaxValue() const {
    if (mKeys.mCount == 0) {
        return 0.0f;
    }
    float m = mKeys[0].mValue;
    for (int i = 1; i < mKeys.mCount; ++i) {
        m = mKeys[i].mValue > m ? mKeys[i].mValue : m;
    }
    return m;
}

float CKeyFrameControl::getMinValue() const {
    if (mKeys.mCount == 0) {
        return 0.0f;
    }
    float m = mKeys[0].mValue;
    for (int i = 1; i < mKeys.mCount; ++i) {
        m = mKeys[i].mValue < m ? mKeys[i].mValue : m;
    }
    return m;
}

bool CKeyFrameControl::loadBinary(CInStream& stream) {
    return readCurve(stream, "Wrong CKeyFrameControl binary version", &mType, mKeys, readFloatKey);
}

int CKeyFrameControl::getMemorySizeInBytes() const {
    return mKeys.mAllocated * int(sizeof(SKeyFrame));
}

// ---- CKeyFramedARGB -------------------------------------------------------------------------

namespace {

void copyChannels(const CKeyFramedARGB::SKeyFrame& key, CKeyFramedARGB::SColor* out) {
    out->mA = key.mA;
    out->mR = key.mR;
    out->mG = key.mG;
    out->mB = key.mB;
}

// earlier × (1 − f) + later × f on every channel.
void blend(const CKeyFramedARGB::SKeyFrame& earlier, const CKeyFramedARGB::SKeyFrame& later, float f,
           CKeyFramedARGB::SColor* out) {
    const float g = 1.0f - f;
    out->mA = earlier.mA * g + later.mA * f;
    out->mR = earlier.mR * g + later.mR * f;
    out->mG = earlier.mG * g + later.mG * f;
    out->mB = earlier.mB * g + later.mB * f;
}

} // namespace

CKeyFramedARGB::CKeyFramedARGB(const CKeyFramedARGB& other) : mType(other.mType) {
    copyKeys(mKeys, other.mKeys);
}

CKeyFramedARGB& CKeyFramedARGB::operator=(const CKeyFramedARGB& other) {
    if (this != &other) {
        mType = other.mType;
        copyKeys(mKeys, other.mKeys);
    }
    return *this;
}

void CKeyFramedARGB::compute(float t, SColor* out) const {
    const int n = mKeys.mCount;
    if (n == 0) {
        return;
    }
    if (n == 1) {
        copyChannels(mKeys[0], out);
        return;
    }
    switch (mType) {
    case eKeyFrameLoop_None:
        return;
    case eKeyFrameLoop_Once:
        computeLoopOnce(t, out);
        return;
    case eKeyFrameLoop_Repeat:
        computeLoop(t, out);
        return;
    default:
        copyChannels(mKeys[0], out);
        return;
    }
}

void CKeyFramedARGB::computeLoopOnce(float t, SColor* out) const {
    const int n = mKeys.mCount;
    if (n == 0) {
        return;
    }
    if (t <= mKeys[0].mTime) {
        copyChannels(mKeys[0], out);
        return;
    }
    if (t > mKeys[n - 1].mTime) {
        copyChannels(mKeys[n - 1], out);
        return;
    }
    const int i = firstKeyNotBefore(mKeys, t);
    if (i == n) {
        copyChannels(mKeys[0], out); // t is NaN
        return;
    }
    const SKeyFrame& a = mKeys[i - 1];
    const SKeyFrame& b = mKeys[i];
    blend(a, b, (t - a.mTime) / (b.mTime - a.mTime), out);
}

void CKeyFramedARGB::computeLoop(float t, SColor* out) const {
    const int n = mKeys.mCount;
    if (n == 0) {
        return;
    }
    float tm = 0.0f;
    if (!timeInPeriod(mKeys, t, &tm)) {
        copyChannels(mKeys[0], out);
        return;
    }
    const int i = firstKeyNotBefore(mKeys, tm);
    if (i == n) {
        copyChannels(mKeys[0], out);
        return;
    }
    if (i == 0) {
        // Before key 0 the colour comes round from the last key.
        const float t0 = mKeys[0].mTime;
        blend(mKeys[n - 1], mKeys[0], t0 == 0.0f ? 0.0f : tm / t0, out);
        return;
    }
    const SKeyFrame& a = mKeys[i - 1];
    const SKeyFrame& b = mKeys[i];
    blend(a, b, (tm - a.mTime) / (b.mTime - a.mTime), out);
}

void CKeyFramedARGB::reset() {
    mKeys.n(0);
    mType = eKeyFrameLoop_None;
}

bool CKeyFramedARGB::loadBinary(CInStream& stream) {
    return readCurve(stream, "Wrong CKeyFramedARGB binary version", &mType, mKeys, readColourKey);
}

int CKeyFramedARGB::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + mKeys.mAllocated * int(sizeof(SKeyFrame));
}

// ---- The colour curve's text form -----------------------------------------------------------

bool CKeyFramedARGB::loadText(CInStream& stream, String& message) {
    int version = 0;
    stream.skipLine(1);
    if (stream.scanf("%d\n", &version) != 1) {
        return corrupt(message);
    }
    if (version != kTextVersion) {
        message.printf("Invalid CKeyFramedARGB version number %d", version);
        return false;
    }
    int type = 0;
    int count = 0;
    stream.skipLine(1);
    if (stream.scanf("%d\n", &type) != 1) {
        return corrupt(message);
    }
    mType = type;
    stream.skipLine(1);
    // A negative count would stop the program in the array.
    if (stream.scanf("%d\n", &count) != 1 || count < 0) {
        return corrupt(message);
    }
    stream.skipLine(1);
    // Keys are appended as their lines are read, so a count larger than the text holds runs
    // out of lines instead of asking for the memory up front.
    mKeys.n(0);
    for (int i = 0; i < count; ++i) {
        SKeyFrame key;
        if (stream.scanf("%f, %f, %f, %f, %f\n", &key.mTime, &key.mA, &key.mR, &key.mG, &key.mB) != 5) {
            return corrupt(message);
        }
        mKeys.add(key);
    }
    stream.skipLine(1);
    message = "";
    return true;
}

void CKeyFramedARGB::saveText(COutStream& stream) const {
    stream.printf("// CKeyFramedARGB version\n");
    stream.printf("%d\n", kTextVersion);
    stream.printf("Type\n");
    stream.printf("%d\n", mType);
    stream.printf("Count\n");
    stream.printf("%d\n", mKeys.mCount);
    stream.printf("Data {\n");
    for (int i = 0; i < mKeys.mCount; ++i) {
        const SKeyFrame& k = mKeys[i];
        stream.printf("%g, %g, %g, %g, %g\n", double(k.mTime), double(k.mA), double(k.mR), double(k.mG), double(k.mB));
    }
    stream.printf("} Data\n");
}

bool CRWBase::readText_CKeyFramedARGB(CInStream& in, CKeyFramedARGB* out, String& err) {
    return out->loadText(in, err);
}

bool CRWBase::writeText_CKeyFramedARGB(COutStream& out, const CKeyFramedARGB* value, String&) {
    value->saveText(out);
    return true;
}
