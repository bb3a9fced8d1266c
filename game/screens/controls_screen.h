// The controls screen: the remote's controls explained by an animation that loops until the
// left button goes back.
#pragma once

#include "game/screens/base_screen.h"
#include "game/ui/sprite.h"

class VelbinControlsScreen : public VelbinBaseScreen {
  public:
    ~VelbinControlsScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrControls; }
    void leftSoftButtonPressed(int controller) override;

    Sprite mSprite;
};
