// Humans: the humanoid layer between the general character and the main character. It decides
// each frame who drives the body (AI controller, local player, cinematic, sync master, spline),
// walks with four times the gravity, gets up from the rag-doll when nobody is in the way, dies
// into a pending rag-doll, lies in a horizontal capsule while getting up, keeps the gun-poise
// blend and a one-entry inventory, and turns its movement input into navigation animations
// (human_navigation.cpp). The subclass finds the bones, parts and hand tags and builds the
// animation tables; CHuman itself is never created by class name.
#pragma once

#include "engine/characters/character.h"
#include "engine/characters/human_anim_set.h"

#include <cstdint>

class CAiControllerBase;

struct SInventoryEntry {
    int32_t mEquipState = 0; // 2: equipped
    CVector mAimOrigin{0.0f, 0.0f, 0.0f};
    int32_t mUnusedIndex = -1;
    bool mUnusedFlag = false;
};

class CHuman : public CCharacter {
  public:
    static constexpr int kLightHurtAnimCount = 3; // high, mid, low
    static constexpr int kBigHurtAnimCount = 4;   // front, back, left, right
    static constexpr int kNavAnimCount = 8;       // move then turn, each forward, back, right, left
    static constexpr int kStandAnimCount = 1;
    static constexpr float kGravityScale = 4.0f;

    CHuman();
    ~CHuman() override;

    // ---- Character operations ---------------------------------------------------------------
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void processAutonomy(float dt) override;
    void startProcessing() override;
    void beginCinematControl() override;
    void endCinematControl() override;
    bool collideWithMe(CCollisionInfo& info) override;
    bool getHurt(SDamageInfo& damage) override;
    void spawn(const CVector& pos, const CEulerAngles& orient) override;
    void processPresentationPostPose(float dt) override;
    bool needsSoftBody() const override { return true; }
    bool shouldUpdateSimFromLastFrame() override;
    // While lying (posture 0) the capsule lies along the forward axis.
    void getCapsule(CVector* a, CVector* b, float* r) override;
    bool shouldTurnoffCollision() override { return false; }
    void createBallGeom() override;
    void assignMotions() override;
    int getAni(int slot) override;
    void findAniRanges() override;
    int getClothFidelity() override;
    void startSoftBodySim(CVector* vel1, CVector* vel2, int) override;
    int getGetupFromSoftbodyAni(float& frame) override;
    int getGetupFromSoftbodyDir() override;
    float getSpeedForAdvanceAnimation() override { return mAnimSpeedScale * mAnimSpeedFactor; }
    void processAnimationSignal(const SAnimationEvent* event) override;
    // 3 airborne, 0 lying (getting up), 2 upright.
    int getPosture() override;
    void dieNow() override;
    CVector getEyeWPos() override;
    const char* getTagNameForAiming(EInventoryItem) override { return "R_hand"; }
    void filterWalkRunPct(float dt) override;
    bool processCurrentAction(float dt) override;
    void updateTimers(float dt) override;

    // ---- Human operations, in slot order ------------------------------------------------------
    virtual bool findParts(String&) { return false; }
    virtual bool findBones(char*) { return false; }
    virtual void processGetUp();
    virtual bool isAttackingMe(const CCharacter*) { return false; }
    virtual void handleMyAttack(SDamageInfo&) {}
    virtual int identifierForPart(int) { return 0; }
    virtual void processPlayerControls(float, bool) {}
    virtual void processAIControls(float) {}
    virtual void processAIAim(float) {}
    virtual bool initInventory(String& error, CStrList& warnings);
    virtual int getNavAnimation();
    // 1 turn left, 2 turn right, -1 no turn animation.
    virtual int shouldFireTurnAni();
    virtual int getCarryItemType() { return 0; }
    virtual int getStanceType() { return 0; }

    // Fills the hurt, navigation and stand tables from the skeleton's animations by name (-1 for
    // each one the skeleton lacks); the subclass calls it from its set-up.
    void setupAnimationTables();

    // ---- Control ------------------------------------------------------------------------------
    void processControls(float dt);
    void processLookAt(float dt);
    void blockGetUp(bool on) { mBlockGetUp = on; }
    void enableTrotMode(bool on) { mTrotMode = on; }

    // ---- Gun poise and inventory ----------------------------------------------------------------
    void setGunPoiseStage(int stage, float time);
    void processGunPoiseStage(float dt);
    // Only eInventoryNothing names an entry; every other item is answered false.
    bool isEquipped(EInventoryItem which) const;
    bool isAnythingEquipped() const;
    int getEquippedItem() const;

    // ---- Navigation animation (human_navigation.cpp) --------------------------------------------
    void applyNavAnimation();
    void filterStrafeHistory(float dt);
    void getStrafeBoundaries(ENavigationAnimation last, float& a, float& b, float& c, float& d) const;
    float getMaxAllowedWalkRunBlendPct() const;
    // Radians in; radians out on other models, a blend position 0..1 on the main character's.
    float interpretHeadingForAniBlend(float heading) const;
    bool isPlayingStandAni() const { return isPlayingRange(eRangeStand); }
    // A bone's origin in body space; zero for a bone the model does not have.
    CVector getBoneOrigin(int bone) const;
    // The heading of (x, z): forward 0, right +π/2, straight back π (also for -0 in x).
    static float headingOf(float x, float z);

    static CEntity* CreateFunc() { return nullptr; }
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // Skeleton bones and hand tags, filled by the subclass.
    int32_t mPelvisBone;
    int32_t mSpine1Bone;
    int32_t mSpine2Bone;
    int32_t mSpine3Bone;
    int32_t mNeckBone;
    int32_t mHumanHeadBone;
    int32_t mLeftUpperArmBone;
    int32_t mRightUpperArmBone;
    int32_t mRightFootBone;
    int32_t mRightToeBone;
    int32_t mLeftFootBone;
    int32_t mLeftToeBone;
    int32_t mLeftHandTag;
    int32_t mRightHandTag;
    int32_t mUnusedTag; // stays -1

    bool mBlockGetUp; // script switch: stays down
    CAnimSet mAnimSet;
    CAnimSet mPrevAnimSet;  // the set before the last assignMotions
    int32_t mStrafeHistory; // ENavigationAnimation quadrant of the lagged input: 4, 6, 8 or 10
    int32_t mPrevStrafeHistory;
    int32_t mGunPoiseStage; // 0 lowered, 1 holding, 2 raised
    float mGunPoiseTimer;   // seconds left in the stage
    float mGunPoise;        // blend 0..1 following the stage
    float mWalkRunPct;      // walk-to-run blend 0..1
    float mMovementHeading; // radians
    bool mTrotMode;
    float mAnimSpeedFactor; // reset to 1 every frame
    SInventoryEntry mInventory[kMaxInventoryItems];
    int32_t mLastEquippedItem;
    CAiControllerBase* mOwnedAiController; // created and deleted by the subclass
    int16_t mLightHurtAnims[kLightHurtAnimCount];
    int16_t mBigHurtAnims[kBigHurtAnimCount];
    int16_t mNavAnims[kNavAnimCount];
    int16_t mStandAnims[kStandAnimCount];
    int32_t mSlamGunToHandRange;
    int32_t mWaitingToGetUpRange;
    int32_t mReactionChannel;
    bool mIsMainCharacterModel; // the model file is "main_character.dfm"

  private:
    bool setupParts(String& error);
    bool isOtherInTheWayOfGetUp();
};

// Tweaks: the strafe debug display, and how fast a human may run straight back (0..1).
extern bool sGVarDebugDisplacement;
extern float sGVarBackwardsWalkRunClamp;

// -1 below zero, else 1.
float Sign(float x);
// Scales a square stick range onto the circle: vectors of length 0.0001 or more by
// max(|x|, |y|) / length, each then kept within -1..1.
void projectSquareToCircle(float& x, float& y);
