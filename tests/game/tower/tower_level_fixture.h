// Tower levels written by the tower-level writer, loaded and set up as the game loads them, for the
// tests of the tower and its platforms, and of the bosses and flocks that act on it (each with the
// classes scope of its own tests). The world (entity classes, game base, statistics, game mode,
// difficulty, players, gravity, the scratch stack, the loaded environment) is put back after each
// test.
#pragma once

#include "engine/game/game.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/physics/physics.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_classes_scope.h"
#include "tests/support/one_room_level.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/tower_level_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Scope: the entity classes' scope the tests need while a world lives.
template <class Scope> class TTowerLevelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        mWorld = std::make_unique<Scope>();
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
        // The animated models the tower poses each frame work on the scratch stack.
        mOwnScratch = !gScratchMemory;
        if (mOwnScratch) {
            initScratchMemory();
        }
        mGame = std::make_unique<VelbinGame>();
    }
    void TearDown() override {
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
        mWorld.reset();
    }

    // The level written, loaded and set up (a level loaded before is unloaded first).
    void load(const STowerLevelDesc& level) {
        if (mGame->getFirstActor()) {
            mGame->unloadLevel();
        }
        mLevel.reset();
        mLevel = std::make_unique<COneRoomLevel>();
        addTowerLevel(mLevel->disc(), level);
        for (const auto& file : mLevelFiles) {
            mLevel->disc().add(file.first, file.second);
        }
        if (mRoomAroundTower) {
            mLevel->setRoom(CBoundingBox3D(CVector(-200.0f, -200.0f, -200.0f), CVector(200.0f, 200.0f, 200.0f)));
        }
        std::string error;
        ASSERT_TRUE(mLevel->load(&error)) << error;
        Velbin::LoadLevelProperties();
        String assetError;
        CStrList assetWarnings;
        gEnvironmentAssets.releaseAssets();
        gEnvironmentAssets.loadAssets(Velbin::EEnvironmentType(level.environment), assetError, assetWarnings);
        String loadError;
        ASSERT_TRUE(mGame->loadLevel(level.fileName.c_str(), loadError)) << static_cast<const char*>(loadError);
        CStrList errors;
        CStrList warnings;
        ASSERT_TRUE(mGame->setupActors(errors, warnings)) << (errors.count() ? errors.get(0) : "");
    }
    VelbinTower* tower(const char* name = "VelbinTower0") const {
        return static_cast<VelbinTower*>(mGame->findActorByName(name));
    }
    // The tower's first frame; what it printed.
    std::string firstFrame(VelbinTower* t) {
        CReportCapture report;
        t->process(1.0f / 30.0f);
        return report.text();
    }

    // Players in slots 0.. on the controllers given, with pictures 1, 2, ... and profiles in slot
    // order (the fixture puts the players back afterwards).
    static void signIn(const std::vector<int>& controllers) {
        for (int i = 0; i < 4; ++i) {
            CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
            info.clear();
            if (i < int(controllers.size())) {
                info.mIcon = i + 1;
                info.mController = controllers[size_t(i)];
                info.mProfile = i;
            }
        }
        gGame->resetFirstPlayerController(-1);
    }
    // A level of the platform types, with rows for the tower and per platform (by index).
    static STowerLevelDesc level(const std::vector<int>& types, const CLevelFileWriter::Pairs& towerRows = {},
                                 const std::vector<std::pair<int, CLevelFileWriter::Pairs>>& platformRows = {}) {
        STowerLevelDesc desc;
        desc.tower = towerRows;
        desc.platforms = towerPlatforms(types);
        for (const auto& rows : platformRows) {
            auto& properties = desc.platforms[size_t(rows.first)].properties;
            properties.insert(properties.end(), rows.second.begin(), rows.second.end());
        }
        return desc;
    }

    std::unique_ptr<COneRoomLevel> mLevel;
    std::unique_ptr<VelbinGame> mGame;
    std::unique_ptr<Scope> mWorld;
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    int mSavedMode = 0;
    int mSavedDifficulty = 1;
    CVector mSavedGravity = CVector(0.0f, 0.0f, 0.0f);
    bool mOwnWorld = false;
    // The set's one room spans the tower (for drawing that lights nodes by their room).
    bool mRoomAroundTower = false;
    // (disc path, bytes) put on the disc of every level loaded, beside the written level: the
    // models that actors of the level name, which their set-up caches.
    std::vector<std::pair<std::string, std::string>> mLevelFiles;
    bool mOwnScratch = false;
};

using CTowerLevelFixture = TTowerLevelFixture<CTowerClassesScope>;
