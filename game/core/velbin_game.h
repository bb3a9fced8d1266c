// The game's one game object: the engine's CGame with the level table read at start-up and only
// the levels it lists allowed to load. The game's language map is defined beside it.
#pragma once

#include "engine/game/game.h"
#include "game/ui/language_str_map.h"

class VelbinCamShaker;

class VelbinGame : public CGame {
  public:
    VelbinGame();
    ~VelbinGame() override;

    // The engine's start-up, then the level table (a missing or empty one refuses every level
    // later, not the start-up); false only when the engine's start-up fails.
    bool init() override;
    void unloadLevel() override;
    // False at once, with `error` untouched and nothing unloaded, for a level the table does not
    // list (the name's letter case aside); the engine's level load otherwise.
    bool loadLevel(const char* name, String& error) override;
    // The engine's bookkeeping, then every game actor of the level is told (its
    // aboutToRemoveActor), the leaving one included.
    void aboutToRemoveActor(CActor* actor) override;
    // True while unloadLevel deletes the level's actors: what they do on leaving one at a time
    // in play (relinking a course, say) is not wanted then.
    bool isUnloadingLevel() const { return mUnloadingLevel; }

    // The main menu's state, which the menu screen finds again when it is built anew (1: the
    // who-is-playing platform).
    int mMainMenuState = 0;
    // The environment the map starts on when it is next built (the level list sets it before it
    // leaves for a screen that comes back to the map); -1 none.
    int mPendingEnvironment = -1;

    // The front end's two flags: the story was finished (the main menu goes on to the ending)
    // and an environment was finished (its select moves on to the next one).
    void setStoryFinished(bool on) { mFrontEndFlags[0] = on; }
    bool isStoryFinished() const { return mFrontEndFlags[0]; }
    void setEnvironmentFinished(bool on) { mFrontEndFlags[1] = on; }
    bool isEnvironmentFinished() const { return mFrontEndFlags[1]; }
    // The loading screen starts the simulation clock over before each level.
    void resetLevelClock() { mLevelClock0 = 0.0f; }

    // The front end's players: the controller that the profile creation screen makes a profile
    // for, whether the mode's last player has joined, and the first player's controller.
    int mProfileCreatingController = -1;
    bool mJoinComplete = false;
    // The save is read into the profiles once a run, by the first main menu; menus built later
    // keep what the game object holds (volumes changed since, new profiles).
    bool mProfilesLoaded = false;
    void setFirstPlayerController(int controller) { mFirstPlayerController = controller; }
    // Lifts the no-saving choice a player made after a storage error (saveProfiles sets it):
    // the next save tries the storage device again.
    void enableSaving() { mSaveDisabled = false; }

    // The camera shaker the current mode shakes the view with; null when none.
    VelbinCamShaker* mCamShaker = nullptr;

    // The per-frame block byte: bosses and switches set it in a frame that holds back the
    // players' pointer actions; the next input poll heeds it and the game then clears it.
    bool mPointerBlockedThisFrame = false;

  private:
    bool mUnloadingLevel = false;
};

// Sets the game object's per-frame block byte (nothing when the game object is not the game's).
void BlockPointerActionsThisFrame();
// The byte as the game object holds it; false when the game object is not the game's.
bool ArePointerActionsBlocked();
