// VelbinCineCam: a camera placed in a level, its own placement the shot. A game type's script
// natives switch a game view to it and arm one of four moves (cut to it, blend to it from a
// pose, blend back to the game type's gameplay view, hand back at once); each processed frame
// then works out the camera's pose, which the view copies while switched to it, raises a script
// event when a blend ends, and switches the view back to gameplay on a hand-back. One camera of
// a level may be the recording camera the recorded-camera natives move.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_handle.h"
#include "engine/actors/eventobj.h"

enum ECineCamMode : int32_t {
    eCineCamIdle = 0,           // own placement
    eCineCamJumpTo = 1,         // own placement
    eCineCamLerpFrom = 2,       // from the start pose to the own placement
    eCineCamLerpToGameplay = 3, // from the own placement to the game type's gameplay view
    eCineCamJumpToGameplay = 4, // the gameplay view, then hand back
};

class VelbinCineCam : public CActor {
  public:
    VelbinCineCam();
    // Stops being the recording camera and the camera of any game view.
    ~VelbinCineCam() override;
    static CEntity* CreateFunc();
    CEntityClassType* getClassType() const override { return &registryEntry; }

    // The actor's set-up, then both done events bound (a name the script lacks fails it); a
    // camera with the recording flag becomes the recording camera, one without stops being it.
    bool setup(String& error, CStrList& warnings) override;
    // Nothing before set-up; otherwise the armed move for this frame.
    void process(float dt) override;
    void prepareRender(bool) override {}
    // One node that draws nothing, never culled; the camera itself is not drawn.
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo*, void*) override {}

    // Each only arms its move (process carries it out from the next processed frame on).
    void jumpTo();
    void lerpFrom(const CVector& fromPos, const CEulerAngles& fromOrient, float duration, bool smooth);
    void jumpToGameplay(CActor* gameType);
    void lerpToGameplay(CActor* gameType, float duration, bool smooth);

    // The blend fraction of a move's time: 0 without a duration, else clamped to 0..1, eased in
    // and out when smooth.
    static float blendFraction(float time, float duration, bool smooth);

    bool mIsReady = false;
    float mLerpTime = 0.0f;
    int32_t mMode = eCineCamIdle;
    CVector mCameraPos;         // read by the game view
    CEulerAngles mCameraOrient; // read by the game view
    CVector mLerpFromPos;
    CEulerAngles mLerpFromOrient;
    float mLerpDuration = 0.0f;
    bool mSmoothLerp = false;
    // The game type to hand back to: a handle, so a game type gone in the meantime is none.
    CEntityHandle<CActor> mGameplayActor;
    CEventCommand mLerpFromDoneEvent;
    CEventCommand mLerpToGameplayDoneEvent;
    bool mIsRecordingCam = false;
    bool mIsRecordingRightNow = false;       // kept in the level file; nothing reads it
    bool mWhenRecordingApplyGravity = false; // kept in the level file; nothing reads it

    ENTITY_CLASS_MEMBERS();

  private:
    void clearStartPose();
};

// The recording camera of the loaded level, or null.
extern VelbinCineCam* gVelbinRecordingCamera;
