// The screen manager as the main loop and start-up drive it. No screen exists yet: a requested
// screen or overlay is only remembered, and nothing is updated or drawn.
#pragma once

enum EVelbinScreenType {
    eScrNone = -1,
    eScrSplash = 4,
    eScrTowerResults = 13,
    eScrSkydivingResults = 15,
};

class VelbinScreenBase {
  public:
    virtual ~VelbinScreenBase() = default;
    virtual EVelbinScreenType getType() const = 0;
    virtual void loadingTick() = 0; // draws one loading frame
};

// The base of the in-game screens; of it only the paused flag exists yet.
class VelbinGameScreenBase : public VelbinScreenBase {
  public:
    bool mPaused = false;
};

class VelbinScreenMgr {
  public:
    void init();
    void kill();
    // The switch happens on the next update.
    void gotoNewScreen(EVelbinScreenType type, unsigned param);
    void processInput(float dt);
    void update(float dt);
    void render();
    void handleHomeButton();
    void checkControllersAndShowDialogIfNecessary();
    bool curScreenIsLoadingScreen() const;
    VelbinScreenBase* getCurrentScreen() const { return mCurrentScreen; }
    EVelbinScreenType getRequestedScreen() const { return mRequestedScreen; }
    // An overlay over the current screen (the parameter is the overlay's); it is created on the
    // next update.
    void gotoNewOverlay(EVelbinScreenType type, unsigned param);
    // The type of the overlay shown, 0 when none.
    int getOverlayType() const { return mCurrentOverlay ? int(mCurrentOverlay->getType()) : 0; }
    EVelbinScreenType getRequestedOverlay() const { return mRequestedOverlay; }
    unsigned getRequestedOverlayParam() const { return mRequestedOverlayParam; }

    VelbinScreenBase* mCurrentScreen = nullptr;
    VelbinScreenBase* mCurrentOverlay = nullptr;

  private:
    EVelbinScreenType mRequestedScreen = eScrNone;
    EVelbinScreenType mRequestedOverlay = eScrNone;
    unsigned mRequestedOverlayParam = 0;
};

extern VelbinScreenMgr* gVelbinScreenMgr;
