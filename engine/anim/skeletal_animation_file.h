// Animation files: the key-framed motion of one animation, one key list per animated bone
// channel (matched to skeleton bones by name hash), the root motion and the tags. Keys come in
// eleven kinds, from full vectors to quaternions packed in three 16-bit words; all keys of a file
// live in one block and the lists point into it.
#pragma once

#include "engine/math/quat.h"
#include "engine/math/vector.h"
#include "engine/math/xform.h"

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

struct SKeyFrameList {
    int16_t mType = eKeyPosition;
    int16_t mCount = 0;
    const uint8_t* mKeys = nullptr; // inside the file's key block

    // Bytes of one key of a kind, 0 for a kind outside 0..10.
    static int keySize(int kind);
    // Reads the count and takes the keys at cursor; false (the reader failed, nothing taken)
    // when the count is negative or above the 16-bit limit, or the keys would run past end.
    bool loadCountStreamBinary(CSetReader& in, uint8_t*& cursor, const uint8_t* end);

    int frameOf(int key) const;
    CVector vector(float frame) const;
    CQuat quat(float frame) const; // identity for the vector kinds

  private:
    void search(float frame, int* lo, int* hi, float* u) const;
    CVector vectorKey(int key) const;
    CQuat quatKey(int key) const;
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

  private:
    bool readBody(CInStream& stream, String& error);
    bool readBody(CSetReader& in);
};
