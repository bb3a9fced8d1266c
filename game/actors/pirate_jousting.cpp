// The pirate-jousting arena (see pirate_jousting.h).
#include "game/actors/pirate_jousting.h"

#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"

#include <cmath>
#include <new>

namespace {

// Runs a rowing ship and the game type that steers and films it. Row events reach the game type,
// which passes them to the ship as force; the ship's own process turns that force into velocity
// and movement. Each frame the game type places the view from the ship's position and heading. The
// game type looks its ship up by name during set-up, so the ship must already be in the level by
// then.
constexpr unsigned kArenaActorFlags = 0x10B;
constexpr float kQuarterTurn = 1.5707964f;
constexpr int kRowBackwardEvent = 61;
constexpr int kRowForewardEvent = 63;
constexpr int32_t kJoustingCursorMode = 2;

} // namespace

// ---- The ship ----------------------------------------------------------------------------------

ENTITY_CLASS_RECORD(VelbinPirateShip, VelbinActor, &VelbinPirateShip::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinPirateShip)));
ENTITY_CLASS_REGISTRATION(VelbinPirateShip);

CEntity* VelbinPirateShip::CreateFunc() {
    return new (std::nothrow) VelbinPirateShip;
}

// The ready flag is set last, so process leaves the ship alone until the model is cached and the
// mass and drag have their values.
bool VelbinPirateShip::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kArenaActorFlags;
    restOnActorValid = false;
    mShipModel.setModelName(gEnvironmentAssets.mModels[EnvironmentAsset::Model::BossProp1].getModelName());
    if (!mShipModel.cache(error, warnings, true)) {
        return false;
    }
    setBoundingBox(mShipModel.getBoundingBox());
    mMass = 10.0f;
    mDrag = 0.05f;
    mIsReady = true;
    return true;
}

// Rowing runs along a line a quarter turn from the actor's own heading. Force, logged speed and
// camera all use this one vector, so a change here moves them together.
CVector VelbinPirateShip::getHeadingVector() const {
    return orient2Delta(CEulerAngles(0.0f, orient.heading + kQuarterTurn, 0.0f));
}

// Force adds up until the next process: two rows in one frame count double, and a forward and a
// backward row cancel out.
void VelbinPirateShip::rowForeward() {
    mForce = mForce + getHeadingVector() * kRowForce;
}

void VelbinPirateShip::rowBackward() {
    mForce = mForce - getHeadingVector() * kRowForce;
}

void VelbinPirateShip::process(float dt) {
    if (!mIsReady) {
        return;
    }
    // Taken before the force is used up and cleared below; afterwards there would be no telling
    // whether a row came in.
    const bool rowed = !(mForce == CVector(0.0f, 0.0f, 0.0f));
    mForce = mForce * (1.0f - mDrag);
    // Velocity carries over from frame to frame, so the ship glides on between rows. It is updated
    // before the position, so a row already moves the ship in the same frame.
    mVelocity = mVelocity + mForce * (dt / mMass);
    const CVector moved = pos + mVelocity * dt;
    setPos(&moved, nullptr);
    // Each row pushes for one step only; left standing, the force would speed the ship up again
    // every frame.
    mForce = CVector(0.0f, 0.0f, 0.0f);
    // Only a row changes the speed, so a row is the one moment worth a line in the log.
    if (rowed) {
        const float speed = getSpeedAlongHeading();
        // Brought to rest reads 0.0, not a rounding's -0.0.
        debugPrintf("%s: rowed to %.1f ft/s along its heading\n", getName(), std::fabs(speed) < 0.05f ? 0.0f : speed);
    }
}

// Signed: negative while the ship moves backward, and sideways motion does not count.
float VelbinPirateShip::getSpeedAlongHeading() const {
    return mVelocity.dotProduct(getHeadingVector());
}

void VelbinPirateShip::addToDisplayList(CDisplayList& list) {
    if (!mShipModel.getModelPtr()) {
        return;
    }
    instance(list);
    SModelRenderOptions options;
    options.setDefaults();
    mShipModel.addToDisplayListNoTrivialReject(list, mShipModel.getDisplayListFlags(), options);
    list.instanceRestore();
}

// ---- The game type -----------------------------------------------------------------------------

ENTITY_CLASS_RECORD(VelbinPirateJoustingGameType, VelbinGameType, &VelbinPirateJoustingGameType::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinPirateJoustingGameType)));
ENTITY_CLASS_REGISTRATION(VelbinPirateJoustingGameType);

CEntity* VelbinPirateJoustingGameType::CreateFunc() {
    return new (std::nothrow) VelbinPirateJoustingGameType;
}

// The cursor mode is set after resetVars so that the reset cannot undo it.
VelbinPirateJoustingGameType::VelbinPirateJoustingGameType() {
    resetVars();
    mCursorMode = kJoustingCursorMode;
    mArenaModel.setModelName("miniArena.smf");
}

bool VelbinPirateJoustingGameType::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kArenaActorFlags;
    if (!mArenaModel.cache(error, warnings, true)) {
        return false;
    }
    setBoundingBox(mArenaModel.getBoundingBox());
    // Set-up fails if the game refuses this as the current game type; aboutToRemoveActor gives the
    // place back when this actor goes.
    if (!gGameBase->enableCurrentGameType(this)) {
        return false;
    }
    restOnActorValid = false;
    gGameBase->setHero(this, 0);
    // The lookup wants this exact name and the ship's class; without such an actor the whole
    // set-up fails.
    mPirateShip = static_cast<VelbinPirateShip*>(
        CEntity::cast(gGameBase->findActorByName("VelbinPirateShip0"), VelbinPirateShip::registryEntry.nameHash));
    if (!mPirateShip) {
        debugPrintf("Could Not Find VelbinPirateShip0 Actor!\n");
        return false;
    }
    debugPrintf("%s successfully setup.\n", getName());
    return true;
}

void VelbinPirateJoustingGameType::process(float) {
    // The first call only marks the start and leaves the view untouched; following the ship begins
    // with the second.
    if (!mHasStarted) {
        mHasStarted = true;
        return;
    }
    // A ship removed from the level leaves the camera where it last followed it.
    if (!mPirateShip) {
        return;
    }
    const CVector heading = mPirateShip->getHeadingVector();
    const CVector& ship = mPirateShip->pos;
    // The eye sits above and behind the ship and looks at a point ahead of it. The position must
    // be set first, since the orientation is the direction from it to that point.
    mViewPos = ship + CVector(0.0f, kCameraHeight, 0.0f) - heading * kCameraBehind;
    mViewOrient = delta2Orient(ship + heading * kCameraLookAhead - mViewPos);
}

// Rowing here only adds force; the ship moves when its own process next runs. Without a ship the
// events are dropped.
void VelbinPirateJoustingGameType::doEvent(const VelbinEvent& ev) {
    if (!mPirateShip) {
        return;
    }
    if (ev.type == kRowBackwardEvent) {
        mPirateShip->rowBackward();
    } else if (ev.type == kRowForewardEvent) {
        mPirateShip->rowForeward();
    }
}

void VelbinPirateJoustingGameType::addToDisplayList(CDisplayList& list) {
    if (!mArenaModel.getModelPtr()) {
        return;
    }
    // The arena is drawn at the world origin, unturned, whatever this actor's own position and
    // orientation are.
    list.instance(CVector(0.0f, 0.0f, 0.0f), kMatrixIdentity);
    // From the first draw on, actorFlags holds the model's display-list flags in place of the
    // value given in set-up.
    actorFlags = unsigned(mArenaModel.getDisplayListFlags());
    SModelRenderOptions options;
    options.setDefaults();
    mArenaModel.addToDisplayListNoTrivialReject(list, int(actorFlags), options);
    list.instanceRestore();
}

// Forgetting the ship here is what lets process and doEvent test for null instead of reaching into
// a removed actor.
void VelbinPirateJoustingGameType::aboutToRemoveActor(CActor* actor) {
    if (actor == this) {
        gGameBase->disableCurrentGameType(this);
    }
    if (actor == mPirateShip) {
        mPirateShip = nullptr;
    }
}
