// The Pibbet bonk indicator: a Pibbet icon with "x" and the bonk count, shown for four seconds
// after the last frame in which a Pibbet was bonked.
#pragma once

class VelbinPibbetBonkIndicator {
  public:
    static constexpr float kShowTime = 4.0f;

    VelbinPibbetBonkIndicator() { resetVars(); }
    void resetVars() { mVisibility = 0.0f; }
    void finalizeInit() {}
    void update(float dt);
    // Queued on the game overlay; fully transparent once the time is out.
    void render(float alpha);

    float mVisibility; // seconds of showing left
};
