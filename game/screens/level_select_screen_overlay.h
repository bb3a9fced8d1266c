// The level list of one environment, opened above the environment map when the icon arrives on
// its area (the parameter is the environment). It lists the environment's levels in table order
// with the ones the players may not start yet greyed out, and shows the chosen level's name,
// medals, best time and best score over the current players' profiles. The right button starts
// the chosen level, or leads to the handheld unlock screen for a handheld level not unlocked
// yet; the left button closes the list. It decides which levels may be started in the
// single-player, co-op and party modes.
#pragma once

#include "engine/render/texture_struct.h"
#include "game/core/level_table.h"
#include "game/screens/base_screen.h"
#include "game/screens/velbin_menu.h"

class VelbinLevelSelectScreenOverlay : public VelbinBaseScreen {
  public:
    // The chosen level's records over the current players' profiles.
    struct LevelRecords {
        bool mGuruTime = false;
        bool mAccuracy = false;
        int mBestTime = 0; // whole seconds, the smallest recorded; 0 none
        unsigned mBestScore = 0;
    };

    ~VelbinLevelSelectScreenOverlay() override;
    bool init(unsigned environment) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrLevelSelectOverlay; }
    void okPressed(int) override {}
    void backPressed(int) override {}
    void leftSoftButtonPressed(int controller) override;
    void rightSoftButtonPressed(int controller) override;

    // Set the menu up and fill it, with the locks of the mode.
    void loadEnvironmentMapForSinglePlayer(Velbin::EEnvironmentType environment);
    void loadEnvironmentMapForMultiplayerCoopOrParty(Velbin::EEnvironmentType environment);
    static LevelRecords getRecords(int level);

    textureStruct mMapTex;
    VelbinMenu mLevelMenu; // item values are level indices
    int mHoveredLevel = -1;
    int mHoveredNameSID = -1;
    int mChosenLevel = -1;
    int mChosenNameSID = -1;
    int mEnvironmentNameSID = -1;
    int mEnvironment = 0;
    bool mNeedsHandheldUnlock = false;

  private:
    // One walk over the table; `singlePlayer` picks the lock rule.
    void fillMenu(Velbin::EEnvironmentType environment, bool singlePlayer);
    bool chosenItemOpen() const;
};
