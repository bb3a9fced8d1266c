// What the tower HUD widgets' tests share: readings of a tower set by hand, and a scope that
// holds the game state the widgets read (game mode, players and their controllers, statistics,
// pointers, the level table and index, the random seed, the overlay batch, the game-type actor
// and the game-type images) and puts all of it back when it goes.
#pragma once

#include "engine/game/game.h"
#include "engine/render/texture.h"
#include "game/core/level_table.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/tower_readings.h"

#include <cstdint>
#include <vector>

class CActor;
class CBitFont;

// Every reading the same for all controllers unless a test changes it.
class CFakeTowerReadings : public VelbinTowerReadings {
  public:
    bool hasTower(int) const override { return true; }
    int getState(int) const override { return state; }
    float getStateTime(int) const override { return stateTime; }
    bool isActivePlayState(int) const override { return (state >= 1 && state <= 8) || state == 19; }
    float getLoseMeter(int) const override { return lose; }
    float getNettedLoseMeter(int) const override { return netted; }
    float getParTime(int) const override { return parTime; }
    float getActualPlayTime(int) const override { return playTime; }

    int state = 1;
    float stateTime = 0.0f;
    float lose = 0.0f;
    float netted = 0.0f;
    float parTime = 0.0f;
    float playTime = 0.0f;
};

class CHudWidgetWorld {
  public:
    CHudWidgetWorld();
    ~CHudWidgetWorld();
    CHudWidgetWorld(const CHudWidgetWorld&) = delete;
    CHudWidgetWorld& operator=(const CHudWidgetWorld&) = delete;

    // Game mode 0 or the race (3); players on controllers 0 (the first player) and, when
    // `second`, 1; every other controller unused.
    void players(int mode, bool second);
    // A level table of one row per entry: name string id and environment.
    void levels(const std::vector<std::pair<int, int>>& rows, int current);

  private:
    int mSavedMode;
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    VelbinStats mSavedStats;
    VelbinInput mSavedInput;
    unsigned mSavedRandom;
    int mSavedLevel;
    std::vector<Velbin::LevelProperty> mSavedTable;
    CActor* mSavedActor;
    CActor* mSavedSecondActor;
    bool mSavedCinemaBars;
};
