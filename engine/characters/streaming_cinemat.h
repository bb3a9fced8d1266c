// Streamed cinematics: recorded scenes in ".cinemat" files that hold, for every frame at a fixed
// rate, the pose of a camera, of level actors (root pose and body-space poses of chosen bones)
// and a bit set of the level set's rooms whose streamed geometry the scene needs. Only the small
// header stays in memory; the frame records, all of one size, are read from the disc while the
// scene plays, through a read-ahead stream whose buffer comes from one 100 KB stream buffer.
// The scene's clock follows its sound track while the track plays, else the frame time.
// Scripts cache, cue, play, stop and restart scenes by name; the game's simulation step
// advances the clocks after the script tick and applies the poses after the actors ran.
//
// File (little-endian): version (10; 8 and 9 read), frame count, frames per second, in version
// 8 two vectors, the 64-byte initial room mask, the element count, and per element its name
// (zero-terminated, padded to 4 bytes), its part count and per part a bone name hash and bone
// index. Then the frames from the header's end, each: (versions 9 and 10) two vectors; per
// element the camera's zoom word, a word and the frame's room mask when it is the camera, its
// transform record, and one transform record per part. A transform record is 20 bytes: x, y,
// z (floats), pitch, heading, bank (int16, units of pi / 32767) and two bytes of padding.
#pragma once

#include "engine/files/text/subtitles.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/sound/sound_classes.h"

#include <cstdint>

class CActor;
class CInStream;
class CInStreamFileAsync;
class String;

constexpr int kMaxStreamingCinemats = 64;
extern const char* const kCinematDirectory; // "cinemats"
constexpr int kStreamingCinematVersion = 10;
constexpr int kStreamingCinematInputBufferSize = 0xC800;   // the largest read-ahead of one scene
constexpr int kStreamingCinematStreamBufferSize = 0x19000; // room for two scenes' read-ahead
constexpr int kStreamingCinematNameSize = 64;

// The 20-byte transform record of the file, as read.
struct SCinematTransform {
    float x, y, z;
    int16_t pitch, heading, bank;
    int16_t pad;
    CVector getPos() const { return CVector(x, y, z); }
    CEulerAngles getAngles() const; // radians
};

class CStreamingCinemat {
  public:
    enum EState { eIdle = 0, eCued = 1, ePlaying = 2 };

    struct SPart {
        uint32_t mNameHash = 0;
        int32_t mBoneIndex = -1; // the recorded bone; corrected when the skeleton differs
        SCinematTransform mTransform{};
    };

    class CElement {
      public:
        enum EType { eUnbound = 0, eCamera = 1, eSkinnedActor = 2, eBreaker = 4, eActor = 5 };

        CElement() = default;
        ~CElement() = default;
        CElement(const CElement&) = delete;
        CElement& operator=(const CElement&) = delete;

        // Reads the element's header and binds its name while a level is loaded: an actor (2
        // with a skinned model, else 5), else a breakable piece (4), else the name "camera" (1,
        // which adds the camera's 68 bytes to the frame); else fails. False with a message.
        bool loadHeaderBinary(CInStream& in, char* error);
        // Poses the bound thing at the fraction between the current and the next record.
        void apply(const CVector& scale, const CVector& offset, float fraction);

        int32_t mType = eUnbound;
        int32_t mFrameSize = 0; // bytes of the element in every frame record
        CActor* mActor = nullptr;
        int32_t mBreaker = -1; // the level set's breakable piece
        Array<SPart> mParts;
        SCinematTransform mCurrent{};
        SCinematTransform mNext{};
    };

    CStreamingCinemat();
    ~CStreamingCinemat(); // stops the scene
    CStreamingCinemat(const CStreamingCinemat&) = delete;
    CStreamingCinemat& operator=(const CStreamingCinemat&) = delete;

    // The header from the scene's file in "cinemats"; `error` (256 bytes) receives the reason.
    bool load(const char* name, char* error);
    // The header from a stream at its version word; the key is stored when given.
    bool loadHeader(CInStream& in, char* error, const char* key);
    void cue(float startTime);
    // The checks before play: 0 ready, 1 a warning, 2 an error (the text in `message`).
    int checkReadiness(char* message);
    void play();
    // The current and the next frame at the stream's position; false, keeping the records
    // before, when fewer than two frames are read ahead.
    bool read();
    void apply();
    void stop();
    // Seeks the stream to the frame under the clock.
    void seekToCurrentFrame();

    int getCurrentFrame() const;                      // the frame under the clock, inside the scene
    float getDuration() const;                        // (frame count - 1) / rate
    bool holdsCamera() const { return mHoldsCamera; } // took the main view's camera at play
    int getState() const { return mState; }

    // The "_cin" package handler: caches the entry's header unless a scene of its key is; false
    // with the reason when the header does not load or the entry's name is too long for a key.
    static bool packageHandler__cin(int tag, const char* name, CInStream& stream, String& error);

    char mName[kStreamingCinematNameSize]; // the cache key: file part and ".cinemat"
    HSound mSound;
    HSoundInstance mSoundInstance;
    int32_t mVersion;
    int32_t mNumFrames;
    float mFps;
    int32_t mFrameSize;
    int32_t mHeaderSize;
    float mTime;
    int32_t mState;
    float mZoom;
    float mSavedFocalLength;
    CSubtitleSetInstance mSubtitles;
    Array<CElement> mElements;
    uint8_t mRoomMask[64];
    CInStreamFileAsync* mStream;
    uintptr_t mInputBuffer; // taken from streamBufferHeap; 0 when the stream has its own
    bool mStarted;          // played since the last stop: its actors and rooms are the scene's
    bool mHoldsCamera;

  private:
    void freeHeader();
    void applyRoomMask() const;
    // One frame record at p, moved past it: the current frame's or the next one's poses, stored
    // when `store`; false when a position lies outside the world.
    bool takeFrame(const uint8_t*& p, bool current, bool store);
};

// The cache, filled from slot 0 without gaps.
extern CStreamingCinemat* gStreamingCinematList[kMaxStreamingCinemats];
extern int gStreamingCinematCount;
// The stream buffer the cued scenes take their read-ahead buffers from.
extern CRemoteHeap streamBufferHeap;

// The cache key of a name: its file part with the extension ".cinemat"; false when it does not
// fit the key.
bool makeStreamingCinematKey(const char* name, char* key);
// The cached scene of a name (normalised to its key), or null.
CStreamingCinemat* findStreamingCinemat(const char* name);

// The script functions; script errors raise the machine's native exception.
void cacheStreamingCinemat(const char* name);
void cacheStreamingCinematAndAudio(const char* name, const char* audioName);
void cueStreamingCinemat(const char* name, float initialCursorPos);
void playStreamingCinemat(const char* name);
void stopStreamingCinemat(const char* name);
bool isStreamingCinematPlaying(const char* name);
float streamingCinematGetFrame(const char* name);
float streamingCinematGetDuration(const char* name);
void restartStreamingCinemat(const char* name);

// The frame: clocks after the script tick, poses after the actors.
void processStreamingCinemats(float dt);
void applyStreamingCinemats();
// Stops every cued or playing scene (the game loop stops).
void stopStreamingCinemats();
// Stops and deletes every cached scene (level unload, cache resets).
void resetStreamingCinematCache();
// An actor leaves the level: the elements bound to it pose nothing from now on.
void forgetStreamingCinematActor(CActor* actor);
