// The level-select screens' test base (see level_select_fixture.h).
#include "tests/game/screens/level_select_fixture.h"

#include "engine/console/handheld_link.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/screens/velbin_overlay.h"
#include "platform/mp/mp.h"
#include "tests/support/temp_disc.h"
#include "tools/content/texture_asset_writer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {
// Gives level-select tests a game state of their own and puts the global one back afterwards.
// SetUp copies what it is about to change, sets one fresh player, caches the three cues and builds
// the recording manager last; TearDown removes the manager first and then restores the copies. In
// between, tests shape the table, players and progress with the static helpers and step the action
// button by hand. The two scopes work independently of that: one installs itself as the global
// screen manager, the other prepares textures, font and handheld link once the art is on the disc.
constexpr int kActionButtonIndex = 0; // the default mapping of "Primary Action"
} // namespace

// The rest of the row stays zero. levelRow(3, 1) gives file "level3", name id 3 and environment 1;
// its level index comes from where it is placed in the table.
Velbin::LevelProperty levelRow(int nameId, int environment, bool race, Velbin::EGameType type) {
    Velbin::LevelProperty p = {};
    std::snprintf(p.mFileName, sizeof(p.mFileName), "level%d", nameId);
    p.mNameStringID = nameId;
    p.mEnvType = Velbin::EEnvironmentType(environment);
    p.mGameType = type;
    p.mIsLMPRLevel = race;
    return p;
}

std::vector<std::string> environmentMapTextureNames() {
    std::vector<std::string> names = {"ui\\SSCircle", "ui\\SSVelbin", "ui\\SSDot", "ui\\SSArrow"};
    // The end is inclusive, so the last highlight is listed too. An image added to the enum after
    // it would not be picked up.
    for (int i = 0; i <= VelbinMainMenuAsset::Image::UiEnv2SelectPlanetVelm; ++i) {
        names.push_back(VelbinMainMenuAsset::Image::GetFileName(VelbinMainMenuAsset::Image::EName(i)));
    }
    return names;
}

void writeEnvironmentMapArt(CTempDisc& disc, const std::string& missing) {
    for (std::string name : environmentMapTextureNames()) {
        // Compared before the slashes are turned, so the caller names the missing image with a
        // backslash, as in "ui\\SSDot".
        if (name == missing) {
            continue;
        }
        for (char& c : name) {
            c = c == '\\' ? '/' : c;
        }
        disc.add("art/" + name + ".tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })}));
    }
    disc.mount();
}

// The old manager is saved in the initializer list, before the global is overwritten. Nested
// scopes must end in reverse order, since each puts back the one it found.
CGameScreenMgrScope::CGameScreenMgrScope() : mSaved(gVelbinScreenMgr) {
    gVelbinScreenMgr = this;
}

CGameScreenMgrScope::~CGameScreenMgrScope() {
    // Runs while the global still points here, so screens that reach for the manager as they close
    // find this one.
    kill();
    gVelbinScreenMgr = mSaved;
}

// The order matters: the old cache goes, the new one is made, and only then are the 2D textures
// and the font loaded into it. The font must outlive the scope, because the global keeps its
// address.
CLevelSelectSceneScope::CLevelSelectSceneScope(CBitFont& font, int textureSlots) : mSavedRoman(gRomanFont) {
    killTexture();
    initTexture(textureSlots);
    CMini3D::cache2DTextures();
    font.cache();
    gRomanFont = &font;
    // Set before the link starts, so that its first step already meets these results.
    MPTestSetStepResult(0);
    MPTestSetDelivered(1, nullptr, 0);
    initWiiDsComm();
}

CLevelSelectSceneScope::~CLevelSelectSceneScope() {
    killWiiDsComm();
    gRomanFont = mSavedRoman;
}

// All saving comes before the calls that overwrite, such as setPlayers, which clears the records
// and the profile of each slot it fills.
void CLevelSelectTest::SetUp() {
    for (int i = 0; i < Velbin::LevelProperties.mCount; ++i) {
        mSavedTable.push_back(Velbin::LevelProperties[i]);
    }
    for (int k = 0; k < 4; ++k) {
        mSavedPlayers[k] = gGame->getCurrentPlayerInfo(k);
        mSavedControllers[k] = gController[k];
        gController[k].resetState();
        mSavedPorts[k] = gGame->getControlInstance(k)->mPort;
        // Control instance k listens to port k, so the buttons set on gController[k] reach the
        // player on controller k.
        gGame->getControlInstance(k)->mPort = k;
        mSavedProfiles[k] = gGame->getProfile(k);
    }
    mSavedSettings = gGame->getSaveSettings();
    mSavedInput = *gVelbinInput;
    mSavedMode = gGame->getGameMode();
    mSavedLevel = gGame->getCurrentLevelIndex();
    gGame->defaultControls();
    gGame->clearAllDebugFlags();
    gGame->getSaveSettings().mHandheldUnlocked = 0;
    String error;
    CStrList warnings;
    // The three cues are the ones mCues is built with; plays can count a cue only after it has
    // been cached here.
    VelbinGlobalAssets::get(VelbinGlobalAsset::Sound::MenuOkPressed)->cache("MenuOkPressed", error, warnings, false);
    VelbinGlobalAssets::get(VelbinGlobalAsset::Sound::MenuScroll)->cache("MenuScroll", error, warnings, false);
    VelbinGlobalAssets::get(VelbinGlobalAsset::Sound::BonusPoints)->cache("BonusPoints", error, warnings, false);
    Velbin::installLevelTableHooks();
    setPlayers({0});
    gGame->setGameMode(0);
    gGame->setCurrentLevelIndex(-1);
    game().mPendingEnvironment = -1;
    game().setEnvironmentFinished(false);
    // Built once the state is set. The two calls leave the main menu below and the environment map
    // on top, which is what top() returns at first.
    mMgr = std::make_unique<CRecordingMgr>();
    mMgr->gotoNewScreen(eScrMainMenu, 0);
    mMgr->gotoNewScreen(eScrEnvironmentSelect, 0);
}

void CLevelSelectTest::TearDown() {
    // Both pointers are dropped before the reset, so the manager is destroyed with no current
    // screen or overlay to act on.
    mMgr->mCurScreen = nullptr;
    mMgr->mCurOverlay = nullptr;
    mMgr.reset();
    gVelbinOverlay->mTexts.n(0);
    gVelbinOverlay->mImages.n(0);
    *VelbinGlobalAssets::get(VelbinGlobalAsset::Sound::MenuOkPressed) = -1;
    *VelbinGlobalAssets::get(VelbinGlobalAsset::Sound::MenuScroll) = -1;
    *VelbinGlobalAssets::get(VelbinGlobalAsset::Sound::BonusPoints) = -1;
    // Emptied before the rows are appended, so that each saved row returns to its old index.
    Velbin::LevelProperties.n(0);
    for (const Velbin::LevelProperty& p : mSavedTable) {
        Velbin::LevelProperties.add() = p;
    }
    for (int k = 0; k < 4; ++k) {
        gGame->getCurrentPlayerInfo(k) = mSavedPlayers[k];
        gController[k] = mSavedControllers[k];
        gGame->getControlInstance(k)->mPort = mSavedPorts[k];
        gGame->getProfile(k) = mSavedProfiles[k];
    }
    gGame->getSaveSettings() = mSavedSettings;
    // The debug flags, like the pending environment below, have no saved copy and go back to their
    // cleared state.
    gGame->clearAllDebugFlags();
    gGame->resetFirstPlayerController(-1);
    *gVelbinInput = mSavedInput;
    gGame->setGameMode(mSavedMode);
    gGame->setCurrentLevelIndex(mSavedLevel);
    game().mPendingEnvironment = -1;
    game().setEnvironmentFinished(false);
}

void CLevelSelectTest::setTable(std::initializer_list<Velbin::LevelProperty> rows) {
    Velbin::LevelProperties.n(0);
    for (const Velbin::LevelProperty& p : rows) {
        Velbin::LevelProperties.add() = p;
    }
}

// setPlayers({1, 3}) fills records 1 and 3 and leaves 0 and 2 empty. Only the profiles of the
// listed slots are wiped; the others keep their contents.
void CLevelSelectTest::setPlayers(std::initializer_list<int> slots) {
    for (int k = 0; k < 4; ++k) {
        gGame->getCurrentPlayerInfo(k).clear();
    }
    for (int slot : slots) {
        CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(slot);
        info.mIcon = 1;
        info.mController = slot;
        info.mProfile = slot;
        CGame::PlayerProfile& profile = gGame->getProfile(slot);
        profile.clear();
        std::fill(std::begin(profile.mLevelDone), std::end(profile.mLevelDone), 0);
        std::fill(std::begin(profile.mLevelFlagA), std::end(profile.mLevelFlagA), 0);
        std::fill(std::begin(profile.mLevelFlagB), std::end(profile.mLevelFlagB), 0);
        profile.mLastLevel = -1;
    }
    // Called after the records are filled, since the first player is chosen from them.
    gGame->resetFirstPlayerController(-1);
}

// Levels are table positions, not name ids: after setTable({levelRow(5, 0), levelRow(6, 0)}),
// complete(0, {1}) marks the row with name id 6.
void CLevelSelectTest::complete(int profile, std::initializer_list<int> levels) {
    for (int level : levels) {
        gGame->getProfile(profile).mLevelDone[level] = 1;
    }
}

void CLevelSelectTest::setActionButton(int p, bool held) {
    for (int k = 0; k < 4; ++k) {
        SController& c = gController[k];
        // Done for all four controllers, so a press counts as new for one call only: the first
        // call with held true gives previous 0 and current 1, a second gives 1 and 1. Passing -1
        // just lets the previous values catch up.
        c.mPrevButton[kActionButtonIndex] = c.mButton[kActionButtonIndex];
        if (k == p) {
            c.mButton[kActionButtonIndex] = held ? 1 : 0;
        }
    }
}

// Counts the instances alive now, not how often the cue was started. It reads the handle that
// SetUp cached, so it is meaningful only until TearDown sets that to -1.
int CLevelSelectTest::plays(VelbinGlobalAsset::Sound::EName sound) {
    return CSoundCueSetup::liveInstancesOf(*VelbinGlobalAssets::get(sound));
}
