// The race HUD's race bar: a vertical track in the middle of the screen with a pointer and a
// profile picture per player, placed by each player's race progress (statistic 35, percent; 0
// at the top, y 60, and 100 at y 420, unclamped).
#pragma once

class MPRaceBar {
  public:
    void resetVars() {}
    void finalizeInit() {}
    void update(float) {}
    void render();
    // The y of a progress in percent.
    static float progressY(int percent);
};
