// The base of the in-game screens (tower, mini-game, race and sky-diving): it starts and stops
// the engine's game loop, steps the world from its update, draws the game views, dims the
// picture and opens the pause overlay on the pause control, and offers the level transitions
// the results, try-again and pause screens call. Also the pause overlay, which waits for the
// dimming and then hands over to the 3D platform pause screen.
#pragma once

#include "game/screens/base_screen.h"
#include "game/screens/velbin_menu.h"

class VelbinGameScreenBase : public VelbinBaseScreen {
  public:
    static constexpr float kDimTime = 0.2f;

    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    void processInput(float dt, bool focused) override;
    EVelbinScreenType getType() const override;

    virtual void restartLevel();
    virtual void gotoNextLevel();
    virtual void returnToLevelSelect();
    // Lifts the pause of that controller; -1 lifts anyone's.
    void unpause(int controller);

    float mDimTime = 0.0f;
    bool mPauseBlocked = false;
    bool mPlatformPaused = false;
    bool mPaused = false;
    int mPausingController = -1;
    float mDimAmount = 0.0f;

  private:
    // With the debug flag set, a jump to the loading screen of a random non-race level.
    void runLevelLoadStressStep();
};

class VelbinPauseScreen : public VelbinBaseScreen {
  public:
    static constexpr float kHandOverDelay = 0.35f;

    bool init(unsigned param) override;
    void update(float dt, bool covered) override;
    EVelbinScreenType getType() const override;

    float mHandOverTime = 0.0f;
    bool mHandedOver = false;
    VelbinMenu mPauseMenu; // never shown: the platform pause screen is the menu
};
