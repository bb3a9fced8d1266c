// The sound engine: the one object through which the rest of the system plays sound. Its
// instance gSound owns 256 cue instances, up to 8 mix channels and up to 8 priorities with
// their ducking, the music and ambience cues and the master reverb; it reads the sound
// definition file ("sound\<name>.snb": this header, then the cue block of sound_cache.h) and
// every frame drives the priority mix, the live instances, the device, the sample cache (with
// the streams) and the cue cache.
//
// The file's header, little-endian: version (11), the asset build's dependency list, the
// channel count (at most 8) and per channel its id, name, mix volume and default volume; the
// priority fade time; the priority count (at most 8) and per priority its rank (a position in
// the priority table), name and duck amount.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/media/sound/sound_cue_instance.h"
#include "engine/media/sound/sound_device.h"

#include <cstdint>

class CDisplayList;
class CEulerAngles;
class CInStream;
class COutStream;
class CVector;

constexpr int kMaxSoundInstances = 256;
constexpr int kMaxSoundChannels = 8;
constexpr int kMaxSoundPriorities = 8;
constexpr int kSoundBinaryVersion = 11;
extern const char* const kSoundExtension; // ".snb"

// Stops the sound device at once, without a fade.
void killSoundImmediately();

class CSoundChannel {
  public:
    void reset();

    int32_t mId;          // from the file; not used for lookup
    String mName;         // debug overlay and tuning messages
    float mMixVolume;     // "mv", from the file
    float mDefaultVolume; // "dv", from the file; the mix does not use it
    float mUserVolume;    // "uv", from setChannelVolume
};

class CSoundPriority {
  public:
    void reset();

    int32_t mRank;          // from the file
    String mName;           // "name"
    float mDuck;            // "v": duck amount from the file
    bool mActive;           // some live instance uses this priority
    int32_t mEffectiveRank; // "ei": the rank less the inactive priorities before it
    float mTargetVolume;    // "ev"
    float mCurrentVolume;   // "cv": the level the instances get
    float mStartVolume;     // "sv": where the running fade began
    float mGoalVolume;      // "gv": where it goes
    float mTimeLeft;        // "tm"
    float mFadeTime;        // "ft": 0 when no fade runs
};

class CSoundEngine {
  public:
    CSoundEngine();

    // Sets up the engine and loads "sound\<name>.snb"; a null or empty name reloads the file
    // loaded last. False when the device does not start or the load fails.
    bool init(const char* name, bool flag);
    bool load(const char* path, bool flag);
    bool loadBinary(CInStream& in, String& error, CStrList& warnings);
    void kill();
    // Gives back the samples of every cue no handle holds; the cues stay defined.
    void removeUnused();
    void process(float dt);
    void processRealTimeMix(float dt);
    // Silences every instance at once and clears music and ambience.
    void stop();
    // Pauses or resumes every existing instance; with processNow, the change reaches the
    // device before the call returns. Later starts are not paused.
    void pause(bool pause, bool processNow);
    // The null handle when the cue cannot be reached, no slot is free or the cue is at its
    // limit: nothing running is ever cut.
    HSoundInstance startSound(const HSound& cue, const char* sampleFilter, int controllerSpeakers, bool force2D);
    void setListener(const CVector* position, const CVector* velocity, const CEulerAngles* orientation, int listener);
    void setMusic(const char* cueName);
    void setAmbience(const char* cueName);
    void startMusic();
    void startAmbience();
    void stopMusic();
    void stopAmbience();
    void setChannelVolume(int channel, float volume);
    void setMasterReverb(int reverbType);
    void addDebugToDisplayList(CDisplayList& list);
    void renderDebug(CDisplayList* list);
    void memoryUsageReport(COutStream& out, bool verbose);
    // The handles of live instances in slot order, at most `max`; the number written.
    int getActiveInstances(int* handles, int max);
    // Applies one live-tuning message (no transport delivers them: the command registration
    // always fails).
    void receiveMessage(void* data, int size);

    static bool packageHandler__smp(int size, const char* name, CInStream& stream, String& error);
    static bool packageHandler_ssmp(int size, const char* name, CInStream& stream, String& error);
    static bool packageHandler_dsmp(int size, const char* name, CInStream& stream, String& error);

    // The channel factor of an instance volume: mix times user volume, 0.0 outside the table.
    float channelFactor(int channel) const;
    // The priority factor: its current level, 1.0 outside the table.
    float priorityFactor(int priority) const;
    // The instance in `slot` (0 to 255).
    CSoundCueInstance& instance(int slot) { return mInstances[slot]; }

    CStrList mWarnings;
    int32_t mDebugMode;
    bool mReloadPending;
    int32_t mChannelCount;
    CSoundChannel mChannels[kMaxSoundChannels];
    float mPriorityFadeTime; // seconds for a level to move by 1.0
    int32_t mPriorityCount;
    CSoundPriority mPriorities[kMaxSoundPriorities];
    String mFileName;
    HSound mMusic;
    HSoundInstance mMusicInstance;
    HSound mAmbience;
    HSoundInstance mAmbienceInstance;
    CSoundCueInstance mInstances[kMaxSoundInstances];
    int32_t mReverbType;
    float mProcessMilliseconds; // running average for the overlay

  private:
    void resetTables();
    void setLooping(const char* name, HSound& cue, HSoundInstance& instance);
    void startLooping(HSound& cue, HSoundInstance& instance);
    void stopAllInstances();
    void renderSummary(CDisplayList* list, int x, int y);
    // Live tuning: messages 1 to 4 (reload, fade time, priority and channel rows) and 5 to 16
    // (a cue and its live instances).
    void applyEngineMessage(int id, CInStream& in);
    void applyCueMessage(int id, CInStream& in);
    void renderInstances(CDisplayList* list, int x, int y);
};

extern CSoundEngine* gSound;
// Held by receiveMessage while it applies a message.
extern void* debugMessageMutex;
extern char debugMessageStatus[256];
