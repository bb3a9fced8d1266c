// The tower's bosses each frame on a written level, against the goal of 0.5 ms each of the
// console's 16.7-ms frame: the yeti walking its waypoints to the tower with its timed events
// running and its capsules posed from the model and tested against the thrown hammers; and the
// robot in its fight, its three limbs swinging with their volumes following the limbs' tags and
// their switches. No peer does this work; the times stand alone.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/physics/physics.h"
#include "game/actors/cine_cam.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/bosses/boss_classes.h"
#include "game/bosses/velbin_robot_boss.h"
#include "game/bosses/velbin_switch.h"
#include "game/bosses/velbin_yeti.h"
#include "game/core/asset_sets.h"
#include "game/core/core_classes.h"
#include "game/core/level_table.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_hammer_blocker.h"
#include "game/tower/velbin_input_models.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/support/one_room_level.h"
#include "tests/support/report_capture.h"
#include "tests/support/robot_level.h"
#include "tests/support/temp_disc.h"
#include "tests/support/tower_level_writer.h"
#include "tests/support/yeti_level.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kBossFrame = 1.0f / 60.0f;

[[noreturn]] void stop(const char* what, const char* message) {
    std::fprintf(stderr, "%s: %s\n", what, message);
    std::abort();
}

// A boss level written, loaded and set up as the game loads one, its tower's first frame run
// serving player 0; the classes, game base, statistics, seed, players, mode, difficulty and
// physics world put back afterwards.
class CBossLevel {
  public:
    CBossLevel(const STowerLevelDesc& desc, const std::vector<std::pair<std::string, std::string>>& files) {
        registerClasses();
        mSavedMode = gGame->getGameMode();
        mSavedDifficulty = gGame->getDifficulty();
        mOwnWorld = !gPhysics->mWorld;
        if (mOwnWorld) {
            gPhysics->init();
        }
        mSavedGravity = gPhysics->getGravityVector();
        for (int i = 0; i < 4; ++i) {
            mSavedPlayers[i] = gGame->getCurrentPlayerInfo(i);
        }
        gGame->setGameMode(0);
        gGame->setDifficulty(1);
        mOwnScratch = !gScratchMemory;
        if (mOwnScratch) {
            initScratchMemory();
        }
        mGame = std::make_unique<VelbinGame>();
        load(desc, files);
    }
    ~CBossLevel() {
        mGame->unloadLevel();
        mGame.reset();
        gGameBase = gGame;
        gEnvironmentAssets.releaseAssets();
        for (int i = 0; i < 4; ++i) {
            gGame->getCurrentPlayerInfo(i) = mSavedPlayers[i];
        }
        gGame->resetFirstPlayerController(-1);
        Velbin::LevelProperties.n(0);
        mLevel.reset();
        gGame->setGameMode(mSavedMode);
        gGame->setDifficulty(mSavedDifficulty);
        gPhysics->setGravity(mSavedGravity);
        if (mOwnWorld) {
            gPhysics->kill();
        }
        if (mOwnScratch) {
            killScratchMemory();
        }
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        gRandomNumber = mSavedSeed;
        gVelbinStats = mSavedStats;
        gActorClassRegistry.clear();
        for (CEntityClassType* type : mSavedClasses) {
            gActorClassRegistry.registerEntityClassType(type);
        }
        gGameBase = mSavedGameBase;
    }
    CBossLevel(const CBossLevel&) = delete;
    CBossLevel& operator=(const CBossLevel&) = delete;

    CActor* find(const char* name) const {
        CActor* actor = mGame->findActorByName(name);
        if (!actor) {
            stop(name, "not in the level");
        }
        return actor;
    }
    VelbinTower* tower() const { return static_cast<VelbinTower*>(find("VelbinTower0")); }

  private:
    void registerClasses() {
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
        VelbinSwitch::initClass(&gActorClassRegistry);
        VelbinHammerBlocker::initClass(&gActorClassRegistry);
        VelbinCineCam::initClass(&gActorClassRegistry);
        VelbinRobotBoss::initClass(&gActorClassRegistry);
        VelbinYeti::initClass(&gActorClassRegistry);
        mSavedGameBase = gGameBase;
        gGameBase = gGame;
        mSavedStats = gVelbinStats;
        mSavedSeed = gRandomNumber;
        gRandomNumber = 12345;
    }
    void load(const STowerLevelDesc& desc, const std::vector<std::pair<std::string, std::string>>& files) {
        mLevel = std::make_unique<COneRoomLevel>();
        addTowerLevel(mLevel->disc(), desc);
        for (const auto& file : files) {
            mLevel->disc().add(file.first, file.second);
        }
        std::string error;
        if (!mLevel->load(&error)) {
            stop("level set", error.c_str());
        }
        Velbin::LoadLevelProperties();
        String assetError;
        CStrList assetWarnings;
        gEnvironmentAssets.releaseAssets();
        gEnvironmentAssets.loadAssets(Velbin::EEnvironmentType(desc.environment), assetError, assetWarnings);
        String loadError;
        if (!mGame->loadLevel(desc.fileName.c_str(), loadError)) {
            stop(desc.fileName.c_str(), loadError);
        }
        CStrList errors;
        CStrList warnings;
        if (!mGame->setupActors(errors, warnings)) {
            stop("set-up", errors.count() ? errors.get(0) : "failed");
        }
        VelbinTower* t = tower();
        t->setLocalPlayerIndex(0);
        CReportCapture report; // the tower's first frame talks
        t->process(1.0f / 30.0f);
    }

    std::unique_ptr<COneRoomLevel> mLevel;
    std::unique_ptr<VelbinGame> mGame;
    std::vector<CEntityClassType*> mSavedClasses;
    CGameBase* mSavedGameBase = nullptr;
    VelbinStats mSavedStats;
    unsigned mSavedSeed = 0;
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    int mSavedMode = 0;
    int mSavedDifficulty = 1;
    CVector mSavedGravity = CVector(0.0f, 0.0f, 0.0f);
    bool mOwnWorld = false;
    bool mOwnScratch = false;
};

// Four hammers in flight each frame about the yeti, thrown afresh: at its chest and its right
// arm as the capsule model places them, one under its hand and one far overhead.
void throwHammersAt(VelbinTower& tower, const CVector& at) {
    const CVector offsets[] = {CVector(0.0f, 40.0f, 0.0f), CVector(-20.0f, 40.0f, 0.0f), CVector(30.0f, 25.0f, 0.0f),
                               CVector(0.0f, 300.0f, 0.0f)};
    tower.mThrownHammers.n(0);
    for (const CVector& offset : offsets) {
        VelbinTower::ThrowingHammer& hammer = tower.mThrownHammers.add();
        hammer = VelbinTower::ThrowingHammer();
        hammer.mPos = at + offset;
        hammer.mVel = CVector(0.0f, 0.0f, 40.0f);
    }
}

// The yeti walking from (60, 0, 0) along its waypoints to the tower, started again every
// 6 seconds (before the walk ends) with a growl and a cine-bar clearing scheduled, so each frame
// poses the walk, walks the spline, counts its timers and tests its capsules against four
// hammers; "bounced" counts the hammers a frame's capsules sent back.
void BM_YetiFrame(benchmark::State& state) {
    CBossLevel level(yetiLevel(SYetiLevelDesc()), yetiLevelFiles(true));
    auto* yeti = static_cast<VelbinYeti*>(level.find("Yeti0"));
    yeti->process(0.0f); // finalises against the finalised tower
    {
        // The capsules pose from the model's tags: a missing one would log every frame and the
        // time would be the log's.
        CReportCapture report;
        yeti->setBodyState(VelbinYeti::eBodyWalkToTower, 0.0f);
        yeti->process(kBossFrame);
        if (report.text().find("Failed finding tag") != std::string::npos) {
            stop("VelbinYeti", report.text().c_str());
        }
    }
    int frame = 0;
    VelbinTower* tower = level.tower();
    int64_t bounced = 0;
    float farthest = -1e9f;
    float nearest = 1e9f;
    for (auto _ : state) {
        if (frame++ % 360 == 0) {
            // The walk's animation already playing keeps its state time: the walk is begun
            // again by hand, footsteps and all.
            yeti->setBodyState(VelbinYeti::eBodyWalkToTower, 0.0f);
            yeti->mStateTime = 0.0f;
            yeti->mFootstepIndex = 0;
            yeti->schedule(VelbinYeti::eSoundIntroGrowl, 1.0f);
            yeti->schedule(VelbinYeti::eClearCineBars, 2.0f);
        }
        throwHammersAt(*tower, yeti->mPos);
        yeti->process(kBossFrame);
        benchmark::DoNotOptimize(yeti->mPos);
        for (int h = 0; h < tower->mThrownHammers.mCount; ++h) {
            bounced += tower->mThrownHammers[h].mDeathTimer > 0.0f ? 1 : 0;
        }
        farthest = std::max(farthest, yeti->mPos.x);
        nearest = std::min(nearest, yeti->mPos.x);
    }
    state.counters["walking"] = yeti->mBodyState == VelbinYeti::eBodyWalkToTower ? 1.0f : 0.0f;
    // The walk's span along x: from near the start (60) to near the tower (25).
    state.counters["from"] = farthest;
    state.counters["bounced"] = benchmark::Counter(double(bounced), benchmark::Counter::kAvgIterations);
    state.counters["to"] = nearest;
}
BENCHMARK(BM_YetiFrame)->Unit(benchmark::kMicrosecond);

// The robot in its fight (the set piece started by a landing on platform 3 and run until the
// fight begins): its three limbs swinging, their volumes at the limbs' tags, then the switches.
void BM_RobotFrame(benchmark::State& state) {
    CBossLevel level(robotLevel(SRobotLevelDesc()), robotModelFiles());
    auto* robot = static_cast<VelbinRobotBoss*>(level.find("Robot0"));
    VelbinSwitch* switches[VelbinRobotBoss::kNumLimbs] = {static_cast<VelbinSwitch*>(level.find("RightArmSwitch")),
                                                          static_cast<VelbinSwitch*>(level.find("LeftArmSwitch")),
                                                          static_cast<VelbinSwitch*>(level.find("RightLegSwitch"))};
    auto frame = [&]() {
        robot->process(kBossFrame);
        for (VelbinSwitch* s : switches) {
            s->process(kBossFrame);
        }
    };
    const VelbinEvent landed = {eVelbinEventStackLanded, 0, 0, 3, 0, 3};
    robot->doEvent(landed);
    for (int i = 0; i < 2000 && robot->mMode != 2; ++i) {
        frame();
    }
    if (robot->mMode != 2) {
        stop("VelbinRobotBoss", "the fight did not begin");
    }
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(robot->mModeTime);
    }
    state.counters["fighting"] = robot->mMode == 2 ? 1.0f : 0.0f;
}
BENCHMARK(BM_RobotFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
