// The boss tests' world (see boss_classes_scope.h).
#include "tests/game/bosses/boss_classes_scope.h"

#include "engine/actors/actor.h"
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "game/actors/cine_cam.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/bosses/boss_classes.h"
#include "game/bosses/velbin_switch.h"
#include "game/core/core_classes.h"
#include "game/core/velbin_game.h"
#include "game/tower/velbin_hammer_blocker.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/support/placed_actor_fixture.h"

CBossClassesScope::CBossClassesScope() {
    // The registered pointers have to be copied before the registry is cleared, or the destructor
    // would have nothing to put back. The class types themselves are not copied.
    mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    CCinematicSkeletonModel::initClass(&gActorClassRegistry);
    VelbinActor::initClass(&gActorClassRegistry);
    VelbinGameType::initClass(&gActorClassRegistry);
    VelbinTower::initClass(&gActorClassRegistry);
    VelbinPlatform::initClass(&gActorClassRegistry);
    VelbinInputModels::initClass(&gActorClassRegistry);
    VelbinBlockingVolume::initClass(&gActorClassRegistry);
    VelbinFlock::initClass(&gActorClassRegistry);
    VelbinFlockManipulator::initClass(&gActorClassRegistry);
    VelbinSquidBoss::initClass(&gActorClassRegistry);
    VelbinRavoDevi::initClass(&gActorClassRegistry);
    VelbinVampireMonster::initClass(&gActorClassRegistry);
    VelbinSwitch::initClass(&gActorClassRegistry);
    VelbinHammerBlocker::initClass(&gActorClassRegistry);
    VelbinCineCam::initClass(&gActorClassRegistry);
    VelbinRobotBoss::initClass(&gActorClassRegistry);
    VelbinYeti::initClass(&gActorClassRegistry);
    mSavedGameBase = gGameBase;
    // Makes the game object the one that the destructor asks for its actors.
    gGameBase = gGame;
    mSavedStats = gVelbinStats;
    mSavedSeed = gRandomNumber;
    clearPointerBlock();
}

CBossClassesScope::~CBossClassesScope() {
    // Asks for the first actor afresh each time, so no pointer is held across a deletion. This
    // comes before the statistics, seed, registry and game base are put back, so that whatever a
    // deletion does to them is undone too.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    gRandomNumber = mSavedSeed;
    gVelbinStats = mSavedStats;
    gActorClassRegistry.clear();
    // Registers the saved types in their earlier order.
    for (CEntityClassType* type : mSavedClasses) {
        gActorClassRegistry.registerEntityClassType(type);
    }
    gGameBase = mSavedGameBase;
    clearPointerBlock();
}

void CBossClassesScope::clearPointerBlock() {
    // The cast gives null when there is no game or it is of another type, and then there is
    // nothing to clear.
    if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
        game->mPointerBlockedThisFrame = false;
    }
}

CActor* CBossClassesScope::place(const char* className, const char* name) {
    return placeActorByClassName(className, name);
}
