// The sky-diving game screen: plays a sky-diving level. On top of every game screen's work it
// shows the level's tutorial animation once at the start of play, with play paused until A is
// let go, and keeps the pause menu shut while the results overlay is up.
#pragma once

#include "game/screens/game_screen_base.h"

class VelbinSkydivingGameType;

class VelbinSkydivingGameScreen : public VelbinGameScreenBase {
  public:
    // The base's, then the tutorial not yet shown.
    bool init(unsigned param) override;
    // The base's, the pause block, then the tutorial.
    void update(float dt, bool covered) override;
    // The base's; while the tutorial shows, its animation and the A button's image.
    void render() override;
    EVelbinScreenType getType() const override { return eScrSkydivingGame; }

    // Under the results overlay the pause menu is blocked and the letterbox bars are off.
    void updatePauseBlock();
    // Starts the tutorial once play has begun; while it shows, A released on any controller
    // ends it, else the animation loops on.
    void updateTutorial(float dt);

    bool mShowingTutorial = false;
    bool mTutorialShown = false;
};
