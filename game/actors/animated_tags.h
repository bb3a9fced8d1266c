// AnimatedTagsForMovementAndBehavior: authored motion read from a skinned "tags model". The
// model's animation files carry named tags that move along paths, and its skeleton holds the
// numbered behaviours "<model>1JustMoving", "<model>2Attacking", ... at animation indices 1, 2,
// ... in number order (index 0 is no behaviour). The formations, the sky bosses and the tag
// attachments each embed one to learn where a tag is now and which behaviour is playing.
#pragma once

#include "engine/ground/strings/kvarray.h"

#include <cstdint>

class CDeformableModelInstance;
class CMatrix;
class CVector;

// One numbered behaviour: the kind its animation's name ends with, and that animation's index.
struct BehaviorPattern {
    enum EBehavior : int32_t {
        eJustMoving = 0,
        eAttacking = 1,
        eNotAttacking = 2,
    };
    int32_t mBehavior;
    int32_t mAnimationIndex;
};

class AnimatedTagsForMovementAndBehavior {
  public:
    // Binds the (already cached) model, collects its numbered behaviours and starts animation 1.
    // False without a skeleton, or with `requireBehaviors` and no numbered animation.
    bool init(CDeformableModelInstance& model, bool requireBehaviors);
    // Advances the bound model by dt seconds and poses it.
    void update(float dt);
    // The tag's body-space placement on channel 0; the outputs are untouched when it is missing.
    bool tryToGetPositionAndOrientationOfTag(const char* tag, CVector& position, CMatrix& orientation) const;
    // The animation index on channel 0 minus one: -1 while no numbered behaviour plays.
    int calculateCurrentBehaviorIndex() const;
    // The pattern playing now; null for an index that names none (below 0, at or past the count).
    const BehaviorPattern* currentBehavior() const;

    Array<BehaviorPattern> mBehaviorPatterns; // entry i: the animation numbered i + 1
    CDeformableModelInstance* mBoundModel = nullptr;
};

// The debug line of a tag the model lacks (the tag attachments print it too).
void reportMissingAnimatedTag(const char* tag, const CDeformableModelInstance& model);
