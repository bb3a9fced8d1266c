// A two-tower race level in play (see tower_race_fixture.h).
#include "tests/game/tower/tower_race_fixture.h"

#include "engine/game/game.h"

#include <gtest/gtest.h>
#include <string>

void CTowerRaceFixture::SetUp() {
    CTowerPlayFixture::SetUp();
    mSavedRaceDecided = gGame->isRaceDecided();
    for (int i = 0; i < 4; ++i) {
        CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
        info.clear();
        // Only entries 0 and 1 are filled in again after the clear, so 2 and 3 stay cleared and
        // the race has two players.
        if (i < 2) {
            info.mIcon = i + 1;
            info.mController = i;
            info.mProfile = i;
        }
    }
    gGame->resetFirstPlayerController(-1);
}

void CTowerRaceFixture::TearDown() {
    mLeft = mRight = nullptr;
    gGame->setRaceDecided(mSavedRaceDecided);
    CTowerPlayFixture::TearDown();
}

STowerLevelDesc CTowerRaceFixture::raceLevel(const std::vector<int>& types, const CLevelFileWriter::Pairs& towerRows,
                                             float spacing) {
    STowerLevelDesc desc = level(types, towerRows, {{int(types.size()) - 1, {{"mTDS", "1"}}}});
    // Copied before the loop adds positions, so each side gets only its own "pos" and "mCamPos"
    // rows.
    desc.secondTower = desc.tower;
    desc.secondPlatforms = desc.platforms;
    for (size_t i = 0; i < types.size(); ++i) {
        // Platforms go downward from y 0: with a spacing of 60, platform 2 lies at -120, its
        // camera level with it at z -20.
        const std::string y = std::to_string(-spacing * float(i));
        const std::string x = std::to_string(kTowerRaceSideOffset);
        desc.platforms[i].properties.push_back({"pos", "0, " + y + ", 0"});
        desc.platforms[i].properties.push_back({"mCamPos", "0, " + y + ", -20"});
        desc.secondPlatforms[i].properties.push_back({"pos", x + ", " + y + ", 0"});
        desc.secondPlatforms[i].properties.push_back({"mCamPos", x + ", " + y + ", -20"});
    }
    return desc;
}

bool CTowerRaceFixture::playRace(const STowerLevelDesc& desc) {
    gGame->setGameMode(3);
    load(desc);
    mLeft = tower("VelbinTower0");
    mRight = tower("MPVelbinTower0");
    if (!mLeft || !mRight) {
        // ADD_FAILURE records the failure but does not leave the test, so callers must check the
        // result before using either tower.
        ADD_FAILURE() << "a race tower is missing";
        return false;
    }
    // Tests and helpers that work through mTower now act on the first tower.
    mTower = mLeft;
    firstFrame(mLeft);
    firstFrame(mRight);
    if (!mLeft->wasFinalizeInitCalled() || !mRight->wasFinalizeInitCalled()) {
        ADD_FAILURE() << "a race tower did not finalise";
        return false;
    }
    return true;
}

void CTowerRaceFixture::raceFrame(float dt) {
    mLeft->process(dt);
    mRight->process(dt);
    // Runs after both towers so that the verdict sees the flags they raised this frame; the same
    // dt advances its hold time.
    mRaceHud.update(dt, false);
}
