// The screen manager: the flow of the whole front end and of the in-game screens. It keeps a
// stack of screen contexts, each with its own small stack of overlay contexts; callers push, pop
// and unwind contexts, and the manager builds the object of the top context (and of its top
// overlay) at the start of its next update, dropping the one it replaces. Each frame it routes
// the pointers, the menu buttons and the soft buttons to the current screen and overlay, updates
// and draws them with their fades, bottom buttons, menus and the modal confirmation box, and
// plays the front end's evolving music on its fixed schedule.
#pragma once

#include "game/core/evolving_music.h"
#include "game/screens/base_screen.h"
#include "game/screens/screen_type.h"

#include <cstdint>

// A new object of the type's class; a plain base screen for 0 and anything above 32, null for
// the abstract 1 and 7.
VelbinBaseScreen* CreateVelbinScreen(int type);

class VelbinScreenMgr {
  public:
    static constexpr int kMaxContexts = 32;
    static constexpr int kMaxOverlays = 16;
    static constexpr uint32_t kEmptySerial = 0xFFFFFFFFu;

    struct VelbinOverlayContext {
        uint32_t mSerial;
        uint32_t mParam;
        EVelbinScreenType mType;
        int32_t mSavedSelection; // the overlay menu's highlighted item

        void clear();
    };

    struct VelbinScreenContext {
        uint32_t mSerial;
        uint32_t mParam;
        EVelbinScreenType mType;
        VelbinOverlayContext mOverlays[kMaxOverlays];
        int32_t mOverlayCount;

        void clear();
        // Pops every overlay, the top first.
        void clearOverlays();
    };

    VelbinScreenMgr();
    virtual ~VelbinScreenMgr();
    VelbinScreenMgr(const VelbinScreenMgr&) = delete;
    VelbinScreenMgr& operator=(const VelbinScreenMgr&) = delete;

    void init();
    // Drops the current screen, then the current overlay.
    void kill();

    // Stack operations: they edit the stack only; the objects follow at the next update. A
    // push beyond the stack's room is refused with a message and answers false.
    bool gotoNewScreen(EVelbinScreenType type, unsigned param);
    bool gotoNewOverlay(EVelbinScreenType type, unsigned param);
    // Unwinds to the topmost context of the type and gives it the parameter (and, when its
    // screen is up now, a new serial, so that it is built again). False, with the stack emptied,
    // when no context has the type.
    bool jumpToScreen(EVelbinScreenType type, unsigned param);
    // Refused (false, with a message) on the last context.
    bool gotoPrevScreen();
    // Pops the top overlay when it has the type (eScrCount for any).
    bool gotoPrevOverlay(EVelbinScreenType expectedType);
    // The 0.8 build's form: pops the top overlay, whatever its type, and answers true also when
    // there is none.
    bool gotoPrevOverlay();
    bool clearOverlays();

    void processInput(float dt);
    void update(float dt);
    void render();
    void handleHomeButton();
    void checkControllersAndShowDialogIfNecessary();

    // The splash and the two loading screens draw themselves during blocking loads.
    bool curScreenIsLoadingScreen() const;
    bool screenIsOnStack(EVelbinScreenType type) const;
    // Whether the pointer cursor is drawn.
    bool isCurScreenOrOverlayInteractive() const;
    float getTransitionT() const;
    VelbinBaseScreen* getCurrentScreen() const { return mCurScreen; }
    VelbinBaseScreen* getCurrentOverlay() const { return mCurOverlay; }
    // The type of the overlay shown, 0 when none.
    int getOverlayType() const;

    void setEvolvingBackgroundMusic(HSound* layers, HSound base);
    void stopEvolvingMusic();
    void updateEvolvedMusic(float dt);
    void renderConfirmationScreen();

    float mTransitionTime;
    const char* mSwitchError;
    uint32_t mCurScreenSerial;
    uint32_t mLastSerial;
    VelbinScreenContext mContexts[kMaxContexts];
    int32_t mNumContexts;
    VelbinBaseScreen* mCurScreen;
    uint32_t mCurOverlaySerial;
    VelbinBaseScreen* mCurOverlay;
    int32_t mMainMenuState;
    Velbin::EConfirmationState mConfirmationState;
    unsigned mConfirmLeftLabelId, mConfirmRightLabelId;
    unsigned mConfirmTitleId, mConfirmMessageId;
    float mConfirmTime;
    textureStruct* mConfirmImage;
    VelbinEvolvingBackgroundMusic mMusic;
    float mMusicTime;
    bool mMusicEvolving;

  protected:
    // The object of a context: CreateVelbinScreen's.
    virtual VelbinBaseScreen* createScreen(EVelbinScreenType type);

  private:
    // Whether a stack change fades: not from the splash or the loading screen, nor under the
    // results and try-again overlays.
    bool transitionApplies() const;
    // Where a change fades: stops the rumble (the 0.8 build shuts the home menu instead) and
    // restarts the transition clock.
    void rumbleRule();
    void logStack() const;
    bool switchToNewScreenAsNeeded();
    VelbinScreenContext* top();
    void drop(VelbinBaseScreen*& screen);
    VelbinBaseScreen* build(EVelbinScreenType type);
    void updateObject(VelbinBaseScreen* screen, float dt, bool covered);
    void routeButtons(VelbinBaseScreen* screen, int controller, bool menuRouting);
    void renderObject(VelbinBaseScreen* screen);
};

extern VelbinScreenMgr* gVelbinScreenMgr;
