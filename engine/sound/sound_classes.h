// The script groups and entity classes of the sound engine as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

class SoundGlobals {
  public:
    static void initClass();
};

class CSoundCue;
class CStrList;
class CVector;
class String;

// ---- Least forms until the sound engine plays cues ----------------------------------------
// A playing sound; nothing plays yet, so an instance is never active.
class HSoundInstance {
  public:
    static void initClass();
    bool isActive() const { return false; }
    float getPlaybackTime() const { return 0.0f; } // seconds played; 0 when not playing
    void stop(bool) {}
    void setPosition(const CVector&) {}
    void setVelocity(const CVector&) {}
    void setVolume(float) {}
    void setFrequency(float) {}
    void setCueVolume(float) {}
    void setMinMaxDist(float, float) {}
    void clear() {}
};

// A cached cue: caching keeps the name, starting counts the request and plays nothing.
class HSound {
  public:
    static void initClass();
    bool cache(const char* name, String& error, CStrList& warnings, bool);
    explicit operator bool() const { return cached; }
    HSound& operator=(int none);                       // -1 releases the cue
    CSoundCue* dereference() const { return nullptr; } // no cue is cached yet
    HSoundInstance start(const CVector& position, void* owner, const char*, int);
    HSoundInstance start(const CVector* position, void* owner, const char*, int);
    HSoundInstance start(void* owner, const char*, int, bool);

    bool cached = false;
    int startCount = 0; // requests since the cue was cached
};
// ---- End of least forms ------------------------------------------------------------------

class SSfxInfo {
  public:
    static void initClass();
};
