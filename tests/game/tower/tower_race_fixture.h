// A two-tower race level in play (game mode 3): the first tower "VelbinTower0" and the second
// "MPVelbinTower0", each over its own platforms, with two players signed in on controllers 0
// and 1. The players, the game mode and the game's race-decided flag are put back after each
// test.
#pragma once

#include "game/screens/lmpr_hud_screen.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"

#include <vector>

class CTowerRaceFixture : public CTowerPlayFixture {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Both sides on platforms of the types (the last with trapdoor strength 1) `spacing` feet
    // apart, four slots, the same rows for both towers.
    static STowerLevelDesc raceLevel(const std::vector<int>& types, const CLevelFileWriter::Pairs& towerRows = {},
                                     float spacing = 60.0f);
    // The level loaded in game mode 3 and each tower's first frame run; false (with a failure)
    // when a tower is missing or did not finalise.
    bool playRace(const STowerLevelDesc& desc);
    // One frame of the race: each tower's process, then the race HUD's, which asks for the verdict.
    void raceFrame(float dt);

    VelbinTower* mLeft = nullptr;  // the first tower
    VelbinTower* mRight = nullptr; // the second
    bool mSavedRaceDecided = false;
    VelbinLMPRHudScreen mRaceHud;
};
