// The two-platform level the whole-game tests play: a chute over a terminal, stacks falling 3 ft a
// second, the third lost shape filling the meter at every difficulty, a fixed random seed.
#pragma once

#include "game/tower/velbin_tower.h"
#include "tests/support/tower_level_writer.h"

constexpr unsigned kTowerE2eSeed = 12345u;
constexpr float kTowerE2eDt = 1.0f / 30.0f;
constexpr int kTowerE2eMaxFrames = 30 * 60 * 10; // ten minutes of play

inline const CLevelFileWriter::Pairs& towerE2eRows() {
    static const CLevelFileWriter::Pairs rows = {
        {"mNormalFallSpeed", "-3.0"},    {"mCasualFallSpeed", "-3.0"},    {"mBinVelFallSpeed", "-3.0"},
        {"mNormalNumShapesToLose", "3"}, {"mCasualNumShapesToLose", "3"}, {"mBinVelNumShapesToLose", "3"},
        {"mNormalParTime", "600"},       {"mCasualParTime", "600"},       {"mBinVelParTime", "600"}};
    return rows;
}

// The tower idles in one of its two end states: the game is over.
inline bool towerE2eOver(const VelbinTower& tower) {
    const VelbinTower::ETowerState s = tower.getState();
    return s == VelbinTower::ePostGameLostIdle || s == VelbinTower::ePostGameWinIdle;
}
