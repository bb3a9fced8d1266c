// The airplane sky boss (see sky_boss_airplane.h).
#include "game/skydiving/bosses/sky_boss_airplane.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/effects/flarion.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_names.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/skydiving_game_type.h"

#include <initializer_list>
#include <new>

namespace {

// Replaces the base's 30 ft station distance once resetVars has run; updateStationPoint multiplies
// the first player's forward direction by it.
constexpr float kAirplaneDistanceInFront = 15.0f;
constexpr float kAirplaneFirePeriod = 2.0f;
constexpr float kAirplaneBombFuse = 100.0f;
constexpr float kAirplaneBombProximity = 2.0f;

// The order matters twice: setup gives the small model to indices 0 and 1 and the large one to 2
// and 3, and the ring placement presents the parts in this same order.
const char* const kAirplaneEngineTags[VelbinSkyBossAirplane::kEngines] = {"EngineLtSmall", "EngineRtSmall",
                                                                          "EngineLtLarge", "EngineRtLarge"};

} // namespace

ENTITY_CLASS_RECORD(VelbinSkyBossAirplane, VelbinSkyBossBase, &VelbinSkyBossAirplane::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSkyBossAirplane)));
ENTITY_CLASS_REGISTRATION(VelbinSkyBossAirplane);

CEntity* VelbinSkyBossAirplane::CreateFunc() {
    return CreateBoss<VelbinSkyBossAirplane>();
}

VelbinSkyBossAirplane::~VelbinSkyBossAirplane() {
    UncacheAircraftSmoke();
}

int& VelbinSkyBossAirplane::NumberOfTimesFired() {
    // Never reset: the first bomb of a later fight may come on its first trigger.
    static int count = 0;
    return count;
}

// The base call has to come first, because it writes 30 into mDistanceInFront. CreateBoss calls
// this after construction, since the base constructor can reach only the base's version.
void VelbinSkyBossAirplane::resetVars() {
    VelbinSkyBossBase::resetVars();
    mDistanceInFront = kAirplaneDistanceInFront;
}

bool VelbinSkyBossAirplane::setup(String& error, CStrList& warnings) {
    if (!VelbinSkyBossBase::setup(error, warnings)) {
        return false;
    }
    using EnvModel = EnvironmentAsset::AnimatedModel::EName;
    // Each later step is written as call && ok, with the call on the left, so one missing asset
    // doesn't stop the rest from being tried and adding their own messages.
    bool ok = cacheAircraftModels({{&mBodyModel, EnvModel::Boss2},
                                   {&mSmallEngineModel, EnvModel::Boss3},
                                   {&mLargeEngineModel, EnvModel::Boss4},
                                   {&mBulletModel, EnvModel::Boss5},
                                   {&mDropBombModel, EnvModel::Boss6}},
                                  false, error, warnings);
    ok = StartNamedAnimation(mBodyModel, "CharacterBossBigSkyBossidle1", 0.0f, error) && ok;
    ok = StartNamedAnimation(mLargeEngineModel, "CharacterBossBigSkyBossEngineLargeIdle1", 0.0f, error) && ok;
    ok = StartNamedAnimation(mSmallEngineModel, "CharacterBossBigSkyBossEngineSmallIdle1", 0.0f, error) && ok;
    StartBossModelAnimation(mBulletModel, 1);
    StartBossModelAnimation(mDropBombModel, 1);
    ok = CacheAircraftSmoke(error, warnings) && ok;
    // The engines hang from tags of mBodyModel, so its caching and idle animation come before this
    // loop.
    if (mGameType) {
        mDetachableParts.init(*mGameType);
        for (int i = 0; i < kEngines; ++i) {
            addAircraftPart(i < 2 ? mSmallEngineModel : mLargeEngineModel, kAirplaneEngineTags[i], kEngineHealth,
                            kAircraftSmokeAndFire, error);
        }
    }
    return finishAircraftSetup(kAirplaneFirePeriod, ok);
}

void VelbinSkyBossAirplane::process(float dt) {
    VelbinSkyBossBase::process(dt);
    // The base returns early while the boss waits, but that ends only the base's part, so these
    // models are advanced in every state.
    for (CDeformableModelInstance* model : {&mSmallEngineModel, &mLargeEngineModel, &mBulletModel, &mDropBombModel}) {
        AdvanceBossModel(*model, dt);
    }
}

void VelbinSkyBossAirplane::addToDisplayList(CDisplayList& list) {
    VelbinSkyBossBase::addToDisplayList(list);
    addModelAtBody(list, mBodyModel);
}

void VelbinSkyBossAirplane::setState(EState state) {
    // The crash flight is prepared from the pose the boss still has in the fight, before the base
    // switches state and later frames let crash overwrite that pose.
    if (state == eDefeated) {
        prepareTumblingCrash();
    }
    VelbinSkyBossBase::setState(state);
}

void VelbinSkyBossAirplane::fireProjectile() {
    // The count is raised before the test: call 1 gives 1 and returns, call 2 gives 2 and drops a
    // bomb. With a 2-second timer that is about one bomb every 4 seconds of firing.
    if (++NumberOfTimesFired() % 2 != 0) {
        return;
    }
    dropBomb(mDropBombModel, kAirplaneBombFuse, kAirplaneBombProximity);
}
