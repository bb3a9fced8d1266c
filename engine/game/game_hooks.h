// The title's turns in the engine's game object. The engine starts, runs and stops the game
// object without knowing which title it serves; at each point of its start-up, main loop and
// shut-down where the title's own systems take their turn (its 2D layer, overlay, classes,
// screens, remotes, light pool and asset sets), it calls that point's hook here. The title
// defines gGameHooks beside its game object, so a program that has the one has the other.
#pragma once

class CGameHooks {
  public:
    virtual ~CGameHooks() = default;

    // Low-level start and stop: the title's 2D layer, just before and just after the renderer.
    virtual void init2d() = 0;
    virtual void kill2d() = 0;

    // Start-up, after the engine overlay: the title's overlay.
    virtual void initOverlay() = 0;
    // Start-up: the title offers its script groups and entity classes (offerClass,
    // engine/script/class_offers.h); the engine registers them with its own in the one
    // order start-up fixes (engine/game/class_registration.cpp).
    virtual void registerClasses() = 0;
    // The last step of start-up: the screens start and are asked for the first screen.
    virtual void initScreens() = 0;

    // Each frame: the remotes, before the screens.
    virtual void pollInput(float dt) = 0;
    // Each frame of the main loop and of the game loop: the screens' input, then their update.
    virtual void updateScreens(float dt) = 0;
    // After each presented frame and each drawn loading frame.
    virtual void handleHomeButton() = 0;
    // After each frame of the main loop: a missing controller brings up its dialog.
    virtual void checkControllers() = 0;
    // A loading tick that draws: the loading screen's frame, when the current screen is one.
    virtual void drawLoadingFrame() = 0;
    // A drawn frame: the screens (a game screen draws its view and the world), the title's
    // overlay, and the remote cursors.
    virtual void renderScreens() = 0;
    virtual void renderOverlay() = 0;
    virtual void renderInput() = 0;
    // Start-up, before the fonts: the user-interface language is chosen and its files read;
    // answers that language (0 Traditional Chinese, 7 Japanese, 8 Korean, others Roman).
    virtual int setTheLanguageAndLoadTheLanguageFiles() = 0;
    // After the fonts are loaded: the language character maps take them.
    virtual void applyLoadedFontsToLanguageCharacterMaps() = 0;
    // The screen fade's colour: ARGB from `from` to `to` at t (0 to 1), per channel.
    virtual unsigned blendColors(unsigned from, unsigned to, float t) = 0;

    // Play starts: the input binds to the loaded level.
    virtual void finalizeInput() = 0;
    // Each pre-physics step: the level's light pool empties.
    virtual void clearLightPool() = 0;
    // Drawing: the light pool fills the renderer's light slots after `slot`, which it leaves
    // free; `slot` ends past the last light placed.
    virtual void setMini3DLightsFromPool(char& slot) = 0;

    // The type of the screen now showing; -1 when none.
    virtual int getCurrentScreenType() { return -1; }

    // Shut-down, after the message table: the screens.
    virtual void killScreens() = 0;
    // Shut-down, after the engine overlay: the title's overlay gives up its queued polygons.
    virtual void killOverlay() = 0;
    // Shut-down, right after the overlay: the title's asset sets release what they hold.
    virtual void releaseAssetSets() = 0;
};

// The title's hooks; defined by the title, never null.
extern CGameHooks* gGameHooks;
