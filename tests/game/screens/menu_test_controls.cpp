// The 3D menu tests' base (see menu_test_controls.h).
#include "tests/game/screens/menu_test_controls.h"

#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/media/sound/sound_engine.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_game.h"
#include "game/screens/velbin_overlay.h"

#include <string>

// Puts the global input, controllers, sound handles and front-end state into a known condition for
// tests of the 3D menus, and restores them afterwards. The fixture's constructor turns the
// requested sounds into file names for the cue setup; SetUp() then saves and resets the input and
// caches the sounds into their global handles, and TearDown() undoes this. In between, a test
// drives the menus through buttons() or buttonsOf(), which advance the pads by one frame, and
// pointer(). CFrontEndStateGuard is independent of the fixture and works by its own lifetime.
MenuCameraRail menuTestRail() {
    MenuCameraRail rail{};
    rail.mStart = CVector(0.0f, 0.0f, -19.0f);
    rail.mEnd = CVector(0.0f, -80.0f, -19.0f);
    rail.mTravelSpeed = 128.0f;
    rail.mApproachRate = 20.0f;
    rail.mViewDir = CVector(0.0f, 0.0f, 1.0f);
    rail.mState = eRailTravel;
    return rail;
}

CMenuControlsTest::CMenuControlsTest(std::vector<VelbinGlobalAsset::Sound::EName> sounds) : mSounds(std::move(sounds)) {
    std::vector<std::string> names;
    // Reads the member, since the parameter has already been moved from.
    for (VelbinGlobalAsset::Sound::EName s : mSounds) {
        names.push_back(VelbinGlobalAsset::Sound::GetFileName(s));
    }
    mCues = std::make_unique<CSoundCueSetup>(names);
}

void CMenuControlsTest::SetUp() {
    // Copied whole before the loop below overwrites the connection flags and cursors.
    mSavedInput = *gVelbinInput;
    for (int k = 0; k < 4; ++k) {
        mSavedControllers[k] = gController[k];
        gController[k].resetState();
        // The ports may have been remapped; with port k on instance k, a button set on
        // gController[k] belongs to player k's controls.
        mSavedPorts[k] = gGame->getControlInstance(k)->mPort;
        gGame->getControlInstance(k)->mPort = k;
        gVelbinInput->mConnected[k] = true;
        gVelbinInput->mCursorX[k] = gVelbinInput->mCursorY[k] = -100.0f;
    }
    gGame->defaultControls();
    String error;
    CStrList warnings;
    for (VelbinGlobalAsset::Sound::EName s : mSounds) {
        cue(s).cache(VelbinGlobalAsset::Sound::GetFileName(s), error, warnings, false);
    }
}

void CMenuControlsTest::TearDown() {
    // Captions and arrows the menus queued on the game overlay go undrawn.
    gVelbinOverlay->init();
    for (VelbinGlobalAsset::Sound::EName s : mSounds) {
        // The handles are global and outlive the test, so they are dropped here, while mCues still
        // exists; the fixture is destroyed only after TearDown().
        cue(s) = -1;
    }
    for (int k = 0; k < 4; ++k) {
        gController[k] = mSavedControllers[k];
        gGame->getControlInstance(k)->mPort = mSavedPorts[k];
    }
    *gVelbinInput = mSavedInput;
}

HSound& CMenuControlsTest::cue(VelbinGlobalAsset::Sound::EName sound) {
    return *VelbinGlobalAssets::get(sound);
}

int CMenuControlsTest::plays(VelbinGlobalAsset::Sound::EName sound) {
    return CSoundCueSetup::liveInstancesOf(cue(sound));
}

void CMenuControlsTest::buttons(int k, std::initializer_list<int> down) {
    // All four pads advance, not just pad k, so presses and releases show up as differences
    // between the two arrays. Listing a button in two calls running gives previous 1, current 1, a
    // held button; leaving it out of the next gives previous 1, current 0.
    for (SController& pad : gController) {
        for (int b = 0; b < kControllerButtons; ++b) {
            pad.mPrevButton[b] = pad.mButton[b];
            pad.mButton[b] = 0;
        }
    }
    for (int b : down) {
        gController[k].mButton[b] = 1;
    }
}

void CMenuControlsTest::buttonsOf(std::initializer_list<std::pair<int, int>> down) {
    // Advances the frame once for all pads; a buttons() call per controller would advance it
    // several times and clear the earlier presses.
    buttons(0, {});
    for (const auto& [k, b] : down) {
        gController[k].mButton[b] = 1;
    }
}

void CMenuControlsTest::pointer(int k, float x, float y) {
    gVelbinInput->mCursorX[k] = x;
    gVelbinInput->mCursorY[k] = y;
}

// Null when the game is of another class; the fields specific to VelbinGame are then neither
// changed nor restored.
CFrontEndStateGuard::CFrontEndStateGuard() : mGame(dynamic_cast<VelbinGame*>(gGame)) {
    for (int k = 0; k < 4; ++k) {
        mPlayers[k] = gGame->getCurrentPlayerInfo(k);
    }
    for (int i = 0; i < CGame::kProfileCount; ++i) {
        mProfiles[i] = gGame->getProfile(i);
        gGame->getProfile(i).clear();
    }
    mSettings = gGame->getSaveSettings();
    // Without a sound engine the loop does not run, here or in the destructor.
    for (int c = 0; c < 4 && gSound; ++c) {
        mChannelVolumes[c] = gSound->mChannels[c].mUserVolume;
    }
    mMode = gGame->getGameMode();
    mDifficulty = gGame->getDifficulty();
    mFirst = gGame->getFirstPlayerController();
    mMenuState = mGame ? mGame->mMainMenuState : 0;
    mCreating = mGame ? mGame->mProfileCreatingController : -1;
    mJoinComplete = mGame && mGame->mJoinComplete;
    mProfilesLoaded = mGame && mGame->mProfilesLoaded;
    mStory = mGame && mGame->isStoryFinished();
    // Must follow the copy into mPlayers, or the destructor would put back cleared entries.
    gGame->clearCurrentPlayerInfo();
    gGame->setGameMode(1);
    if (mGame) {
        mGame->mMainMenuState = 0;
        mGame->mProfileCreatingController = -1;
        mGame->mJoinComplete = false;
        mGame->mProfilesLoaded = true;
        mGame->setStoryFinished(false);
    }
}

CFrontEndStateGuard::~CFrontEndStateGuard() {
    for (int k = 0; k < 4; ++k) {
        gGame->getCurrentPlayerInfo(k) = mPlayers[k];
    }
    for (int i = 0; i < CGame::kProfileCount; ++i) {
        gGame->getProfile(i) = mProfiles[i];
    }
    gGame->getSaveSettings() = mSettings;
    for (int c = 0; c < 4 && gSound; ++c) {
        gSound->setChannelVolume(c, mChannelVolumes[c]);
    }
    gGame->setGameMode(mMode);
    gGame->setDifficulty(mDifficulty);
    if (mGame) {
        mGame->setFirstPlayerController(mFirst);
        mGame->mMainMenuState = mMenuState;
        mGame->mProfileCreatingController = mCreating;
        mGame->mJoinComplete = mJoinComplete;
        mGame->mProfilesLoaded = mProfilesLoaded;
        mGame->setStoryFinished(mStory);
    }
}

void CFrontEndStateGuard::join(int slot, int controller, int profile, int icon) {
    // A reference into the game's own entry, so a living guard is what undoes the join.
    CGame::CurrentPlayerInfo& p = gGame->getCurrentPlayerInfo(slot);
    p.mIcon = icon;
    p.mController = controller;
    p.mProfile = profile;
}
