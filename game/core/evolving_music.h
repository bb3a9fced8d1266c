// Background music that grows with the player's progress: up to four layers of one piece,
// started together and kept in step, of which one at a time plays at full volume, and an
// optional base layer for the beginning. The owner says how far the player has come (0 to 100
// percent); the music picks that stage's layer and cross-fades the volumes each frame. Every
// game type carries one, and the screen manager one for the menus.
#pragma once

#include "engine/media/sound/sound_classes.h"

class VelbinEvolvingBackgroundMusic {
  public:
    static constexpr int kLayerCount = 4;

    // A volume on its way to its target: linear factors 0 to 1, the rate per second.
    struct SFade {
        float mTarget = 0.0f;
        float mCurrent = 0.0f;
        float mRate = 0.0f;

        // One frame's exponential step toward the target, landing on it exactly once the step
        // would reach or pass it. False when it was there already.
        bool step(float dt);
    };

    // Stops what plays, then starts every given sound silently at the same moment (four layer
    // handles, any of them empty, and the base), and applies 0 percent.
    bool init(HSound* layers, HSound base);
    // Below 20 percent layer 0 swells with the percentage under the base at 0.7; from 20, 40
    // and 60 layers 1, 2 and 3 play alone. Once above 0 the music never goes back until init.
    void setEvolvedPercentage(int percent);
    // Fades the layers and the base whose sound still plays.
    void update(float dt);
    // The fade step for the layers (live[0..3]) and the base (live[4]) whose sound plays, each
    // changed volume handed to its instance; update passes what the instances say.
    void fadeLiveVolumes(float dt, const bool live[kLayerCount + 1]);
    // Stops every layer, then the base, at once. Destruction stops nothing.
    void kill();

    HSoundInstance mBaseInstance;
    bool mHasBase = false;
    SFade mBase;
    int mEvolvedPercentage = 0;
    HSoundInstance mLayerInstances[kLayerCount];
    SFade mLayers[kLayerCount];
};
