// The animated model actor: a prop that plays its rigid model's part animation as a loop, a
// ping-pong, an eased ping-pong, or once forward or backward, at a speed that can ramp over
// time. Scripts drive it through six natives and the play-pattern enumeration.
#pragma once

#include "engine/objects/physobj/prop.h"
#include "engine/render/waveform.h"

enum EAnimatedModelPlayPattern : int32_t {
    eAnimatedModelPlayPattern_None = 0,     // once to the end (or start), then stop
    eAnimatedModelPlayPattern_Saw = 1,      // first to last frame, jump back, repeat
    eAnimatedModelPlayPattern_Triangle = 2, // first to last and back at a constant rate
    eAnimatedModelPlayPattern_Sine = 3,     // first to last and back, eased at both ends
    eAnimatedModelPlayPattern_Max = 4,
};

class AnimatedModelGlobals {
  public:
    // Exports the play-pattern enumeration.
    static void initClass();
};

class CAnimatedModel : public CProp {
  public:
    CAnimatedModel();
    ~CAnimatedModel() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;

    void play(bool forward, int pattern, float newSpeed, float rampTime);
    void stop(float rampTime);
    bool isPlaying() const { return playing; }
    void setFrame(float frame);
    float getFrame() const { return modelInstance.getFrame(); }
    float getLastFrame() const { return modelInstance.getEndFrame(); }
    // Steps the position by dt and shows it; returns the new position (0 first frame, 1 last).
    float advanceAnimation(float dt);
    void setupWaveform();
    // (frame count - 1) / frame rate of the model; 0 when it has no length or no rate.
    float duration() const;

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    int32_t playPattern;
    bool playing;
    float speed;
    bool playsForward;
    float mTargetSpeed;
    float mSpeedRamp;
    CWaveformControl mWaveform;
    float mWaveTime;
};
