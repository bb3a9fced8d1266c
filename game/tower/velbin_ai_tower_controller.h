// VelbinAITowerController: the computer player that plays a tower by raising the same turn and
// boost events a player would. The tower holds one and runs it while its AI flag is set. Least
// form until the computer player comes: it decides nothing and raises no event.
#pragma once

#include <cstdint>

class CActor;

class VelbinAITowerController {
  public:
    // Skills 0 to 5, one column of the skill table each.
    enum ESkill : int32_t {};

    // The tower's first frame.
    void finalizeInit(CActor*) {}
    void setSkill(ESkill) {}
    // Once a frame after the tower's state machine, while the tower's AI flag is set.
    void update(float) {}
};
