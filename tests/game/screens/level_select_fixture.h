// A base for tests of the level-select screens: a level table of the test's own, current players
// with fresh profiles, a game mode, the front end's game-wide state, the action button of each
// controller driven by hand, the menu cues and the unlock fanfare playing real sounds, and a recording manager
// whose stack holds the main menu and the environment map. Everything goes back as it was.
// Also the environment map's art as white textures.
#pragma once

#include "engine/game/game.h"
#include "game/core/asset_names.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "platform/pad/input.h"
#include "tests/game/screens/screen_test_screens.h"
#include "tests/support/sound_cue_fixture.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CBitFont;
class CTempDisc;

// A table row: its name string id (the file is "level<id>"), environment, game type and the
// race flag.
Velbin::LevelProperty levelRow(int nameId, int environment, bool race = false,
                               Velbin::EGameType type = Velbin::eGameTypeTower);

// The images the environment map caches: its four interface images, both pages, every highlight.
std::vector<std::string> environmentMapTextureNames();
// Writes them as white 8 x 8 textures, all but the one named, and mounts the disc.
void writeEnvironmentMapArt(CTempDisc& disc, const std::string& missing = "");

// The game's manager with the game's screens, standing in for the game's one while it lives.
class CGameScreenMgrScope : public VelbinScreenMgr {
  public:
    CGameScreenMgrScope();
    ~CGameScreenMgrScope() override;

  private:
    VelbinScreenMgr* mSaved;
};

// What the map and the list need once their art is on the disc: a fresh texture cache with the
// 2D textures and the font cached, the font as the roman font (the list lays its items out in
// it: their hotspots need a size), and the handheld link started on a quiet channel. The roman
// font goes back and the link stops when it goes.
class CLevelSelectSceneScope {
  public:
    // The cache holds that many textures (a disc with every image of the global set needs more).
    explicit CLevelSelectSceneScope(CBitFont& font, int textureSlots = 64);
    ~CLevelSelectSceneScope();
    CLevelSelectSceneScope(const CLevelSelectSceneScope&) = delete;
    CLevelSelectSceneScope& operator=(const CLevelSelectSceneScope&) = delete;

  private:
    CBitFont* mSavedRoman;
};

class CLevelSelectTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    CSoundCueSetup mCues{{"MenuOkPressed", "MenuScroll", "BonusPoints"}};

    void SetUp() override;
    void TearDown() override;

    static VelbinGame& game() { return *dynamic_cast<VelbinGame*>(gGame); }
    static void setTable(std::initializer_list<Velbin::LevelProperty> rows);
    // Slot i plays on controller i with profile i, which has no progress; the first player
    // controller follows.
    static void setPlayers(std::initializer_list<int> slots);
    static void complete(int profile, std::initializer_list<int> levels);
    // Controller p's action button goes down or up; the others keep theirs (-1: nobody's
    // changes). The caller updates the screen after.
    static void setActionButton(int p, bool held);
    static int plays(VelbinGlobalAsset::Sound::EName sound);

    const VelbinScreenMgr::VelbinScreenContext& top() const { return mMgr->mContexts[mMgr->mNumContexts - 1]; }

    std::unique_ptr<CRecordingMgr> mMgr;

  private:
    std::vector<Velbin::LevelProperty> mSavedTable;
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    SController mSavedControllers[4];
    int mSavedPorts[4];
    CGame::PlayerProfile mSavedProfiles[4];
    CGame::SaveSettings mSavedSettings;
    VelbinInput mSavedInput;
    int mSavedMode = 0;
    int mSavedLevel = -1;
};
