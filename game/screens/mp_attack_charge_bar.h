// The race HUD's attack charge bar: each player's meter at the bottom of the screen. It fills as
// the player earns an attack, glows and shows the ready attack's icon, and drains over 0.3 s when
// the attack is launched. The first player's bar grows to the right from x 160, the other's to
// the left from x 480.
#pragma once

#include "game/tower/mp_attack.h"

struct textureStruct;
class VelbinTower;

class MPAttackChargeBar {
  public:
    static constexpr float kDrainTime = 0.3f;

    // The tower game type's icon of an attack kind: kinds outside 1..6 show the Pibbet's; null
    // while the tower's images are not loaded.
    static textureStruct* GetAttackIcon(const TowerDef::EMPAttack& attack);
    // The fill's width for a charge of 0..1 (42 empty, 212 full).
    static float fillWidth(float charge);

    void resetVars() {
        mActive = false;
        mPlayer = 0;
        mClock = 0.0f;
    }
    void finalizeInit(int player) {
        mActive = true;
        mPlayer = player;
    }
    // Copies the player's tower's play time.
    void update(float dt);
    void render(float alpha);
    void renderAttackIcon(float alpha);
    // The charge shown: the tower's, or the drain after a launch (charge-bar state 3).
    float shownCharge() const;

    bool mActive = false;
    int mPlayer = 0;     // controller
    float mClock = 0.0f; // the tower's play time, seconds

  private:
    VelbinTower* tower() const;
    bool isFirst() const;
};
