// PibbetFormation: the Pibbets one sky ring sends at the falling players. They fly in from three
// ring radii out, close to the ring around the core path, circle, push ahead of the players while
// each drops bombs at a random player, circle again and fly out; shot-down Pibbets tumble away.
// A ring with an animated tags model flies its formation along the tags instead ("Pibbet1", ...)
// and attacks while the model plays an attacking behaviour.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/media/sound/sound_classes.h"
#include "game/actors/animated_tags.h"
#include "game/screens/targeting_reticle.h"
#include "game/skydiving/sky_movement.h"
#include "game/skydiving/sky_values.h"

#include <cstdint>

class VelbinSkydivingGameType;
class VelbinSkyRing;

class PibbetFormation {
  public:
    static constexpr int kNoEffect = 2147483647;

    enum EState : int32_t {
        eInactive = 0,
        eFlyingIn = 1,
        eApproaching = 2,
        eCircling = 3,
        eTightening = 4,
        eAttacking = 5,
        eFlyingOut = 6,
        eStateCount = 7,
    };

    // The formation Pibbets' animations in the shared formation model, found by the game type's
    // set-up ("CharacterPibbetSkydiverIdle1", "...Attack", "...Hit"); -1 until then.
    struct Animation {
        static int Idle1;
        static int Attack;
        static int Hit;
    };

    class Pibbet {
      public:
        enum EState : int32_t {
            eInFormation = 0,
            eShotDown = 1,
            eGone = 2,
        };

        Pibbet() = default;
        // Its effects follow it by pointer: they end with it, and so does its engine sound.
        ~Pibbet();
        Pibbet(const Pibbet&) = delete;
        Pibbet& operator=(const Pibbet&) = delete;

        void setState(EState state);
        EState getState() const { return mState; }
        // Shot down it tumbles (gone after 10 s); in formation it takes its place and, while
        // the formation attacks, drops a bomb every fire delay × (index + 1).
        void update(float dt, int index);
        // One hit: shot down when the health reaches exactly 0; smoking once damaged enough.
        void takeDamage();
        static bool IsAttackingVelbin(float ahead) { return ahead > 1.0f; }

        PibbetFormation* mFormation = nullptr;
        int32_t mHealth = 0;
        int32_t mDamagedThreshold = 0;
        CVector mPosition{0.0f, 0.0f, 0.0f};
        CMatrix mOrientation;
        HSoundInstance mEngineSound;
        int mBurningEffect = kNoEffect;
        int mSmokingEffect = kNoEffect;
        VelbinTargetingReticle mReticle;
        FreeformMovementAspect mFreeFlight;
        float mSecondsInState = 0.0f;
        float mFireTimer = 0.0f;
        EState mState = eInFormation;

      private:
        void endEffectsAndSound();
        void place(int index);
        void attack(float dt, int index);
        void dropBomb(int target);
        void shootDown();
    };

    PibbetFormation() = default;

    // Builds the formation inactive: its Pibbets (one per tag of a tags model, else as many as
    // fill the ring's circumference), the eased radius and ahead values.
    void init(VelbinSkydivingGameType* gameType, VelbinSkyRing* ring, float playerWidth, float pibbetWidth);
    // Built afresh and flying in, each Pibbet's engine sound started at the shared fall.
    void startFlyIn();
    void setState(EState state);
    EState getState() const { return mState; }
    // Nothing while inactive; else the eased values, the base angle, the Pibbets and the
    // pattern's next state (or the tags model's end).
    void update(float dt);
    // The ring gives a loaded tags model.
    bool hasCustomBehavior() const;
    // Some Pibbet still flies in formation.
    bool hasPibbetInFormation() const;

    // The built-in layout around the core path.
    static float CalculatePibbetOffsetAngle(int index, int count, float baseAngle);
    static CVector CalculateDirectionToPibbetFromCorePath(const CMatrix& core, float angle);
    static CVector CalculatePibbetPositionOffsetFromCorePath(int index, const CVector& direction,
                                                             const CVector& forward, float radius, float ahead);
    // Turned from the core's up toward the direction, its axis and angle jittered by four draws.
    static CMatrix CalculatePibbetOrientation(const CMatrix& core, CVector direction, float, float);

    VelbinSkydivingGameType* mGameType = nullptr;
    float mPlayerWidth = 0.0f; // x extent of the first player's model
    float mPibbetWidth = 0.0f; // x extent of the formation Pibbet's model
    int32_t mStateEntries[eStateCount] = {};
    float mSecondsInState = 0.0f;
    EState mState = eInactive;
    Array<Pibbet> mPibbets;
    VelbinSkyRing* mRing = nullptr;
    AnimatedTagsForMovementAndBehavior mTags;
    RangedAnimatedVariable<float> mRadius;
    RangedAnimatedVariable<float> mAhead;
    float mBaseAngle = 0.0f; // degrees around the core path

  private:
    void updateBaseAngle();
    void nextBuiltInState();
};
