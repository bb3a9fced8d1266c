// The main character: the one character class that level files place. A human driven by a local
// player's controls or by the AI controller it creates for itself; it finds its bones, key parts
// and hand tags, names its animations by slot, feeds its blend animations' variables, and adds
// the player's stick, aim, heading and jumps, the AI's controls and aim, hurt reactions, the
// big-hurt turn with its wall impact, and the flail of an AI that falls (player and AI controls in
// main_character_controls.cpp).
#pragma once

#include "engine/characters/human.h"

#include <cstdint>

struct SAnimationVarDef;

class CFlightController;

class CMainCharacter : public CHuman {
  public:
    static constexpr int kMediumHurtAnimCount = 3; // high, mid, low
    static constexpr int kAmbientAnimCount = 10;
    static constexpr int kAnimationSlotCount = 50;
    // Slots of the animation name list that the code reads.
    enum ESlot : int32_t {
        eSlotHurtBigBack = 14,
        eSlotHurtBigFront = 15,
        eSlotHurtBigLeft = 16,
        eSlotHurtBigRight = 17,
        eSlotHitGroundBack = 22,
        eSlotHitGroundFront = 23,
        eSlotHitWallBack = 26,
        eSlotHitWallFront = 27,
        eSlotGetUpBack = 30,        // then back idle, front, front idle, right, right idle, left, left idle
        eSlotJumpForwardStart = 38, // then forward end, back start/end, right, left, up
        eSlotFlail = 49,
    };

    CMainCharacter();
    ~CMainCharacter() override;

    // ---- Overrides ------------------------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void processAutonomy(float dt) override;
    bool getHurt(SDamageInfo& damage) override;
    int getAimPointList(CVector* out) override;
    void assignMotions() override;
    void findAniRanges() override;
    using CHuman::setAnimation;
    void setAnimation(CAnimInfo& info) override;
    void setCollideBits() override { CCharacter::setCollideBits(); }
    void processSoftBodySim(float dt) override;
    int getGetupFromSoftbodyAni(float& frame) override;
    const char* getFootstepBaseName() override { return "FIXME"; }
    void processAnimationSignal(const SAnimationEvent* event) override;
    const char* getTagNameForAiming(EInventoryItem) override; // the right hand's tag
    bool shouldStrafe() override { return true; }
    bool processCurrentAction(float dt) override;
    int resolveAnimationForSyncing(const char*) override { return -1; }
    bool okToSyncMe() override;
    bool findParts(String& error) override;
    bool findBones(char* error) override;
    int identifierForPart(int part) override;
    void processPlayerControls(float dt, bool allowAction) override;
    void processAIControls(float dt) override;
    void processAIAim(float dt) override;
    int shouldFireTurnAni() override;
    int getCarryItemType() override { return 0; }
    // 0 with entry 0 equipped (never), 2 with the gun raised, else 1.
    int getStanceType() override;

    // ---- Added operations -------------------------------------------------------------------------
    virtual bool canAttackMe();
    // Flying: the AI controller in flight mode with a flight controller of the character's own;
    // an AI that flies does not fall. False returns it to the ground.
    void setFlying(bool fly);
    bool isFlying() const;

    // ---- Controls (main_character_controls.cpp) ---------------------------------------------------
    void interpretAxes(float dt);
    void processPlayerAim(float dt);
    void processPlayerHeading(float dt);
    bool processJumping(float dt);
    bool processJumpingTestUsingVel(float dt);
    void applyJumpAnimation();
    void setJumpVelocity(ENavigationAnimation n);

    // ---- Animation --------------------------------------------------------------------------------
    void processAnimationVariables();
    void applyHurtAnimation(SDamageInfo& damage);
    void processBigHurt(float dt);
    void applyWallImpactAni();
    void setupMediumHurtAnimationTable();
    void setupAmbientAnimationTable();
    bool findAnimationVariables(String& error, CStrList& warnings);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    int32_t mHandsPart;
    int32_t mLegsPart;
    int32_t mTorsoPart;
    int32_t mHeadPart;
    const SAnimationVarDef* mAimPitchVar;
    const SAnimationVarDef* mAimHeadingVar;
    const SAnimationVarDef* mMovementSpeedVar;
    const SAnimationVarDef* mMovementHeadingVar;
    const SAnimationVarDef* mHurtHeadingVar;
    const SAnimationVarDef* mGunPoiseAimedPctVar;
    const SAnimationVarDef* mStandPctVar;
    float mBigHurtHeading;     // radians
    float mBigHurtSpeedFactor; // 0.8..1.2, drawn at set-up
    int32_t mJumpHangTimeRange;
    int32_t mJumpLandingRange;
    int16_t mMediumHurtAnims[kMediumHurtAnimCount];
    int16_t mAmbientAnims[kAmbientAnimCount];
    float mAimHeading;                         // world heading, radians 0..2π
    float mAimPitch;                           // radians, within ±kMaxAimPitch
    float mAimYawRate;                         // radians per second
    float mAimPitchRate;                       // radians per second
    CVector mJumpVelocity;                     // body space, feet per second
    int32_t mJumpDirection;                    // 0 up, 1 forward, 2 back, 3 right, 4 left
    CFlightController* mOwnedFlightController; // made by the first setFlying(true)

  private:
    bool isStandingForHeading() const;
    float aimFreedom() const;
};

// The heading the aim may take away from the body before the body turns, degrees.
extern float sGVarMaxPlayerAimFreedomHeading;
// Whether trot mode may slow a human's run (true by default).
extern bool gCharacterAllowTrot;
extern float sGVarJumpVertical;   // feet per second
extern float sGVarJumpHorizontal; // feet per second
extern bool sGVarJumpUseVelOverride;
