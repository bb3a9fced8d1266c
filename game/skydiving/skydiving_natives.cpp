// The sky-diving game type's script natives and the cine-camera moves they start (see
// skydiving_game_type.h).
#include "engine/entity/script/kelvo.h"
#include "engine/entity/script/kelvo_native.h"
#include "engine/scene/game_view.h"
#include "game/actors/cine_cam.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {

VelbinCineCam* asCineCam(CActor* actor) {
    return static_cast<VelbinCineCam*>(CEntity::cast(actor, VelbinCineCam::registryEntry.nameHash));
}

VelbinSkydivingGameType* self(void* block, const char* method) {
    return static_cast<VelbinSkydivingGameType*>(
        kelvoArgReceiver(block, 0, int(sizeof(VelbinSkydivingGameType)), "VelbinSkydivingGameType", method));
}

CActor* argActor(void* block, int offset) {
    return static_cast<CActor*>(kelvoArgObject(block, offset, int(sizeof(CActor))));
}

} // namespace

void VelbinSkydivingGameType::jumpToCineCam(CActor* newCam) {
    if (VelbinCineCam* cam = asCineCam(newCam)) {
        if (mView) {
            mView->switchToCineCam(cam);
        }
        cam->jumpTo();
    }
}

void VelbinSkydivingGameType::lerpToCineCam(CActor* newCam, float duration) {
    if (VelbinCineCam* cam = asCineCam(newCam)) {
        if (mView) {
            mView->switchToCineCam(cam);
        }
        const CGameView* from = getCurrentViewForCineCams();
        cam->lerpFrom(from ? from->mPos : mViewPos, from ? from->mOrient : mViewOrient, duration, true);
    }
}

void VelbinSkydivingGameType::lerpToRecordedCam(const CVector& position, const CEulerAngles& orientation,
                                                float duration) {
    VelbinCineCam* cam = gVelbinRecordingCamera;
    if (!cam) {
        return;
    }
    cam->mCameraPos = position;
    cam->mCameraOrient = orientation;
    cam->setPosEulerAngles(&position, &orientation);
    if (mView) {
        mView->switchToCineCam(cam);
    }
    const CGameView* from = getCurrentViewForCineCams();
    cam->lerpFrom(from ? from->mPos : mViewPos, from ? from->mOrient : mViewOrient, duration, true);
}

void VelbinSkydivingGameType::jumpToGameplayCam() {
    if (mView && mView->mCineCam) {
        mView->mCineCam->jumpToGameplay(this);
    }
}

void VelbinSkydivingGameType::lerpToGameplayCam(float duration) {
    if (mView && mView->mCineCam) {
        mView->mCineCam->lerpToGameplay(this, duration, true);
    }
}

// void pauseGameplay()
void VelbinSkydivingGameType_pauseGameplay_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "pauseGameplay")) {
        type->mGameplayPaused = true;
    }
}

// void unpauseGameplay()
void VelbinSkydivingGameType_unpauseGameplay_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "unpauseGameplay")) {
        type->mGameplayPaused = false;
    }
}

// void jumpToCineCam(@CActor newCam)
void VelbinSkydivingGameType_jumpToCineCam_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "jumpToCineCam")) {
        type->jumpToCineCam(argActor(block, 4));
    }
}

// void lerpToCineCam(@CActor newCam, float duration)
void VelbinSkydivingGameType_lerpToCineCam_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "lerpToCineCam")) {
        type->lerpToCineCam(argActor(block, 4), kelvoArgFloat(block, 8));
    }
}

// void lerpToRecordedCam(vector position, vector orientationEulerAngles, float duration)
void VelbinSkydivingGameType_lerpToRecordedCam_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "lerpToRecordedCam")) {
        float position[3];
        float angles[3];
        kelvoArgVector(block, 4, position);
        kelvoArgVector(block, 16, angles);
        type->lerpToRecordedCam(CVector(position[0], position[1], position[2]),
                                CEulerAngles(angles[0], angles[1], angles[2]), kelvoArgFloat(block, 28));
    }
}

// void jumpToGameplayCam()
void VelbinSkydivingGameType_jumpToGameplayCam_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "jumpToGameplayCam")) {
        type->jumpToGameplayCam();
    }
}

// void lerpToGameplayCam(float duration)
void VelbinSkydivingGameType_lerpToGameplayCam_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "lerpToGameplayCam")) {
        type->lerpToGameplayCam(kelvoArgFloat(block, 4));
    }
}
