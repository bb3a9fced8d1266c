// The tower HUD's boss panels, drawn from the statistics the bosses keep and from the boss
// pictures of the current environment's image table: the vampire's stage and netted bats, the
// yeti's stage, the ape's downed planes and the robot whose limbs show as strongly as their
// statistics say. The vampire and yeti panels need their boss in the level: without an actor
// of that name and class they stay inactive and draw nothing.
#pragma once

#include <cstdint>

class VampireBossHUD {
  public:
    VampireBossHUD() { resetVars(); }
    void resetVars();
    // Active when the level holds "VelbinVampireMonster0" of the vampire's class.
    void finalizeInit();
    void update(float dt);
    // Fades in over the fight's first second: the stage picture, the bat net and the count.
    void render(float alpha);

    int32_t mNettedCount; // the last seen bats netted
    int32_t mVampireStage;
    float mPopScale; // 1 at rest, 1.2 when the count changes
    uint8_t mActive;
    float mFadeTime; // seconds of the fight
};

class YetiBossHUD {
  public:
    YetiBossHUD() { resetVars(); }
    void resetVars();
    // Active when the level holds "VelbinYeti0" of the yeti's class.
    void finalizeInit();
    void update(float dt);
    // The stage picture at the screen's bottom right corner, fading in over the fight's first
    // second.
    void render(float alpha);

    int32_t mYetiStage;
    uint8_t mActive;
    float mFadeTime;
};

// The ape's panel: its picture and the planes it downed.
class RavoDeviHUD {
  public:
    void resetVars() {}
    void finalizeInit() {}
    void update(float) {}
    void render(float alpha);
};

// The robot's panel while it walks in: its base and each limb as strongly as it stands.
class VelbotHUD {
  public:
    void resetVars() {}
    void finalizeInit() {}
    void update(float) {}
    void render(float alpha);
};
