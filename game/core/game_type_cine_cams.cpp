// The game types' scripted camera moves and what rides with their view (see velbin_game_type.h).
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/scene/game_view.h"
#include "game/actors/cine_cam.h"
#include "game/core/game_modes.h"
#include "game/core/velbin_game_type.h"

#include <cstring>

namespace {

// The cast is by the class's registered name hash; the jump and lerp methods below test the result
// and do nothing when it is null.
VelbinCineCam* asCineCam(CActor* actor) {
    return static_cast<VelbinCineCam*>(CEntity::cast(actor, VelbinCineCam::registryEntry.nameHash));
}

} // namespace

CGameView* VelbinGameType::getCurrentViewForCineCams() const {
    // The second view is taken only in the race mode and only by a game type whose name starts
    // with "MP"; in every other case view 0 counts.
    const bool secondRacer = gGame->getGameMode() == kRaceGameMode && std::strncmp(name, "MP", 2) == 0;
    return gGameViewList[secondRacer ? 1 : 0];
}

void VelbinGameType::placeAtCurrentView(CActor* actor) const {
    const CGameView* view = getCurrentViewForCineCams();
    // Without an actor or a view the actor stays where it is.
    if (actor && view) {
        const CMatrix orientation = GenMatrix(view->mOrient);
        actor->setPos(&view->mPos, &orientation);
    }
}

void VelbinGameType::jumpToCineCam(CActor* newCam) {
    if (VelbinCineCam* cam = asCineCam(newCam)) {
        if (mView) {
            mView->switchToCineCam(cam);
        }
        cam->jumpTo();
    }
}

void VelbinGameType::lerpToCineCam(CActor* newCam, float duration, bool shouldSmooth) {
    if (VelbinCineCam* cam = asCineCam(newCam)) {
        if (mView) {
            mView->switchToCineCam(cam);
        }
        const CGameView* from = getCurrentViewForCineCams();
        // The blend starts from the current view's pose; the game type's own view position and
        // orientation stand in when that view slot is empty.
        cam->lerpFrom(from ? from->mPos : getViewPos(), from ? from->mOrient : getViewOrient(), duration, shouldSmooth);
    }
}

void VelbinGameType::lerpToRecordedCam(const CVector& position, const CEulerAngles& orientation, float duration) {
    VelbinCineCam* cam = gVelbinRecordingCamera;
    if (!cam) {
        return;
    }
    // The recorded pose goes into the camera's own fields and its transform before the view
    // switches to it, so the blend already has its destination.
    cam->mCameraPos = position;
    cam->mCameraOrient = orientation;
    cam->setPosEulerAngles(&position, &orientation);
    if (mView) {
        mView->switchToCineCam(cam);
    }
    const CGameView* from = getCurrentViewForCineCams();
    cam->lerpFrom(from ? from->mPos : getViewPos(), from ? from->mOrient : getViewOrient(), duration, true);
}

void VelbinGameType::jumpToGameplayCam() {
    // The active cine cam carries out the return itself, so without one there is nothing to do.
    if (mView && mView->mCineCam) {
        mView->mCineCam->jumpToGameplay(this);
    }
}

void VelbinGameType::lerpToGameplayCam(float duration, bool shouldSmooth) {
    if (mView && mView->mCineCam) {
        mView->mCineCam->lerpToGameplay(this, duration, shouldSmooth);
    }
}
