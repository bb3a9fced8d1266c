// The sky-diving course: the ring list of a 64-ring course built as at set-up (order, core path,
// two players' chains, obstacle chains, ring Pibbets, doors) against the goal of 1 ms; one frame
// of the game type, the 64 rings (door, Pibbets and obstacles turning) and a cine camera
// blending, against the goal of 0.1 ms of the console's 16.7-ms frame; and the game type's frame
// in play with its models loaded (two players on a course with full chains, 8 creatures and 4
// bombs, every rule testing against them) against the goal of 1 ms; and the drawing of two
// players, the course and a formation of 8 Pibbets into the display list and the overlay against
// the goal of 1 ms; and the zeppelin fighting at its station with all 12 balloon Pibbets in the
// air, updated and drawn into the display list, against the goal of 0.5 ms. No peer does this
// work; the times stand alone.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model_cache.h"
#include "engine/scene/display_list.h"
#include "game/actors/cine_cam.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/core_classes.h"
#include "game/core/level_table.h"
#include "game/screens/velbin_overlay.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/skydiving_classes.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/sky_boss_writer.h"
#include "tests/support/sky_level_writer.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kRings = 64;
constexpr float kFrame = 1.0f / 30.0f;

CActor* place(const char* className, const char* name) {
    String error;
    auto* actor = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    if (!actor) {
        std::fprintf(stderr, "%s: %s\n", className, static_cast<const char*>(error));
        std::abort();
    }
    if (name) {
        std::snprintf(actor->name, sizeof(actor->name), "%s", name);
    }
    gGameBase->addActorToList(actor);
    return actor;
}

// Two players on a course of 64 rings spiralling down 12 ft apart, each with three shapes per
// chain, obstacle chains on every fourth, ring Pibbets and spinning ring obstacles on every
// other, a door on every eighth; a cine camera blending from a pose.
struct SCourse {
    VelbinSkydivingGameType* type = nullptr;
    std::vector<VelbinSkyRing*> rings;
    VelbinCineCam* camera = nullptr;

    SCourse() {
        gGameBase = gGame;
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        VelbinActor::initClass(&gActorClassRegistry);
        VelbinGameType::initClass(&gActorClassRegistry);
        VelbinCineCam::initClass(&gActorClassRegistry);
        VelbinSkydivingGameType::initClass(&gActorClassRegistry);
        VelbinSkyFlyingEnemy::initClass(&gActorClassRegistry);
        VelbinSkyRing::initClass(&gActorClassRegistry);
        VelbinSkyBossBase::initClass(&gActorClassRegistry);
        VelbinSkyBossZeppelin::initClass(&gActorClassRegistry);
        VelbinSkyBossAirplane::initClass(&gActorClassRegistry);
        VelbinSkyBossPrince::initClass(&gActorClassRegistry);
        for (int i = 0; i < 2; ++i) {
            CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
            info.mIcon = 1;
            info.mController = i;
            info.mProfile = i;
        }
        gGame->setGameMode(0);
        gGame->resetFirstPlayerController(-1);
        type = static_cast<VelbinSkydivingGameType*>(place("VelbinSkydivingGameType", "VelbinSkydivingGameType0"));
        for (int i = 0; i < kRings; ++i) {
            auto* ring = static_cast<VelbinSkyRing*>(place("VelbinSkyRing", nullptr));
            const float a = 0.4f * float(i);
            const CVector pos(6.0f * std::sin(a), 12.0f * float(kRings - i), 6.0f * std::cos(a));
            const CEulerAngles orient(0.1f * std::sin(a), a, 0.0f);
            ring->setPosEulerAngles(&pos, &orient);
            ring->mShapeChainInitialNumShapes = 3;
            if (i % 4 == 0) {
                ring->mNumObstacleChains = 2;
                ring->mObstacleChainInitialNumObstacles = 3;
            }
            if (i % 2 == 0) {
                std::strcpy(ring->mStaticPibbetPositions, "12 3 6 9");
                ring->mSkyRingObstacleSpinRate = 30.0f;
                ring->mSkyRingObstaclesOrientsOutward = true;
                for (float angle : {0.0f, 90.0f, 180.0f, 270.0f}) {
                    ring->mSkyRingObstacles.add().init(ring->mSkyRingObstacleSpinRate, angle, ring);
                }
            }
            if (i % 8 == 0) {
                ring->mLockedShapeDoor.mExists = true;
                ring->mLockedShapeDoor.mShapeType = Velbin::eShapeNone;
            }
            rings.push_back(ring);
        }
        camera = static_cast<VelbinCineCam*>(place("VelbinCineCam", "Cam"));
        String error;
        CStrList warnings;
        camera->setupGracefully(error, warnings);
        type->rebuildSkyRingList(error, warnings);
    }
    ~SCourse() {
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        for (int i = 0; i < 2; ++i) {
            gGame->getCurrentPlayerInfo(i).clear();
        }
    }
};

void BM_SkyRingListOf64(benchmark::State& state) {
    SCourse course;
    String error;
    CStrList warnings;
    for (auto _ : state) {
        benchmark::DoNotOptimize(course.type->rebuildSkyRingList(error, warnings));
    }
    state.counters["rings"] = float(course.type->getNumSkyRings());
}
BENCHMARK(BM_SkyRingListOf64)->Unit(benchmark::kMicrosecond);

void BM_SkydivingFrame(benchmark::State& state) {
    SCourse course;
    course.type->process(kFrame); // play starts
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 90 == 0) { // a three-second blend, again and again
            course.camera->lerpFrom(CVector(0.0f, 900.0f, 0.0f), CEulerAngles(1.0f, 0.0f, 0.0f), 3.0f, true);
        }
        course.type->process(kFrame);
        for (VelbinSkyRing* ring : course.rings) {
            ring->process(kFrame);
        }
        course.camera->process(kFrame);
    }
    benchmark::DoNotOptimize(course.camera->mCameraPos);
}
BENCHMARK(BM_SkydivingFrame)->Unit(benchmark::kMicrosecond);

// Two players on 16 rings 10 ft apart with three shapes per chain, obstacle chains and ring
// Pibbets on every other ring and boosters on every fourth, the models of the sky assets loaded;
// 4 rocketeers, 4 falling Pibbets and 4 armed bombs near the players, kept at that number.
void BM_SkydivingFrameInPlay(benchmark::State& state) {
    CFileSystemReset::reset();
    CTempDisc disc;
    addSkyDivingAssets(disc);
    disc.mount();
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    CModelCache::init();
    {
        SCourse course;
        for (VelbinSkyRing* ring : course.rings) {
            deleteActor(ring);
        }
        course.rings.clear();
        for (int i = 0; i < 16; ++i) {
            auto* ring = static_cast<VelbinSkyRing*>(place("VelbinSkyRing", nullptr));
            const CVector pos(0.0f, 10.0f * float(16 - i), 0.0f);
            const CEulerAngles orient(0.0f, 0.0f, 0.0f);
            ring->setPosEulerAngles(&pos, &orient);
            ring->mShapeChainInitialNumShapes = 3;
            if (i % 2 == 1) {
                ring->mNumObstacleChains = 2;
                ring->mObstacleChainInitialNumObstacles = 3;
                std::strcpy(ring->mStaticPibbetPositions, "12 3 6 9");
            }
            if (i % 4 == 0) {
                std::strcpy(ring->mSkyBoosterPositions, "6");
            }
            course.rings.push_back(ring);
        }
        String error;
        CStrList warnings;
        course.type->setupGracefully(error, warnings);
        for (VelbinSkyRing* ring : course.rings) {
            ring->setupGracefully(error, warnings);
        }
        VelbinSkydivingGameType& type = *course.type;
        type.process(kFrame); // play starts
        int frame = 0;
        for (auto _ : state) {
            if (frame++ % 60 == 0) { // back to the top, and the creatures made up again
                MovementAlongCorePathAspect& fall = VelbinSkydiver::mMovementAlongCorePathAspect;
                fall.jumpToSkyRing(&type, 1);
                fall.mSpeed = type.mVelbinFallSpeed;
                for (int i = 0; i < 2; ++i) {
                    type.mSkydivers[i].setState(VelbinSkydiver::eSkydiving);
                }
                while (type.mPibbetRocketeers.mCount < 4) {
                    PibbetRocketeer* rocketeer = new PibbetRocketeer;
                    type.mPibbetRocketeers.add(rocketeer);
                    rocketeer->init(&type);
                }
                while (type.mPibbetSkydivers.mCount < 4) {
                    PibbetSkydiver* faller = new PibbetSkydiver;
                    type.mPibbetSkydivers.add(faller);
                    faller->init(&type, 90.0f * float(type.mPibbetSkydivers.mCount));
                }
                type.mBombs.n(0);
                for (int i = 0; i < 4; ++i) {
                    Bomb& bomb = type.mBombs.add();
                    bomb.init(type);
                    bomb.mFuseTime = 100.0f;
                    bomb.mFlight.mPosition = fall.getWorldSpacePosition() + CVector(float(i), -2.0f, 0.0f);
                }
            }
            type.process(kFrame);
            // The frame's drawing empties the overlay the frame queued its panels into: kept,
            // it grew every frame until the engine ran out of memory.
            gVelbinOverlay->mImages.n(0);
            gVelbinOverlay->mTexts.n(0);
        }
        state.counters["rockets"] = float(type.mPibbetRocketeers.mCount);
        state.counters["fallers"] = float(type.mPibbetSkydivers.mCount);
        state.counters["bombs"] = float(type.mBombs.mCount);
    }
    CModelCache::removeUnused(false);
    CFileSystemReset::reset();
}
BENCHMARK(BM_SkydivingFrameInPlay)->Unit(benchmark::kMicrosecond);

// Drawing the course into the display list and the overlay: two players, 16 rings, a built-in
// formation of 8 Pibbets flying in and the two player panels; against the goal of 1 ms.
void BM_SkydivingDrawing(benchmark::State& state) {
    CFileSystemReset::reset();
    CTempDisc disc;
    addSkyDivingAssets(disc);
    disc.mount();
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    CModelCache::init();
    {
        SCourse course;
        String error;
        CStrList warnings;
        course.type->setupGracefully(error, warnings);
        for (VelbinSkyRing* ring : course.rings) {
            ring->setupGracefully(error, warnings);
        }
        VelbinSkydivingGameType& type = *course.type;
        type.process(kFrame); // play starts
        PibbetFormation& formation = type.mPibbetFormations.add();
        formation.init(&type, course.rings[1], 0.6f, 0.377f); // 8 Pibbets
        formation.startFlyIn();
        formation.update(kFrame);
        for (auto _ : state) {
            CDisplayList list;
            type.addToDisplayList(list);
            for (int r = 0; r < 16; ++r) {
                course.rings[size_t(r)]->addToDisplayList(list);
            }
            type.queuePlayerPanels();
            benchmark::DoNotOptimize(list.numNodes);
            gVelbinOverlay->mImages.n(0);
            gVelbinOverlay->mTexts.n(0);
        }
        state.counters["pibbets"] = float(formation.mPibbets.mCount);
    }
    CModelCache::removeUnused(false);
    CFileSystemReset::reset();
}
BENCHMARK(BM_SkydivingDrawing)->Unit(benchmark::kMicrosecond);

// The zeppelin of the whale environment on two rings, its models and effects on the disc, the
// effects system running: flown to its station and fighting, its 12 balloon Pibbets launched
// and launched again as any falls, so that every frame updates the boss, its four engines with
// their exhausts and 12 Pibbets with two balloons each, and draws them.
const char* const kSkyBossBenchEffects[] = {"SkyPlaneSmoke",   "SkyPlaneSmokeAndFire", "SkyJetExhaust",
                                            "SkyBigExplosion", "SkyPibbetExplosion",   "SkyPlaneHit"};

// The display list sees a box 2000 feet across about the origin.
const CBoundingBox3D kSkyBossSeen(CVector(-1000.0f, -1000.0f, -1000.0f), CVector(1000.0f, 1000.0f, 1000.0f));

void BM_SkyBossFrame(benchmark::State& state) {
    CFileSystemReset::reset();
    CTempDisc disc;
    addSkyDivingAssets(disc);
    addSkyBossAssets(disc);
    for (const char* effect : kSkyBossBenchEffects) {
        disc.add(effectFilePath(effect), writeEffectFile(SEffectFileDesc{}));
    }
    disc.mount();
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    CModelCache::init();
    const CVector savedStation = VelbinSkyBossBase::StationPoint();
    const Velbin::EGameType savedAssetType = gGameTypeAssets.mLoadedType;
    const Velbin::EEnvironmentType savedEnv = gEnvironmentAssets.mLoadedEnv;
    {
        CFlarionRun effects;
        CMini3DCameraGuard camera;
        String error;
        CStrList warnings;
        for (const char* effect : kSkyBossBenchEffects) {
            if (!gFlarion->cacheEffect(effect, error, warnings)) {
                std::fprintf(stderr, "%s: %s\n", effect, static_cast<const char*>(error));
                std::abort();
            }
        }
        gGameTypeAssets.mLoadedType = Velbin::eGameTypeSkydiving;
        CModelInstance& bullet = gGameTypeAssets.mModels[SkydivingGameTypeAsset::Model::SkyBulletShape];
        bullet.setModelName("placeholder.smf");
        bullet.cache(error, warnings, true);
        // The environment's animated-model slots named as the whale environment names them.
        gEnvironmentAssets.mLoadedEnv = Velbin::eEnvWhale;
        for (int i = 0; i < EnvironmentAsset::AnimatedModel::Count; ++i) {
            gEnvironmentAssets.mAnimatedModels[i].setModelName(EnvironmentAsset::AnimatedModel::GetFileName(
                Velbin::eEnvWhale, EnvironmentAsset::AnimatedModel::EName(i)));
        }
        {
            SCourse course;
            for (VelbinSkyRing* ring : course.rings) {
                deleteActor(ring);
            }
            course.rings.clear();
            for (int i = 2; i >= 1; --i) {
                auto* ring = static_cast<VelbinSkyRing*>(place("VelbinSkyRing", nullptr));
                const CVector pos(0.0f, 10.0f * float(i), 0.0f);
                const CEulerAngles orient(0.0f, 0.0f, 0.0f);
                ring->setPosEulerAngles(&pos, &orient);
                course.rings.push_back(ring);
            }
            auto* boss = static_cast<VelbinSkyBossBase*>(place("VelbinSkyBossZeppelin", "VelbinSkyBossZeppelin0"));
            // The game type finds the boss; the boss is set up after it, as a level lists it.
            if (!course.type->setupGracefully(error, warnings) || course.type->mBoss != boss ||
                !boss->setupGracefully(error, warnings)) {
                std::fprintf(stderr, "sky boss set-up: %s\n", static_cast<const char*>(error));
                std::abort();
            }
            course.type->process(kFrame); // play starts
            boss->setState(VelbinSkyBossBase::eFlyingIn);
            boss->process(kFrame);
            const CVector station = VelbinSkyBossBase::StationPoint();
            boss->setPos(&station, nullptr);
            boss->setState(VelbinSkyBossBase::eFighting);
            auto flying = [boss]() {
                int n = 0;
                for (const PibbetHoldingBalloons& p : boss->mPibbetsHoldingBalloons) {
                    n += p.isDead() ? 0 : 1;
                }
                return n;
            };
            int least = VelbinSkyBossBase::kBalloonPibbets;
            CDisplayList list; // made once, as the renderer's is
            for (auto _ : state) {
                for (int n = flying(); n < VelbinSkyBossBase::kBalloonPibbets; ++n) {
                    boss->fireProjectile();
                }
                boss->process(kFrame);
                list.reset(); // as each frame's drawing begins
                list.masterClipVolume.setToBox(kSkyBossSeen);
                list.visibleVolume.setToBox(kSkyBossSeen);
                boss->addToDisplayList(list);
                benchmark::DoNotOptimize(list.numNodes);
                gVelbinOverlay->mImages.n(0); // the boss's picture, drawn
                gVelbinOverlay->mTexts.n(0);
                least = std::min(least, flying());
            }
            state.counters["pibbets"] = float(least); // the fewest flying after a frame
            state.counters["fighting"] = boss->getState() == VelbinSkyBossBase::eFighting ? 1.0f : 0.0f;
        }
        for (CDeformableModelInstance& model : gEnvironmentAssets.mAnimatedModels) {
            model.setModelName("");
        }
        bullet.setModelName("");
    }
    gEnvironmentAssets.mLoadedEnv = savedEnv;
    gGameTypeAssets.mLoadedType = savedAssetType;
    VelbinSkyBossBase::StationPoint() = savedStation;
    CModelCache::removeUnused(false);
    CFileSystemReset::reset();
}
BENCHMARK(BM_SkyBossFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
