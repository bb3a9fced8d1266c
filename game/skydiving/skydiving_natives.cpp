// The sky-diving game type's script natives (see skydiving_game_type.h).
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {

// Fetches the receiver from offset 0 of the argument block, handing over the expected size and
// type name. Each native calls this first and does nothing when the result is null, so no member
// is touched through a null receiver.
VelbinSkydivingGameType* self(void* block, const char* method) {
    return static_cast<VelbinSkydivingGameType*>(
        kelvoArgReceiver(block, 0, int(sizeof(VelbinSkydivingGameType)), "VelbinSkydivingGameType", method));
}

// The receiver takes the first four bytes of the block, so a native's own arguments start at
// offset 4.
CActor* argActor(void* block, int offset) {
    return static_cast<CActor*>(kelvoArgObject(block, offset, int(sizeof(CActor))));
}

} // namespace

// void pauseGameplay()
void VelbinSkydivingGameType_pauseGameplay_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "pauseGameplay")) {
        // A plain flag, not a counter: after two pauses a single unpause clears it.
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
        // The actor reference fills bytes 4 to 7, which puts the duration at offset 8.
        type->lerpToCineCam(argActor(block, 4), kelvoArgFloat(block, 8), true);
    }
}

// void lerpToRecordedCam(vector position, vector orientationEulerAngles, float duration)
void VelbinSkydivingGameType_lerpToRecordedCam_proxy(void* block) {
    if (VelbinSkydivingGameType* type = self(block, "lerpToRecordedCam")) {
        float position[3];
        float angles[3];
        // Three floats take 12 bytes: the position spans 4 to 15, the angles 16 to 27, and the
        // duration follows at 28. These offsets must change together with the script signature.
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
        type->lerpToGameplayCam(kelvoArgFloat(block, 4), true);
    }
}
