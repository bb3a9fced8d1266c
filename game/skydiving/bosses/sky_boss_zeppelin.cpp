// The zeppelin sky boss (see sky_boss_zeppelin.h).
#include "game/skydiving/bosses/sky_boss_zeppelin.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/effects/flarion.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_names.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cstdio>
#include <initializer_list>
#include <new>

namespace {

constexpr const char* kJetExhaust = "SkyJetExhaust.qfx";
constexpr const char* kExhaustTag = "EngineFx";
constexpr float kZeppelinFirePeriod = 5.0f;
// A factor on the fall speed: with the players falling at 100, the wreck leaves at 125 and draws
// 25 further ahead each second.
constexpr float kCrashSpeedOverFall = 1.25f;
constexpr float kCrashHeadingAcceleration = -0.075f;
constexpr float kCrashTurnLimit = 1.5f; // per second, every free flight from then on

// The order matters: setup gives the first two tags the small engine model and the last two the
// large one, and the same index picks the engine's exhaust in process.
const char* const kEngineTags[VelbinSkyBossZeppelin::kEngines] = {"EngineLtSmall", "EngineRtSmall", "EngineLtLarge",
                                                                  "EngineRtLarge"};

} // namespace

ENTITY_CLASS_RECORD(VelbinSkyBossZeppelin, VelbinSkyBossBase, &VelbinSkyBossZeppelin::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSkyBossZeppelin)));
ENTITY_CLASS_REGISTRATION(VelbinSkyBossZeppelin);

CEntity* VelbinSkyBossZeppelin::CreateFunc() {
    // A failed allocation gives null, which must not reach resetVars and is handed back to the
    // caller.
    VelbinSkyBossZeppelin* boss = new (std::nothrow) VelbinSkyBossZeppelin;
    if (boss) {
        boss->resetVars();
    }
    return boss;
}

VelbinSkyBossZeppelin::VelbinSkyBossZeppelin() {
    // Both setup and the destructor kill these handles without asking whether an effect was
    // started, so they need a defined value from the beginning.
    for (int& effect : mExhaustEffects) {
        effect = DetachablePart::kNoEffect;
    }
}

VelbinSkyBossZeppelin::~VelbinSkyBossZeppelin() {
    // The running exhausts are ended before the effect they were started from is uncached.
    for (int effect : mExhaustEffects) {
        gFlarion->killEffect(effect);
    }
    gFlarion->uncacheEffect(kJetExhaust);
}

bool VelbinSkyBossZeppelin::setup(String& error, CStrList& warnings) {
    using EnvModel = EnvironmentAsset::AnimatedModel::EName;
    // The names are given before the base's setup runs and before CacheModel, so both find the
    // models already named.
    NameAfterEnvironmentModel(mBodyModel, EnvModel::Boss1);
    NameAfterEnvironmentModel(mSmallEngineModel, EnvModel::Boss2);
    NameAfterEnvironmentModel(mLargeEngineModel, EnvModel::Boss3);
    NameAfterEnvironmentModel(mBalloonPibbetModel, EnvModel::Boss4);
    NameAfterEnvironmentModel(mBalloonModel2, EnvModel::Boss5);
    NameAfterEnvironmentModel(mBalloonModel3, EnvModel::Boss6);
    if (!VelbinSkyBossBase::setup(error, warnings)) {
        return false;
    }
    bool ok = true;
    CDeformableModelInstance* const cached[] = {&mBodyModel,          &mSmallEngineModel, &mLargeEngineModel,
                                                &mBalloonPibbetModel, &mBalloonModel2,    &mBalloonModel3};
    for (CDeformableModelInstance* model : cached) {
        // CacheModel stands left of the && so that each model is tried, and its errors collected,
        // even after an earlier one failed.
        ok = CacheModel(*model, error, warnings) && ok;
    }
    mCrewModel.setModelName(SkydivingGameTypeAsset::AnimatedModel::GetFileName(
        SkydivingGameTypeAsset::AnimatedModel::CharacterPibbetSkydiver));
    ok = CacheModel(mCrewModel, error, warnings) && ok;
    for (CDeformableModelInstance* model : {&mBodyModel, &mSmallEngineModel, &mLargeEngineModel, &mCrewModel}) {
        StartBossModelAnimation(*model, 1);
    }
    for (CDeformableModelInstance* model : {&mBalloonPibbetModel, &mBalloonModel2, &mBalloonModel3}) {
        // The animation is named after the model, not after its file ("CharacterPibbetSkyBalloon"
        // whose file the environment set loads as "CharacterPibbetSkyBalloon.dfm").
        char name[128];
        // Works on a copy, because removeExtension edits the text in place and the model's own
        // name must keep its extension. Names longer than 127 characters are cut to fit.
        std::snprintf(name, sizeof(name), "%s", model->getModelName());
        removeExtension(name);
        String idle;
        // "CharacterPibbetSkyBalloon.dfm" has become "CharacterPibbetSkyBalloon" by now, which
        // gives the animation "CharacterPibbetSkyBalloonidle1".
        idle.printf("%sidle1", name);
        ok = StartNamedAnimation(*model, idle, -1.0f, error) && ok;
    }
    if (mGameType) {
        // Clears the list first, so engine i is part i even after a repeated setup; process
        // depends on that pairing.
        mDetachableParts.init(*mGameType);
        for (int i = 0; i < kEngines; ++i) {
            // The two engines of one size share a model instance and thus a pose. What differs
            // between them, such as health, placement and smokes, is kept in the part.
            CDeformableModelInstance& model = i < 2 ? mSmallEngineModel : mLargeEngineModel;
            // The part keeps the addresses of pos and bodyMatrix, so the engines follow the
            // zeppelin without being told of its moves.
            ok = mDetachableParts.addPart().init(mDetachableParts, model, pos, bodyMatrix, kEngineTags[i], mBodyModel,
                                                 kEngineHealth, &error, "SkyPlaneSmoke.qfx", "SkyPlaneSmokeAndFire.qfx",
                                                 "SkyBigExplosion", "SkyPibbetExplosion") &&
                 ok;
        }
        gFlarion->cacheEffect(kJetExhaust, error, warnings);
        // Any exhaust from an earlier setup is ended before its handle is overwritten. The new
        // ones start at the body's placement, and process moves them to their engines.
        for (int& effect : mExhaustEffects) {
            gFlarion->killEffect(effect);
            effect = gFlarion->startEffect(kJetExhaust, pos, bodyMatrix);
        }
    }
    if (mBodyModel.isModelLoaded()) {
        setBoundingBox(mBodyModel.getGoodBoundingBox());
    }
    mFireTimer.setNumSecondsPerTrigger(kZeppelinFirePeriod);
    debugPrintf("%s successfully init'd\n", getName());
    return ok;
}

void VelbinSkyBossZeppelin::process(float dt) {
    VelbinSkyBossBase::process(dt);
    for (CDeformableModelInstance* model : {&mSmallEngineModel, &mLargeEngineModel, &mCrewModel, &mBalloonPibbetModel,
                                            &mBalloonModel2, &mBalloonModel3}) {
        AdvanceBossModel(*model, dt);
    }
    // Also bounded by the number of parts, because setup adds no engines when there is no game
    // type.
    for (int i = 0; i < kEngines && i < mDetachableParts.getNumParts(); ++i) {
        const DetachablePart& engine = mDetachableParts.getPart(i);
        // Stays zero for an engine without a model, which puts the exhaust at the engine's own
        // origin.
        CVector offset(0.0f, 0.0f, 0.0f);
        CMatrix tagOrientation;
        if (engine.mModel) {
            GetTagPositionAndOrientation(*engine.mModel, kExhaustTag, offset, tagOrientation);
        }
        // Shot off, the engine flies free and its exhaust goes with it.
        const CMatrix& turned = engine.getOrientation();
        // The offset is in the engine's space, so it is turned with the engine before being added:
        // an unturned engine at (10, 0, 0) with offset (0, 0, 2) has its exhaust at (10, 0, 2).
        // Only the tag's position is used; the exhaust is turned like the engine.
        gFlarion->setEffectPositionAndOrientation(mExhaustEffects[i], engine.getPosition() + Multiply(offset, turned),
                                                  turned);
    }
}

void VelbinSkyBossZeppelin::addToDisplayList(CDisplayList& list) {
    VelbinSkyBossBase::addToDisplayList(list);
    // The envelope itself, as the other bosses draw their bodies: its engines hang on its tags
    // and its crew rides it, and without it they flew in formation round nothing.
    addModelAtBody(list, mBodyModel);
    addModelAtBody(list, mCrewModel);
}

// On defeat, fills in mDefeatedMovement before the base changes state. Without a first player or a
// game type there is no course or fall speed to go by, so the movement is left alone and only the
// base's change happens.
void VelbinSkyBossZeppelin::setState(EState state) {
    const VelbinSkydiver* first = skydivingFirstPlayer();
    if (state == eDefeated && first && mGameType) {
        const CMatrix& place = first->getCurrentMovementAspect().getWorldSpaceOrientation();
        mDefeatedMovement.resetVars();
        // Starting from the zeppelin's current place and angles lets the wreck carry on from where
        // it was, without a jump.
        mDefeatedMovement.mPosition = pos;
        mDefeatedMovement.mAngles = orient;
        // On down the course, faster than the fall, turning slowly off it: it drops away ahead of
        // the players. (The place's third column read as the forward axis is the backward one in
        // this engine's matrices: the wreck rose back through the players.)
        mDefeatedMovement.mVelocity = GetForward(place) * (mGameType->mVelbinFallSpeed * kCrashSpeedOverFall);
        // From rest, a heading acceleration of 0.075 needs 20 seconds to reach the turn limit of
        // 1.5, so the wreck veers off slowly.
        mDefeatedMovement.mAngularAcceleration.heading = kCrashHeadingAcceleration;
        // This is a static of FreeformMovementAspect, so the new limit also reaches the detached
        // parts, which fly with the same class.
        FreeformMovementAspect::TerminalRotationalVelocity = kCrashTurnLimit;
    }
    VelbinSkyBossBase::setState(state);
}

// Sends out one pibbet per call, using the first inactive slot. When all slots are busy the call
// does nothing, and the next trigger tries again.
void VelbinSkyBossZeppelin::fireProjectile() {
    if (!mGameType) {
        return;
    }
    // Has to be a reference: the balloons keep the address of this pibbet's position and
    // orientation, and a copy would be gone after the loop.
    for (PibbetHoldingBalloons& pibbet : mPibbetsHoldingBalloons) {
        if (pibbet.getState() != PibbetHoldingBalloons::eInactive) {
            continue;
        }
        pibbet.init(*mGameType, mBalloonPibbetModel, 1);
        // Drops the balloons left from the slot's previous flight, so a reused pibbet starts with
        // two again.
        pibbet.mBalloons.init(*mGameType);
        CDeformableModelInstance* const balloons[] = {&mBalloonModel2, &mBalloonModel3};
        for (CDeformableModelInstance* balloon : balloons) {
            // The host here is the pibbet, not the zeppelin. With 1 health a single hit takes a
            // balloon off, and the null names mean no damage smokes, no hit score and, in onDeath,
            // the plain drop.
            pibbet.mBalloons.addPart().init(pibbet.mBalloons, *balloon, pibbet.mPosition, pibbet.mOrientation,
                                            "balloon", mBalloonPibbetModel, 1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        }
        return;
    }
}
