// The HUD widgets' test world (see hud_widget_world.h).
#include "tests/game/screens/hud_widget_world.h"

#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "game/screens/velbin_overlay.h"

#include <cstdio>

// Holds the global game state for as long as the object lives: the constructor copies it and sets
// a plain start, and the destructor writes the copies back. The copies must be complete before the
// body clears the statistics and calls players, which overwrites the mode and the player records.
// Tests then call players and levels as often as they like, because the saved copies are not
// touched again.
CHudWidgetWorld::CHudWidgetWorld()
    : mSavedMode(gGame->getGameMode()), mSavedStats(gVelbinStats), mSavedInput(*gVelbinInput),
      mSavedRandom(gRandomNumber), mSavedLevel(gGame->getCurrentLevelIndex()), mSavedActor(CurrentGameTypeActor),
      mSavedSecondActor(Current2ndPlayerGameTypeActor), mSavedCinemaBars(gGame->mCinemaBarsRequested) {
    for (int k = 0; k < 4; ++k) {
        mSavedPlayers[k] = gGame->getCurrentPlayerInfo(k);
    }
    for (int i = 0; i < Velbin::LevelProperties.mCount; ++i) {
        mSavedTable.push_back(Velbin::LevelProperties[i]);
    }
    gVelbinStats.clearAllStats();
    // A fixed seed makes each test draw the same random sequence.
    gRandomNumber = 12345u;
    gVelbinOverlay->init();
    players(0, false);
}

CHudWidgetWorld::~CHudWidgetWorld() {
    gVelbinOverlay->init();
    CurrentGameTypeActor = mSavedActor;
    Current2ndPlayerGameTypeActor = mSavedSecondActor;
    // Emptied first, because add() appends; the saved rows then land at their old indices.
    Velbin::LevelProperties.n(0);
    for (const Velbin::LevelProperty& p : mSavedTable) {
        Velbin::LevelProperties.add() = p;
    }
    // Follows the table, since the index means a row in it.
    gGame->setCurrentLevelIndex(mSavedLevel);
    gGame->mCinemaBarsRequested = mSavedCinemaBars;
    gRandomNumber = mSavedRandom;
    *gVelbinInput = mSavedInput;
    gVelbinStats = mSavedStats;
    for (int k = 0; k < 4; ++k) {
        gGame->getCurrentPlayerInfo(k) = mSavedPlayers[k];
    }
    gGame->setGameMode(mSavedMode);
    // Comes last, once the mode and the player records it depends on are back.
    gGame->resetFirstPlayerController(-1);
}

// Starts from four unused records, so a second call leaves nothing of the first. players(3, true)
// gives mode 3 with controllers 0 and 1, of which only slot 0 has a profile.
void CHudWidgetWorld::players(int mode, bool second) {
    gGame->setGameMode(mode);
    for (int k = 0; k < 4; ++k) {
        gGame->getCurrentPlayerInfo(k).clear();
        gGame->getCurrentPlayerInfo(k).mController = -1;
    }
    gGame->getCurrentPlayerInfo(0).mController = 0;
    gGame->getCurrentPlayerInfo(0).mProfile = 0;
    gGame->resetFirstPlayerController(-1);
    if (second) {
        // No profile: the first player stays the first.
        gGame->getCurrentPlayerInfo(1).mController = 1;
    }
}

// Replaces the whole table. Rows {7, 0} and {9, 2} with current 1 make "level7" and "level9" and
// select "level9": current is a position in the table, not a name id, and is not checked here.
void CHudWidgetWorld::levels(const std::vector<std::pair<int, int>>& rows, int current) {
    Velbin::LevelProperties.n(0);
    for (const auto& [nameId, env] : rows) {
        Velbin::LevelProperty p = {};
        std::snprintf(p.mFileName, sizeof(p.mFileName), "level%d", nameId);
        p.mNameStringID = nameId;
        p.mGameType = Velbin::eGameTypeTower;
        p.mEnvType = Velbin::EEnvironmentType(env);
        Velbin::LevelProperties.add() = p;
    }
    gGame->setCurrentLevelIndex(current);
}
