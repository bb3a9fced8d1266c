// Time factors: slow motion and speed-up. Per object type a factor that may ramp from one value
// to another, a script-driven global ramp and a developer cheat factor. The frame time is scaled
// by the factor of type 5; objects with a local time factor scale their own step by their type's.
#pragma once

enum ETimeFactorObjectType : int { // 32-bit: -1 marks a reset local factor
    eTimeFactorObjectType0 = 0,
    eTimeFactorObjectType1 = 1,
    eTimeFactorObjectType2 = 2,
    eTimeFactorObjectType3 = 3,
    eTimeFactorObjectType4 = 4,
    eTimeFactorObjectTypeGame = 5, // the game's own frame time, and the fallback type
    eTimeFactorObjectTypeCount = 6,
};

// One ramp from a start factor to an end factor. Interpolates geometrically, so that halving
// and doubling take equal time; a ramp to or from 0 (or below) has no logarithm and runs
// linearly instead. Six floats, as the engine stores it.
struct STimeFactorRamp {
    float mStart;
    float mEnd;
    float mDuration; // seconds; 0 gives the end factor at once
    float mElapsed;  // seconds
    float mLogStart; // natural logarithms of the factors; 0 for a factor of 0 or below
    float mLogEnd;

    void set(float start, float end, float duration);
    void computeLogs();
    // The factor now: exactly the start at t = 0, exactly the end once the time is up, never NaN.
    float value() const;
};

class CTimeFactor {
  public:
    CTimeFactor();

    void init();
    void reset();
    void process(float dt);
    void setCheatTimeFactor(float factor);
    float getRealTimeFactor(ETimeFactorObjectType type);
    // The scripts' global ramp (both natives): from the current global factor to `factor`.
    void startGlobalRamp(float factor, float rampTime);

    // Read by local time factors and tests.
    float getRunningTime() const;
    bool isGlobalRampActive() const;
    // The factor of a type as seen by an object whose type ramps were started at `startTime`.
    float computeFactor(int type, float startTime);

  private:
    static constexpr int kSetCount = 5;

    STimeFactorRamp mDefaults[kSetCount][eTimeFactorObjectTypeCount]; // lookups use set 0
    STimeFactorRamp* mCurrentGlobalRamp;                              // always the base global ramp
    float mCheatFactor;
    STimeFactorRamp mBaseGlobalRamp;
    STimeFactorRamp mScriptedRamp;
    bool mGlobalRampActive;
    float mStartTime;   // seconds; when the type ramps started
    float mRunningTime; // seconds, advanced by process
};

// A time factor carried by one object: its type and when its type ramp started.
class CLocalTimeFactor {
  public:
    CLocalTimeFactor();

    void reset();
    void setObjType(ETimeFactorObjectType type);
    void resetStartTime();
    float getTimeFactor();
    // The game's frame time scaled by this object's factor.
    float getDt();

    ETimeFactorObjectType getObjType() const { return mObjType; }

  private:
    ETimeFactorObjectType mObjType; // -1 after reset: read as type 5
    float mStartTime;
};

// The script natives "void setTimeFactor(float timeFactor, float rampTime = 0.0f)" and
// "void rampTimeFactor(float timeFactor, float rampTime)".
class TimefactGlobals {
  public:
    static void initClass();
    static void setTimeFactor(float timeFactor, float rampTime);
    static void rampTimeFactor(float timeFactor, float rampTime);
};

extern CTimeFactor the_time_factor_master;
extern CTimeFactor* gTimeFactor;
