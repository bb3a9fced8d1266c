// Animation files: the key-framed motion of one animation, one key list per animated bone
// channel (matched to skeleton bones by name hash), the root motion and the tags. Keys come in
// eleven kinds, from full vectors to quaternions packed in three 16-bit words; all keys of a file
// live in one block and the lists point into it.
#pragma once

#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"

#include <cstdint>

class CInStream;
class CSetReader;
class String;

constexpr int kAnimationFileVersion = 7;
constexpr int kAnimationFileOldestVersion = 3;
extern const char* const kAnimationsDirectory;

enum EKeyFrameKind : int16_t {
    eKeyPosition = 0,
    eKeyScale = 1,
    eKeyAngleY = 2,
    eKeyAngleX = 3,
    eKeyAngleZ = 4,
    eKeyAngleYX = 5,
    eKeyAngleXZ = 6,
    eKeyAngleYZ = 7,
    eKeyHPB = 8,
    eKeyQuat = 9,
    eKeyQuat3 = 10,
};

// The key records of the kinds as the file stores them, one after another in the key block
// (little-endian, the host's order; a record may start at any byte, so keys are copied out).
// Angles are 16-bit units of pi / 32768.
struct SVectorKeyFrame { // kinds 0 and 1: a position or a scale
    int32_t frame;
    float x, y, z;
};
struct SAngle1KeyFrame { // kinds 2 to 4: one angle about y, x or z
    int16_t frame;
    int16_t angle;
};
struct SAngle2KeyFrame { // kinds 5 to 7: two angles, the first applied last
    int16_t frame;
    int16_t a, b;
};
struct SHPBKeyFrame { // kind 8
    int16_t frame;
    int16_t heading, pitch, bank;
};
struct SQuatKeyFrame { // kind 9: each component times 10000
    int16_t frame;
    int16_t w, x, y, z;
};
struct SQuat3KeyFrame {     // kind 10: the largest component left out, rebuilt from the other three
    uint16_t frameAndIndex; // the frame in the low 14 bits, the left-out component (w, x, y, z) above
    int16_t a, b, c;
};
static_assert(sizeof(SVectorKeyFrame) == 16 && sizeof(SAngle1KeyFrame) == 4 && sizeof(SAngle2KeyFrame) == 6 &&
                  sizeof(SHPBKeyFrame) == 8 && sizeof(SQuatKeyFrame) == 10 && sizeof(SQuat3KeyFrame) == 8,
              "key records are stored packed, at their file sizes");

struct SKeyFrameList {
    int16_t mType = eKeyPosition;
    int16_t mCount = 0;
    // Tracks of one file whose keys fall on the same frames share this number, so that a pose
    // finds the keys around a frame once for all of them; -1 outside a file's tracks.
    int16_t mTimeline = -1;
    const uint8_t* mKeys = nullptr; // inside the file's key block
    // The quaternion kinds, once the file has prepared them: every key decoded, and the slerp
    // arc of every key to the next (see SSlerpArc), so that sampling only blends.
    const CQuat* mQuats = nullptr;
    const SSlerpArc* mArcs = nullptr;

    // The keys around a frame: lo and hi, and how far the frame lies from lo's toward hi's.
    struct SSpan {
        int lo;
        int hi;
        float u;
    };

    // Bytes of one key of a kind, 0 for a kind outside 0..10.
    static int keySize(int kind);
    // Reads the count and takes the keys at cursor; false (the reader failed, nothing taken)
    // when the count is negative or above the 16-bit limit, or the keys would run past end.
    bool loadCountStreamBinary(CSetReader& in, uint8_t*& cursor, const uint8_t* end);

    int frameOf(int key) const;
    CVector vector(float frame) const;
    CQuat quat(float frame) const; // identity for the vector kinds
    SSpan span(float frame) const;
    // The same, at a span found on this list or on one with the same frames.
    CVector vectorAt(const SSpan& span) const;
    CQuat quatAt(const SSpan& span) const;
    // Whether the keys fall on the same frames as other's.
    bool sameFrames(const SKeyFrameList& other) const;

    CQuat quatKey(int key) const; // a quaternion kind's key, decoded
    // Decodes the keys and works out every arc into quats and arcs (mCount and mCount - 1
    // entries) and points the list at them. Quaternion kinds only.
    void prepareQuats(CQuat* quats, SSlerpArc* arcs);

  private:
    CVector vectorKey(int key) const;
};

struct SBoneAnimationData {
    SKeyFrameList mKeys;
    int32_t mBoneHash;
};

struct SSkeletalAnimationFileStats {
    int mOverheadBytes;
    int mNumKeys;
    int mDataBytes;
};

class CSkeletalAnimationFile {
  public:
    struct STag {
        char mName[24];
        int32_t mBoneHash; // 0: the tag lives in the animation's own space
        SKeyFrameList mPosition;
        SKeyFrameList mRotation;
        SKeyFrameList mScale;

        CXForm getTagToBoneMatrixForFrame(float frame, bool mirror) const;
    };

    CSkeletalAnimationFile();
    ~CSkeletalAnimationFile();
    CSkeletalAnimationFile(const CSkeletalAnimationFile&) = delete;
    CSkeletalAnimationFile& operator=(const CSkeletalAnimationFile&) = delete;

    bool loadBinary(const char* name, String& error);
    // On failure everything is freed and the file is left empty.
    bool loadStreamBinary(CInStream& stream, String& error);
    void freeMemory();

    int findTagByName(const char* name) const;
    uint8_t sumCanceledMovement(float from, float to, CVector* move, CQuat* rot) const;
    void getStats(SSkeletalAnimationFileStats* stats) const;

    int mNumTracks;
    SBoneAnimationData* mTracks;
    uint8_t* mKeyData;
    int mKeyDataSize;
    int mNumFrames;
    char mName[128];
    SKeyFrameList mRootMotion;
    SKeyFrameList mRootRotation;
    int mNumTags;
    STag* mTags;
    int mCacheIndex;
    int mRefCount;
    // The decoded quaternion keys and their arcs, for all quaternion lists of the file.
    CQuat* mQuatKeys;
    SSlerpArc* mQuatArcs;

  private:
    bool readBody(CInStream& stream, String& error);
    // After loading: the quaternion lists decoded and their arcs worked out, and the tracks'
    // timelines numbered.
    bool prepareKeys(String& error);
    bool readBody(CSetReader& in);
};
