// The screen manager as the main loop and start-up drive it. No screen exists yet: a requested
// screen is only remembered, and nothing is updated or drawn.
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

    VelbinScreenBase* mCurrentScreen = nullptr;

  private:
    EVelbinScreenType mRequestedScreen = eScrNone;
};

extern VelbinScreenMgr* gVelbinScreenMgr;
