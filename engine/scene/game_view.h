// The game views: the cameras the game renders through. A game view places its eye each frame
// where its target game type (or a cinematic camera) wants it, adds the game's camera shaker,
// two shake generators and an impact kick, runs the engine HUD overlay while the display list
// is built, and draws the level set's fog and the 2D layer after the scenes. There are two,
// kept for the whole run; gMainView is always the first.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/scene/baseview.h"

class CActor;
class CStrList;
class VelbinCineCam;
class CCharacter;
class CPhysBallActor;
class CGameView;

enum EViewMode : int {};

class CGameView : public CBaseView {
  public:
    // A shake generator: offsets in the camera's own frame (x right, y up; z stays 0).
    struct CShaker {
        void clear(); // idle; the ramp times keep their last values
        void process(float dt);

        float mStrength;     // feet at full strength, before the view's scale
        float mDuration;     // seconds
        float mTimeLeft;     // seconds; 0 = idle
        float mRampUpTime;   // seconds of fade-in; 0 = none
        float mRampDownTime; // seconds of fade-out; 0 = none
        float mSpeed;        // frequency multiplier
        CVector mOffset;
    };

    static constexpr float kShakeValue = 0.2f; // shaker offsets to eye offsets
    static constexpr float kImpactPitch = 0.0872665f;
    static constexpr float sGVarImpactBlurAmount = 5.0f;
    static constexpr float sGVarStandard_FocalLength = 23.0f;

    CGameView();
    ~CGameView() override;
    void reset() override;
    void reset(CActor* target) override;
    void applyStreamingCinemat(const CVector& pos, const CEulerAngles& angles) override;
    void addToDisplayList(CDisplayList& dl) override;
    void renderDisplayList(CDisplayList& dl) override;

    static bool cache(CStrList& errors, CStrList& warnings);
    static void setupSpecialTextures();
    static void initClass();
    static void initDebugInfo();

    // Places the eye for this frame, then the shakes and the impact.
    void process(float dt);
    void processCameraShake(float dt);
    void switchToCineCam(VelbinCineCam* cam);
    void switchToGameplayCam();
    void setViewMode(EViewMode mode);
    // From program code: the speed is left as it is.
    void shakeCamera(float strength, float duration, float rampUpTime, float rampDownTime);
    // From scripts: ramps longer than the shake together are dropped, with a warning.
    void kelvo_shakeCamera(float strength, float duration, float rampUpTime, float rampDownTime, float speed);
    void impactCamera(const CVector& dirMag, float hitDuration, float recoveryDuration);

    // Stops following: the followed character's or ball's pointer back to this view is cleared.
    void releaseTarget();

    VelbinCineCam* mCineCam;
    CActor* mTarget;
    EViewMode mViewMode;
    float mLookDistance; // eye to the look point used with the game's camera shaker (feet)
    CVector mImpactDirMag;
    float mImpactHitDuration;
    float mImpactRecoveryDuration;
    float mImpactTimeLeft; // 0 = no impact
    CShaker mShaker;       // started by program code
    CShaker mScriptShaker; // started by scripts
    bool mCinematControlOverride;
    CCharacter* mFollowedCharacter; // the target when it is a character; null otherwise
    CPhysBallActor* mFollowedBall;  // the target when it is a ball; null otherwise
};

// What the engine asks of the title's cameras, which it does not know: the game type's
// gameplay camera, a cinematic camera's eye and the game's camera shaker. The title installs
// its own; this one places nothing and has no shaker.
class CGameViewCameras {
  public:
    virtual ~CGameViewCameras() = default;
    // True when the actor is one of the title's game types; its view pointer then names `view`.
    virtual bool attachGameType(CActor* actor, CGameView* view);
    // The game type's camera for this frame; false when the actor is not a game type.
    virtual bool getGameTypeView(CActor* actor, CVector* pos, CEulerAngles* orient);
    virtual void getCineCamView(VelbinCineCam* cam, CVector* pos, CEulerAngles* orient);
    // Advances the game's camera shaker and gives its offsets; false when the game has none.
    virtual bool updateCameraShaker(float dt, CVector* posOffset, CVector* targetOffset);
};
extern CGameViewCameras* gGameViewCameras; // never null

extern CGameView* gGameViewList[2];
extern int gGameViewCount;
extern CGameView* gMainView;

// The camera tweaks; only the standard distance and pitch are read by the views.
extern float sGVarStandard_Dist;
extern float sGVarStandard_Pitch;

void CGameView_resetCamera_proxy(void* block);
void CGameView_kelvo_shakeCamera_proxy(void* block);
void CGameView_impactCamera_proxy(void* block);
void CGameView_setCinematCamNone_proxy(void* block);
void CGameView_kelvo_setCameraPathActor_proxy(void* block);
void CGameView_setCinematCamFixed_proxy(void* block);
void CGameView_setCinematCamOrbit_proxy(void* block);
void CGameView_setCinematControlOverride_proxy(void* block);

// The one display list the views fill each frame (beside the game object).
extern CDisplayList gTheDisplayList;
