// The sky-boss tests' world (see sky_boss_fixture.h).
#include "tests/game/skydiving/sky_boss_fixture.h"

#include "engine/actors/actor.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/flarion.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/sky_boss_writer.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <cstring>
#include <string>

namespace {

// SetUp writes a default effect file for each name and caches it before any boss is placed. An
// effect that a test needs live has to be listed here, or it will be neither on the disc nor in
// the cache.
const char* const kBossTestEffects[] = {"SkyPlaneSmoke",   "SkyPlaneSmokeAndFire", "SkyJetExhaust",
                                        "SkyBigExplosion", "SkyPibbetExplosion",   "SkyPlaneHit"};

// Picks the environment whose animated models the boss uses. Names are compared exactly, and
// anything other than the zeppelin or the prince, the airplane included, gets eEnvAboveWater.
Velbin::EEnvironmentType environmentOf(const char* bossClass) {
    if (std::strcmp(bossClass, "VelbinSkyBossZeppelin") == 0) {
        return Velbin::eEnvWhale;
    }
    if (std::strcmp(bossClass, "VelbinSkyBossPrince") == 0) {
        return Velbin::eEnvCity;
    }
    return Velbin::eEnvAboveWater;
}

} // namespace

// Defined here rather than in the header, where CFlarionRun and CMini3DCameraGuard are only
// declared: the unique_ptr members need the complete types to destroy them.
SkyBossTest::SkyBossTest() = default;
SkyBossTest::~SkyBossTest() = default;

void SkyBossTest::SetUp() {
    SkydivingTest::SetUp();
    // Saved before any boss exists, since bosses write to these class-wide values; TearDown
    // assigns them back through the same references.
    mSavedStation = VelbinSkyBossBase::StationPoint();
    mSavedAirplaneShots = VelbinSkyBossAirplane::NumberOfTimesFired();
    mSavedPrinceShots = VelbinSkyBossPrince::NumberOfTimesFired();
    CTempDisc& disc = mountSkyAssets();
    addSkyBossAssets(disc);
    for (const char* effect : kBossTestEffects) {
        disc.add(effectFilePath(effect), writeEffectFile(SEffectFileDesc{}));
    }
    // Mounted after the boss assets and effect files have been added, because the caching below
    // reads them from this disc.
    disc.mount();
    mEffects = std::make_unique<CFlarionRun>();
    mCamera = std::make_unique<CMini3DCameraGuard>();
    for (const char* effect : kBossTestEffects) {
        String error;
        CStrList warnings;
        // EXPECT rather than ASSERT, so one effect that fails to load is reported and the rest are
        // still tried.
        EXPECT_TRUE(gFlarion->cacheEffect(effect, error, warnings)) << static_cast<const char*>(error);
    }
    mBulletModel = std::make_unique<CSkyModelSlot>(SkydivingGameTypeAsset::Model::SkyBulletShape);
}

void SkyBossTest::TearDown() {
    // The bosses hold effects and models: they go before the effects system and the models.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    mBoss = nullptr;
    mBulletModel.reset();
    mEnvironment.reset();
    mCamera.reset();
    mEffects.reset();
    // Restored only once all actors are gone, so no boss can change the values again. The base
    // class is torn down last, the reverse of SetUp.
    VelbinSkyBossBase::StationPoint() = mSavedStation;
    VelbinSkyBossAirplane::NumberOfTimesFired() = mSavedAirplaneShots;
    VelbinSkyBossPrince::NumberOfTimesFired() = mSavedPrinceShots;
    SkydivingTest::TearDown();
}

VelbinSkydivingGameType* SkyBossTest::start(int rings, const char* bossClass, const char* tagsModel) {
    // Counts down, so the highest ring is placed first: two rings go in at y = 20 and then y = 10.
    for (int i = rings; i >= 1; --i) {
        placeRing(CVector(0.0f, 10.0f * float(i), 0.0f));
    }
    if (bossClass) {
        // Assigning the new environment directly would construct it before destroying the old one,
        // whose destructor would then overwrite the slot names and the loaded environment just
        // set.
        mEnvironment.reset(); // the last one puts its slots back first
        mEnvironment = std::make_unique<CSkyBossEnvironment>(environmentOf(bossClass));
        const std::string name = std::string(bossClass) + "0";
        // The cast is unchecked, so bossClass must name a class derived from VelbinSkyBossBase.
        // The tags model is named right after placing, before setUpActor runs on the boss.
        mBoss = static_cast<VelbinSkyBossBase*>(placeActor(bossClass, name.c_str()));
        if (mBoss && tagsModel) {
            mBoss->mAnimatedTagsModel.setModelName(tagsModel);
        }
    }
    VelbinSkydivingGameType* type = placeGameType();
    setUpActor(type);
    if (mBoss) {
        setUpActor(mBoss); // after the game type, as a level listing the boss later sets it up
    }
    type->process(kBossFrame); // play starts
    EXPECT_EQ(type->getState(), VelbinSkydivingGameType::eInGame);
    EXPECT_EQ(type->mBoss, mBoss);
    return type;
}

void SkyBossTest::faceTheCamera() {
    MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
    fall.mPosition = CVector(0.0f, 0.0f, 0.0f);
    // Forward (third row, x and z negated) is +z.
    fall.mOrientation = CMatrix(-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    fall.mSpeed = 0.0f;
}

// With zero velocity the shot stays exactly at the given point, so a hit test depends on position
// alone. The slot decides which skydiver is credited.
VelbinSkydivingGameType::BulletShape SkyBossTest::shotAt(const CVector& at, int slot) {
    VelbinSkydivingGameType::BulletShape shot{};
    shot.mPlayerIndex = slot;
    shot.mPosition = at;
    shot.mVelocity = CVector(0.0f, 0.0f, 0.0f);
    shot.mOrientation = kMatrixIdentity;
    return shot;
}

int SkyBossTest::liveEffects() {
    return CFlarionRun::liveInstances();
}

CSkyBossEnvironment::CSkyBossEnvironment(Velbin::EEnvironmentType env) : mSavedEnv(gEnvironmentAssets.mLoadedEnv) {
    gEnvironmentAssets.mLoadedEnv = env;
    for (int i = 0; i < EnvironmentAsset::AnimatedModel::Count; ++i) {
        // The file names the environment set gives its slots when it loads them.
        String file;
        file.printf("%s.dfm",
                    EnvironmentAsset::AnimatedModel::GetFileName(env, EnvironmentAsset::AnimatedModel::EName(i)));
        gEnvironmentAssets.mAnimatedModels[i].setModelName(file);
    }
}

// Only the loaded environment is restored from a saved value; slot names are overwritten, not put
// back, so two of these objects must not overlap in time.
CSkyBossEnvironment::~CSkyBossEnvironment() {
    for (CDeformableModelInstance& model : gEnvironmentAssets.mAnimatedModels) {
        model.setModelName("");
    }
    gEnvironmentAssets.mLoadedEnv = mSavedEnv;
}
