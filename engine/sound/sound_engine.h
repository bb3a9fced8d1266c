// The sound engine as the game object drives it: start-up, the per-frame step, stop, pause and
// the listener, with the package chunk handlers of samples, and the immediate stop used before
// a reset or power-off. Until cues are built it runs the sound device and the sample cache,
// and no sound plays.
#pragma once

class CInStream;
class CVector;
class CEulerAngles;

// Stops the sound device at once, without a fade.
void killSoundImmediately();

class CDisplayList;

class CSoundEngine {
  public:
    void init(const char* name, bool flag);
    void kill();
    void process(float dt);
    // The sound engine's debug nodes: it has none to show.
    void addDebugToDisplayList(CDisplayList& list);
    void stop();
    // Pauses or resumes every playing cue; with update, runs one engine update at once.
    void pause(bool pause, bool update);
    void setListener(const CVector* position, const CVector* velocity, const CEulerAngles* angles, int listener);
    void setMasterReverb(int reverbType);
    // Frees the samples nothing holds any more.
    void removeUnused();
    // Music and ambience stop around a full-screen movie and start again after it.
    void stopMusic();
    void stopAmbience();
    void startMusic();
    void startAmbience();

    static void packageHandler__smp(int size, const char* name, CInStream& stream);
    static void packageHandler_ssmp(int size, const char* name, CInStream& stream);
    static void packageHandler_dsmp(int size, const char* name, CInStream& stream);
};

extern CSoundEngine* gSound;
