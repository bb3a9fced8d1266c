// The sky flying enemy and the spline placeholder (see sky_flying_enemy.h).
#include "game/skydiving/sky_flying_enemy.h"

#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cmath>
#include <new>

// Takes an actor through three states: it waits for the players' fall to reach a ring, counts down
// a delay, then rides a camera path until the path lets it go or its last key is reached. Set-up
// loads the model and asks the game type to rebuild its enemy list, and finalizeInit hands over
// the game type, without which the wait cannot start. The ring index comes from the skydiver
// class's static fall aspect, so it is the same for every enemy.
ENTITY_CLASS_RECORD(VelbinSkyFlyingEnemy, VelbinActor, &VelbinSkyFlyingEnemy::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSkyFlyingEnemy)));

void VelbinSkyFlyingEnemy::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinSkyFlyingEnemy C;
    CEntityClassType& c = registryEntry;
    if (c.findProperty("mPath")) {
        return; // registered again: one copy of the rows
    }
    c.add(P::eDataActorHandle, "Path", "mPath", ENTITY_MEMBER_OFFSET(C, mPath), true,
          int(sizeof(CEntityHandle<CActor>)));
    c.add(P::eDataFloat,
          "Wait time until attacking,starting the counting from when Velbin passes by the nearest sky ring",
          "mWaitTime", ENTITY_MEMBER_OFFSET(C, mWaitTime), true, 4);
    c.add(P::eDataInt, "Nearest Sky Ring Index", "mNearestSkyRingIndex", ENTITY_MEMBER_OFFSET(C, mNearestSkyRingIndex),
          true, 4);
}

CEntity* VelbinSkyFlyingEnemy::CreateFunc() {
    return new (std::nothrow) VelbinSkyFlyingEnemy;
}

VelbinSkyFlyingEnemy::VelbinSkyFlyingEnemy() {
    // Names the model only; setup caches it, and the bounding box can be read after that.
    mModel.setModelName("placeholder.smf");
}

VelbinSkyFlyingEnemy::~VelbinSkyFlyingEnemy() {
    mPath = CEntityHandle<CActor>();
}

bool VelbinSkyFlyingEnemy::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = 9;
    restOnActorValid = false;
    if (!mModel.cache(error, warnings, true)) {
        return false;
    }
    setBoundingBox(mModel.getBoundingBox());
    // With no actor of this name and class, the relink is skipped and set-up still succeeds.
    if (CEntity* type = CEntity::cast(gGameBase->findActorByName("VelbinSkydivingGameType0"),
                                      VelbinSkydivingGameType::registryEntry.nameHash)) {
        static_cast<VelbinSkydivingGameType*>(type)->rebuildSkyEnemyList();
    }
    return true;
}

// The game type is kept even when the result is false.
bool VelbinSkyFlyingEnemy::finalizeInit(VelbinSkydivingGameType* gameType) {
    mGameType = gameType;
    return gameType && mPath.get();
}

void VelbinSkyFlyingEnemy::process(float dt) {
    // The handle is resolved again each frame; an actor that is not a camera path gives null, and
    // the state then stays as it is.
    CCameraPathActor* path =
        static_cast<CCameraPathActor*>(CEntity::cast(mPath.get(), CCameraPathActor::registryEntry.nameHash));
    switch (mPathState) {
    case eWaiting:
        // A negative count means the ring is not reached yet. Once it is 0 the ring is not looked
        // at again, and this frame's dt already counts: with a wait of 2 s and steps of 0.5 s, the
        // enemy joins on the fourth frame, this one included.
        if (mTimeWaited < 0.0f && mGameType &&
            VelbinSkydiver::mMovementAlongCorePathAspect.getCurrentSkyRingIndex() >= mNearestSkyRingIndex) {
            mTimeWaited = 0.0f;
        }
        if (mTimeWaited >= 0.0f) {
            mTimeWaited += dt;
            if (mTimeWaited >= mWaitTime && path) {
                path->addFollower(this);
                mPathState = eFollowing;
                debugPrintf("%s: follows its path\n", getName());
            }
        }
        break;
    // Membership is tested first, so the key is asked for only while the path still has this
    // follower. The key is truncated: on a path of 6 keys, 4.7 gives 4 and rides on, 5.0 gives 5
    // and ends.
    case eFollowing:
        // A path that does not loop lets its followers go at its end: gone from the path is there.
        if (path &&
            (!path->hasFollower(this) || int(std::trunc(path->getFollowerKey(this))) == path->getKeyCount() - 1)) {
            mPathState = eAtEnd;
            debugPrintf("%s: at its path's end\n", getName());
        }
        break;
    default:
        break;
    }
}

void VelbinSkyFlyingEnemy::addToDisplayList(CDisplayList& list) {
    // The actor's placement applies until instanceRestore, so the model has to be added between
    // the two calls.
    instance(list);
    SModelRenderOptions options;
    options.setDefaults();
    mModel.addToDisplayList(list, options);
    list.instanceRestore();
}

ENTITY_CLASS_RECORD(VelbinSpline, CActor, &VelbinSpline::CreateFunc, nullptr, 1, int(sizeof(VelbinSpline)));
ENTITY_CLASS_REGISTRATION(VelbinSpline);

CEntity* VelbinSpline::CreateFunc() {
    return new (std::nothrow) VelbinSpline;
}
