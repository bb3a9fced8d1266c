// Game views (see engine/scene/game_view.h). CGame::buildGameViewList lives here with the views it
// builds.
#include "engine/scene/game_view.h"

#include "engine/actors/actor.h"
#include "engine/characters/character_classes.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/phys_ball_actor.h"
#include "engine/scene/overlay.h"
#include "engine/scene/post_process_fx.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/services/time/frame_time.h"

#include <cmath>

// ---- Camera tweaks -----------------------------------------------------------------------
float sGVarStandard_Dist = 5.0f;
// In degrees, while mOrient holds radians: reset() converts it, so a value of 10 here gives a
// pitch of about 0.175.
float sGVarStandard_Pitch = 0.0f;

namespace {
float sGVarStandard_PivotY = 5.5f;
float sGVarStandard_PivotX = 1.0f;
float sGVarStandard_PitchLag = 2.0f;
float sGVarStandard_DistLagRate = 6.0f;
float sGVarStandard_PivotLagRateY = 3.0f;
float sGVarStandard_PivotLagRateX = 3.0f;
float sGVarStandard_AimDist = 3.1f;
float sGVarStandard_AimPivotY = 5.45f;
float sGVarStandard_AimPivotX = 1.45f;
float sGVarStandard_AimHeadingOffset = 0.0f;
float sGVarControlledCamDistance = 5.0f;
float sGVarControlledCamMinPitch = 10.0f;
float sGVarControlledCamMaxPitch = 35.0f;
float sGVarControlledCamPitchDelta = 1.0f;
float sGVarControlledCamHeadingDelta = 5.0f;
float sGVarControlledCamPitchCurve = 1.0f;
float sGVarControlledCamHeadingCurve = 1.0f;
float sGVar_BigHurtDist = 6.0f;
float sGVar_BigHurtPitchDeg = 30.0f;
float sGVar_BigHurtPivotY = 3.0f;

// One tweakable value: its label, the address of the float itself, and the range and step given at
// registration. The address is what gets registered, so it must point to a variable that lives as
// long as the program.
struct SCameraTweak {
    const char* name;
    float* variable;
    float min, max, step;
};

const SCameraTweak theCameraTweaks[] = {
    {"Standard Distance", &sGVarStandard_Dist, 1.0f, 50.0f, 0.05f},
    {"Standard Pitch", &sGVarStandard_Pitch, -10.0f, 10.0f, 0.5f},
    {"Standard Pivot Height", &sGVarStandard_PivotY, 1.0f, 10.0f, 0.05f},
    {"Standard Pivot Offset", &sGVarStandard_PivotX, 0.0f, 5.0f, 0.05f},
    {"Standard Pitch Lag", &sGVarStandard_PitchLag, 0.1f, 10.0f, 0.05f},
    {"Standard Dist Lag", &sGVarStandard_DistLagRate, 0.1f, 10.0f, 0.05f},
    {"Standard Pivot Height Lag", &sGVarStandard_PivotLagRateY, 0.1f, 10.0f, 0.05f},
    {"Standard Pivot Offset Lag", &sGVarStandard_PivotLagRateX, 0.1f, 10.0f, 0.05f},
    {"Aim Distance", &sGVarStandard_AimDist, 1.0f, 15.0f, 0.05f},
    {"Aim Pivot Height", &sGVarStandard_AimPivotY, 1.0f, 10.0f, 0.05f},
    {"Aim Pivot Offset", &sGVarStandard_AimPivotX, 0.0f, 5.0f, 0.05f},
    {"Aim Pivot Heading Offset", &sGVarStandard_AimHeadingOffset, 0.0f, 5.0f, 0.05f},
    {"Controlled Distance", &sGVarControlledCamDistance, 1.0f, 10.0f, 0.1f},
    {"Controlled Min Pitch", &sGVarControlledCamMinPitch, 0.0f, 40.0f, 0.1f},
    {"Controlled Max Pitch", &sGVarControlledCamMaxPitch, 5.0f, 45.0f, 0.1f},
    {"Controlled Pitch Delta", &sGVarControlledCamPitchDelta, 0.1f, 15.0f, 0.1f},
    {"Controlled Heading Delta", &sGVarControlledCamHeadingDelta, 0.1f, 15.0f, 0.1f},
    {"Controlled Pitch Curve", &sGVarControlledCamPitchCurve, 0.0f, 2.0f, 0.01f},
    {"Controlled Heading Curve", &sGVarControlledCamHeadingCurve, 0.0f, 2.0f, 0.01f},
};

// These rows are registered through insertFloat() under "Camera - Other", so moving a row between
// the two tables also moves it to another group.
const SCameraTweak theOtherCameraTweaks[] = {
    {"Big Hurt Dist", &sGVar_BigHurtDist, 1.0f, 12.0f, 0.05f},
    {"Big Hurt Pitch", &sGVar_BigHurtPitchDeg, -45.0f, 45.0f, 0.05f},
    {"Big Hurt Pivot Height", &sGVar_BigHurtPivotY, 0.0f, 6.0f, 0.05f},
};

// Both views are constructed during static initialization. Their constructor runs reset(), which
// already calls CPostProcessFx::setBlurAmount(), so that function must work before main() starts.
CGameView ourGameViews[2];
CGameViewCameras ourNoCameras;
} // namespace

// Null entries and a count of zero until buildGameViewList() runs, while gMainView points to the
// first view from the start.
CGameView* gGameViewList[2] = {nullptr, nullptr};
int gGameViewCount = 0;
CGameView* gMainView = &ourGameViews[0];
// reset() and process() call through this pointer without a null test, so it must always point to
// an object. The default one declines what it is asked, which leaves a view with its own eye and
// its own way of following.
CGameViewCameras* gGameViewCameras = &ourNoCameras;

// False lets CGameView::reset() go on and link the target itself as a character or a ball; true
// ends the reset with mTarget set and no link made there.
bool CGameViewCameras::attachGameType(CActor*, CGameView*) {
    return false;
}
// On false, process() discards whatever was written to the two outputs and does not ask for the
// cinematic camera either.
bool CGameViewCameras::getGameTypeView(CActor*, CVector*, CEulerAngles*) {
    return false;
}
void CGameViewCameras::getCineCamView(VelbinCineCam*, CVector*, CEulerAngles*) {}
bool CGameViewCameras::updateCameraShaker(float, CVector*, CVector*) {
    return false;
}

// Both views are listed but one is counted, so a loop up to gGameViewCount reaches the first
// alone. A repeated call gives the same list and does not reset the views.
void CGame::buildGameViewList() {
    gGameViewList[0] = &ourGameViews[0];
    gGameViewList[1] = &ourGameViews[1];
    gGameViewCount = 1;
    gMainView = gGameViewList[0];
}

// ---- Shakers -----------------------------------------------------------------------------

void CGameView::CShaker::clear() {
    // Stops the shake and zeroes its offset but leaves both ramp times alone; the two functions
    // that start a shake write those anew.
    mStrength = 0.0f;
    mDuration = 0.0f;
    mTimeLeft = 0.0f;
    // shakeCamera() sets no speed and relies on this 1.
    mSpeed = 1.0f;
    mOffset = CVector(0.0f, 0.0f, 0.0f);
}

void CGameView::CShaker::process(float dt) {
    // Exactly zero marks an idle shaker. A running shake gets there through clear(), not by
    // counting down to it.
    if (mTimeLeft == 0.0f) {
        return;
    }
    const float t = mTimeLeft - dt;
    mTimeLeft = t;
    // The negated test also ends the shake on a NaN. clear() zeroes the offset too, so the frame
    // that ends a shake adds no displacement.
    if (!(t > 0.0f)) {
        clear();
        return;
    }
    const float elapsed = mDuration - t;
    // Full strength applies outside the ramps. With strength 4, duration 2 and ramps of 0.5 up and
    // 1 down, the amplitude is 2 with 1.75 left (0.25 elapsed), 4 with 1.25 left and 1 with 0.25
    // left. Where the ramps overlap, the rise wins.
    float a = mStrength;
    // A ramp time of zero means no ramp, and this test keeps it out of the division.
    if (mRampUpTime != 0.0f && elapsed < mRampUpTime) {
        a = mStrength * elapsed / mRampUpTime;
    } else if (mRampDownTime != 0.0f && t < mRampDownTime) {
        a = mStrength * t / mRampDownTime;
    }
    // The phase runs on the time left.
    mOffset =
        CVector(a * std::sin(2.0f * kPi * t * 30.0f * mSpeed), a * std::cos(2.0f * kPi * t * 37.0f * mSpeed), 0.0f);
}

// ---- The view ----------------------------------------------------------------------------

CGameView::CGameView() : mTarget(nullptr), mFollowedCharacter(nullptr), mFollowedBall(nullptr) {
    // clear() does not touch the ramp times, so they get their first values here. The initializer
    // list must null the followed pointers before reset(), because releaseTarget() reads them.
    mShaker.mRampUpTime = mShaker.mRampDownTime = 0.0f;
    mScriptShaker.mRampUpTime = mScriptShaker.mRampDownTime = 0.0f;
    mShaker.clear();
    mScriptShaker.clear();
    CGameView::reset();
}

CGameView::~CGameView() {
    releaseTarget();
}

void CGameView::releaseTarget() {
    // A character or a ball keeps a pointer to the view that follows it: it must not outlive the
    // following. (They let go of the view themselves when they go first.)
    if (mFollowedCharacter && mFollowedCharacter->mView == this) {
        // The test against this spares a character that another view has since taken: that view's
        // link must stay.
        mFollowedCharacter->mView = nullptr;
    }
    if (mFollowedBall && mFollowedBall->view == this) {
        mFollowedBall->view = nullptr;
    }
    mFollowedCharacter = nullptr;
    mFollowedBall = nullptr;
    mTarget = nullptr;
}

// Returns the view to its defaults, following nothing, and ends a shake or impact in progress.
// Edited values of the standard distance and pitch are picked up here, not while the view runs.
void CGameView::reset() {
    CBaseView::reset();
    mCineCam = nullptr;
    releaseTarget();
    mViewMode = EViewMode(2);
    mLookDistance = sGVarStandard_Dist;
    mFocalLength = sGVarStandard_FocalLength;
    mOrient.pitch = sGVarStandard_Pitch * kPi / 180.0f;
    mImpactDirMag = CVector(0.0f, 0.0f, 0.0f);
    mImpactHitDuration = 0.0f;
    mImpactRecoveryDuration = 0.0f;
    mImpactTimeLeft = 0.0f;
    mShaker.clear();
    mScriptShaker.clear();
    // The blur is set through a static call that names no view, so resetting one view clears it
    // for both.
    CPostProcessFx::setBlurAmount(0.0f);
    mCinematControlOverride = false;
}

// The plain reset() has to come first: it releases the old target, and run after the assignment it
// would null mTarget again. A null target leaves the view at its defaults.
void CGameView::reset(CActor* target) {
    reset();
    mTarget = target;
    if (!target || gGameViewCameras->attachGameType(target, this)) {
        return;
    }
    // The static_cast below relies on this class check. A target that is neither a character nor a
    // ball stays in mTarget without a link back to the view.
    if (CEntity::cast(target, CCharacter::registryEntry.nameHash)) {
        mFollowedCharacter = static_cast<CCharacter*>(target);
        mFollowedCharacter->mView = this;
    } else if (CEntity::cast(target, CPhysBallActor::registryEntry.nameHash)) {
        mFollowedBall = static_cast<CPhysBallActor*>(target);
        mFollowedBall->view = this; // the ball steers by its follower's eye
    }
}

void CGameView::applyStreamingCinemat(const CVector& pos, const CEulerAngles& angles) {
    // With the override set, a running scene's position and angles are dropped here. process()
    // tests the same two flags the other way round, so a scene and the game type never both place
    // the eye while a scene streams.
    if (mStreamingCinematActive && mCinematControlOverride) {
        return;
    }
    CBaseView::applyStreamingCinemat(pos, angles);
}

void CGameView::addToDisplayList(CDisplayList& dl) {
    // The overlay advances here, not in process(), so it moves on whenever the view builds its
    // display list.
    gOverlay->process(getGameFrameTime());
    CBaseView::addToDisplayList(dl);
    addDebugToDisplayList(dl);
}

void CGameView::renderDisplayList(CDisplayList& dl) {
    // The order of these calls is the order of drawing: the fog follows the base pass, and the 2D
    // list comes last so that neither fog nor the shadow map picture is drawn over it.
    CBaseView::renderDisplayList(dl);
    gPortalSet->renderFog();
    if (gDebugShadowMapsEnable) {
        renderShadowMapDebug2d(dl);
    }
    renderDisplayList2D(dl);
}

bool CGameView::cache(CStrList&, CStrList&) {
    return true;
}

void CGameView::setupSpecialTextures() {}

void CGameView::process(float dt) {
    // Kept over taking the game type's eye every frame: a streamed cinematic that holds this view
    // placed its eye earlier in this frame, and the game type's (or its cinematic camera's) eye
    // would put it back before it is ever drawn, so no scene's camera would ever show. With the
    // script's override the scene leaves the view alone, and the game's eye stays.
    const bool sceneHoldsTheEye = mStreamingCinematActive && !mCinematControlOverride;
    // A target with a negative player index keeps the eye the view already has.
    if (mTarget && !sceneHoldsTheEye && mTarget->getLocalPlayerIndex() >= 0) {
        // Working on copies keeps mPos and mOrient intact when the game type declines after
        // writing to its outputs.
        CVector pos = mPos;
        CEulerAngles orient = mOrient;
        if (gGameViewCameras->getGameTypeView(mTarget, &pos, &orient)) {
            // The cinematic camera starts from the game type's eye and may replace it, so it has
            // no effect unless getGameTypeView() succeeded.
            if (mCineCam) {
                gGameViewCameras->getCineCamView(mCineCam, &pos, &orient);
            }
            mPos = pos;
            mOrient = orient;
        }
    }
    CVector posOffset(0.0f, 0.0f, 0.0f), targetOffset(0.0f, 0.0f, 0.0f);
    if (gGameViewCameras->updateCameraShaker(dt, &posOffset, &targetOffset)) {
        // The look point must be taken before mPos moves. The eye then turns back towards it: with
        // a look distance of 5, a sideways offset of 0.5 and no target offset, the view turns by
        // about 5.7 degrees. Equal offsets for eye and target leave the direction unchanged.
        const CVector lookPoint = mPos + orient2Delta(mOrient) * mLookDistance + targetOffset;
        mPos = mPos + posOffset;
        CVector d = lookPoint - mPos;
        d.normalize();
        mOrient = delta2Orient(d);
    }
    // Taken after the game type's shaker but before processCameraShake(), so mVisPos does not
    // jitter with the view's own shakes and impacts.
    mVisPos = mPos;
    processCameraShake(dt);
}

// Adds the script's shake, the engine's shake and the impact on top of one another. The shifts go
// into mPos and mOrient themselves, so the eye has to be placed afresh each frame or they add up.
void CGameView::processCameraShake(float dt) {
    mScriptShaker.process(dt);
    mShaker.process(dt);
    CMatrix r;
    // Built once from the orientation before the impact tilts it, so both shakes and the impact
    // push use the same axes.
    r.genMatrix(mOrient);
    mPos = mPos + r.xformB2I(mScriptShaker.mOffset * kShakeValue);
    mPos = mPos + r.xformB2I(mShaker.mOffset * kShakeValue);
    if (!(mImpactTimeLeft > 0.0f)) {
        // This runs on each frame without an impact, so a blur amount set elsewhere lasts no
        // longer than the next call.
        CPostProcessFx::setBlurAmount(0.0f);
        return;
    }
    // Stopping at zero makes the last frame's elapsed time equal the total, which gives a factor
    // of 0 and no leftover push.
    mImpactTimeLeft = std::fmax(mImpactTimeLeft - dt, 0.0f);
    // Above zero here, since the time left started as this same sum and was still positive. A hit
    // time of zero skips the rising branch and its division.
    const float total = mImpactHitDuration + mImpactRecoveryDuration;
    // With a hit time of 0.1 and a recovery of 0.3, the factor is 0.5 at 0.05 elapsed, 0.5 again
    // at 0.2 and 0 at 0.4. The fall is measured against the total time, not the recovery alone.
    const float elapsed = total - mImpactTimeLeft;
    // Up over the hit time, then down to nothing by the end of the recovery.
    const float f = elapsed < mImpactHitDuration ? elapsed / mImpactHitDuration : 1.0f - elapsed / total;
    mPos = mPos + r.xformB2I(mImpactDirMag * f);
    mOrient.pitch -= f * kImpactPitch;
    CPostProcessFx::setBlurAmount(f * sGVarImpactBlurAmount);
}

// The pointer is kept and handed out again on later frames, so the camera must stay alive until
// switchToGameplayCam() or reset() drops it.
void CGameView::switchToCineCam(VelbinCineCam* cam) {
    mCineCam = cam;
}

void CGameView::switchToGameplayCam() {
    mCineCam = nullptr;
}

void CGameView::setViewMode(EViewMode mode) {
    // Mode 1 is folded into mode 2, so a request for 1 while in 2 changes nothing.
    if (int(mode) == 1) {
        mode = EViewMode(2);
    }
    if (mode != mViewMode) {
        mViewMode = mode;
    }
}

// Replaces a running engine shake instead of adding to it. The script's shake has its own shaker
// and carries on beside it.
void CGameView::shakeCamera(float strength, float duration, float rampUpTime, float rampDownTime) {
    mShaker.mStrength = strength;
    mShaker.mDuration = duration;
    mShaker.mTimeLeft = duration;
    mShaker.mRampUpTime = rampUpTime;
    mShaker.mRampDownTime = rampDownTime;
}

void CGameView::kelvo_shakeCamera(float strength, float duration, float rampUpTime, float rampDownTime, float speed) {
    // Ramps of 0.6 and 0.6 in a duration of 1 are both dropped and the speed falls back to 1,
    // while strength and duration stand. Ramps that exactly fill the duration are accepted.
    if (rampUpTime + rampDownTime > duration) {
        debugPrintf("WARNING: CGameView::shakeCamera - total of ramp times exceeds specified duration.");
        rampUpTime = 0.0f;
        rampDownTime = 0.0f;
        speed = 1.0f;
    }
    mScriptShaker.mStrength = strength;
    mScriptShaker.mDuration = duration;
    mScriptShaker.mTimeLeft = duration;
    mScriptShaker.mRampUpTime = rampUpTime;
    mScriptShaker.mRampDownTime = rampDownTime;
    mScriptShaker.mSpeed = speed;
}

// A new impact replaces the one in progress. The length of dirMag is the push at a factor of 1, in
// the view's own axes, and the times use the same unit as dt.
void CGameView::impactCamera(const CVector& dirMag, float hitDuration, float recoveryDuration) {
    mImpactDirMag = dirMag;
    mImpactHitDuration = hitDuration;
    mImpactRecoveryDuration = recoveryDuration;
    mImpactTimeLeft = hitDuration + recoveryDuration;
}

// ---- Script class ------------------------------------------------------------------------

namespace {
// The object sits at offset 0 of the argument block, and the method's own arguments start at 4.
// The proxies that use the result test it for null and then do nothing.
CGameView* receiver(void* block, const char* method) {
    return static_cast<CGameView*>(kelvoArgReceiver(block, 0, int(sizeof(CGameView)), "CGameView", method));
}
} // namespace

// void resetCamera()
void CGameView_resetCamera_proxy(void* block) {
    receiver(block, "resetCamera");
}

// void shakeCamera(float strength, float duration, float rampUpTime, float rampDownTime, float speed)
void CGameView_kelvo_shakeCamera_proxy(void* block) {
    if (CGameView* view = receiver(block, "kelvo_shakeCamera")) {
        view->kelvo_shakeCamera(kelvoArgFloat(block, 4), kelvoArgFloat(block, 8), kelvoArgFloat(block, 12),
                                kelvoArgFloat(block, 16), kelvoArgFloat(block, 20));
    }
}

// void impactCamera(vector dirMag, float hitDuration, float recoveryDuration)
void CGameView_impactCamera_proxy(void* block) {
    if (CGameView* view = receiver(block, "impactCamera")) {
        float v[3];
        // The vector fills bytes 4 to 15, which is why the next float is read at 16.
        kelvoArgVector(block, 4, v);
        view->impactCamera(CVector(v[0], v[1], v[2]), kelvoArgFloat(block, 16), kelvoArgFloat(block, 20));
    }
}

// void setCameraModeNormal(float transitionDistance, float transitionTime)
void CGameView_setCinematCamNone_proxy(void* block) {
    if (CGameView* view = receiver(block, "setCinematCamNone")) {
        view->mFocalLength = CGameView::sGVarStandard_FocalLength;
    }
}

// The camera modes the gameplay camera does not take yet: the object is checked, nothing more.
void CGameView_kelvo_setCameraPathActor_proxy(void* block) {
    receiver(block, "kelvo_setCameraPathActor");
}

void CGameView_setCinematCamFixed_proxy(void* block) {
    receiver(block, "setCinematCamFixed");
}

void CGameView_setCinematCamOrbit_proxy(void* block) {
    receiver(block, "setCinematCamOrbit");
}

// void setCinematControlOverride(bool flag)
void CGameView_setCinematControlOverride_proxy(void* block) {
    if (CGameView* view = receiver(block, "setCinematControlOverride")) {
        // Stays in force until the script changes it or the view is reset.
        view->mCinematControlOverride = kelvoArgBool(block, 4);
    }
}

void CGameView::initDebugInfo() {
    // Without the variable store the tweaks keep their built-in values, so the store must exist
    // before initClass() runs for them to be listed.
    if (!gGVars) {
        return;
    }
    for (const SCameraTweak& t : theCameraTweaks) {
        gGVars->insert("Camera", t.name, t.variable, eGlobalVarFloat, t.min, t.max, t.step, true);
    }
    for (const SCameraTweak& t : theOtherCameraTweaks) {
        gGVars->insertFloat("Camera - Other", t.name, t.variable, t.min, t.max, t.step);
    }
}

// The class is exported first because the global variable's type and the natives both refer to it
// by name.
void CGameView::initClass() {
    KelvoVirtualMachine::exportClass("CGameView", nullptr, 0);
    // The address of gMainView is passed, not the view it points to at this moment.
    KelvoVirtualMachine::exportGlobalVariable("@CGameView gMainView", &gMainView, nullptr, nullptr);
    initDebugInfo();
    // Each signature must match its proxy in the order and size of arguments, since the proxies
    // read fixed offsets. They also read arguments that have defaults, so those must be filled in
    // before the call. A script shake defaults to speed 2, where shakeCamera() in the engine runs
    // at 1.
    static const SKelvoNativeEntry natives[] = {
        {"void resetCamera()", CGameView_resetCamera_proxy},
        {"void shakeCamera(float strength, float duration, float rampUpTime = 0.0, float rampDownTime = 0.0, float "
         "speed = 2.0)",
         CGameView_kelvo_shakeCamera_proxy},
        {"void impactCamera(vector dirMag, float hitDuration, float recoveryDuration)", CGameView_impactCamera_proxy},
        {"void setCameraModeNormal(float transitionDistance = 0.0, float transitionTime = 0.0)",
         CGameView_setCinematCamNone_proxy},
        {"void setCameraPathActor(@CCameraPathActor path, float transitionTime, float startTime, int allowQuickLook = "
         "0)",
         CGameView_kelvo_setCameraPathActor_proxy},
        {"void setCameraModeFixed(@CCameraPathActor path, @CActor followTarget = NULL, float transitionTime = 0.0)",
         CGameView_setCinematCamFixed_proxy},
        {"void setCameraModeOrbit(@CActor followTarget, float radius, float rps, float targetHeightPct, float "
         "offsetHeight = 0.0f, float maxTransitionDistance = -1.0f, float transitionTime = 0.0f, float initialAngle = "
         "0.0f, float orbitTime = -1.0f, float timeFactor = 1.0f)",
         CGameView_setCinematCamOrbit_proxy},
        {"void setCinematControlOverride(bool flag)", CGameView_setCinematControlOverride_proxy},
    };
    kelvoExportNatives("CGameView", natives);
}
