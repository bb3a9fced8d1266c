// The sound engine's handles and script classes. Game code, actors, effects and scripts never
// hold sound objects: they hold HSound, which names a cue of the cue cache and keeps it (and
// its samples) cached while held, and HSoundInstance, which names one playing cue instance and
// goes inert by itself once that instance ends or its slot is reused. Both are one 32-bit word,
// copied freely, and script classes of 4 bytes. Scripts also play cues by name through the
// global functions of SoundGlobals and the 20-byte script struct SSfxInfo.
#pragma once

#include <cstdint>

class CMatrix;
class CSoundCue;
class CSoundCueInstance;
class CStrList;
class CVector;
class HSample;
class String;

// Speaker bits of a start; they combine.
enum EControllerSpeaker : int32_t {
    eControllerSpeaker_None = 0,
    eControllerSpeaker_1 = 2,     // also on controller 1's speaker
    eControllerSpeaker_2 = 4,     // controller 2
    eControllerSpeaker_3 = 8,     // controller 3
    eControllerSpeaker_4 = 16,    // controller 4
    eControllerSpeaker_Only = 32, // not on the main (television) output
};

// A playing cue instance: slot | (serial << 12). Slots are 0 to 255 and serials 1 to 0xFFFFE,
// so no live handle is below 4096 and 0 is none.
class HSoundInstance {
  public:
    static constexpr uint32_t kInvalidHandle = 0;
    static uint32_t nextUid; // the next serial: 1 at start-up, wraps back to 1 before 0xFFFFF

    HSoundInstance() : mHandle(kInvalidHandle) {}
    HSoundInstance(int handle) : mHandle(uint32_t(handle)) {}
    HSoundInstance(const HSoundInstance& other) : mHandle(other.mHandle) {}
    ~HSoundInstance() { mHandle = kInvalidHandle; }
    HSoundInstance& operator=(int handle);
    HSoundInstance& operator=(const HSoundInstance& other);

    static void initClass();
    // The handle of a new start in `slot`: stored, then the serial advances.
    uint32_t generateHandle(int slot);

    // The live instance, or null.
    CSoundCueInstance* dereference() const;
    explicit operator bool() const { return dereference() != nullptr; }
    bool isActive() const;
    // Forwarders: nothing when the handle is not live.
    void stop(bool immediate); // true stops at once, false fades out with the cue's fade-out
    void keyOff();
    void setVolume(float volume);
    void setFrequency(float frequency);
    void setPosition(const CVector& position);
    void setVelocity(const CVector& velocity);
    void setOrientation(const CMatrix& orientation);
    void setCueVolume(float volume);
    void setMinMaxDist(float minDist, float maxDist);
    bool isPlayingSample(const HSample& sample) const;
    float getPlaybackTime() const;    // seconds; 0.0 when not live
    float getPlaybackPercent() const; // 0 to 1; 0.0 when not live

    uint32_t mHandle;
};

// A cue of the cue cache: its index, -1 for none. Every valid handle holds one reference.
class HSound {
  public:
    static constexpr int kInvalidHandle = -1;

    HSound() : mIndex(kInvalidHandle) {}
    HSound(int index);
    HSound(const HSound& other);
    ~HSound();
    HSound& operator=(int index);
    HSound& operator=(const HSound& other);
    bool operator==(const HSound& other) const { return mIndex == other.mIndex; }
    explicit operator bool() const { return valid(); }

    static void initClass();

    bool valid() const; // 0 <= index < the cache's cue count
    // The cue of that name if it exists, without caching samples; false for no name.
    bool find(const char* name);
    // The cue, its samples cached; with `report` a failure is logged. False for no name.
    bool cache(const char* name, bool report);
    bool cache(const char* name, String& error, CStrList& errors, bool report);
    void release();
    CSoundCue* dereference() const;
    bool isOneshot() const;           // false when invalid
    float getLengthInSeconds() const; // 0.0 when invalid

    // Starts unpositioned; the null handle when the engine refuses.
    HSoundInstance start(void* userData, const char* sampleFilter, int controllerSpeakers, bool force2D);
    // Starts at a copy of `position`.
    HSoundInstance start(const CVector& position, void* userData, const char* sampleFilter, int controllerSpeakers);
    // Starts following the vector `position` points to; the caller keeps it alive.
    HSoundInstance start(const CVector* position, void* userData, const char* sampleFilter, int controllerSpeakers);

    int32_t mIndex;

  private:
    void addReference() const;
    void removeReference() const;
};

// The script's description of a start, in steps. Its pointers are 32-bit script words.
struct SSfxInfo {
    static void initClass();

    uint32_t mName;               // the cue name's characters, as the script passed them
    uint32_t mFlags;              // bit 0 spatialized (fixed position), bit 1 tracked
    uint32_t mControllerSpeakers; // EControllerSpeaker bits
    uint32_t mPosition;           // CVector*
    uint32_t mUserData;           // user data of a tracked start
};
constexpr uint32_t kSfxInfoSpatialized = 0x1;
constexpr uint32_t kSfxInfoTracked = 0x2;

class SoundGlobals {
  public:
    static void initClass();
};

// Starts what the struct describes; the instance handle's value, 0 when nothing started.
int startSfxInfo(SSfxInfo* info);
// Starts the cue following `position`, with the user data; the handle's value or 0.
int startSfxTracked(const char* name, CVector* position, void* userData);
