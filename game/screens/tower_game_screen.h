// The tower game screen: plays a tower level over the game screen base. It keeps the pause
// control blocked while the tower starts up and under the results overlays (with the letterbox
// bars kept off there), and on the story level it shows the six story pages over the frozen
// tower before play begins, a page skipped by any player's action control.
#pragma once

#include "engine/media/sound/sound_classes.h"
#include "game/screens/game_screen_base.h"
#include "game/ui/sprite.h"

class VelbinTower;

class VelbinTowerGameScreen : public VelbinGameScreenBase {
  public:
    static constexpr int kStoryPageSlots = 8;
    static constexpr int kStoryPages = 6;
    static constexpr int kStoryLevelNameId = 172;

    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void processInput(float dt, bool focused) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrTowerGame; }

    // update's own part after the base's step of the world: the pause block and the bars by
    // the overlay, then the story.
    void updatePauseBlockAndStory(float dt);
    // On the story level: the story active at its first page, the pages loaded, its sound on.
    void initStory();
    // The current level is the story's.
    static bool isStoryLevel();
    // The current game-type actor as a tower; null when it is none.
    static VelbinTower* currentTower();

    Sprite mStoryPages[kStoryPageSlots];
    int mStoryPage = 0;
    bool mStoryActive = false;
    float mStoryTime = 0.0f; // seconds on the current page
    HSoundInstance mStorySound;

  private:
    void updateStory(float dt);

    HSound mStoryCue;
};
