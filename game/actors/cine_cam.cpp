// The cine camera (see cine_cam.h).
#include "game/actors/cine_cam.h"

#include "engine/ground/math/quat.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/core/velbin_game_type.h"

#include <cmath>
#include <new>

namespace {

// Works out a placed camera's pose frame by frame as a small state machine. The arming methods set
// the mode, timer, duration and target; process() then adds the frame time, writes mCameraPos and
// mCameraOrient, and changes mode when a move ends. A finished blend from a pose becomes a jump to
// the own placement; a finished blend to gameplay becomes a jump to gameplay, which hands the view
// back and goes idle. setup() has to succeed first, because it binds the events that finished
// blends raise. The recording camera is a global pointer that setup() claims and the destructor
// releases.
constexpr float kPi = 3.14159265358979f;
constexpr int kDoneEventArgSize = 4; // the camera

// The game type a handle names, or null when it names nothing or something else.
VelbinGameType* gameTypeOf(const CEntityHandle<CActor>& handle) {
    return static_cast<VelbinGameType*>(CEntity::cast(handle.get(), VelbinGameType::registryEntry.nameHash));
}

// Blending through quaternions turns along one arc. Mixing the angles separately could go the long
// way round, as from 350 to 10 degrees.
CEulerAngles slerpAngles(const CEulerAngles& from, const CEulerAngles& to, float t) {
    return quat2euler_L2P(slerp(euler2quat_L2P(from), euler2quat_L2P(to), t));
}

} // namespace

VelbinCineCam* gVelbinRecordingCamera = nullptr;

ENTITY_CLASS_RECORD(VelbinCineCam, CActor, &VelbinCineCam::CreateFunc, nullptr, 1, int(sizeof(VelbinCineCam)));

void VelbinCineCam::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinCineCam C;
    CEntityClassType& c = registryEntry;
    // Looks for the first key added below, which stands for the whole set.
    if (c.findProperty("mLerpFromDoneEvent")) {
        return; // registered again: one copy of the rows
    }
    const int cmd = int(sizeof(CEventCommand));
    c.add(P::eDataEventCommand, "Camera Done Lerping (kelvo)", "mLerpFromDoneEvent",
          ENTITY_MEMBER_OFFSET(C, mLerpFromDoneEvent), true, cmd);
    c.add(P::eDataEventCommand, "Camera Done Lerping To Gameplay (kelvo)", "mLerpToGameplayDoneEvent",
          ENTITY_MEMBER_OFFSET(C, mLerpToGameplayDoneEvent), true, cmd);
    c.add(P::eDataBool, "Is Recording Camera (set for one camera in the scene to record and playback)",
          "mIsRecordingCam", ENTITY_MEMBER_OFFSET(C, mIsRecordingCam), true, 1);
    c.add(P::eDataBool, "Is Recording Right Now (set this for the recording camera to start the recording)",
          "mIsRecordingRightNow", ENTITY_MEMBER_OFFSET(C, mIsRecordingRightNow), true, 1);
    c.add(P::eDataBool, "Apply Gravity When Recording", "mWhenRecordingApplyGravity",
          ENTITY_MEMBER_OFFSET(C, mWhenRecordingApplyGravity), true, 1);
}

CEntity* VelbinCineCam::CreateFunc() {
    return new (std::nothrow) VelbinCineCam;
}

VelbinCineCam::VelbinCineCam()
    : mCameraPos(0.0f, 0.0f, 0.0f), mCameraOrient(0.0f, 0.0f, 0.0f), mLerpFromPos(0.0f, 0.0f, 0.0f),
      mLerpFromOrient(0.0f, 0.0f, 0.0f),
      mLerpFromDoneEvent("void <actor>_LerpFromDoneEvent(@VelbinCineCam cineCamActor)", kDoneEventArgSize),
      mLerpToGameplayDoneEvent("void <actor>_LerpToGameplayDoneEvent(@VelbinCineCam cineCamActor)", kDoneEventArgSize) {
}

VelbinCineCam::~VelbinCineCam() {
    if (gVelbinRecordingCamera == this) {
        gVelbinRecordingCamera = nullptr;
    }
    // Views refer to their cine camera by plain pointer, so each one showing this camera must be
    // switched away before the object is gone.
    for (CGameView* view : gGameViewList) {
        if (view && view->mCineCam == this) {
            view->switchToGameplayCam();
        }
    }
}

bool VelbinCineCam::setup(String& error, CStrList& warnings) {
    if (!CActorBase::setup(error, warnings)) {
        return false;
    }
    if (!mLerpFromDoneEvent.setup(error) || !mLerpToGameplayDoneEvent.setup(error)) {
        return false;
    }
    // When several cameras carry the flag, the last one set up wins. A camera without it clears
    // the pointer only if it was the holder, so it cannot unseat another.
    if (mIsRecordingCam) {
        gVelbinRecordingCamera = this;
    } else if (gVelbinRecordingCamera == this) {
        gVelbinRecordingCamera = nullptr;
    }
    mIsReady = true;
    return true;
}

// At time 1 of 4 the plain fraction is 0.25; smoothing gives 0.5 * (1 + sin(-pi / 4)), about
// 0.146. The sine curve keeps 0, 0.5 and 1 in place, so smooth moves start and end at the same
// poses.
float VelbinCineCam::blendFraction(float time, float duration, bool smooth) {
    float t = 0.0f;
    if (duration != 0.0f) {
        t = time / duration;
        t = t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f : t;
    }
    if (smooth) {
        t = 0.5f * (1.0f + std::sin(kPi * (t - 0.5f)));
    }
    return t;
}

void VelbinCineCam::clearStartPose() {
    mLerpFromPos = CVector(0.0f, 0.0f, 0.0f);
    mLerpFromOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
}

void VelbinCineCam::process(float dt) {
    if (!mIsReady) {
        return;
    }
    // Runs in every mode, idle included, which is why each arming method sets the timer back to
    // zero.
    mLerpTime += dt;
    const float t = blendFraction(mLerpTime, mLerpDuration, mSmoothLerp);
    // With a duration of 0 the fraction is 0 yet the move counts as finished at once, so the
    // blend's start pose is shown for one frame before the next mode takes over.
    const bool finished = mLerpTime >= mLerpDuration;
    switch (mMode) {
    case eCineCamIdle:
    case eCineCamJumpTo:
        // Copied each frame, so the shot follows the camera actor if something moves it.
        mCameraPos = pos;
        mCameraOrient = orient;
        break;
    case eCineCamLerpFrom:
        // The end point is read afresh each frame, so a moving camera is still met at t = 1. From
        // x = 0 to x = 10 with t = 0.25, the camera is at 2.5.
        mCameraPos = mLerpFromPos + (pos - mLerpFromPos) * t;
        mCameraOrient = slerpAngles(mLerpFromOrient, orient, t);
        if (finished) {
            clearStartPose();
            mLerpDuration = 0.0f;
            mGameplayActor = CEntityHandle<CActor>();
            mLerpTime = 0.0f;
            mMode = eCineCamJumpTo;
            // Raised after the state is reset, so a new move armed by the script handler is not
            // overwritten here.
            callEventCommandPassingThis(mLerpFromDoneEvent);
        }
        break;
    case eCineCamLerpToGameplay:
        // If the game type is gone, the last pose is held while the timer still runs to its end.
        if (const VelbinGameType* type = gameTypeOf(mGameplayActor)) {
            mCameraPos = pos + (type->getViewPos() - pos) * t;
            mCameraOrient = slerpAngles(orient, type->getViewOrient(), t);
        }
        if (finished) {
            callEventCommandPassingThis(mLerpToGameplayDoneEvent);
            clearStartPose();
            mLerpDuration = 0.0f;
            mLerpTime = 0.0f;
            // mGameplayActor is deliberately left set: the next mode needs it to find the view to
            // hand back.
            mMode = eCineCamJumpToGameplay;
        }
        break;
    case eCineCamJumpToGameplay:
        if (VelbinGameType* type = gameTypeOf(mGameplayActor)) {
            mCameraPos = type->getViewPos();
            mCameraOrient = type->getViewOrient();
            // A game type may have no view; the pose is still taken and the move still ends.
            if (type->mView) {
                type->mView->switchToGameplayCam();
            }
            clearStartPose();
            mLerpDuration = 0.0f;
            mGameplayActor = CEntityHandle<CActor>();
            mLerpTime = 0.0f;
            mMode = eCineCamIdle;
        }
        break;
    default:
        break;
    }
}

void VelbinCineCam::addToDisplayList(CDisplayList& list) {
    // The real box is swapped for a huge one just while the node is added, then put back so other
    // users of the box see the true size.
    const CBoundingBox3D own = boundingBox;
    CBoundingBox3D giant;
    giant.min = CVector(-9999.0f, -9999.0f, -9999.0f);
    giant.max = CVector(9999.0f, 9999.0f, 9999.0f);
    setBoundingBox(giant);
    addBasicCallbackToDisplayList(list, 1, 0, nullptr, false);
    setBoundingBox(own);
}

// Gives the same pose as idle; the call also cancels whatever move was armed and drops the game
// type.
void VelbinCineCam::jumpTo() {
    clearStartPose();
    mLerpDuration = 0.0f;
    mGameplayActor = CEntityHandle<CActor>();
    mLerpTime = 0.0f;
    mMode = eCineCamJumpTo;
}

// Copies the start pose, so the caller's values need not outlive the call. Both start fields are
// overwritten, hence no clearStartPose().
void VelbinCineCam::lerpFrom(const CVector& fromPos, const CEulerAngles& fromOrient, float duration, bool smooth) {
    mGameplayActor = CEntityHandle<CActor>();
    mLerpTime = 0.0f;
    mMode = eCineCamLerpFrom;
    mLerpFromPos = fromPos;
    mLerpFromOrient = fromOrient;
    mLerpDuration = duration;
    mSmoothLerp = smooth;
}

void VelbinCineCam::jumpToGameplay(CActor* gameType) {
    clearStartPose();
    mLerpDuration = 0.0f;
    mLerpTime = 0.0f;
    mMode = eCineCamJumpToGameplay;
    mGameplayActor = CEntityHandle<CActor>(gameType);
}

// This blend starts from the camera's own placement, so the stored start pose is not used and is
// cleared.
void VelbinCineCam::lerpToGameplay(CActor* gameType, float duration, bool smooth) {
    clearStartPose();
    mLerpTime = 0.0f;
    mMode = eCineCamLerpToGameplay;
    mGameplayActor = CEntityHandle<CActor>(gameType);
    mLerpDuration = duration;
    mSmoothLerp = smooth;
}
