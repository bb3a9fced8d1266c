// VelbinAITowerController: the computer player that plays a tower by itself. It acts only as a
// player would, by raising the turn (event 24) and boost (event 23) requests for the tower's local
// player. A rotation part proposes turns and a boost part proposes boosts; each rolls once per
// stack whether it plays that stack well and waits a reaction delay between two actions, both by
// the skill. The tower holds one and runs it once a frame after its state machine while its AI
// flag is set. Every random draw comes from the engine-wide generator, in a fixed order.
#pragma once

#include <cstdint>

class CActor;
class VelbinPlatform;
class VelbinTower;
struct VelbinStack;

class VelbinAITowerController {
  public:
    // Skills 0 to 5, one column of the skill table each.
    enum ESkill : int32_t {
        eSkill0 = 0,
        eSkill1 = 1,
        eSkill2 = 2,
        eSkill3 = 3,
        eSkill4 = 4,
        eSkill5 = 5,
    };
    static constexpr int kNumSkills = 6;
    // A rule's answer when it has no opinion; also the decision when no rule has one.
    static constexpr int kNoOpinion = 999;

    // The boost part's opinions.
    enum EBoostOpinion : int32_t { eBoost = 0, eDoNotBoost = 1, eNoBoostOpinion = 2 };

    // Proposes the turns: four rules asked in order, the last with an opinion wins.
    struct RotationController {
        bool mUseFixedWrongDir = false; // any turn decided becomes mFixedDir
        int32_t mFixedDir = 1;          // -1 or +1, drawn at finalizeInit
        int32_t mAccuracyPercent = 100;
        float mReactionDelay = 0.0f;
        float mTimer = 0.0f;         // seconds since the last issued turn
        bool mPlayCorrectly = false; // this stack's roll
        int32_t mDecision = 0;       // this frame: 999 no rule applies, 0 no turn, else notches
        bool mCatchPickups = false;
        bool mCautious = false; // limits the pickup rule, enables the shape-count rule
        int32_t mShapeCountLimit = 0;
        bool mSideSwipe = false;
        VelbinAITowerController* mOwner = nullptr;

        // This frame's decision: the rules asked, the fixed wrong way applied, and a turn kept only
        // once the reaction delay has passed since the last one.
        void evaluateState(float dt);
        // The notches that bring the slot under the stack onto the stack's shape (or, after a
        // failed roll, mFixedDir over its own slot and 0 elsewhere).
        int getSolveRotDir() const;
        // Toward the platform's pickup while the stack can still reach it.
        int getCatchPickupRotDir() const;
        // Away from the stack's own slot once it holds more shapes than the limit.
        int getAlterShapeCountDir() const;
        // Sideways off a slot beside which two or more creatures stand.
        int getSideSwipePibbetDir() const;
    };

    // Proposes the boosts: the stack's roll, then the clamshell's and the flipper's opinions.
    struct BoostController {
        int32_t mAccuracyPercent = 0;
        float mReactionDelay = 0.0f;
        bool mPlayCorrectly = false; // this stack's roll
        bool mBoostNow = false;      // this frame's decision
        float mTimer = 0.0f;         // seconds since the last issued boost
        bool mIgnoreWhenPickup = false;
        VelbinAITowerController* mOwner = nullptr;

        void evaluateState(float dt);
        // A pickup on the platform in play that the falling stack can still collect.
        bool pickupAvailable() const;
        // EBoostOpinion: whether the stack reaches the open lid in time at boost speed.
        int getClamshellBoost() const;
        int getFlipperBoost() const;
    };

    VelbinAITowerController() = default;

    // The tower's first frame: the tower stored, the fixed wrong way drawn, the decisions cleared
    // and both parts linked to their owner.
    void finalizeInit(CActor* tower);
    // Copies one column of the skill table; a skill outside 0..5 changes nothing.
    void setSkill(ESkill skill);
    // Once a frame: new rolls when the platform in play or its closest stack changed, both parts
    // evaluated, then event 24 for a turn and event 23 for a boost. Nothing before finalizeInit.
    void update(float dt);

    // A percent roll on the engine-wide generator: always at 100 or more and never at 0 or less
    // (neither draws), otherwise one draw whose value mod 100 is below the percent.
    static bool rollPercent(int percent);

    // What the rules look at (null when missing): the tower, the platform in play, the platform
    // whose stack is looked at (the one below while the tower rises) and its closest stack.
    VelbinTower* tower() const { return mTower; }
    VelbinPlatform* platformInPlay() const;
    VelbinPlatform* stackPlatform() const;
    // The closest stack of that platform, null for none.
    const VelbinStack* closestStackOf(const VelbinPlatform* platform) const;
    // The height of one star shape of the tower's shape set.
    float starHeight() const;

    VelbinTower* mTower = nullptr;
    bool mInitialised = false;
    int32_t mPlayerIdx = 0; // the tower's local player, read again every frame
    RotationController mRotation;
    BoostController mBoost;
    int32_t mLastStackIdx = -1;
    int32_t mLastPlatformIdx = 0;

  private:
    // Both parts roll for the new stack and restart their reaction timers.
    void rollForNewStack();
};
