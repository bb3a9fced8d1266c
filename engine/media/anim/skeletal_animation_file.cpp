// Animation files and key-frame lists (see skeletal_animation_file.h).
#include "engine/media/anim/skeletal_animation_file.h"

#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/anim_bytes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Loads a key-framed animation from a stream into one block of raw keys, then samples that block
// at fractional frames. Loading runs in two stages: the body is read and each list claims its
// slice of the block through a moving cursor, then the quaternion keys are decoded and tracks with
// equal key frames get a shared timeline number. Sampling first finds a span, the two keys around
// a frame, and then blends between them by the list's kind. The lists own nothing and point into
// arrays of the file object, so they are valid until the next load or freeMemory.
const char* const kAnimationsDirectory = "animations";

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kAngleScale = 9.58738e-05f;   // int16 angle units to radians
// In a unit quaternion a component that is not the largest cannot exceed 1/sqrt(2) in size, so the
// full int16 range is spent on that interval: 32767 decodes to about 0.7071.
constexpr float kQuat3Scale = 2.1579845e-05f; // 0.70710677 / 32767
constexpr int kTrackRecordSize = 32;
constexpr int kTagRecordSize = 60;
// Limits on header counts, far above any real file, that keep allocations sane for damaged ones.
constexpr int kMaxTracks = 0x10000;
constexpr int kMaxTags = 0x10000;

// Blends along the shorter way round. From 3.0 to -3.0 the raw difference is -6.0, which becomes
// about 0.283, so u = 0.5 gives about 3.14 rather than 0. One correction is enough because decoded
// keys lie within -pi to pi. The result may pass pi slightly, which the sines and cosines taken
// from it do not mind.
float lerpAngle(float a0, float a1, float u) {
    float d = a1 - a0;
    if (d < -kPi) {
        d += kTwoPi;
    } else if (d > kPi) {
        d -= kTwoPi;
    }
    return a0 + u * d;
}

// Quaternions of single-axis and two-axis angle keys, by the component formulas the key kinds
// were written with.
CQuat angleQuat(int kind, const float* angles) {
    // The single-axis kinds must return before angles[1] is read, since keyAngles fills in just as
    // many angles as the kind has.
    const float cA = std::cos(angles[0] * 0.5f), sA = std::sin(angles[0] * 0.5f);
    switch (kind) {
    case eKeyAngleY:
        return CQuat(cA, 0.0f, sA, 0.0f);
    case eKeyAngleX:
        return CQuat(cA, sA, 0.0f, 0.0f);
    case eKeyAngleZ:
        return CQuat(cA, 0.0f, 0.0f, sA);
    default:
        break;
    }
    // Each two-angle result is the product of two axis quaternions with the first angle's on the
    // left, so the second angle's rotation acts first. For YX that is Y(a) * X(b), which gives the
    // -sA * sB in z.
    const float cB = std::cos(angles[1] * 0.5f), sB = std::sin(angles[1] * 0.5f);
    switch (kind) {
    case eKeyAngleYX:
        return CQuat(cA * cB, cA * sB, sA * cB, -sA * sB);
    case eKeyAngleXZ:
        return CQuat(cA * cB, sA * cB, -sA * sB, cA * sB);
    case eKeyAngleYZ:
        return CQuat(cA * cB, sA * sB, sA * cB, cA * sB);
    default:
        break;
    }
    // Heading, pitch, bank.
    const float cH = cA, sH = sA, cP = cB, sP = sB;
    // The product Y(heading) * X(pitch) * Z(bank): bank acts first and heading last.
    const float cK = std::cos(angles[2] * 0.5f), sK = std::sin(angles[2] * 0.5f);
    return CQuat(cH * cP * cK + sH * sP * sK, cH * sP * cK + sH * cP * sK, sH * cP * cK - cH * sP * sK,
                 cH * cP * sK - sH * sP * cK);
}

// Depends on the numeric order of the kinds: 2 to 4 hold one angle, 5 to 7 two, and 8 three.
int angleCount(int kind) {
    return kind <= eKeyAngleZ ? 1 : kind <= eKeyAngleYZ ? 2 : 3;
}

} // namespace

// ---- Key-frame lists --------------------------------------------------------------------------

int SKeyFrameList::keySize(int kind) {
    // Indexed by kind, so the order must follow EKeyFrameKind. Each entry must also equal the size
    // of the record keyAt copies for that kind, or the loader and the sampler would disagree on
    // where a key starts.
    static const int sizes[11] = {16, 16, 4, 4, 4, 6, 6, 6, 8, 10, 8};
    return kind >= 0 && kind <= 10 ? sizes[kind] : 0;
}

// The count comes from the stream while the keys come from the block already in memory, so lists
// must be loaded in the order their keys are stored. mType has to be set beforehand, because it
// decides how far the cursor moves.
bool SKeyFrameList::loadCountStreamBinary(CSetReader& in, uint8_t*& cursor, const uint8_t* end) {
    const int32_t count = in.i32();
    if (in.failed()) {
        return false;
    }
    const int size = keySize(mType);
    if (size == 0) {
        return in.fail("Bad key kind %d, kinds are 0 to %d", int(mType), int(eKeyQuat3));
    }
    if (count < 0 || count > 0x7FFF) {
        return in.fail("Bad key count %d (limit %d)", int(count), 0x7FFF);
    }
    // Each list is padded to a multiple of four bytes: three 6-byte keys take 18 bytes and move
    // the cursor by 20. The padding counts toward the bounds check too.
    const long long bytes = (static_cast<long long>(size) * count + 3) & ~3LL;
    if (bytes > end - cursor) {
        return in.fail("Key data of %d bytes ends before a list of %d keys", int(end - cursor), int(count));
    }
    mCount = int16_t(count);
    mKeys = cursor;
    // The file's order is the host's (little-endian); the keys are used in place.
    cursor += bytes;
    return true;
}

namespace {

// Key `index` of a list copied out of the key block into its record.
template <typename K> K keyAt(const uint8_t* keys, int index) {
    K k;
    std::memcpy(&k, keys + size_t(index) * sizeof(K), sizeof(K));
    return k;
}

int keyFrame(const uint8_t* keys, int type, int index) {
    switch (type) {
    case eKeyPosition:
    case eKeyScale:
        return keyAt<SVectorKeyFrame>(keys, index).frame;
    case eKeyAngleY:
    case eKeyAngleX:
    case eKeyAngleZ:
        return keyAt<SAngle1KeyFrame>(keys, index).frame;
    case eKeyAngleYX:
    case eKeyAngleXZ:
    case eKeyAngleYZ:
        return keyAt<SAngle2KeyFrame>(keys, index).frame;
    case eKeyHPB:
        return keyAt<SHPBKeyFrame>(keys, index).frame;
    case eKeyQuat:
        return keyAt<SQuatKeyFrame>(keys, index).frame;
    default:
        // The top two bits hold the omitted component and must be masked off: 0xC005 is frame 5
        // with component 3 left out. Frames of this kind therefore end at 16383.
        return keyAt<SQuat3KeyFrame>(keys, index).frameAndIndex & 0x3FFF;
    }
}

// The angles of an angle key (kinds 2 to 8), in radians, in the order the kind's quaternion
// takes them; the count is angleCount(type).
void keyAngles(const uint8_t* keys, int type, int index, float* angles) {
    if (type <= eKeyAngleZ) {
        angles[0] = keyAt<SAngle1KeyFrame>(keys, index).angle * kAngleScale;
    } else if (type <= eKeyAngleYZ) {
        const SAngle2KeyFrame k = keyAt<SAngle2KeyFrame>(keys, index);
        angles[0] = k.a * kAngleScale;
        angles[1] = k.b * kAngleScale;
    } else {
        const SHPBKeyFrame k = keyAt<SHPBKeyFrame>(keys, index);
        angles[0] = k.heading * kAngleScale;
        angles[1] = k.pitch * kAngleScale;
        angles[2] = k.bank * kAngleScale;
    }
}

} // namespace

int SKeyFrameList::frameOf(int key) const {
    return keyFrame(mKeys, mType, key);
}

// Finds the neighbouring keys by binary search, which needs key frames in ascending order. An
// empty list also yields key 0, so a caller must check mCount before reading a key, as vectorAt
// and quatAt do.
SKeyFrameList::SSpan SKeyFrameList::span(float frame) const {
    SSpan out{0, 0, 0.0f};
    const int n = mCount;
    if (!(frame > 0.0f) || n <= 1) { // not a number: the first key too
        return out;
    }
    // Key frames are 32-bit at most: a frame beyond that range lies past every key.
    const int k = frame < 2147483520.0f ? int(frame) : INT_MAX;
    const int type = mType;
    auto frameAt = [&](int key) { return keyFrame(mKeys, type, key); };
    int l = 0, h = n - 1;
    // Narrows to two adjacent keys. With keys at 0, 10, 20 and 30 and frame 12.5, k is 12: mid 1
    // raises l to 1, mid 2 lowers h to 2, and the span is keys 1 and 2 with u = 0.25.
    while (l < h - 1) {
        const int mid = (l + h) / 2;
        const int fm = frameAt(mid);
        if (k > fm) {
            l = mid;
        } else if (k < fm) {
            h = mid;
        } else {
            // The whole part of the frame equals this key's frame, so the span starts here. mid +
            // 1 stays in range because mid is below h.
            l = mid;
            h = mid + 1;
            break;
        }
    }
    const float t0 = float(frameAt(l));
    // Equal lo and hi tell the samplers not to blend. This covers a frame exactly on a key as well
    // as one before the first key; the test against t1 below does the same past the last key, so
    // motion holds at both ends.
    if (frame <= t0) {
        out.lo = out.hi = l;
        return out;
    }
    const float t1 = float(frameAt(h));
    if (frame >= t1) {
        out.lo = out.hi = h;
        return out;
    }
    out.lo = l;
    out.hi = h;
    // The two early returns leave t0 < frame < t1, so the divisor is above zero and u lies between
    // 0 and 1.
    out.u = (frame - t0) / (t1 - t0);
    return out;
}

// Compares frame numbers alone, so lists of different kinds can match, as can two empty lists.
bool SKeyFrameList::sameFrames(const SKeyFrameList& other) const {
    if (mCount != other.mCount) {
        return false;
    }
    for (int k = 0; k < mCount; ++k) {
        if (frameOf(k) != other.frameOf(k)) {
            return false;
        }
    }
    return true;
}

CVector SKeyFrameList::vectorKey(int key) const {
    const SVectorKeyFrame k = keyAt<SVectorKeyFrame>(mKeys, key);
    return CVector(k.x, k.y, k.z);
}

CQuat SKeyFrameList::quatKey(int key) const {
    if (mType == eKeyQuat) {
        const SQuatKeyFrame k = keyAt<SQuatKeyFrame>(mKeys, key);
        return CQuat(float(k.w / 10000.0), float(k.x / 10000.0), float(k.y / 10000.0), float(k.z / 10000.0));
    }
    // Packed: the omitted component is rebuilt, never negative.
    const SQuat3KeyFrame k = keyAt<SQuat3KeyFrame>(mKeys, key);
    // Two bits give 0 to 3, so the index always fits q. When it is 3, the stored values a, b and c
    // become w, x and y, and z is rebuilt.
    const int omitted = k.frameAndIndex >> 14;
    const float abc[3] = {k.a * kQuat3Scale, k.b * kQuat3Scale, k.c * kQuat3Scale};
    float q[4];
    for (int i = 0, j = 0; i < 4; ++i) {
        if (i != omitted) {
            q[i] = abc[j++];
        }
    }
    const float rest = 1.0f - abc[0] * abc[0] - abc[1] * abc[1] - abc[2] * abc[2];
    // Rounding can bring the three squares to slightly more than 1; without the clamp the square
    // root would be NaN.
    q[omitted] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
    return CQuat(q[0], q[1], q[2], q[3]);
}

CVector SKeyFrameList::vector(float frame) const {
    return vectorAt(span(frame));
}

CVector SKeyFrameList::vectorAt(const SSpan& at) const {
    // An empty list gives zero even for a scale, so code that multiplies by a scale must check
    // mCount first.
    if (mCount <= 0 || mType > eKeyScale) {
        return CVector(0.0f, 0.0f, 0.0f);
    }
    const CVector p = vectorKey(at.lo);
    if (at.lo == at.hi) {
        return p;
    }
    const CVector q = vectorKey(at.hi);
    const float u = at.u;
    return CVector(p.x + u * (q.x - p.x), p.y + u * (q.y - p.y), p.z + u * (q.z - p.z));
}

CQuat SKeyFrameList::quat(float frame) const {
    return quatAt(span(frame));
}

CQuat SKeyFrameList::quatAt(const SSpan& at) const {
    if (mCount <= 0 || mType < eKeyAngleY || mType > eKeyQuat3) {
        return quatIdentity;
    }
    const int lo = at.lo, hi = at.hi;
    // Angle kinds are blended angle by angle and turned into a quaternion afterwards, which is not
    // the same path as a slerp between the two key rotations.
    if (mType <= eKeyHPB) {
        const int n = angleCount(mType);
        float angles[3], to[3];
        keyAngles(mKeys, mType, lo, angles);
        if (lo != hi) {
            keyAngles(mKeys, mType, hi, to);
            for (int i = 0; i < n; ++i) {
                angles[i] = lerpAngle(angles[i], to[i], at.u);
            }
        }
        return angleQuat(mType, angles);
    }
    // Arc lo runs from key lo to key lo + 1, so the stored arc is right just for adjacent keys,
    // which is what span returns. A list that has not been prepared decodes its two keys below on
    // every call.
    if (mQuats) {
        // hi is lo or the key after it (the search's neighbours).
        return lo == hi ? mQuats[lo] : slerpAlong(mQuats[lo], mQuats[hi], mArcs[lo], at.u);
    }
    const CQuat q0 = quatKey(lo);
    if (lo == hi) {
        return q0;
    }
    return slerp(q0, quatKey(hi), at.u);
}

// The list borrows both arrays and does not free them. The last key has no successor, so its arc
// slot, if there is one, stays unwritten.
void SKeyFrameList::prepareQuats(CQuat* quats, SSlerpArc* arcs) {
    for (int k = 0; k < mCount; ++k) {
        quats[k] = quatKey(k);
    }
    for (int k = 0; k + 1 < mCount; ++k) {
        arcs[k] = slerpArc(quats[k], quats[k + 1]);
    }
    mQuats = quats;
    mArcs = arcs;
}

// ---- Files ------------------------------------------------------------------------------------

CSkeletalAnimationFile::CSkeletalAnimationFile()
    : mNumTracks(0), mTracks(nullptr), mKeyData(nullptr), mKeyDataSize(0), mNumFrames(0), mName(), mNumTags(0),
      mTags(nullptr), mCacheIndex(-1), mRefCount(0), mQuatKeys(nullptr), mQuatArcs(nullptr) {
    // The file stores no kind for the root lists, so the key size used when loading comes from
    // this preset. The default kind would read 16-byte vectors instead of 8-byte angle keys.
    mRootRotation.mType = eKeyHPB;
}

CSkeletalAnimationFile::~CSkeletalAnimationFile() {
    freeMemory();
}

// Can be called repeatedly, since every pointer is nulled after its delete. The cache index and
// reference count are left alone.
void CSkeletalAnimationFile::freeMemory() {
    delete[] mKeyData;
    delete[] mTracks;
    delete[] mTags;
    delete[] mQuatKeys;
    delete[] mQuatArcs;
    mQuatKeys = nullptr;
    mQuatArcs = nullptr;
    mKeyData = nullptr;
    mTracks = nullptr;
    mTags = nullptr;
    mKeyDataSize = 0;
    mNumTracks = 0;
    mNumTags = 0;
    mNumFrames = 0;
    mName[0] = 0;
    // The root lists are members rather than array elements, so they must be reset by hand or they
    // would keep pointing into the freed key block. The rotation then needs its kind preset again
    // for the next load.
    mRootMotion = SKeyFrameList();
    mRootRotation = SKeyFrameList();
    mRootRotation.mType = eKeyHPB;
}

bool CSkeletalAnimationFile::loadBinary(const char* name, String& error) {
    CInStreamFile stream;
    if (!stream.open(kAnimationsDirectory, name, eFileModeBinary)) {
        error.printf("Can't open '%s\\%s'", kAnimationsDirectory, name);
        freeMemory();
        return false;
    }
    const bool ok = loadStreamBinary(stream, error);
    stream.close();
    if (!ok) {
        return false;
    }
    // Set after loading because loadStreamBinary clears the name through freeMemory. Names longer
    // than 127 characters are cut.
    std::snprintf(mName, sizeof(mName), "%s", name);
    return true;
}

bool CSkeletalAnimationFile::loadStreamBinary(CInStream& stream, String& error) {
    // Old arrays must go first, since readBody overwrites their pointers. After a failure the
    // second call releases whatever had been allocated by then.
    freeMemory();
    if (!readBody(stream, error) || !prepareKeys(error)) {
        freeMemory();
        return false;
    }
    return true;
}

bool CSkeletalAnimationFile::prepareKeys(String& error) {
    // Every quaternion list of the file, each with its keys and arcs in the two shared blocks.
    auto forEachList = [&](auto visit) {
        for (int i = 0; i < mNumTracks; ++i) {
            visit(mTracks[i].mKeys);
        }
        visit(mRootRotation);
        for (int i = 0; i < mNumTags; ++i) {
            visit(mTags[i].mRotation);
        }
    };
    auto isQuat = [](const SKeyFrameList& l) { return (l.mType == eKeyQuat || l.mType == eKeyQuat3) && l.mCount > 0; };
    long long keys = 0;
    // The first pass counts keys and the second hands out slices, so both must apply the same
    // isQuat test. The root and tag rotations are loaded as heading, pitch and bank, so they add
    // nothing here.
    forEachList([&](SKeyFrameList& l) { keys += isQuat(l) ? l.mCount : 0; });
    if (keys > 0) {
        mQuatKeys = new (std::nothrow) CQuat[size_t(keys)];
        // One arc per key is one more than a list needs, but it lets a single offset serve both
        // blocks: after a list of 5 keys, the next list starts at 5 in each.
        mQuatArcs = new (std::nothrow) SSlerpArc[size_t(keys)];
        if (!mQuatKeys || !mQuatArcs) {
            error = "Out of memory!";
            return false;
        }
        long long used = 0;
        forEachList([&](SKeyFrameList& l) {
            if (isQuat(l)) {
                l.prepareQuats(mQuatKeys + used, mQuatArcs + used);
                used += l.mCount;
            }
        });
    }
    // Timelines: a track takes the number of the first earlier track with the same frames among
    // the last few distinct ones (exporters usually key every track on the same frames).
    constexpr int kRecentTimelines = 8;
    int recent[kRecentTimelines];
    int recentCount = 0;
    for (int i = 0; i < mNumTracks; ++i) {
        SKeyFrameList& l = mTracks[i].mKeys;
        // The number is the index of a track in the sorted array, so this must run after the sort
        // in readBody. If tracks 0 and 2 share their frames and track 1 differs, the timelines are
        // 0, 1, 0.
        l.mTimeline = -1;
        for (int r = 0; r < recentCount && l.mTimeline < 0; ++r) {
            if (l.sameFrames(mTracks[recent[r]].mKeys)) {
                l.mTimeline = mTracks[recent[r]].mKeys.mTimeline;
            }
        }
        if (l.mTimeline < 0 && i < 0x7FFF) { // beyond, a track keeps -1 and is searched alone
            l.mTimeline = int16_t(i);
            // Once eight timelines are remembered, a new one replaces slot i % 8, so track 13
            // overwrites slot 5. A later track matching a forgotten timeline gets its own number,
            // which costs an extra search but does not change the pose.
            recent[recentCount < kRecentTimelines ? recentCount++ : i % kRecentTimelines] = i;
        }
    }
    return true;
}

bool CSkeletalAnimationFile::readBody(CInStream& stream, String& error) {
    CSetReader in(stream);
    if (!readBody(in)) {
        error = in.message();
        return false;
    }
    return true;
}

// The stream holds a header, the key block, the track records, the counts of the two root lists
// and then the tag records. A false return can leave arrays partly filled; loadStreamBinary frees
// them.
bool CSkeletalAnimationFile::readBody(CSetReader& in) {
    const int32_t version = in.i32();
    if (in.failed()) {
        return false;
    }
    if (version > kAnimationFileVersion) {
        return in.fail("Incorrect version %d.  Current version is %d.", int(version), kAnimationFileVersion);
    }
    if (version < kAnimationFileOldestVersion) {
        return in.fail("Legacy version %d not supported.  Current version is %d.", int(version), kAnimationFileVersion);
    }
    if (version >= 5) {
        // The value is not used, but it must be read to keep the following fields in step. The
        // same goes for the 8 bytes skipped from version 4 on.
        in.i32();
    }
    const int32_t frames = in.i32();
    const int32_t trackCount = in.i32();
    const int32_t tagCount = in.i32();
    if (version >= 4) {
        in.skip(8);
    }
    if (in.ok() && frames < 0) {
        return in.fail("Bad frame count %d", int(frames));
    }
    // Each track and tag record takes its fixed bytes and a key count per list after the key
    // data, so the bytes left bound both counts.
    const int tracks = in.checkCount("track", trackCount, kMaxTracks, kTrackRecordSize);
    const int tags = in.checkCount("tag", tagCount, kMaxTags, kTagRecordSize);
    const int keyBytes = in.count("key data byte", 0x7FFFFFFF, 1);
    if (in.failed()) {
        return false;
    }
    mNumFrames = frames;
    // Each count is stored after its allocation succeeds, so a loop over mNumTracks or mNumTags
    // never runs over a null array.
    if (tracks > 0 && !(mTracks = new (std::nothrow) SBoneAnimationData[tracks])) {
        return in.fail("Out of memory!");
    }
    mNumTracks = tracks;
    if (tags > 0 && !(mTags = new (std::nothrow) STag[tags])) {
        return in.fail("Out of memory!");
    }
    mNumTags = tags;
    if (keyBytes > 0) {
        if (!(mKeyData = new (std::nothrow) uint8_t[keyBytes])) {
            return in.fail("Out of memory!");
        }
        mKeyDataSize = keyBytes;
        if (!in.bytes(mKeyData, keyBytes)) {
            return false;
        }
    }
    uint8_t* cursor = mKeyData;
    const uint8_t* end = mKeyData + keyBytes;
    for (int i = 0; i < tracks; ++i) {
        char name[25];
        // A bone name may fill all 24 bytes without a terminator, hence the extra byte. Tag names
        // are stored in place instead and keep at most 23 characters.
        in.bytes(name, 24);
        name[24] = 0;
        mTracks[i].mBoneHash = int32_t(computeStringHashIgnoreCase(name, 0));
        // Just the low 16 bits count. A kind outside 0 to 10, such as 65535, which becomes -1, is
        // rejected when the list is loaded.
        mTracks[i].mKeys.mType = int16_t(in.i32() & 0xFFFF);
        if (!mTracks[i].mKeys.loadCountStreamBinary(in, cursor, end)) {
            return false;
        }
    }
    // Sorting has to wait until each track has claimed its keys in file order; afterwards the
    // pointers move with the records. The order is by signed hash, so hashes with the top bit set
    // come first, and tracks with equal hashes keep their file order.
    std::stable_sort(mTracks, mTracks + tracks, [](const SBoneAnimationData& a, const SBoneAnimationData& b) {
        return a.mBoneHash < b.mBoneHash;
    });
    if (!mRootMotion.loadCountStreamBinary(in, cursor, end) || !mRootRotation.loadCountStreamBinary(in, cursor, end)) {
        return false;
    }
    for (int i = 0; i < tags; ++i) {
        STag& tag = mTags[i];
        in.bytes(tag.mName, 24);
        tag.mName[23] = 0;
        char bone[25];
        in.bytes(bone, 24);
        bone[24] = 0;
        tag.mBoneHash = int32_t(computeStringHashIgnoreCase(bone, 0));
        tag.mPosition = SKeyFrameList();
        tag.mRotation = SKeyFrameList();
        // Tag records carry no kinds, so all three are fixed here, before the counts are read.
        tag.mRotation.mType = eKeyHPB;
        tag.mScale = SKeyFrameList();
        tag.mScale.mType = eKeyScale;
        if (!tag.mPosition.loadCountStreamBinary(in, cursor, end) ||
            !tag.mRotation.loadCountStreamBinary(in, cursor, end) ||
            !tag.mScale.loadCountStreamBinary(in, cursor, end)) {
            return false;
        }
    }
    static_assert(kTrackRecordSize == 28 + 4 && kTagRecordSize == 48 + 12, "record layouts");
    return in.ok();
}

// Ignores case and returns the first match, so a later tag with the same name is not found; -1
// means no match.
int CSkeletalAnimationFile::findTagByName(const char* name) const {
    for (int i = 0; i < mNumTags; ++i) {
        if (__kav_stricmp(mTags[i].mName, name) == 0) {
            return i;
        }
    }
    return -1;
}

CXForm CSkeletalAnimationFile::STag::getTagToBoneMatrixForFrame(float frame, bool mirror) const {
    CXForm out = kXFormIdentity;
    if (mRotation.mCount > 0) {
        CQuat q = mRotation.quat(frame);
        if (mirror) {
            // Mirrors across the plane x = 0. Negating w and x gives the same rotation as negating
            // y and z, and the position below has its x negated to match.
            q.w = -q.w;
            q.x = -q.x;
        }
        out.setRotationFromQuat(q);
    }
    // Must follow the rotation, because it scales the three axis vectors already in the matrix.
    // Without scale keys they keep their length.
    if (mScale.mCount > 0) {
        const CVector s = mScale.vector(frame);
        for (int c = 0; c < 3; ++c) {
            out.X[c] *= s.x;
            out.X[4 + c] *= s.y;
            out.X[8 + c] *= s.z;
        }
    }
    CVector p(0.0f, 0.0f, 0.0f);
    if (mPosition.mCount > 0) {
        p = mPosition.vector(frame);
        if (mirror) {
            p.x = -p.x;
        }
    }
    out.setTrans(p);
    return out;
}

// Gives the root's movement between two frames as seen from its orientation at the first. Bit 1 of
// the result means there are motion keys and bit 2 rotation keys. Nothing wraps at the end of the
// animation: from above to yields the movement backwards.
uint8_t CSkeletalAnimationFile::sumCanceledMovement(float from, float to, CVector* move, CQuat* rot) const {
    move->zero();
    *rot = quatIdentity;
    if (from == to) {
        return 0;
    }
    uint8_t result = 0;
    CQuat inv = quatIdentity;
    if (mRootRotation.mCount > 0) {
        inv = mRootRotation.quat(from);
        // For a unit quaternion, negating w gives the inverse up to sign, and both signs stand for
        // the same rotation.
        inv.w = -inv.w;
        *rot = inv * mRootRotation.quat(to);
        result |= 2;
    }
    if (mRootMotion.mCount > 0) {
        const CVector d = mRootMotion.vector(to) - mRootMotion.vector(from);
        *move = result ? quat2xform(inv).rotate(d) : d;
        result |= 1;
    }
    return result;
}

void CSkeletalAnimationFile::getStats(SSkeletalAnimationFileStats* stats) const {
    // The console's object and record sizes, so reports match across hosts.
    constexpr int kFileObjectBytes = 176, kTrackBytes = 12, kTagBytes = 52;
    stats->mOverheadBytes = kFileObjectBytes + kTrackBytes * mNumTracks + kTagBytes * mNumTags;
    int keys = mRootMotion.mCount + mRootRotation.mCount;
    int data = 16 * mRootMotion.mCount + 8 * mRootRotation.mCount;
    for (int i = 0; i < mNumTracks; ++i) {
        keys += mTracks[i].mKeys.mCount;
        // Rounds up as the loader does. The root and tag lists need no rounding, since their keys
        // take 16 or 8 bytes.
        data += (SKeyFrameList::keySize(mTracks[i].mKeys.mType) * mTracks[i].mKeys.mCount + 3) & ~3;
    }
    for (int i = 0; i < mNumTags; ++i) {
        const STag& t = mTags[i];
        keys += t.mPosition.mCount + t.mRotation.mCount + t.mScale.mCount;
        data += 16 * t.mPosition.mCount + 8 * t.mRotation.mCount + 16 * t.mScale.mCount;
    }
    stats->mNumKeys = keys;
    stats->mDataBytes = data;
}
