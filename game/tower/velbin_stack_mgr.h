// VelbinStackMgr: the tower's stacks of shapes. Least form until the stacks themselves exist:
// no stack has landed, so every kind's landed count is 0.
#pragma once

#include "game/core/level_table.h"

class VelbinStackMgr {
  public:
    int getNumOfTypeLanded(Velbin::EShape) const { return 0; }
};
