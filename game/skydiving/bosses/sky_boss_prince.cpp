// The prince sky boss (see sky_boss_prince.h).
#include "game/skydiving/bosses/sky_boss_prince.h"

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

constexpr float kPrinceDistanceInFront = 15.0f;
constexpr float kPrinceFirePeriod = 2.0f;
constexpr float kPrinceBombFuse = 100.0f;
constexpr float kPrinceBombProximity = 2.0f;

} // namespace

ENTITY_CLASS_RECORD(VelbinSkyBossPrince, VelbinSkyBossBase, &VelbinSkyBossPrince::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSkyBossPrince)));
ENTITY_CLASS_REGISTRATION(VelbinSkyBossPrince);

CEntity* VelbinSkyBossPrince::CreateFunc() {
    return CreateBoss<VelbinSkyBossPrince>();
}

// Balances the CacheAircraftSmoke made in setup.
VelbinSkyBossPrince::~VelbinSkyBossPrince() {
    UncacheAircraftSmoke();
}

int& VelbinSkyBossPrince::NumberOfTimesFired() {
    static int count = 0;
    return count;
}

// The base goes first, so the 15 ft set here stands whatever distance the base chooses.
void VelbinSkyBossPrince::resetVars() {
    VelbinSkyBossBase::resetVars();
    mDistanceInFront = kPrinceDistanceInFront;
}

// Only a failure of the base's setup stops it early. Later failures are gathered in ok, so the
// remaining models and effects are still tried and one run reports as many problems as it can.
bool VelbinSkyBossPrince::setup(String& error, CStrList& warnings) {
    if (!VelbinSkyBossBase::setup(error, warnings)) {
        return false;
    }
    using EnvModel = EnvironmentAsset::AnimatedModel::EName;
    bool ok = cacheAircraftModels({{&mBodyModel, EnvModel::Boss4},
                                   {&mFinModelA, EnvModel::Boss2},
                                   {&mFinModelB, EnvModel::Boss3},
                                   {&mSpareBombModel, EnvModel::Boss1},
                                   {&mDropBombModel, EnvModel::Boss1}},
                                  true, error, warnings);
    // The call stands left of the && so that it runs even when a model has already failed.
    ok = CacheAircraftSmoke(error, warnings) && ok;
    if (mGameType) {
        // Empties the list before the fins are added, so a second setup does not leave four of
        // them.
        mDetachableParts.init(*mGameType);
        const char* const tags[kFins] = {"fin", "fin2"};
        CDeformableModelInstance* const fins[kFins] = {&mFinModelA, &mFinModelB};
        for (int i = 0; i < kFins; ++i) {
            // The fins trail smoke alone, without the fire.
            addAircraftPart(*fins[i], tags[i], kFinHealth, kAircraftSmoke, error);
        }
    }
    return finishAircraftSetup(kPrinceFirePeriod, ok);
}

void VelbinSkyBossPrince::process(float dt) {
    VelbinSkyBossBase::process(dt);
    // A model that did not load is passed over by AdvanceBossModel, so the list needs no test of
    // its own.
    for (CDeformableModelInstance* model : {&mFinModelA, &mFinModelB, &mSpareBombModel, &mDropBombModel}) {
        AdvanceBossModel(*model, dt);
    }
}

void VelbinSkyBossPrince::addToDisplayList(CDisplayList& list) {
    VelbinSkyBossBase::addToDisplayList(list);
    addModelAtBody(list, mBodyModel);
}

void VelbinSkyBossPrince::setState(EState state) {
    // Prepared before the base changes state, so whatever the base starts on defeat finds the
    // crash movement filled in.
    if (state == eDefeated) {
        prepareTumblingCrash();
    }
    VelbinSkyBossBase::setState(state);
}

void VelbinSkyBossPrince::fireProjectile() {
    ++NumberOfTimesFired();
    // Each bomb is given the same mDropBombModel instance, which process animates, so bombs in the
    // air together share one pose.
    dropBomb(mDropBombModel, kPrinceBombFuse, kPrinceBombProximity);
}
