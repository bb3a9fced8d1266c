// The base of every screen and overlay the screen manager builds: the virtual operations the
// manager drives a screen through, with their defaults, and the parts the manager handles for
// every screen alike: a colour fade, three bottom soft buttons over an optional band, the two
// buttons of the confirmation box, pointer hotspots, an optional menu, and the default home
// button and controller checks.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/core/draw_2d.h"
#include "game/screens/screen_type.h"
#include "game/screens/velbin_button.h"

class VelbinMenu;
class VelbinScreenMgr;
class CGame;
struct textureStruct;

namespace Velbin {
// Which question the confirmation box asks; 0 when no box is up. The screen that opens it
// names its questions.
enum EConfirmationState : int { eConfirmNone = 0 };
} // namespace Velbin

// What the 0.8 build's controller check asks of a player's remote of that controller type
// (0 none, 5 remote alone, 6 with Nunchuk, 7 with Classic Controller).
enum ERemoteProblem { eRemotePasses, eRemoteDisconnected, eRemoteWithClassic, eRemoteWithoutNunchuk };
ERemoteProblem earlyRemoteProblem(int controllerType);

class VelbinBaseScreen {
  public:
    static constexpr int kMaxHotspots = 128;
    static constexpr int kMaxHotspotPoints = 512;
    enum EButton : int { eLeftButton = 0, eMiddleButton = 1, eRightButton = 2, eConfirmLeft = 3, eConfirmRight = 4 };

    VelbinBaseScreen();
    virtual ~VelbinBaseScreen() = default;
    virtual bool init(unsigned param);
    virtual bool kill();
    virtual void update(float dt, bool covered);
    virtual void render();
    // Fades a captured picture out as t runs from 0 to 1; nothing outside that range.
    virtual void renderTransition(textureStruct& texture, float t);
    virtual void processInput(float dt, bool focused);
    virtual EVelbinScreenType getType() const;
    virtual void okPressed(int controller);
    virtual void backPressed(int controller);
    virtual void leftSoftButtonPressed(int controller);
    virtual void middleSoftButtonPressed(int controller);
    virtual void rightSoftButtonPressed(int controller);
    // One frame drawn from inside a blocking load (the splash and the loading screens).
    virtual void loadingTick();
    virtual int getNumLoadingScreenTextures();
    virtual textureStruct* getLoadingScreenTexture(int index);
    virtual const char* getLoadingScreenTextureName(int index);
    virtual void handleHomeButton();
    // A missing controller or Nunchuk of an active player brings up its dialog until fixed; a
    // controller that belongs to no player is disconnected.
    virtual void checkControllersAndShowDialogIfNecessary();
    virtual void leftConfirmationButtonPressed(int controller);
    virtual void rightConfirmationButtonPressed(int controller);
    // Closes the confirmation box.
    virtual void returnFromConfirmationScreen();
    // The question the manager's confirmation box asks; none without a manager.
    int getConfirmationState() const;

    // Every member back to its start (the constructor's work).
    void resetVars();
    // The three bottom buttons, as wide as the widest label needs (110 to 160); y 0 is the middle
    // of the bottom border. A label of -1 or no texture leaves its button hidden.
    void initBottomButtons(textureStruct* leftTexture, int leftStringId, textureStruct* middleTexture,
                           int middleStringId, textureStruct* rightTexture, int rightStringId, float y, bool band);
    void initBottomButtonsWithButtonWidth(textureStruct* leftTexture, int leftStringId, textureStruct* middleTexture,
                                          int middleStringId, textureStruct* rightTexture, int rightStringId,
                                          float width, float y, bool band);
    // A polygon of pointCount (x, y) pairs. Refused with a message when the table is full, the
    // points would not fit or the polygon has fewer than 4 points.
    void setHotspot(int pointCount, const float* xy);
    void setHotspotRect(float x1, float y1, float x2, float y2);
    // The rectangle moved to cover an object drawn at its first corner with that anchor.
    void setHotspotRectWhenAnchoredToPoint(float x1, float y1, float x2, float y2, EAnchorPoint anchor);
    // The controller whose pointer is inside, -1 for none (and for a screen that is not the one
    // the manager routes pointers to).
    int getHotspotState(int index) const;
    void clearHotspots();
    void fadeFromTo(unsigned fromColour, unsigned toColour, float duration);
    // Buttons 0 to 2 the bottom ones, 3 and 4 the confirmation ones; 0 for a hidden button.
    int getButtonState(unsigned buttonIndex, unsigned controller) const;
    void displayConfirmationScreen(Velbin::EConfirmationState state, unsigned titleId, unsigned messageId,
                                   unsigned leftLabelId, unsigned rightLabelId, textureStruct* image);
    // True when the next level (past the handheld-link levels) lies in another environment.
    bool isCurrentLevelLastInEnvironment() const;

    // The fade the manager advances and draws.
    unsigned mFadeStart;
    unsigned mFadeTarget;
    unsigned mFadeCurrent;
    float mFadeElapsed;
    float mFadeDuration;
    int mConfirmationData; // the screen's note about the question it asked
    VelbinButton mBottomButtons[3];
    VelbinButton mConfirmButtons[2];
    bool mBand;
    VelbinScreenMgr* mOwner;
    VelbinMenu* mMenu; // not owned: the screen's own member, when it wants the manager to drive it
    // The screen's own update updates mMenu before it reads it: the manager leaves it alone, so
    // that the menu is updated once a frame.
    bool mUpdatesOwnMenu = false;
    CGame* mGame;
    int mHotspotCount;
    int mHotspotPointCounts[kMaxHotspots];
    int mHotspotStates[kMaxHotspots];
    CVector2D mHotspotPoints[kMaxHotspotPoints];

  private:
    // The Nunchuk test waits a moment after a reconnect dialog.
    bool nunchukTestDelayed();
    void checkControllersAsEarlyBuild();

    bool mNunchukDelayFlag = false;
    bool mNunchukClockStarted = false;
    int mNunchukClockStart = 0;
};
