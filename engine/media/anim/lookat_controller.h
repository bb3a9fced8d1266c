// Makes a character's head and eyes look at a point through four blend channels of its model
// instance: head and eye look-at channels whose poses the default poser turns toward the look
// points, and two difference layers; adds an idle sway of the head, eye darts and blinks.
#pragma once

#include "engine/ground/math/vector.h"

#include <cstdint>

class CDeformableModelInstance;

class CLookatController {
  public:
    CLookatController();

    void init(CDeformableModelInstance& instance);
    void process(float dt);
    // The target itself comes through updateLookat, which the caller calls as well.
    void activateNewLookat(CVector target, float tweenTime, float weight);
    void deactivateLookat(float tweenTime);
    void updateLookat(CVector target);
    // Cross-fades the look-at channels to state 1 (look) or 0 (don't).
    void pushAnimationState(int state, float tweenTime, float weight);
    void applyToModelInstance();
    void blink(bool first);

    uint32_t mSetupFlags; // 0x1 head look-at set up, 0x2 eyes as well
    float mBlinkTimer;
    float mBlinkInterval; // kept within 1..2 seconds
    CVector mEyeTarget;   // body space
    float mDartTimer;
    int32_t mDartKind; // 0..4
    CVector mHeadTarget;
    float mLookTime; // since the look-at was last activated: drives the sway
    CDeformableModelInstance* mInstance;
};
