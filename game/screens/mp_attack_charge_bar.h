// The race HUD's attack charge bar. Only the attack icons are here yet: the tower shows the
// running attack's icon with them, and the bar itself is not drawn.
#pragma once

#include "game/tower/mp_attack.h"

struct textureStruct;

class MPAttackChargeBar {
  public:
    // The tower game type's icon of an attack kind; null for "none", a kind outside 1..6 or
    // while the tower's images are not loaded.
    static textureStruct* GetAttackIcon(const TowerDef::EMPAttack& attack);
};
